/*
 * Builds a plot, made of titles, facts and indexed curves, from either of two text layouts. The
 * first has a header, read up to its EN record, and then fixed-column data records whose keyword
 * digit selects the curve; the second is a plain list of value pairs that all go into curve 0.
 * Both layouts send their numbers through the same point check, so the same limits apply to them.
 * Curves are created on first mention, by a legend or by a data record, and are put in index order
 * at the end of the first reader.
 */
#include "plot/readers/rpl_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "plot/readers/text_file.h"
#include "plot/readers/value_ranges.h"

namespace wavix_plot {

namespace {

// Header records of an RPL file that only set up the plotting tool.
constexpr std::array<std::string_view, 9> kSettingKeywords = {"TF", "PI", "ZA", "GR", "SC",
                                                              "LF", "AS", "NO", "LO"};

constexpr std::size_t kLegendSettings = 4;
// Two columns of keyword, 17 of distance and 15 of field: 2 + 17 + 15 = 34.
constexpr std::size_t kDataRecordLength = 34;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "An", "LEAn": the keyword `stem` followed by one digit and a blank or the end of the record.
std::optional<int> indexed_keyword(std::string_view record, std::string_view stem) {
    const std::size_t length = stem.size() + 1;
    if (record.size() < length || record.substr(0, stem.size()) != stem ||
        !is_digit(record[stem.size()]))
        return std::nullopt;
    // Requiring a blank after the digit keeps longer words apart: "A1 " gives 1, while "A12" gives
    // nothing.
    if (record.size() > length && record[length] != ' ') return std::nullopt;
    return record[stem.size()] - '0';
}

// Finds the curve or adds an empty one named after its index, such as "A3", so legends and data
// may mention curves in any order and an index occurs only once. The reference returned holds only
// until another curve is added, as growing the vector may move its elements.
Curve& curve_with_index(PlotFile& plot, int index) {
    for (Curve& curve : plot.curves)
        if (curve.index == index) return curve;
    std::string name(1, 'A');
    name += std::to_string(index);
    plot.curves.push_back(Curve{index, name, {}});
    return plot.curves.back();
}

// "LEA0  Etotal        5   5   0   0.0000000E+00": the legend, then four settings of the tool.
std::string read_legend(const TextLine& line, const std::string& file) {
    const std::string_view rest = std::string_view(line.text).substr(4);
    std::vector<std::string_view> items = split_items(rest);
    // The settings are counted from the end because the legend itself may contain blanks. With
    // exactly four items the legend is empty.
    if (items.size() < kLegendSettings)
        throw MalformedFile(file, line.number, "legend record without its four settings");
    for (std::size_t k = items.size() - kLegendSettings; k < items.size(); ++k)
        if (!parse_real(items[k]))
            throw MalformedFile(file, line.number,
                                "the legend setting " + in_quotes(items[k]) + " is not a number");
    const std::string_view first_setting = items[items.size() - kLegendSettings];
    // The items are views into `rest`, so the distance between the two data pointers is the offset
    // of the first setting. In the example above it is 16, and trimming those 16 characters leaves
    // "Etotal".
    const auto legend_length = static_cast<std::size_t>(first_setting.data() - rest.data());
    return std::string(trim(rest.substr(0, legend_length)));
}

// Takes the parsed numbers together with their source text, so that both layouts share the checks
// and the messages can quote what was written.
CurvePoint checked_point(const TextLine& line, std::optional<double> x, std::optional<double> y,
                         std::string_view x_text, std::string_view y_text,
                         const std::string& file) {
    if (!x)
        throw MalformedFile(file, line.number,
                            "the value " + in_quotes(trim(x_text)) + " is not a valid number");
    if (!y)
        throw MalformedFile(file, line.number,
                            "the value " + in_quotes(trim(y_text)) + " is not a valid number");
    // Tested ahead of the range check so that a negative field gets its own message.
    if (*y < 0.0) throw MalformedFile(file, line.number, "negative field strength");
    return CurvePoint{in_range(*x, kCoordinateRange, "the distance", x_text, line, file),
                      in_range(*y, kFieldRange, "the field", y_text, line, file)};
}

// "A0" and two right-justified reals in columns 3-19 and 20-34.
CurvePoint read_data_record(const TextLine& line, const std::string& file) {
    const std::string_view record = trim_right(line.text);
    // Trailing blanks are ignored, but the last number must end exactly in column 34; a shorter or
    // longer record would mean shifted columns and wrongly cut numbers.
    if (record.size() != kDataRecordLength)
        throw MalformedFile(file, line.number,
                            "data record of " + std::to_string(record.size()) + " columns, " +
                                std::to_string(kDataRecordLength) + " expected");
    const std::string_view x_text = columns(record, 2, 17);
    const std::string_view y_text = columns(record, 19, 15);
    return checked_point(line, parse_real(x_text), parse_real(y_text), x_text, y_text, file);
}

// A free-format record of two reals separated by blanks or commas.
CurvePoint read_free_format_pair(const TextLine& line, const std::string& file) {
    const std::vector<std::string_view> items = split_items(line.text);
    if (items.size() != 2)
        throw MalformedFile(
            file, line.number,
            "expected two values (path length and field), found " + std::to_string(items.size()));
    return checked_point(line, parse_real(items[0]), parse_real(items[1]), items[0], items[1],
                         file);
}

// Fills the plot from the header and returns the index of the first record after EN, where the
// data starts. Reaching the end without EN is an error, even for an empty file.
std::size_t read_rpl_header(const std::vector<TextLine>& lines, PlotFile& plot) {
    // The first record is the file's own name and is not interpreted.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        const std::string_view record = line.text;
        if (trim_right(record) == "EN") return i + 1;
        if (has_keyword(record, "CM")) {
            // Comments that yield no fact are dropped.
            if (auto fact = fact_from_comment(record, plot.file)) plot.facts.push_back(*fact);
        } else if (auto index = indexed_keyword(record, "LEA")) {
            // A repeated legend for the same index replaces the earlier one.
            curve_with_index(plot, *index).legend = read_legend(line, plot.file);
        } else if (auto title = indexed_keyword(record, "T"); title && *title >= 1) {
            plot.titles.push_back(text_after(record, 2));
        } else if (has_keyword(record, "XA")) {
            plot.x_title = text_after(record, 2);
        } else if (has_keyword(record, "YA")) {
            plot.y_title = text_after(record, 2);
        } else if (std::none_of(kSettingKeywords.begin(), kSettingKeywords.end(),
                                [&](std::string_view k) { return has_keyword(record, k); })) {
            throw MalformedFile(plot.file, line.number,
                                "unknown header record " + in_quotes(record));
        }
    }
    const int last = lines.empty() ? 0 : lines.back().number;
    throw MalformedFile(plot.file, last, "the file ends before the EN record of its header");
}

// Curves are stored in the order of their first mention. Indices are unique, so the order after
// sorting is fully determined.
void sort_curves(PlotFile& plot) {
    std::sort(plot.curves.begin(), plot.curves.end(),
              [](const Curve& a, const Curve& b) { return a.index < b.index; });
}

}  // namespace

PlotFile read_rpl_file(const std::filesystem::path& path, const std::string& display_name) {
    PlotFile plot;
    plot.file = display_name;
    const std::vector<TextLine> lines = read_text_lines(path, display_name);
    // The header is read in the loop's initialiser, so its legends are in place before the first
    // data record. A file that ends at EN is accepted, with curves that have no points.
    for (std::size_t i = read_rpl_header(lines, plot); i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        const auto index = indexed_keyword(line.text, "A");
        if (!index)
            throw MalformedFile(
                display_name, line.number,
                "expected a data record \"A0\" to \"A9\", found " + in_quotes(line.text));
        const CurvePoint point = read_data_record(line, display_name);
        // A data record without a legend still gets a curve, whose legend stays empty.
        curve_with_index(plot, *index).points.push_back(point);
    }
    sort_curves(plot);
    return plot;
}

PlotFile read_rays_dat_file(const std::filesystem::path& path, const std::string& display_name) {
    PlotFile plot;
    plot.file = display_name;
    plot.x_title = "Path length (m)";
    plot.y_title = "Field strength (V/m)";
    // This reference stays valid through the loop because no other curve is added to the plot. The
    // curve exists even when the file holds no rays.
    Curve& rays = curve_with_index(plot, 0);
    rays.legend = "Rays";
    bool data_started = false;
    for (const TextLine& line : read_text_lines(path, display_name)) {
        if (has_keyword(line.text, "CM")) {
            // Comments are accepted only ahead of the first pair; from then on each record must be
            // a ray.
            if (data_started)
                throw MalformedFile(display_name, line.number, "comment record among the rays");
            if (auto fact = fact_from_comment(line.text, display_name)) plot.facts.push_back(*fact);
            continue;
        }
        data_started = true;
        const CurvePoint point = read_free_format_pair(line, display_name);
        // The shared point check tests the sign of the field only, so the sign of the path length
        // is tested here.
        if (point.x < 0.0) throw MalformedFile(display_name, line.number, "negative path length");
        rays.points.push_back(point);
    }
    return plot;
}

}  // namespace wavix_plot

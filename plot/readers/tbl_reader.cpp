#include "plot/readers/tbl_reader.h"

#include <array>
#include <string_view>

#include "plot/readers/text_file.h"
#include "plot/readers/value_ranges.h"

namespace wavix_plot {

namespace {

constexpr std::size_t kFieldWidth = 11;
// A table's header is 35 records; its titles and comments become lines of the pictures and
// the page, so a longer one must not make them as long as the file.
constexpr int kLongestHeader = 200;

// Header records that carry nothing for a picture but belong to the layout.
constexpr std::array<std::string_view, 9> kSettingKeywords = {
    "SQUARE", "COLOR", "TFLAG", "XLABEL", "YLABEL", "ZLABEL", "MODE", "BOXES", "YDIRN"};

bool is_title_keyword(std::string_view record) {
    return record.size() >= 6 && record.substr(0, 5) == "TITLE" && record[5] >= '1' &&
           record[5] <= '9' && (record.size() == 6 || record[6] == ' ');
}

bool is_setting(std::string_view record) {
    // The contour spacing record has its first value glued to the keyword: "CONDEL0.2000 ...".
    if (record.substr(0, 6) == "CONDEL") return true;
    for (const std::string_view keyword : kSettingKeywords)
        if (has_keyword(record, keyword)) return true;
    return false;
}

// One record of the header block; returns true at its END record.
bool read_header_record(const TextLine& line, FieldTable& table) {
    const std::string_view record = line.text;
    if (trim_right(record) == "END") return true;
    if (has_keyword(record, "CM")) {
        if (auto fact = fact_from_comment(record, table.file)) table.facts.push_back(*fact);
    } else if (is_title_keyword(record)) {
        table.titles.push_back(text_after(record, 6));
    } else if (has_keyword(record, "XTITLE")) {
        table.x_title = text_after(record, 6);
    } else if (has_keyword(record, "YTITLE")) {
        table.y_title = text_after(record, 6);
    } else if (has_keyword(record, "ZTITLE")) {
        table.z_title = text_after(record, 6);
    } else if (!is_setting(record)) {
        throw MalformedFile(table.file, line.number, "unknown header record " + in_quotes(record));
    }
    return false;
}

// The value in columns [first, first + 11) of a data record, within its physical range.
double read_field(const TextLine& line, std::size_t first, const std::string& file,
                  const PhysicalRange& range, const std::string& what) {
    const std::string_view text = columns(line.text, first, kFieldWidth);
    const auto value = parse_real(text);
    if (!value)
        throw MalformedFile(file, line.number,
                            "the value " + in_quotes(trim(text)) + " in columns " +
                                std::to_string(first + 1) + "-" +
                                std::to_string(first + kFieldWidth) + " is not a valid number");
    return in_range(*value, range, what, text, line, file);
}

// Reads the data block record by record.
class DataReader {
  public:
    explicit DataReader(FieldTable& table) : table_(table) {}

    void take(const TextLine& line) {
        const std::size_t length = trim_right(line.text).size();
        if (length == 0) throw MalformedFile(table_.file, line.number, "blank record in the data");
        // Values are right-justified in their 11 columns, so a whole record ends at column 11
        // (a column record) or 22 (a point record); anything else is cut short or foreign.
        if (length != kFieldWidth && length != 2 * kFieldWidth)
            throw MalformedFile(table_.file, line.number,
                                "data record of " + std::to_string(length) +
                                    " columns: one or two values of 11 columns expected");
        if (length == kFieldWidth) {
            end_column(line.number);
            u_ = read_field(line, 0, table_.file, kCoordinateRange, "the coordinate");
            ++table_.column_count;
            column_points_ = 0;
            return;
        }
        if (table_.column_count == 0)
            throw MalformedFile(table_.file, line.number,
                                "point record before the first column record");
        const double v = read_field(line, 0, table_.file, kCoordinateRange, "the coordinate");
        const std::string_view field_text = columns(line.text, kFieldWidth, kFieldWidth);
        if (parse_real(field_text).value_or(0.0) < 0.0)
            throw MalformedFile(table_.file, line.number, "negative field strength");
        const double field = read_field(line, kFieldWidth, table_.file, kFieldRange, "the field");
        table_.points.push_back(GridPoint{u_, v, field});
        ++column_points_;
        last_line_ = line.number;
    }

    // Every column of a grid holds as many points as the first: a shorter one is a cut file.
    void end_column(int next_line) {
        if (table_.column_count == 0) return;
        if (table_.column_count == 1) first_column_points_ = column_points_;
        if (column_points_ != first_column_points_)
            throw MalformedFile(table_.file, next_line > 0 ? next_line : last_line_,
                                "column " + std::to_string(table_.column_count) + " holds " +
                                    std::to_string(column_points_) + " of the " +
                                    std::to_string(first_column_points_) +
                                    " points of the first: the table is cut short or damaged");
    }

  private:
    FieldTable& table_;
    double u_ = 0.0;
    std::size_t column_points_ = 0;
    std::size_t first_column_points_ = 0;
    int last_line_ = 0;
};

}  // namespace

FieldTable read_tbl_file(const std::filesystem::path& path, const std::string& display_name) {
    FieldTable table;
    table.file = display_name;
    bool in_header = true;
    bool first = true;
    int last = 0;
    DataReader data(table);
    // A point record is 23 bytes with its newline: room for every point of the file at once,
    // so that a large table is not copied again and again as it grows.
    table.points.reserve(static_cast<std::size_t>(checked_file_size(path, display_name) / 23));
    for_each_text_line(path, display_name, [&](const TextLine& line) {
        last = line.number;
        // The first record is the file's own name and is not interpreted.
        if (first) {
            first = false;
        } else if (in_header) {
            if (line.number > kLongestHeader)
                throw MalformedFile(table.file, line.number,
                                    "no END record in the first " +
                                        std::to_string(kLongestHeader) +
                                        " records: not a result table");
            in_header = !read_header_record(line, table);
        } else {
            data.take(line);
        }
    });
    if (in_header)
        throw MalformedFile(table.file, last, "the file ends before the END record of its header");
    data.end_column(0);
    return table;
}

bool lies_in_xy_plane(const FieldTable& table) {
    return !table.x_title.empty() && table.x_title.back() == 'x' && !table.y_title.empty() &&
           table.y_title.back() == 'y';
}

}  // namespace wavix_plot

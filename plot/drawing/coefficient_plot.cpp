/*
 * Parses the text of wall coefficient tables and draws up to two of them as panels on one SVG
 * page. read_coefficient_table gathers the wall type, the column names and the numeric rows, and
 * throws when a row's length differs from the number of names. wall_type_svg lays out the page and
 * passes the tables it has to draw_panel, which takes the first column as abscissa and the others
 * as curves. The panel relies on the reader's checks, since it takes the front of a row without
 * testing for an empty one.
 */
#include "plot/drawing/coefficient_plot.h"

#include <algorithm>
#include <cmath>

#include "plot/drawing/colour_map.h"
#include "plot/drawing/plot_axes.h"
#include "plot/drawing/svg_writer.h"
#include "plot/readers/run_facts.h"
#include "plot/readers/text_file.h"

namespace wavix_plot {

namespace {

// The width adds up from a left margin of 90, two panels of 330, a gap of 150 for the first
// panel's dB labels and the second one's axis, and 80 for the dB labels at the right.
constexpr double kPageWidth = 980;
constexpr double kPanelWidth = 330;
constexpr double kPanelHeight = 300;
constexpr double kTop = 70;

// Magnitudes marked on the right of each panel by their level in dB.
constexpr double kDbMarks[] = {0, -1, -3, -6, -10, -20};

bool starts_with_number(std::string_view record) {
    const std::vector<std::string_view> items = split_items(record);
    return !items.empty() && parse_real(items.front()).has_value();
}

void draw_panel(SvgWriter& svg, const CoefficientTable& table, double left) {
    const Frame frame{left, kTop, kPanelWidth, kPanelHeight};
    std::vector<double> xs;
    for (const auto& row : table.rows) xs.push_back(row.front());
    const Range x_range = usable_range(range_of(xs));
    const Axis x{x_range, frame.left, frame.left + frame.width, false};
    // Page y grows downwards, so the axis runs from the frame's bottom to its top. Ending the
    // range at 1.05 keeps a curve of magnitude 1 clear of the frame, while the ticks stop at 1.
    const Axis y{Range{0, 1.05}, frame.top + frame.height, frame.top, false};

    svg.open_group(" class=\"db-marks\" font-size=\"10\" fill=\"#666666\"");
    for (const double db : kDbMarks) {
        // Amplitude ratios take 20 log10, so -6 dB lies at magnitude 0.501 and -20 dB at 0.1.
        const double py = y.to_page(std::pow(10.0, db / 20));
        svg.line({frame.left, py}, {frame.left + frame.width, py},
                 " stroke=\"#dddddd\" stroke-width=\"0.8\"");
        svg.text({frame.left + frame.width + 6, py + 3}, number_text("%g dB", db), "");
    }
    svg.close_group();

    // The size is unsigned: without the test, a table with no columns would wrap round to a huge
    // curve count.
    const std::size_t curves = table.columns.size() > 1 ? table.columns.size() - 1 : 0;
    svg.open_group(" class=\"coefficients\" fill=\"none\" stroke-width=\"2\"");
    for (std::size_t c = 1; c <= curves; ++c) {
        std::vector<PagePoint> points;
        for (const auto& row : table.rows)
            if (c < row.size()) points.push_back({x.to_page(row.front()), y.to_page(row[c])});
        svg.polyline(points, std::string(" class=\"coefficient\" stroke=\"") +
                                 kCategoryColours[(c - 1) % kCategoryColours.size()] + "\"");
    }
    svg.close_group();
    draw_axes(svg, frame, x, y, nice_ticks(x_range, 6), nice_ticks(Range{0, 1}, 5),
              table.columns.empty() ? "" : table.columns.front(), "Magnitude");

    // The key under the panel.
    double key_y = frame.top + frame.height + 62;
    // Baselines start at 70 + 300 + 62 = 432 and advance by 16, so a fourth entry sits at 480 on a
    // page 500 high. The colour index must match that of the polylines above.
    for (std::size_t c = 1; c <= curves; ++c, key_y += 16) {
        svg.line({left, key_y - 4}, {left + 24, key_y - 4},
                 std::string(" stroke=\"") + kCategoryColours[(c - 1) % kCategoryColours.size()] +
                     "\" stroke-width=\"2.5\"");
        svg.text({left + 32, key_y}, table.columns[c], " font-size=\"12\" class=\"key\"");
    }
}

}  // namespace

CoefficientTable read_coefficient_table(const std::filesystem::path& path,
                                        const std::string& display_name) {
    CoefficientTable table;
    table.file = display_name;
    for (const TextLine& line : read_text_lines(path, display_name)) {
        const std::string_view record = line.text;
        if (has_keyword(record, "CM")) {
            if (auto fact = fact_from_comment(record, display_name);
                fact && fact->label == "Wall type")
                table.wall_type = fact->value;
        } else if (record.substr(0, 6) == "COLUMN") {
            table.columns.push_back(text_after(record, 7));
        } else if (starts_with_number(record)) {
            std::vector<double> values;
            for (const std::string_view item : split_items(record)) {
                const auto value = parse_real(item);
                if (!value)
                    throw MalformedFile(display_name, line.number,
                                        "the value " + in_quotes(item) + " is not a valid number");
                values.push_back(*value);
            }
            // COLUMN records have to precede the data, because a row is held against the names
            // collected so far: after five names, a row of four values is rejected.
            if (values.size() != table.columns.size())
                throw MalformedFile(display_name, line.number,
                                    std::to_string(table.columns.size()) +
                                        " values expected, found " + std::to_string(values.size()));
            table.rows.push_back(values);
        }
        // The titles and the row of column names carry nothing more.
    }
    // An abscissa and one coefficient are the least that give a curve. No single record is to
    // blame, hence line number 0. A table without rows still passes.
    if (table.columns.size() < 2)
        throw MalformedFile(display_name, 0, "names fewer than two COLUMN records");
    return table;
}

std::string wall_type_svg(const std::optional<CoefficientTable>& angle,
                          const std::optional<CoefficientTable>& frequency) {
    // The angle table's wall type wins whenever that table is present.
    const std::string type = angle ? angle->wall_type : frequency ? frequency->wall_type : "";
    const double page_height = kTop + kPanelHeight + 130;
    SvgWriter svg(kPageWidth, page_height, "Wall type " + type);
    svg.rect(0, 0, kPageWidth, page_height, " fill=\"#ffffff\"");
    draw_titles(svg, kPageWidth,
                {"Wall type " + type,
                 "Reflection and transmission coefficients, magnitude (left) and level in dB "
                 "(right)"});
    if (angle) draw_panel(svg, *angle, 90);
    // The position is fixed, so a missing angle table leaves the left half blank.
    if (frequency) draw_panel(svg, *frequency, 90 + kPanelWidth + 150);
    return svg.finish();
}

}  // namespace wavix_plot

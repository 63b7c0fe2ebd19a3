#include "heat_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "colour_map.h"
#include "plot_axes.h"
#include "svg_writer.h"

namespace wavix_plot {

namespace {

constexpr double kPageWidth = 820;
constexpr double kAreaLeft = 90;
constexpr double kAreaWidth = 540;
constexpr double kAreaHeight = 420;
constexpr double kBarWidth = 20;
constexpr int kBarSteps = 64;

// The smallest gap between distinct sorted values: the grid's spacing along one axis.
double grid_spacing(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    double spacing = 0.0;
    for (std::size_t k = 1; k < values.size(); ++k) {
        const double gap = values[k] - values[k - 1];
        if (gap > 0.0 && (spacing == 0.0 || gap < spacing)) spacing = gap;
    }
    return spacing;
}

struct CellGeometry {
    double du = 1.0;  // cell width along u (data units)
    double dv = 1.0;  // cell height along v
    Range u;          // extent of the cells along u
    Range v;
};

CellGeometry cell_geometry(const FieldTable& table) {
    std::vector<double> us, vs;
    for (const GridPoint& point : table.points) {
        us.push_back(point.u);
        vs.push_back(point.v);
    }
    CellGeometry cells;
    const double du = grid_spacing(us);
    const double dv = grid_spacing(vs);
    // A grid of one column or one row takes its cell size from the other direction.
    cells.du = du > 0.0 ? du : (dv > 0.0 ? dv : 1.0);
    cells.dv = dv > 0.0 ? dv : cells.du;
    const Range u = range_of(us), v = range_of(vs);
    cells.u = usable_range({u.low - cells.du / 2, u.high + cells.du / 2});
    cells.v = usable_range({v.low - cells.dv / 2, v.high + cells.dv / 2});
    return cells;
}

// The plot area: the same scale on both axes, as on a map, unless that would squeeze one side
// below a readable size.
Frame plot_frame(const CellGeometry& cells, double top) {
    const double u_span = cells.u.high - cells.u.low;
    const double v_span = cells.v.high - cells.v.low;
    const double scale = std::min(kAreaWidth / u_span, kAreaHeight / v_span);
    double width = u_span * scale, height = v_span * scale;
    if (!(width >= 120) || !(height >= 120)) width = kAreaWidth, height = kAreaHeight;
    return Frame{kAreaLeft + (kAreaWidth - width) / 2, top, width, height};
}

std::string value_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string colour_title(const FieldTable& table, bool linear) {
    std::string title = table.z_title.empty() ? "Electric Field Strength (V/m)" : table.z_title;
    if (linear) return title;
    const std::size_t unit = title.find("(V/m)");
    if (unit == std::string::npos) return title + " (dB re 1 V/m)";
    return title.replace(unit, 5, "(dB re 1 V/m)");
}

void draw_cells(SvgWriter& svg, const FieldTable& table, const CellGeometry& cells,
                const Axis& u_axis, const Axis& v_axis, Range colours, bool linear) {
    svg.open_group(" class=\"cells\" shape-rendering=\"crispEdges\"");
    for (const GridPoint& point : table.points) {
        const double x0 = u_axis.to_page(point.u - cells.du / 2);
        const double x1 = u_axis.to_page(point.u + cells.du / 2);
        const double y0 = v_axis.to_page(point.v + cells.dv / 2);
        const double y1 = v_axis.to_page(point.v - cells.dv / 2);
        if (point.field <= 0.0) {
            svg.rect(x0, y0, x1 - x0, y1 - y0,
                     std::string(" class=\"cell no-data\" fill=\"") + kNoDataColour + "\"");
            continue;
        }
        const double value = linear ? point.field : field_in_db(point.field);
        const double t = (value - colours.low) / (colours.high - colours.low);
        svg.rect(x0, y0, x1 - x0, y1 - y0,
                 " class=\"cell\" fill=\"" + hex_colour(viridis(t)) + "\" data-value=\"" +
                     value_text(value) + "\"");
    }
    svg.close_group();
}

void draw_walls(SvgWriter& svg, const std::vector<WallPanel>& walls, const Axis& u_axis,
                const Axis& v_axis) {
    svg.open_group(
        " class=\"walls\" clip-path=\"url(#plot-area)\" fill=\"#ffffff\" fill-opacity=\"0.85\" "
        "stroke=\"#000000\" stroke-width=\"0.8\"");
    for (const WallPanel& wall : walls) {
        PlanRectangle box;
        if (!plan_rectangle(wall, box)) continue;
        const double x0 = u_axis.to_page(box.x1), x1 = u_axis.to_page(box.x2);
        const double y0 = v_axis.to_page(box.y2), y1 = v_axis.to_page(box.y1);
        svg.rect(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0),
                 " class=\"wall\"");
    }
    svg.close_group();
}

void draw_colour_bar(SvgWriter& svg, const Frame& frame, Range colours, bool has_no_data,
                     const std::string& title) {
    const double left = kAreaLeft + kAreaWidth + 40;
    const double step_height = frame.height / kBarSteps;
    svg.open_group(" class=\"colour-bar\" shape-rendering=\"crispEdges\"");
    for (int k = 0; k < kBarSteps; ++k) {
        const double t = (k + 0.5) / kBarSteps;
        const double y = frame.top + frame.height - (k + 1) * step_height;
        svg.rect(left, y, kBarWidth, step_height + 0.5, " fill=\"" + hex_colour(viridis(t)) + "\"");
    }
    svg.close_group();
    svg.rect(left, frame.top, kBarWidth, frame.height, " fill=\"none\" stroke=\"#333333\"");

    const Axis bar{colours, frame.top + frame.height, frame.top, false};
    const std::vector<double> ticks = nice_ticks(colours, 6);
    const double step = ticks.size() >= 2 ? ticks[1] - ticks[0] : 1.0;
    for (const double tick : ticks) {
        const double y = bar.to_page(tick);
        svg.line({left + kBarWidth, y}, {left + kBarWidth + 4, y}, " stroke=\"#333333\"");
        svg.text({left + kBarWidth + 7, y + 4}, tick_label(tick, step),
                 " class=\"bar-label\" font-size=\"11\"");
    }
    const PagePoint title_at{left + kBarWidth + 72, frame.top + frame.height / 2};
    svg.text(
        title_at, title,
        " class=\"bar-title\" text-anchor=\"middle\" font-size=\"12\" transform=\"rotate(-90 " +
            page_number(title_at.x) + " " + page_number(title_at.y) + ")\"");
    if (has_no_data) {
        const double y = frame.top + frame.height + 14;
        svg.rect(left, y, kBarWidth, 12,
                 std::string(" class=\"no-data-key\" fill=\"") + kNoDataColour +
                     "\" stroke=\"#333333\"");
        svg.text({left + kBarWidth + 6, y + 10}, "no field (0 V/m)", " font-size=\"11\"");
    }
}

// The last title line: which table, and which component, since the titles are alike for all four.
std::string source_line(const FieldTable& table) {
    for (const RunFact& fact : table.facts)
        if (fact.label == "Field Component") return table.file + ", field component " + fact.value;
    return table.file;
}

}  // namespace

double field_in_db(double volts_per_metre) {
    return 20.0 * std::log10(volts_per_metre);
}

std::string heat_map_svg(const FieldTable& table, const std::vector<WallPanel>& walls,
                         const HeatMapOptions& options) {
    std::vector<double> values;
    bool has_no_data = false;
    for (const GridPoint& point : table.points) {
        if (point.field > 0.0)
            values.push_back(options.linear_field ? point.field : field_in_db(point.field));
        else
            has_no_data = true;
    }
    const Range colours = usable_range(range_of(values));

    std::vector<std::string> titles = table.titles;
    titles.push_back(source_line(table));
    const CellGeometry cells = cell_geometry(table);
    const Frame frame = plot_frame(cells, titles_height(titles.size()) + 18);
    // Below the plot: tick labels, the axis title and the key of the cells without field.
    const double page_height = frame.top + frame.height + 72;

    SvgWriter svg(kPageWidth, page_height, table.file + ": " + titles.front());
    svg.rect(0, 0, kPageWidth, page_height, " fill=\"#ffffff\"");
    draw_titles(svg, kPageWidth, titles);
    const Axis u_axis{cells.u, frame.left, frame.left + frame.width, false};
    const Axis v_axis{cells.v, frame.top + frame.height, frame.top, false};
    svg.raw("<defs><clipPath id=\"plot-area\"><rect x=\"" + page_number(frame.left) + "\" y=\"" +
            page_number(frame.top) + "\" width=\"" + page_number(frame.width) + "\" height=\"" +
            page_number(frame.height) + "\"/></clipPath></defs>");

    draw_cells(svg, table, cells, u_axis, v_axis, colours, options.linear_field);
    if (options.draw_walls) draw_walls(svg, walls, u_axis, v_axis);
    draw_axes(svg, frame, u_axis, v_axis, nice_ticks(cells.u, 6), nice_ticks(cells.v, 6),
              table.x_title.empty() ? "u (m)" : table.x_title + " (m)",
              table.y_title.empty() ? "v (m)" : table.y_title + " (m)");
    draw_colour_bar(svg, frame, colours, has_no_data, colour_title(table, options.linear_field));
    return svg.finish();
}

}  // namespace wavix_plot

/*
 * Draws a run's floor plan to scale and returns it as SVG text. The corners of the walls, the
 * source, the transmitter positions and the two ends of the receivers are first gathered into one
 * extent, which fixes a single scale and the two axes that turn metres into page positions. Walls
 * are painted first and the axes after the markers, so later shapes cover earlier ones. Walls and
 * legend both take their colours from the order of one list of constructions, which must stay the
 * same for both.
 */
#include "plot/drawing/plan_metres.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "plot/drawing/colour_map.h"
#include "plot/drawing/heat_map.h"
#include "plot/drawing/plot_axes.h"
#include "plot/drawing/svg_writer.h"

namespace wavix_plot {

namespace {

// The plan area spans 80 to 680 across; the legend starts 30 further right, at 710, and has the
// width up to 1120.
constexpr double kPageWidth = 1120;
constexpr double kAreaLeft = 80;
constexpr double kAreaWidth = 600;
constexpr double kAreaHeight = 520;

struct Extent {
    Range x{0, 0}, y{0, 0};
    bool empty = true;
    void add(double px, double py) {
        // The first point replaces the initial zeros; otherwise a plan lying at x 10 to 20 would
        // stretch back to the origin.
        if (empty) {
            x = {px, px}, y = {py, py};
            empty = false;
        }
        x = {std::min(x.low, px), std::max(x.high, px)};
        y = {std::min(y.low, py), std::max(y.high, py)};
    }
};

// The comparison is exact: a normal of -1 or a slanted one does not count as vertical here.
bool is_vertical(const WallPanel& wall) {
    return wall.normal[0] == 1.0 || wall.normal[1] == 1.0;
}

// A round length near a fifth of the span: 1, 2 or 5 times a power of ten.
double scale_bar_length(double span) {
    // For a span of 13 m the target is 2.6 and the decade 1: 5 is too long, so the bar is 2 m. The
    // span must be above zero for the logarithm. The last return covers a decade that rounding put
    // just above the target.
    const double target = span / 5;
    const double decade = std::pow(10.0, std::floor(std::log10(target)));
    for (const double step : {5.0, 2.0, 1.0})
        if (step * decade <= target) return step * decade;
    return decade;
}

// A transmitter position inside a wall: a black cross, unlike the red dot of the others.
void draw_position_inside_wall(SvgWriter& svg, PagePoint at) {
    svg.open_group(
        " class=\"transmitter-position inside-wall\" stroke=\"#000000\" stroke-width=\"1.5\"");
    svg.line({at.x - 3.5, at.y - 3.5}, {at.x + 3.5, at.y + 3.5}, "");
    svg.line({at.x - 3.5, at.y + 3.5}, {at.x + 3.5, at.y - 3.5}, "");
    svg.close_group();
}

// Lists each construction of the vertical walls once, in order of first appearance. The index in
// this list picks the colour.
std::vector<std::string> constructions_of(const RunManifest& run) {
    std::vector<std::string> names;
    for (const BuiltWall& wall : run.wall_list)
        if (is_vertical(wall.panel) &&
            std::find(names.begin(), names.end(), wall.construction) == names.end())
            names.push_back(wall.construction);
    return names;
}

}  // namespace

// A grid in a vertical plane falls through to its first receiver, so that one receiver's z decides
// the cut.
std::optional<double> plan_cut_height(const RunManifest& run) {
    const ReceiverSet& receivers = run.receivers;
    if (receivers.kind == "grid" && receivers.fixed_axis == "z") return receivers.fixed_coordinate;
    if (receivers.first) return (*receivers.first)[2];
    if (run.source) return (*run.source)[2];
    return std::nullopt;
}

std::optional<std::string> plan_metres_svg(const RunManifest& run) {
    Extent extent;
    // Walls that the drawing loop later skips still widen the extent.
    for (const BuiltWall& wall : run.wall_list) {
        extent.add(wall.panel.point1[0], wall.panel.point1[1]);
        extent.add(wall.panel.point2[0], wall.panel.point2[1]);
    }
    if (run.source) extent.add((*run.source)[0], (*run.source)[1]);
    for (const Point3& p : run.transmitters) extent.add(p[0], p[1]);
    for (const auto& p : {run.receivers.first, run.receivers.last})
        if (p) extent.add((*p)[0], (*p)[1]);
    // Receivers alone are enough for a plan; nothing is returned only when no wall, source,
    // transmitter position or receiver gave a point.
    if (extent.empty) return std::nullopt;

    // The half metre on each side keeps outer walls off the frame and gives a single point a span
    // of 1 m.
    const Range x_range = usable_range({extent.x.low - 0.5, extent.x.high + 0.5});
    const Range y_range = usable_range({extent.y.low - 0.5, extent.y.high + 0.5});
    const std::optional<double> cut = plan_cut_height(run);
    std::vector<std::string> titles = {"Floor plan" + (run.deck.empty() ? "" : " of " + run.deck)};
    titles.push_back(number_text("%g MHz", run.frequency_mhz) + ", threshold " +
                     number_text("%g dB", run.threshold_db) + ", " + std::to_string(run.images) +
                     (run.transmitters.empty() ? " images" : " images (last tree)"));
    titles.push_back(cut ? "Walls cut at z = " + number_text("%.2f", *cut) +
                               " m; dashed: walls that do not reach that height"
                         : "Walls seen from above");
    const double top = titles_height(titles.size()) + 20;
    // The smaller ratio serves both directions, so a metre is equally long in x and y. A plan of
    // 12 m by 8 m has ratios 50 and 65; with 50 the frame becomes 600 by 400.
    const double scale = std::min(kAreaWidth / (x_range.high - x_range.low),
                                  kAreaHeight / (y_range.high - y_range.low));
    const Frame frame{kAreaLeft, top, (x_range.high - x_range.low) * scale,
                      (y_range.high - y_range.low) * scale};
    const Axis x_axis{x_range, frame.left, frame.left + frame.width, false};
    // The low end maps to the bottom of the frame, because page y grows downwards.
    const Axis y_axis{y_range, frame.top + frame.height, frame.top, false};
    const std::vector<std::string> constructions = constructions_of(run);
    // The 5 stands for the rows below the constructions, counted as if all were present. With 3
    // constructions the last baseline is at top + 178, within the 190 reserved.
    const double legend_height = 30 + 20 * static_cast<double>(constructions.size() + 5);
    const double page_height = std::max(frame.top + frame.height + 90, top + legend_height);

    SvgWriter svg(kPageWidth, page_height, "Floor plan of " + run.deck);
    svg.rect(0, 0, kPageWidth, page_height, " fill=\"#ffffff\"");
    draw_titles(svg, kPageWidth, titles);

    // Walls, as boxes of their thickness, coloured by construction.
    svg.open_group(" class=\"walls\" stroke-width=\"1.2\"");
    for (const BuiltWall& wall : run.wall_list) {
        PlanRectangle box;
        if (!plan_rectangle(wall.panel, box)) continue;
        // A construction missing from the list gets the index one past its end. The remainder
        // below keeps the index within the palette, so colours repeat when constructions outnumber
        // them.
        const std::size_t kind = static_cast<std::size_t>(
            std::find(constructions.begin(), constructions.end(), wall.construction) -
            constructions.begin());
        const char* colour = kCategoryColours[kind % kCategoryColours.size()];
        // With a cut at 1.5 m, a lintel from 2.1 to 3.0 m and a panel from 0 to 1.2 m are both
        // open; a wall that just touches the cut is not. Relies on point1 holding the lower z.
        // Without a cut height no wall is open.
        const bool open = cut && (*cut < wall.panel.point1[2] || *cut > wall.panel.point2[2]);
        const double x0 = x_axis.to_page(box.x1), x1 = x_axis.to_page(box.x2);
        const double y0 = y_axis.to_page(box.y2), y1 = y_axis.to_page(box.y1);
        std::string style = std::string(" class=\"wall") + (open ? " open" : "") + "\" fill=\"" +
                            colour + "\" stroke=\"" + colour + "\"";
        style += open ? " fill-opacity=\"0.15\" stroke-dasharray=\"5 3\"" : " fill-opacity=\"0.8\"";
        const std::string title = wall.construction + ", z " +
                                  number_text("%.2f", wall.panel.point1[2]) + " to " +
                                  number_text("%.2f", wall.panel.point2[2]) + " m";
        // Sides are at least 1.5 page units, so a thin wall stays visible: 0.01 m at scale 50
        // would be only 0.5.
        svg.rect(std::min(x0, x1), std::min(y0, y1), std::max(std::abs(x1 - x0), 1.5),
                 std::max(std::abs(y1 - y0), 1.5), style, title);
    }
    svg.close_group();

    // Receivers: the outline of a grid, a line, or a point.
    const ReceiverSet& receivers = run.receivers;
    if (receivers.first && receivers.last) {
        const PagePoint a{x_axis.to_page((*receivers.first)[0]),
                          y_axis.to_page((*receivers.first)[1])};
        const PagePoint b{x_axis.to_page((*receivers.last)[0]),
                          y_axis.to_page((*receivers.last)[1])};
        const std::string style =
            " class=\"receivers\" fill=\"none\" stroke=\"#333333\" stroke-dasharray=\"2 3\"";
        // Only a horizontal grid has an area from above. Grids in other planes are drawn as the
        // line between their ends, as are other receiver kinds except a point.
        if (receivers.kind == "grid" && receivers.plane == "xy")
            svg.rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                     std::abs(b.y - a.y), style);
        else if (receivers.kind == "point")
            svg.circle(a, 3, " class=\"receivers\" fill=\"#333333\"");
        else
            svg.line(a, b, style);
    }
    // The listed numbers count from 1, so 3 marks inside[2]. Numbers outside the list of positions
    // are ignored; the lower bound also keeps 0 from becoming index -1.
    std::vector<bool> inside(run.transmitters.size(), false);
    for (const int number : run.transmitters_inside_walls)
        if (number >= 1 && static_cast<std::size_t>(number) <= inside.size())
            inside[static_cast<std::size_t>(number - 1)] = true;
    for (std::size_t k = 0; k < run.transmitters.size(); ++k) {
        const Point3& p = run.transmitters[k];
        const PagePoint at{x_axis.to_page(p[0]), y_axis.to_page(p[1])};
        if (inside[k])
            draw_position_inside_wall(svg, at);
        else
            svg.circle(at, 2.5, " class=\"transmitter-position\" fill=\"#d62728\"");
    }
    // Drawn after the positions, so that the marker stays visible where they coincide.
    if (run.source) {
        const Point3& p = *run.source;
        draw_transmitter_marker(svg, {x_axis.to_page(p[0]), y_axis.to_page(p[1])},
                                "Transmitter at (" + number_text("%.2f", p[0]) + ", " +
                                    number_text("%.2f", p[1]) + ", " + number_text("%.2f", p[2]) +
                                    ") m");
    }
    draw_axes(svg, frame, x_axis, y_axis, nice_ticks(x_range, 8), nice_ticks(y_range, 8), "x (m)",
              "y (m)");

    // Scale bar under the plan, left.
    const double bar = scale_bar_length(x_range.high - x_range.low);
    // The bar and its text, with a baseline at 69, fit in the 90 units kept under the frame. A 2 m
    // bar at scale 50 is 100 units long.
    const double bar_y = frame.top + frame.height + 62;
    svg.open_group(" class=\"scale-bar\"");
    svg.rect(frame.left, bar_y, bar * scale, 6, " fill=\"#222222\"");
    svg.text({frame.left + bar * scale + 8, bar_y + 7}, number_text("%g", bar) + " m",
             " font-size=\"12\"");
    svg.close_group();

    // Legend, right of the plan.
    const double left = kAreaLeft + kAreaWidth + 30;
    // Running text baseline of the legend: each row moves it down before drawing, so a skipped row
    // leaves no gap.
    double y = top + 10;
    svg.text({left, y}, "Walls", " font-size=\"13\" font-weight=\"bold\"");
    for (std::size_t k = 0; k < constructions.size(); ++k) {
        y += 20;
        const char* colour = kCategoryColours[k % kCategoryColours.size()];
        svg.open_group(" class=\"legend-entry\"");
        svg.rect(left, y - 10, 22, 12,
                 std::string(" fill=\"") + colour + "\" fill-opacity=\"0.8\"");
        svg.text({left + 30, y}, constructions[k], " font-size=\"12\"");
        svg.close_group();
    }
    // This row and the receivers' row are drawn for any run; the transmitter rows below depend on
    // what the run holds.
    y += 26;
    svg.rect(left, y - 10, 22, 12,
             " fill=\"#888888\" fill-opacity=\"0.15\" stroke=\"#888888\" stroke-dasharray=\"5 3\"");
    svg.text({left + 30, y}, "does not reach the cut height", " font-size=\"12\"");
    y += 20;
    svg.line({left, y - 4}, {left + 22, y - 4}, " stroke=\"#333333\" stroke-dasharray=\"2 3\"");
    svg.text({left + 30, y}, "receivers", " font-size=\"12\"");
    if (run.source) {
        y += 22;
        draw_transmitter_marker(svg, {left + 11, y - 4}, "Transmitter");
        svg.text({left + 30, y}, "transmitter", " font-size=\"12\"");
    }
    if (!run.transmitters.empty()) {
        y += 20;
        svg.circle({left + 11, y - 4}, 2.5, " fill=\"#d62728\"");
        svg.text({left + 30, y}, "transmitter position", " font-size=\"12\"");
    }
    if (!run.transmitters_inside_walls.empty()) {
        y += 20;
        draw_position_inside_wall(svg, {left + 11, y - 4});
        svg.text({left + 30, y}, "transmitter position inside a wall", " font-size=\"12\"");
    }
    return svg.finish();
}

}  // namespace wavix_plot

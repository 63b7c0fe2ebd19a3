/*
 * Turns a drawing of lines and circles into an SVG whose view uses the drawing's own units. The
 * extent of the shapes sets the view, and margins and text sizes are fractions of its larger side,
 * so they suit drawings of any scale. Points reach the page through on_page, which flips V.
 */
#include "plot/drawing/plan_picture.h"

#include <algorithm>
#include <cmath>

#include "plot/drawing/svg_writer.h"

namespace wavix_plot {

namespace {

constexpr double kPageWidth = 900;
constexpr double kLargestPageHeight = 1400;

struct Extent {
    double u_min = 0.0, u_max = 0.0, v_min = 0.0, v_max = 0.0;
    bool empty = true;
    void add(double u, double v) {
        if (empty) {
            u_min = u_max = u;
            v_min = v_max = v;
            empty = false;
            return;
        }
        u_min = std::min(u_min, u), u_max = std::max(u_max, u);
        v_min = std::min(v_min, v), v_max = std::max(v_max, v);
    }
};

// A circle counts with its bounding square: centre (2, 3) and radius 0.5 add (1.5, 2.5) and (2.5,
// 3.5). A drawing without shapes gives the zero extent.
Extent extent_of(const PlanDrawing& drawing) {
    Extent extent;
    for (const DrawnLine& line : drawing.lines) {
        extent.add(static_cast<double>(line.u1), static_cast<double>(line.v1));
        extent.add(static_cast<double>(line.u2), static_cast<double>(line.v2));
    }
    for (const DrawnCircle& circle : drawing.circles) {
        const double r = static_cast<double>(circle.radius);
        extent.add(static_cast<double>(circle.u) - r, static_cast<double>(circle.v) - r);
        extent.add(static_cast<double>(circle.u) + r, static_cast<double>(circle.v) + r);
    }
    return extent;
}

// Drawing units to page: U across, V up. SVG's y grows downwards, so a point is placed at -V.
PagePoint on_page(double u, double v) {
    return PagePoint{u, -v};
}

}  // namespace

std::string plan_svg(const PlanDrawing& drawing, const std::string& title) {
    const Extent extent = extent_of(drawing);
    // The minimum of 1 keeps an empty drawing or a single straight line from giving a view of no
    // size.
    const double width = std::max(extent.u_max - extent.u_min, 1.0);
    const double height = std::max(extent.v_max - extent.v_min, 1.0);
    const double size = std::max(width, height);
    const double margin = size * 0.04;
    const double label_size = size * 0.03;
    // Room for the title and the elevation's label above the drawing, the plan's label below it.
    const double above = margin + 3.2 * label_size;
    const double below = margin + 1.8 * label_size;

    const double view_x = extent.u_min - margin;
    // The highest point lies at -v_max on the page. For a drawing 20 wide with V from 0 to 10,
    // above is 2.72 and the view starts at -12.72.
    const double view_y = -extent.v_max - above;
    const double view_width = width + 2 * margin;
    const double view_height = height + above + below;
    // That drawing has a view of 21.6 by 14.6 and a page height of about 608. At the limits the
    // page no longer has the view's proportions.
    const double page_height =
        std::clamp(kPageWidth * view_height / view_width, 200.0, kLargestPageHeight);

    SvgWriter svg(kPageWidth, page_height, view_x, view_y, view_width, view_height, title);
    svg.rect(view_x, view_y, view_width, view_height, " fill=\"#ffffff\"");
    const double centre = extent.u_min + width / 2;
    const std::string label_style =
        " text-anchor=\"middle\" font-size=\"" + page_number(label_size) + "\"";
    svg.text(on_page(centre, extent.v_max + margin + 1.9 * label_size), title,
             " class=\"title\" font-weight=\"bold\"" + label_style);
    svg.text(on_page(centre, extent.v_max + margin * 0.6), "Elevation (x, z)",
             " class=\"view-label\"" + label_style);
    // Text rises from its baseline, so this label is lowered by its own size as well to stay clear
    // of the drawing.
    svg.text(on_page(centre, extent.v_min - margin * 0.6 - label_size), "Plan (x, y)",
             " class=\"view-label\"" + label_style);

    // Non-scaling strokes keep their width whatever the drawing's units. The effect is not
    // inherited from a group, so each line and circle sets it again.
    svg.open_group(
        " class=\"drawing\" stroke=\"#1a1a1a\" stroke-width=\"1.2\" fill=\"none\" "
        "stroke-linecap=\"round\" vector-effect=\"non-scaling-stroke\"");
    for (const DrawnLine& line : drawing.lines)
        svg.line(on_page(static_cast<double>(line.u1), static_cast<double>(line.v1)),
                 on_page(static_cast<double>(line.u2), static_cast<double>(line.v2)),
                 " class=\"drawn\" vector-effect=\"non-scaling-stroke\"");
    for (const DrawnCircle& circle : drawing.circles)
        svg.circle(on_page(static_cast<double>(circle.u), static_cast<double>(circle.v)),
                   static_cast<double>(circle.radius),
                   " class=\"transmitter\" stroke=\"#d62728\" stroke-width=\"2\" "
                   "vector-effect=\"non-scaling-stroke\"");
    svg.close_group();
    return svg.finish();
}

}  // namespace wavix_plot

/*
 * Draws the two kinds of curve plot on a page of fixed size: receiver curves as polylines on
 * linear axes, and rays as dots over a logarithmic field axis. Both functions first gather the
 * points to be shown, derive the axis ranges from them, and place the frame below the titles using
 * what draw_titles returns. Only then can points be mapped to the page, with axes and legend drawn
 * after the data. The legend works on pointers into the caller's PlotFile, which live no longer
 * than the call.
 */
#include "plot/drawing/curves.h"

#include <array>
#include <cmath>

#include "plot/drawing/colour_map.h"
#include "plot/drawing/plot_axes.h"
#include "plot/drawing/svg_writer.h"

namespace wavix_plot {

namespace {

constexpr double kPageWidth = 860;
constexpr double kPageHeight = 560;
constexpr double kAreaLeft = 100;
constexpr double kAreaWidth = 560;
constexpr double kAreaHeight = 360;

// The colour follows the curve's own index, not its place among the drawn curves, so leaving out
// an empty curve does not recolour the others. Colours repeat after ten.
const char* colour_of(const Curve& curve) {
    return kCategoryColours[static_cast<std::size_t>(curve.index) % kCategoryColours.size()];
}

// Drops empty titles but returns at least one entry, which the callers need because they take
// front() for the SVG's title.
std::vector<std::string> titles_of(const PlotFile& plot, const std::string& fallback) {
    std::vector<std::string> titles;
    for (const std::string& title : plot.titles)
        if (!title.empty()) titles.push_back(title);
    if (titles.empty()) titles.push_back(fallback);
    return titles;
}

// A short line per curve, or a dot when the plot shows points.
void draw_legend(SvgWriter& svg, const std::vector<const Curve*>& curves, double top, bool dots) {
    // The legend starts at 100 + 560 + 24 = 684, right of the plot area, and has 176 units left up
    // to the page edge.
    const double left = kAreaLeft + kAreaWidth + 24;
    svg.open_group(" class=\"legend\" font-size=\"12\"");
    double y = top + 10;
    for (const Curve* curve : curves) {
        if (dots)
            svg.circle({left + 14, y}, 3.5, std::string(" fill=\"") + colour_of(*curve) + "\"");
        else
            svg.line({left, y}, {left + 28, y},
                     std::string(" stroke=\"") + colour_of(*curve) + "\" stroke-width=\"2.5\"");
        svg.text({left + 36, y + 4}, curve->legend, " class=\"legend-entry\"");
        y += 20;
    }
    svg.close_group();
}

}  // namespace

std::string receiver_curves_svg(const PlotFile& plot) {
    std::vector<double> xs, ys;
    std::vector<const Curve*> drawn;
    for (const Curve& curve : plot.curves) {
        // An empty curve gets neither a polyline nor a legend entry.
        if (curve.points.empty()) continue;
        drawn.push_back(&curve);
        for (const CurvePoint& p : curve.points) {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
    }
    Range x_range = usable_range(range_of(xs));
    Range y_range = range_of(ys);
    // Zero is brought in before usable_range sees the range: fields from 0.2 to 1.5 are shown on
    // an axis from 0, and negative values, if there are some, still extend it downwards.
    y_range.low = std::min(y_range.low, 0.0);  // a field axis starts at 0 V/m
    y_range = usable_range(y_range);
    const std::vector<double> y_ticks = nice_ticks(y_range, 6);

    const std::vector<std::string> titles = titles_of(plot, plot.file);
    SvgWriter svg(kPageWidth, kPageHeight, plot.file + ": " + titles.front());
    svg.rect(0, 0, kPageWidth, kPageHeight, " fill=\"#ffffff\"");
    const double top = draw_titles(svg, kPageWidth, titles) + 20;
    const Frame frame{kAreaLeft, top, kAreaWidth, kAreaHeight};
    const Axis x{x_range, frame.left, frame.left + frame.width, false};
    const Axis y{y_range, frame.top + frame.height, frame.top, false};

    svg.open_group(
        " class=\"curves\" fill=\"none\" stroke-width=\"2\" stroke-linejoin=\"round\" "
        "stroke-linecap=\"round\"");
    for (const Curve* curve : drawn) {
        std::vector<PagePoint> points;
        for (const CurvePoint& p : curve->points)
            points.push_back({x.to_page(p.x), y.to_page(p.y)});
        // Attributes are put together as markup here, so a quote or ampersand in the legend must
        // be escaped to keep the element well formed.
        svg.polyline(points, " class=\"curve\" stroke=\"" + std::string(colour_of(*curve)) +
                                 "\" data-legend=\"" + escape_xml(curve->legend) + "\"");
    }
    svg.close_group();
    draw_axes(svg, frame, x, y, nice_ticks(x_range, 8), y_ticks,
              plot.x_title.empty() ? "Distance (m)" : plot.x_title,
              plot.y_title.empty() ? "Electric Field Strength (V/m)" : plot.y_title);
    draw_legend(svg, drawn, frame.top, false);
    return svg.finish();
}

std::string rays_svg(const PlotFile& plot) {
    // Zero fields have to go before the ranges are taken, since the decade rounding below needs
    // the logarithm of the smallest value. The comparison also drops NaN.
    std::vector<CurvePoint> rays;
    for (const Curve& curve : plot.curves)
        for (const CurvePoint& p : curve.points)
            if (p.y > 0.0) rays.push_back(p);
    std::vector<double> xs, ys;
    for (const CurvePoint& p : rays) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    Range x_range = range_of(xs);
    x_range.low = std::min(x_range.low, 0.0);  // path lengths from 0 m
    x_range = usable_range(x_range);
    // Whole decades of field, at least one.
    Range y_range = ys.empty() ? Range{1e-6, 1.0} : range_of(ys);
    // Fields from 3e-4 to 0.02 widen to 1e-4 to 0.1. The 1e-9 absorbs rounding in log10: a value
    // meant to be 1e-3 whose logarithm falls a hair below -3 would otherwise add a needless
    // decade.
    y_range.low = std::pow(10.0, std::floor(std::log10(y_range.low) + 1e-9));
    y_range.high = std::pow(10.0, std::ceil(std::log10(y_range.high) - 1e-9));
    // When the fields all sit on one power of ten, both ends round to it; 1e-3 then becomes the
    // range 1e-3 to 1e-2.
    if (!(y_range.high > y_range.low)) y_range.high = y_range.low * 10.0;

    const std::vector<std::string> titles =
        titles_of(plot, "Field strength as a function of ray path length");
    SvgWriter svg(kPageWidth, kPageHeight, plot.file + ": " + titles.front());
    svg.rect(0, 0, kPageWidth, kPageHeight, " fill=\"#ffffff\"");
    const double top = draw_titles(svg, kPageWidth, titles) + 20;
    const Frame frame{kAreaLeft, top, kAreaWidth, kAreaHeight};
    const Axis x{x_range, frame.left, frame.left + frame.width, false};
    // The final true selects the logarithmic scale, which needs the positive limits set above.
    const Axis y{y_range, frame.top + frame.height, frame.top, true};

    svg.open_group(std::string(" class=\"rays\" fill-opacity=\"0.8\" stroke=\"none\" fill=\"") +
                   kCategoryColours[0] + "\"");
    for (const CurvePoint& p : rays)
        svg.circle({x.to_page(p.x), y.to_page(p.y)}, 3.5, " class=\"ray\"");
    svg.close_group();
    draw_axes(svg, frame, x, y, nice_ticks(x_range, 8), decade_ticks(y_range),
              plot.x_title.empty() ? "Path length (m)" : plot.x_title,
              plot.y_title.empty() ? "Field strength (V/m)" : plot.y_title);
    // Curves are chosen by having points at all, so one whose rays all have zero field keeps its
    // legend entry.
    std::vector<const Curve*> legend;
    for (const Curve& curve : plot.curves)
        if (!curve.points.empty()) legend.push_back(&curve);
    draw_legend(svg, legend, frame.top, true);
    return svg.finish();
}

}  // namespace wavix_plot

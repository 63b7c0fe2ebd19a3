/*
 * Turns data ranges into tick values, labels and page coordinates, and draws the frame, axes and
 * title lines through an SvgWriter. A range goes through usable_range so that it has a real span,
 * then through nice_ticks or decade_ticks, and the ticks go to draw_axes together with the Axis
 * that places them. Nothing is kept between calls. The tick makers may return values outside the
 * plot, because draw_axes drops those that land off the frame.
 */
#include "plot/drawing/plot_axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wavix_plot {

namespace {

// Bounds the loop in nice_ticks, which would otherwise run on for a huge `count` or for a step too
// small to change the value it is added to.
constexpr int kMaxTicks = 100;

// `format` must take an int precision through `*` and then a double.
std::string formatted(const char* format, int decimals, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, decimals, value);
    std::string label(text);
    // A label with no digit but zeros is a value rounded to zero: -0.04 with one decimal prints as
    // "-0.0" and becomes "0.0".
    if (label.find_first_not_of("-0.") == std::string::npos && label[0] == '-')
        label.erase(0, 1);  // "-0.0" is a rounding artefact
    return label;
}

}  // namespace

Range range_of(const std::vector<double>& values) {
    if (values.empty()) return Range{0.0, 1.0};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Range{*low, *high};
}

Range usable_range(Range range) {
    const double span = range.high - range.low;
    const double size = std::max(std::abs(range.low), std::abs(range.high));
    // The span is compared with the size of the values, not with zero alone: 1000000 to
    // 1000000.0001 has a span below 0.001, so it is treated as a single value.
    if (std::isfinite(span) && span > 0.0 && span > size * 1e-9) return range;
    // Each end is halved before the sum so that two very large ends do not overflow.
    const double centre = range.low / 2 + range.high / 2;
    // The margin is 5% of the centre, so {40, 40} becomes {38, 42}; {0, 0} has no size to go by
    // and becomes {-1, 1}.
    const double margin = centre != 0.0 ? std::abs(centre) * 0.05 : 1.0;
    return Range{centre - margin, centre + margin};
}

std::vector<double> nice_ticks(Range range, int count) {
    const double span = range.high - range.low;
    // Written as !(span > 0.0) so that a NaN span is caught together with empty and reversed
    // ranges.
    if (!(span > 0.0) || !std::isfinite(span) || count < 1) return {range.low};
    // For 3 to 27 and a count of 5 the raw step is 4.8, the magnitude 1 and the factor 5. The step
    // is then 5, the first multiple inside the range is 5, and the ticks are 5, 10, 15, 20, 25.
    const double raw_step = span / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw_step)));
    const double normalised = raw_step / magnitude;
    const double factor = normalised < 1.5   ? 1.0
                          : normalised < 3.0 ? 2.0
                          : normalised < 7.0 ? 5.0
                                             : 10.0;
    const double step = factor * magnitude;
    // A step that underflowed to zero would be a divisor in the next line.
    if (!(step > 0.0) || !std::isfinite(step)) return {range.low};
    const double first = std::ceil(range.low / step) * step;
    std::vector<double> ticks;
    for (int k = 0; k <= kMaxTicks; ++k) {
        // Each tick is computed from the first one rather than from its neighbour, so rounding
        // errors do not build up.
        double value = first + k * step;
        // The small allowance keeps a tick that belongs on the upper end: 3 * 0.1 comes out
        // slightly above 0.3.
        if (value > range.high + step * 1e-6) break;
        // Rounding residue around zero, and negative zero, become a plain 0.
        if (std::abs(value) < step * 1e-9) value = 0.0;
        ticks.push_back(value);
    }
    return ticks;
}

std::string tick_label(double value, double step) {
    step = std::abs(step);
    const bool plain = std::isfinite(step) && step > 0.0 && std::abs(value) < 1e7;
    if (plain) {
        // A step of 0.05 gives 2 decimals, a step of 20 gives none. The 1e-9 guards exact powers
        // of ten whose logarithm falls a hair short, which would add a decimal. This suits steps
        // of one significant digit, as nice_ticks makes them.
        const int decimals = static_cast<int>(-std::floor(std::log10(step) + 1e-9));
        if (decimals <= 0) return formatted("%.*f", 0, value);
        if (decimals <= 6) return formatted("%.*f", decimals, value);
    }
    return formatted("%.*g", 3, value);
}

std::vector<double> decade_ticks(Range range) {
    if (!(range.low > 0.0) || !(range.high >= range.low)) return {};
    // The decades enclose the range: 2 to 300 gives 1, 10, 100 and 1000. The 1e-9 keeps an end
    // that is itself a power of ten from moving out by a decade.
    const int first = static_cast<int>(std::floor(std::log10(range.low) + 1e-9));
    const int last = static_cast<int>(std::ceil(std::log10(range.high) - 1e-9));
    // Rounds up a tenth of the decade count: from 1e-3 to 1e20 there are 23 decades, so every
    // third is used, and the last tick is 1e18.
    const int every = std::max(1, (last - first + 9) / 10);
    std::vector<double> ticks;
    for (int k = first; k <= last; k += every) ticks.push_back(std::pow(10.0, k));
    return ticks;
}

// page_from may be larger than page_to, which is how an axis points up on a page whose y runs
// down. Values outside the data range are not clamped and land outside the two ends.
double Axis::to_page(double value) const {
    double low = data.low, high = data.high;
    if (logarithmic) {
        // Zero and negative values have no logarithm, so they are put at the start of the axis.
        if (!(value > 0.0) || !(low > 0.0) || !(high > 0.0)) return page_from;
        value = std::log10(value);
        low = std::log10(low);
        high = std::log10(high);
    }
    const double span = high - low;
    if (!(span != 0.0) || !std::isfinite(span)) return (page_from + page_to) / 2;
    const double fraction = (value - low) / span;
    return page_from + fraction * (page_to - page_from);
}

void draw_axes(SvgWriter& svg, const Frame& frame, const Axis& x, const Axis& y,
               const std::vector<double>& x_ticks, const std::vector<double>& y_ticks,
               const std::string& x_title, const std::string& y_title) {
    const double bottom = frame.top + frame.height;
    const double right = frame.left + frame.width;
    // The spacing of the first two ticks sets the decimals of all labels on the axis; a lone tick
    // is labelled by its own size.
    const auto step_of = [](const std::vector<double>& ticks) {
        return ticks.size() >= 2 ? ticks[1] - ticks[0] : (ticks.empty() ? 1.0 : ticks[0]);
    };
    const auto label_of = [](const Axis& axis, double value, double step) {
        return axis.logarithmic ? formatted("%.*g", 3, value) : tick_label(value, step);
    };
    svg.open_group(" class=\"axes\" stroke=\"#333333\" stroke-width=\"1\" font-size=\"11\"");
    for (const double tick : x_ticks) {
        const double px = x.to_page(tick);
        // Half a pixel of allowance keeps ticks that rounding pushed just past the frame.
        if (px < frame.left - 0.5 || px > right + 0.5) continue;
        svg.line({px, bottom}, {px, bottom + 5}, "");
        svg.text({px, bottom + 18}, label_of(x, tick, step_of(x_ticks)),
                 " text-anchor=\"middle\" stroke=\"none\" fill=\"#222222\"");
    }
    for (const double tick : y_ticks) {
        const double py = y.to_page(tick);
        if (py < frame.top - 0.5 || py > bottom + 0.5) continue;
        svg.line({frame.left - 5, py}, {frame.left, py}, "");
        svg.text({frame.left - 8, py + 4}, label_of(y, tick, step_of(y_ticks)),
                 " text-anchor=\"end\" stroke=\"none\" fill=\"#222222\"");
    }
    svg.rect(frame.left, frame.top, frame.width, frame.height, " class=\"frame\" fill=\"none\"");
    // The titles come after the group is closed so that they do not inherit its stroke, which the
    // tick labels have to switch off one by one.
    svg.close_group();

    const PagePoint x_title_at{frame.left + frame.width / 2, bottom + 40};
    svg.text(x_title_at, x_title, " class=\"x-title\" text-anchor=\"middle\" font-size=\"13\"");
    const PagePoint y_title_at{frame.left - 58, frame.top + frame.height / 2};
    // The rotation is about the title's own anchor, so both must use the same point.
    svg.text(y_title_at, y_title,
             " class=\"y-title\" text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 " +
                 page_number(y_title_at.x) + " " + page_number(y_title_at.y) + ")\"");
}

// Must agree with the steps in draw_titles: three titles give 26 + 20 + 32 - 10 = 68, the y that
// draw_titles returns after drawing them.
double titles_height(std::size_t count) {
    return count == 0 ? 10 : 26 + 20 + 16 * static_cast<double>(count - 1) - 10;
}

double draw_titles(SvgWriter& svg, double page_width, const std::vector<std::string>& titles) {
    double y = 26;
    for (std::size_t k = 0; k < titles.size(); ++k) {
        const char* size = k == 0 ? " font-size=\"16\" font-weight=\"bold\"" : " font-size=\"12\"";
        svg.text({page_width / 2, y}, titles[k],
                 std::string(" class=\"title\" text-anchor=\"middle\"") + size);
        y += k == 0 ? 20 : 16;
    }
    return titles.empty() ? titles_height(0) : y - 10;
}

}  // namespace wavix_plot

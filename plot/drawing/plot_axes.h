// Scales, ticks and the framed plot area shared by the heat maps and the curve plots.
#pragma once

#include <string>
#include <vector>

#include "plot/drawing/svg_writer.h"

namespace wavix_plot {

struct Range {
    double low = 0.0;
    double high = 1.0;
};

// The smallest and largest of `values`; {0, 1} when there are none.
Range range_of(const std::vector<double>& values);

// `range` widened so that high > low by a usable amount (a single value gets a margin around it).
Range usable_range(Range range);

// Round values ("1, 2, 5 times a power of ten" steps) within `range`, about `count` of them.
std::vector<double> nice_ticks(Range range, int count);

// A tick label with as many decimals as the step between ticks needs.
std::string tick_label(double value, double step);

// Powers of ten covering [low, high] (positive values), at most about 10 of them.
std::vector<double> decade_ticks(Range range);

// Maps data values to page coordinates, linearly or by their logarithm.
struct Axis {
    Range data;
    double page_from = 0.0;  // page coordinate of data.low
    double page_to = 1.0;    // page coordinate of data.high
    bool logarithmic = false;
    double to_page(double value) const;
};

// The plot area of a picture in page pixels (y down).
struct Frame {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// Draws the frame, the ticks with their labels and the axis titles.
void draw_axes(SvgWriter& svg, const Frame& frame, const Axis& x, const Axis& y,
               const std::vector<double>& x_ticks, const std::vector<double>& y_ticks,
               const std::string& x_title, const std::string& y_title);

// Page height taken by `count` title lines drawn by draw_titles.
double titles_height(std::size_t count);

// Title lines centred above the plot, first line larger; returns the page y below them.
double draw_titles(SvgWriter& svg, double page_width, const std::vector<std::string>& titles);

}  // namespace wavix_plot

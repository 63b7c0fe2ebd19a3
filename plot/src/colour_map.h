// The colour scale of the heat maps: viridis, ordered in lightness so that a larger field always
// looks brighter, also to readers with a colour vision deficiency and on grey-scale prints.
#pragma once

#include <array>
#include <string>

namespace wavix_plot {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The colour of position t of the scale, 0 (darkest) to 1 (brightest); t outside is clamped.
Rgb viridis(double t);

// "#rrggbb".
std::string hex_colour(Rgb colour);

// Ten distinct colours for things of different kinds (curves, wall constructions).
inline constexpr std::array<const char*, 10> kCategoryColours = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// Cells with no field (receivers inside a wall): a neutral grey that the scale never takes.
inline constexpr const char* kNoDataColour = "#bdbdbd";

}  // namespace wavix_plot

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

// The colour of a "#rrggbb" text, as hex_colour writes it.
Rgb rgb_of_hex(const std::string& hex);

// Ten distinct colours for things of different kinds (curves, wall constructions).
inline constexpr std::array<const char*, 10> kCategoryColours = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
    "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// Cells with no field (receivers inside a wall): a neutral grey that the scale never takes.
inline constexpr const char* kNoDataColour = "#bdbdbd";

// The walls drawn over a heat map: white boxes with a black outline.
inline constexpr const char* kMapWallFill = "#ffffff";
inline constexpr const char* kMapWallStroke = "#000000";

// The level a plan is judged by (its contour and the hatching of the area below it): magenta,
// a hue that viridis never takes, far from the walls' white, black and construction colours,
// and light enough to stand out on the dark end of the scale where the hatching lies.
inline constexpr const char* kLevelColour = "#ff00ff";

}  // namespace wavix_plot

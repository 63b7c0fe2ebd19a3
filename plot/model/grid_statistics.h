// Statistics over a regular grid of receivers: the local mean of the power, which removes the
// fast fading of a coherent sum of rays, and the share of receivers at or above a level.
#pragma once

#include <vector>

namespace wavix_plot {

// A regular grid of fields: `columns` columns along u of `rows` receivers along v, stored column
// after column (receiver r of column c at c * rows + r), `spacing` metres apart. A field of 0 is
// a receiver without field (inside a wall).
struct FieldGrid {
    int columns = 0;
    int rows = 0;
    double spacing = 0.0;
    std::vector<double> fields;  // V/m
};

// For every receiver the field of the mean power over the receivers with field inside the
// square window of side `window_m` centred on it (|du|, |dv| <= window_m / 2):
// sqrt(mean |E|^2). A receiver without field stays 0. The window is cut at the grid's edge.
std::vector<double> local_mean_fields(const FieldGrid& grid, double window_m);

// Share (0 to 1) of the values at or above `level`; 0 when there are none.
double coverage_share(const std::vector<double>& values, double level);

}  // namespace wavix_plot

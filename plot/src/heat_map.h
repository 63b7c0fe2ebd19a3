// The heat map of a contour table: one coloured cell per grid point, a colour bar, axis and
// picture titles, and the walls drawn over a horizontal grid.
#pragma once

#include <string>
#include <vector>

#include "tbl_reader.h"
#include "walls_reader.h"

namespace wavix_plot {

// Field level in dB re 1 V/m: 20 log10(E). Only for E > 0.
double field_in_db(double volts_per_metre);

struct HeatMapOptions {
    bool linear_field = false;  // colour by V/m instead of dB re 1 V/m
    bool draw_walls = false;    // overlay `walls` (the grid lies in the xy plane)
};

// The picture as a standalone SVG document. Each cell is a <rect class="cell"> whose attribute
// data-value holds the plotted value (dB or V/m); a cell of zero field has class "cell no-data".
std::string heat_map_svg(const FieldTable& table, const std::vector<WallPanel>& walls,
                         const HeatMapOptions& options);

}  // namespace wavix_plot

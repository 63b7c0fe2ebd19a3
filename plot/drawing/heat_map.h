// The heat map of a grid of values: one coloured cell per grid point, a colour bar, axis and
// picture titles, the walls drawn over a horizontal grid, a contour at a chosen level, and marks
// (the transmitter, the best transmitter positions).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plot/drawing/plot_axes.h"
#include "plot/model/field_units.h"
#include "plot/readers/tbl_reader.h"
#include "plot/readers/walls_reader.h"

namespace wavix_plot {

// The transmitter: a red circle with a cross, whose <title> is `title`.
void draw_transmitter_marker(SvgWriter& svg, PagePoint at, const std::string& title);

// Field level in dB re 1 V/m: 20 log10(E). Only for E > 0.
double field_in_db(double volts_per_metre);

struct HeatCell {
    double u = 0.0;
    double v = 0.0;
    bool has_value = false;  // false: no field (a receiver inside a wall)
    double value = 0.0;      // in the picture's unit
    // A transmitter position inside a wall: drawn as such, never judged by a value.
    bool inside_wall = false;
    // The side of the cell's square (m) on a map of grids of different spacings (several
    // transmitter grids); 0: the map's own spacing.
    double size = 0.0;
};

// What a heat map shows, in the unit of the picture.
struct HeatMapData {
    std::string file;                 // the file the values come from, for the document title
    std::vector<std::string> titles;  // title lines, the first one large
    std::string u_name = "u";         // axis names: "x", "y" or "z"
    std::string v_name = "v";
    std::string u_title = "u";  // axis titles, without the unit: "Distance in x"
    std::string v_title = "v";
    std::string colour_title;  // "Received power (dBm)"
    std::string unit;          // "dBm", shown in the hover text of each cell
    std::vector<HeatCell> cells;
    // Empty, or one text per cell added to its hover text ("coverage 93.2 %").
    std::vector<std::string> cell_notes;
};

// A colour of a map of categories and what it stands for.
struct ColourKey {
    std::string colour;  // "#rrggbb"
    std::string label;   // "AP 1, channel 6"
};

// A point marked on the map, in metres along u and v.
struct MapMark {
    double u = 0.0;
    double v = 0.0;
    std::string label;  // drawn beside the mark ("1", "2", ...); may be empty
    std::string title;  // hover text
};

struct HeatMapOptions {
    FieldConversion conversion{FieldUnit::Db};  // for tables of fields
    bool draw_walls = false;                    // overlay the walls (the grid lies in the xy plane)
    std::optional<Range> colours;               // the colour range; default: the values' range
    // Colours in bands of this size from the range's low end (whole bands of the range), so
    // that values less than a band apart look alike; default: a continuous scale.
    std::optional<double> colour_step;
    std::optional<double> level;  // contour, hatching of the cells below, and coverage
    bool coverage_title = true;   // the coverage at the level as a title line
    std::vector<std::string> run_lines;         // title lines about the run
    // Warnings about what the map shows (a level too near the run's cutoff), drawn under the
    // titles in red, each wrapped to the page's width.
    std::vector<std::string> warnings;
    std::optional<MapMark> transmitter;
    std::vector<MapMark> best_positions;  // numbered circles
    std::vector<std::string> notes;       // lines below the picture
    // A map of categories: each cell's value is the index of its colour here, and a legend
    // replaces the colour bar. Empty: the values on the colour scale.
    std::vector<ColourKey> categories;
};

// The cells of a table of fields in the unit of `conversion`: a zero field has no value.
HeatMapData heat_map_data(const FieldTable& table, const FieldConversion& conversion);

// Up to this many cells a heat map draws each cell as an element of its own; a larger grid is
// drawn as one embedded image with a pixel per cell, which a browser shows at once and which
// keeps the picture a few MB (a 3000 x 3000 grid as elements would be over 1 GB).
inline constexpr std::size_t kLargestVectorMap = 250000;
// The largest side of that image in pixels: a grid with more columns or rows is sampled.
inline constexpr int kLargestImageSide = 4096;
// A banded colour scale has at most this many bands: a range wider than that many steps takes
// bands of a whole number of steps.
inline constexpr double kMostColourBands = 64;

// The picture as a standalone SVG document. Each cell is a <rect class="cell"> whose attribute
// data-value holds the plotted value and whose <title> tells its position and value; a cell
// without value has class "cell no-data". Above kLargestVectorMap cells, the cells are one
// <image class="cells-image"> holding a PNG data: URI instead, a pixel per cell in 254 steps of
// the scale, rows from the largest v down, cells without value in the grey of no field and
// pixels of no cell transparent. The contour is a <path class="contour">; the cells below
// the level are a <path class="below-level"> of rectangles filled with the hatch pattern
// (a large grid: one <rect class="below-level"> masked by a PNG of those cells), with a key
// under the colour bar. A transmitter position inside a wall is a <rect class="cell
// inside-wall"> with a cross. The transmitter is a <g class="transmitter-marker">, a best
// position a <g class="best-position">. A map of categories has a <g class="legend"> of
// <g class="legend-entry"> instead of the colour bar. Each line of a warning is a
// <text class="warning">. Cells of their own size are drawn and hatched at that size; such a
// map has no contour (its cells form no single lattice).
std::string heat_map_svg(const HeatMapData& data, const std::vector<WallPanel>& walls,
                         const HeatMapOptions& options);
std::string heat_map_svg(const FieldTable& table, const std::vector<WallPanel>& walls,
                         const HeatMapOptions& options);

// The values of the cells that have one.
std::vector<double> values_of(const HeatMapData& data);

// "Coverage: 73.4 % of the receivers at or above -70 dBm".
std::string coverage_text(const HeatMapData& data, double level);

}  // namespace wavix_plot

// Maps derived from the result files: the local mean of the total field, and the placement map
// of a transmitter grid with its best positions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plot/drawing/heat_map.h"
#include "plot/model/field_units.h"
#include "plot/readers/rows_reader.h"
#include "plot/readers/tbl_reader.h"

namespace wavix_plot {

// The field of the mean power over a square window of side `window_m` around each receiver of a
// table (see local_mean_fields), in the unit of `conversion`. Nothing when the table is no
// regular grid.
std::optional<HeatMapData> local_mean_data(const FieldTable& table, double window_m,
                                           const FieldConversion& conversion);

// The plane of the transmitter positions: `given` when not empty, else the plane in which one
// coordinate of all positions is the same ("xy" when all are).
std::string placement_plane(const std::vector<PositionStatistics>& rows, const std::string& given);

// What the placement map tells of each position besides its power.
struct PlacementExtras {
    // Positions inside a wall (numbers from 1, in grid order): drawn as such, never ranked.
    std::vector<int> inside_walls;
    // Empty, or per position in grid order the share of the receivers (%) at or above the
    // level: shown on hovering over the position and in the list of the best positions.
    std::vector<double> coverage_percent;
    // Empty, or per position in grid order the side (m) of its cell: the separation of its
    // grid, when the run has several grids.
    std::vector<double> cell_size;
};

// "coverage 93.2 %" of position `number` (from 1); empty when the extras do not give it.
std::string coverage_note(int number, const PlacementExtras& extras);

// The power that 90 % of the receivers reach at each position (plus the receiving gain), on the
// plane's u and v axes.
HeatMapData placement_data(const std::vector<PositionStatistics>& rows, const std::string& plane,
                           double rx_gain_dbi, const PlacementExtras& extras = {});

// The placement map's colours are bands of 3 dB, so that positions a dB or two apart look
// alike, and span at least 8 bands (24 dB), so that a narrow spread of powers is not stretched
// over the whole scale.
inline constexpr double kPlacementStepDb = 3.0;
inline constexpr int kPlacementLeastBands = 8;
// At most 40 bands (120 dB): positions weaker still share the darkest band.
inline constexpr int kPlacementMostBands = 40;

// The colour range of the placement map: whole bands with an edge at the level (without one,
// at 0 dBm) covering every value, widened downwards to the least number of bands and cut to
// the most below the best, so that the best positions stay at the bright end.
Range placement_colours(const HeatMapData& data, std::optional<double> level);

// "12 of 34 transmitter positions give -67 dBm or more to 90 % of the receivers (2 inside a
// wall not counted)."
std::string placement_summary(const HeatMapData& data, double level);

// The `count` positions whose 90 % power is the highest (then their 50 % power, then their mean),
// best first; positions without field and positions in `inside_walls` are never among them.
std::vector<PositionStatistics> best_positions(std::vector<PositionStatistics> rows,
                                               std::size_t count,
                                               const std::vector<int>& inside_walls = {});

}  // namespace wavix_plot

// Maps derived from the result files: the local mean of the total field, and the placement map
// of a transmitter grid with its best positions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exports.h"
#include "field_units.h"
#include "heat_map.h"
#include "tbl_reader.h"

namespace wavix_plot {

// The field of the mean power over a square window of side `window_m` around each receiver of a
// table (see local_mean_fields), in the unit of `conversion`. Nothing when the table is no
// regular grid.
std::optional<HeatMapData> local_mean_data(const FieldTable& table, double window_m,
                                           const FieldConversion& conversion);

// The plane of the transmitter positions: `given` when not empty, else the plane in which one
// coordinate of all positions is the same ("xy" when all are).
std::string placement_plane(const std::vector<PositionStatistics>& rows, const std::string& given);

// The power that 90 % of the receivers reach at each position (plus the receiving gain), on the
// plane's u and v axes.
HeatMapData placement_data(const std::vector<PositionStatistics>& rows, const std::string& plane,
                           double rx_gain_dbi);

// The `count` positions whose 90 % power is the highest (then their 50 % power, then their mean),
// best first; positions without field are never among them.
std::vector<PositionStatistics> best_positions(std::vector<PositionStatistics> rows,
                                               std::size_t count);

}  // namespace wavix_plot

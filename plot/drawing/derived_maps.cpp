/*
 * Derives heat maps from finished results: the local mean of a field table, and the transmitter
 * positions rated by the level that 90 % of the receivers reach. The local mean first needs the
 * table recognised as a regular grid, then replaces the values of an ordinary heat map cell by
 * cell. For placement, placement_data builds the cells, and placement_colours and
 * placement_summary work on that result, while best_positions ranks the raw statistics. Position
 * numbers count from 1 and index the extras at number - 1.
 */
#include "plot/drawing/derived_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plot/drawing/svg_writer.h"
#include "plot/model/grid_statistics.h"

namespace wavix_plot {

namespace {

// Half a unit in the fourth significant digit of x: the most that a coordinate written with
// four digits (E11.4) lies from its value.
double four_digit_rounding(double x) {
    // For 123.4 the exponent is 2, the fourth digit counts 0.1 and the result is 0.05. Zero is
    // handled apart because its logarithm is not finite.
    return x == 0 ? 0.0 : 0.5 * std::pow(10.0, std::floor(std::log10(std::abs(x))) - 3);
}

// The grid of a table when its points lie column by column on one spacing.
std::optional<FieldGrid> regular_grid(const FieldTable& table) {
    const std::size_t n = table.points.size();
    // The points must fill whole columns. Testing the column count first also keeps the remainder
    // from dividing by zero.
    if (table.column_count <= 0 || n == 0 || n % static_cast<std::size_t>(table.column_count) != 0)
        return std::nullopt;
    FieldGrid grid;
    grid.columns = table.column_count;
    grid.rows = static_cast<int>(n / static_cast<std::size_t>(grid.columns));
    const GridPoint& first = table.points.front();
    // Points run down a column first, so the second point is the next row; with a single row it is
    // the next column. A lone point has no neighbour, and a spacing of 1 merely stands in.
    if (grid.rows > 1)
        grid.spacing = table.points[1].v - first.v;
    else if (grid.columns > 1)
        grid.spacing = table.points[1].u - first.u;
    else
        grid.spacing = 1.0;
    // Written as a negation so that NaN is refused along with zero and descending coordinates.
    if (!(grid.spacing > 0)) return std::nullopt;
    // The table's coordinates have four significant digits: allow for their rounding, which
    // grows with the coordinate (a tenth of a metre beyond 100 m).
    const double tolerance = 1e-3 * std::max(grid.spacing, std::abs(first.u) + std::abs(first.v));
    const auto off_grid = [tolerance](double coordinate, double expected) {
        return std::abs(coordinate - expected) > tolerance + four_digit_rounding(expected);
    };
    for (std::size_t k = 0; k < n; ++k) {
        const GridPoint& point = table.points[k];
        // With three rows, point 7 belongs to column 2, row 1. Expected coordinates are computed
        // from the first point, so errors do not add up from one point to the next.
        const double c = static_cast<double>(k / static_cast<std::size_t>(grid.rows));
        const double r = static_cast<double>(k % static_cast<std::size_t>(grid.rows));
        if (off_grid(point.u, first.u + c * grid.spacing) ||
            off_grid(point.v, first.v + r * grid.spacing))
            return std::nullopt;
        // Fields keep the table's order, which local_mean_data relies on when it pairs means with
        // cells by index.
        grid.fields.push_back(point.field);
    }
    return grid;
}

// A set of position numbers, looked up by binary search (a grid may have 10^5 positions).
class PositionSet {
  public:
    // Sorting here is what makes the binary search valid; callers may pass the numbers in any
    // order, with duplicates.
    explicit PositionSet(std::vector<int> numbers) : numbers_(std::move(numbers)) {
        std::sort(numbers_.begin(), numbers_.end());
    }
    bool contains(int number) const {
        return std::binary_search(numbers_.begin(), numbers_.end(), number);
    }

  private:
    std::vector<int> numbers_;
};

}  // namespace

std::optional<HeatMapData> local_mean_data(const FieldTable& table, double window_m,
                                           const FieldConversion& conversion) {
    const std::optional<FieldGrid> grid = regular_grid(table);
    if (!grid) return std::nullopt;
    // The averaging runs on the raw fields, and the conversion to the displayed unit comes
    // afterwards. Averaging converted values would give a different result for a logarithmic unit.
    const std::vector<double> means = local_mean_fields(*grid, window_m);
    HeatMapData data = heat_map_data(table, conversion);
    for (std::size_t k = 0; k < means.size(); ++k) {
        HeatCell& cell = data.cells[k];
        // A mean of zero is marked as having no value and is kept away from the conversion.
        cell.has_value = means[k] > 0.0;
        cell.value = cell.has_value ? conversion.value_of(means[k]) : 0.0;
    }
    data.file = table.file + " (local mean)";
    char side[32];
    std::snprintf(side, sizeof side, "%g m", window_m);
    // The last title is overwritten, so heat_map_data must have supplied at least one. The escaped
    // bytes are the UTF-8 multiplication sign: a window of 2.5 reads "2.5 m × 2.5 m".
    data.titles.back() = std::string("Local mean of Et over ") + side + " \xC3\x97 " + side +
                         " (mean power), " + table.file;
    return data;
}

// A given plane wins. Otherwise the axis on which the positions agree exactly is left out, with z
// tried first, so a single position gives "xy". Without a constant axis the answer is "xy" too.
std::string placement_plane(const std::vector<PositionStatistics>& rows, const std::string& given) {
    if (!given.empty()) return given;
    const auto constant = [&rows](std::size_t axis) {
        for (const PositionStatistics& row : rows)
            if (row.position[axis] != rows.front().position[axis]) return false;
        return true;
    };
    if (constant(2) || rows.empty()) return "xy";
    if (constant(1)) return "xz";
    if (constant(0)) return "yz";
    return "xy";
}

HeatMapData placement_data(const std::vector<PositionStatistics>& rows, const std::string& plane,
                           double rx_gain_dbi, const PlacementExtras& extras) {
    const std::array<int, 3> plane_axis = plane_axes(plane);
    const std::array<std::size_t, 2> axes = {static_cast<std::size_t>(plane_axis[0]),
                                             static_cast<std::size_t>(plane_axis[1])};
    HeatMapData data;
    data.file = "XMITSTATS.DAT";
    data.titles = {"Where to put the transmitter", "XMITSTATS.DAT"};
    data.u_name = data.u_title = std::string(1, "xyz"[axes[0]]);
    data.v_name = data.v_title = std::string(1, "xyz"[axes[1]]);
    data.colour_title = "Power reached by 90 % of the receivers (dBm)";
    data.unit = "dBm";
    const PositionSet inside_walls(extras.inside_walls);
    for (const PositionStatistics& row : rows) {
        // The no-field test uses the level as stored, before the receiver gain is added;
        // afterwards the marker value could no longer be recognised.
        HeatCell cell{row.position[axes[0]], row.position[axes[1]], row.p90 > kNoFieldDbm, 0.0};
        cell.inside_wall = inside_walls.contains(row.number);
        cell.has_value = cell.has_value && !cell.inside_wall;
        // Gain in dBi adds directly to a level in dBm: -72.5 with a gain of 2 becomes -70.5.
        if (cell.has_value) cell.value = row.p90 + rx_gain_dbi;
        // A number outside the list leaves the cell its default size.
        if (row.number >= 1 && static_cast<std::size_t>(row.number) <= extras.cell_size.size())
            cell.size = extras.cell_size[static_cast<std::size_t>(row.number - 1)];
        data.cells.push_back(cell);
        // The condition is the same for each row, so there is either one note per cell, at the
        // same index, or none. coverage_note returns an empty string for an unknown number, which
        // keeps the two lists aligned.
        if (!extras.coverage_percent.empty())
            data.cell_notes.push_back(coverage_note(row.number, extras));
    }
    return data;
}

std::string coverage_note(int number, const PlacementExtras& extras) {
    const std::vector<double>& coverage = extras.coverage_percent;
    if (number < 1 || static_cast<std::size_t>(number) > coverage.size()) return "";
    return "coverage " + number_text("%.1f", coverage[static_cast<std::size_t>(number - 1)]) + " %";
}

Range placement_colours(const HeatMapData& data, std::optional<double> level) {
    const double step = kPlacementStepDb;
    const double origin = level.value_or(0.0);
    const Range values = range_of(values_of(data));
    // Band edges are counted from the level, so the level itself falls on an edge and no band
    // straddles it.
    const auto edge = [&](double value, double (*round)(double)) {
        return origin + round((value - origin) / step) * step;
    };
    // The top is floor plus one step, not ceil, so that a maximum lying exactly on an edge still
    // has a band above it. For a step of 5, say, and level -70, values from -83 to -62 give -85 to
    // -60.
    Range range{edge(values.low, std::floor), edge(values.high, std::floor) + step};
    // Both limits move the low end and keep the top. Capping the number of bands can leave the
    // weakest positions below the range.
    range.low = std::min(range.low, range.high - kPlacementLeastBands * step);
    range.low = std::max(range.low, range.high - kPlacementMostBands * step);
    return range;
}

std::string placement_summary(const HeatMapData& data, double level) {
    std::size_t reaching = 0, candidates = 0;
    for (const HeatCell& cell : data.cells) {
        // Positions outside walls count as candidates even without a field. Cells inside walls
        // have no value in placement_data, so the reaching count cannot exceed the candidates.
        candidates += !cell.inside_wall;
        reaching += cell.has_value && cell.value >= level;
    }
    const std::size_t inside = data.cells.size() - candidates;
    return std::to_string(reaching) + " of " + std::to_string(candidates) +
           " transmitter positions give " + number_text("%g", level) + " " + data.unit +
           " or more to 90 % of the receivers" +
           (inside ? " (" + std::to_string(inside) + " inside a wall not counted)" : "") + ".";
}

std::vector<PositionStatistics> best_positions(std::vector<PositionStatistics> rows,
                                               std::size_t count,
                                               const std::vector<int>& inside_walls) {
    const PositionSet excluded(inside_walls);
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&excluded](const PositionStatistics& row) {
                                  return row.p90 <= kNoFieldDbm || excluded.contains(row.number);
                              }),
               rows.end());
    // Ties at 90 % are settled by the median level, then the mean, and full ties keep their input
    // order. The receiver gain is left out here; being the same for the whole map, it would not
    // change the ranking.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PositionStatistics& a, const PositionStatistics& b) {
                         if (a.p90 != b.p90) return a.p90 > b.p90;
                         if (a.p50 != b.p50) return a.p50 > b.p50;
                         return a.mean > b.mean;
                     });
    // The test matters because resize would otherwise pad a short list with default rows. The
    // result may hold fewer than count positions.
    if (rows.size() > count) rows.resize(count);
    return rows;
}

}  // namespace wavix_plot

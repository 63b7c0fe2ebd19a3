/*
 * Draws placement.svg, a heat map with one value per transmitter position. The rows of
 * XMITSTATS.DAT are loaded and checked, cut down to the positions that lie in one plane, then
 * turned into map data together with the optional cell sizes and coverage shares gathered in
 * PlacementExtras. Those extras have to be filled before the map data is built from them. Problems
 * with the inputs are told through the shared PictureRun, which also collects the remarks for the
 * page.
 */
#include "plot/run/sections.h"

#include <algorithm>

#include "plot/drawing/derived_maps.h"
#include "plot/drawing/heat_map.h"
#include "plot/drawing/svg_writer.h"
#include "plot/model/access_point_plan.h"

namespace wavix_plot {

namespace fs = std::filesystem;

namespace {

constexpr int kBestPositions = 5;

// The level on the placement map, whose powers are in dBm: the level when it is in dBm too.
std::optional<double> placement_level(PictureRun& tool) {
    // An unset level is handed back as it is, still empty, so only a level given in another unit
    // is noted and dropped.
    if (!tool.options.level || tool.conversion.unit == FieldUnit::Dbm) return tool.options.level;
    tool.note("placement.svg shows dBm: the level " + number_text("%g", *tool.options.level) + " " +
              unit_label(tool.conversion.unit) + " is not drawn on it.");
    return std::nullopt;
}

// The plane of the most positions among several grids (the earlier grid's on a tie).
std::string plane_of_most_positions(const std::vector<TransmitterGridLine>& grids) {
    std::string best;
    // Starts below zero so that a plane whose grids count no positions can still be chosen.
    long best_count = -1;
    // Each grid is judged by the sum over all grids of its plane. With grids of 10 (xy), 12 (xz)
    // and 5 (xy) positions the sums are 15, 12 and 15, so xy wins although the largest single grid
    // is xz.
    for (const TransmitterGridLine& grid : grids) {
        long count = 0;
        for (const TransmitterGridLine& other : grids)
            if (other.plane == grid.plane) count += other.count;
        if (count > best_count) best = grid.plane, best_count = count;
    }
    return best.empty() ? "xy" : best;
}

// The positions the placement map of the `plane` plane draws. Of several transmitter grids,
// each position gets its grid's spacing as its cell size, every grid is described in
// `grid_notes`, and a grid in another plane is left out (and said so).
std::vector<PositionStatistics> placement_rows(const PictureRun& tool,
                                               const std::vector<PositionStatistics>& rows,
                                               const std::string& plane, PlacementExtras& extras,
                                               std::vector<std::string>& grid_notes) {
    // With fewer than two grids nothing is filtered, and neither cell sizes nor grid notes are
    // set.
    if (!tool.manifest || tool.manifest->transmitter_grids.size() < 2) return rows;
    const RunManifest& run = *tool.manifest;
    const std::size_t positions = run.transmitters.size();
    // Both arrays are indexed by position number minus one, over all positions of the manifest, so
    // they stay aligned with the numbers in the rows even when some grids are left out.
    extras.cell_size.assign(positions, 0.0);
    std::vector<unsigned char> left_out(positions, 0);
    const int fixed = plane_axes(plane)[2];
    for (std::size_t g = 0; g < run.transmitter_grids.size(); ++g) {
        const TransmitterGridLine& grid = run.transmitter_grids[g];
        // Grid positions are numbered from 1, array indices from 0. A grid with first 4 and count
        // 3 covers indices 3 to 5; if the manifest holds only 5 positions, the end is cut to 5 and
        // only indices 3 and 4 are touched.
        const std::size_t first = static_cast<std::size_t>(grid.first - 1);
        const std::size_t end = std::min(positions, first + static_cast<std::size_t>(grid.count));
        std::string text = "Grid " + std::to_string(g + 1) + ": " + std::to_string(grid.columns) +
                           " x " + std::to_string(grid.rows) + " positions " +
                           number_text("%g", grid.separation_m) + " m apart in the " + grid.plane +
                           " plane (positions " + std::to_string(grid.first) + " to " +
                           std::to_string(grid.first + grid.count - 1) + ")";
        if (grid.plane != plane) {
            text += ": not drawn on this map of the " + plane + " plane";
            for (std::size_t k = first; k < end; ++k) left_out[k] = 1;
        } else if (first < end) {
            // The grid's first position gives the coordinate along the axis the plane holds fixed,
            // hence the test that the grid has a position within the manifest.
            text += ", " + std::string(1, "xyz"[fixed]) + " = " +
                    number_text("%.2f", run.transmitters[first][static_cast<std::size_t>(fixed)]) +
                    " m";
        }
        grid_notes.push_back(text + ".");
        for (std::size_t k = first; k < end; ++k) extras.cell_size[k] = grid.separation_m;
    }
    std::vector<PositionStatistics> drawn;
    // The range tests come before the lookup, so a row number outside the manifest's positions
    // never indexes left_out; such a row is kept.
    for (const PositionStatistics& row : rows)
        if (row.number < 1 || static_cast<std::size_t>(row.number) > positions ||
            !left_out[static_cast<std::size_t>(row.number - 1)])
            drawn.push_back(row);
    return drawn;
}

}  // namespace

// The placement picture: the power that 90 % of the receivers reach, for each transmitter
// position, with the best positions numbered.
bool draw_placement(PictureRun& tool) {
    const auto rows = tool.load("XMITSTATS.DAT", "placement.svg", [&tool](const fs::path& path) {
        return tool.checked_position_statistics(path);
    });
    // The load has already told the reason and removed the earlier picture. Returning true lets
    // the later sections still be drawn.
    if (!rows) return true;
    if (rows->empty()) {
        tool.nothing_to_draw("XMITSTATS.DAT", "placement.svg", "holds no position");
        return true;
    }
    const std::string plane =
        tool.manifest && tool.manifest->transmitter_grids.size() > 1
            ? plane_of_most_positions(tool.manifest->transmitter_grids)
            : placement_plane(*rows, tool.manifest ? tool.manifest->transmitter_plane : "");
    const double gain = tool.options.rx_gain_dbi;
    PlacementExtras extras;
    if (tool.manifest) extras.inside_walls = tool.manifest->transmitters_inside_walls;
    std::vector<std::string> grid_notes;
    const std::vector<PositionStatistics> drawn =
        placement_rows(tool, *rows, plane, extras, grid_notes);
    // With a level, each position's share of the receivers at or above it, from the
    // receivers' fields per position (XMITFIELDS.npy) when the run wrote them.
    const std::optional<double> level = placement_level(tool);
    // The level is tested first, so the fields are asked for only when there is a level to compare
    // them with.
    if (const FieldRows* fields = level ? tool.transmitter_fields() : nullptr) {
        try {
            for (const double share : coverage_per_position(
                     PositionCoverage(*fields, dbm_conversion(tool.conversion), *level)))
                extras.coverage_percent.push_back(100 * share);
        } catch (const MalformedFile& problem) {
            // The refusal marks the run as failed, but the map is still drawn. Clearing the shares
            // keeps a partly filled list from being taken for the coverage of the first positions.
            tool.refuse(std::string(problem.what()) +
                        "; no coverage per position in placement.svg.");
            extras.coverage_percent.clear();
        }
    }
    const HeatMapData data = placement_data(drawn, plane, gain, extras);
    HeatMapOptions style;
    // Walls are loaded for the horizontal plane only; in a vertical plane draw_walls keeps its
    // default.
    if (plane == "xy") {
        tool.load_walls();
        style.draw_walls = tool.walls_known;
    }
    style.level = level;
    // A level that got this far is in dBm, and so is the tool's conversion, so the two can be
    // judged together.
    if (level) style.warnings = tool.level_warnings(*level, tool.conversion);
    style.coverage_title = false;
    style.colours = placement_colours(data, style.level);
    style.colour_step = kPlacementStepDb;
    style.run_lines = tool.run_lines("transmitters in the " + plane + " plane");
    std::string caption =
        "Power reached by 90 % of the receivers for each transmitter position, "
        "dBm in " +
        number_text("%g", kPlacementStepDb) + " dB steps";
    // Comes after run_lines is assigned, since that assignment would discard the added line.
    if (style.level) {
        const std::string level = number_text("%g", *style.level) + " dBm";
        style.run_lines.push_back("Level " + level +
                                  ": hatched where fewer than 90 % of the "
                                  "receivers reach it");
        caption += "; level " + level + ", hatched below" + untrusted_caption(style.warnings);
    }
    style.notes.insert(style.notes.end(), grid_notes.begin(), grid_notes.end());
    style.notes.push_back("Best positions by the power 90 % of the receivers reach:");
    // Ranked from the drawn rows only, so a position of a left-out grid is never listed as a best
    // one.
    for (const PositionStatistics& best :
         best_positions(drawn, kBestPositions, extras.inside_walls)) {
        // The mark is added at the end of the loop body, so the list's size plus one is the
        // current rank: 1 while it is empty.
        const std::string rank = std::to_string(style.best_positions.size() + 1);
        // The receiver gain is added to each power here: a P90 of -71.3 with a gain of 2 dBi reads
        // -69.3 dBm.
        std::string text = rank + ". position " + std::to_string(best.number) + " at " +
                           point_text(best.position) + ": P90 " +
                           number_text("%.1f", best.p90 + gain) + " dBm, P50 " +
                           number_text("%.1f", best.p50 + gain) + " dBm, mean " +
                           number_text("%.1f", best.mean + gain) + " dBm";
        if (const std::string coverage = coverage_note(best.number, extras); !coverage.empty())
            text += ", " + coverage;
        // Picks the two coordinates that span the map: 0 and 1 for xy, 1 and 2 for yz, 0 and 2 for
        // any other plane.
        const int u = plane == "yz" ? 1 : 0, v = plane == "xy" ? 1 : 2;
        style.best_positions.push_back(MapMark{best.position[static_cast<std::size_t>(u)],
                                               best.position[static_cast<std::size_t>(v)], rank,
                                               text});
        style.notes.push_back(text);
        tool.remarks.push_back("Best transmitter position " + text);
    }
    if (style.level)
        tool.remarks.push_back(placement_summary(data, *style.level) +
                               untrusted_caption(style.warnings));
    // False here means the picture could not be written, which ends the whole run.
    return tool.emit("placement.svg", caption + " (XMITSTATS.DAT)",
                     heat_map_svg(data, tool.walls, style));
}

}  // namespace wavix_plot

/*
 * Turns what the deck says about transmitter and receiver positions into warnings on the deck
 * lines behind them; nothing here stops the run. The grid and transmitter checks read the shared
 * state left by reading the deck and send their text through warn. The two WARN_ functions work
 * from lists and counts of misplaced positions and receivers, so those must be filled before they
 * are called. Both end by summarising the warnings that warn held back as repeats of one kind.
 */
#include "driver/deck_position_checks.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "driver/deck_commands.h"
#include "driver/deck_diagnostics.h"
#include "driver/deck_geometry_checks.h"
#include "driver/deck_report.h"
#include "results/receivers.h"
#include "results/transmitter_grid.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"

namespace DECK_DIAGNOSTICS {

using namespace DECK_COMMANDS;

namespace {

// " (beyond the walls, above the ceiling or below the floor: the building spans (..) to
// (..))".
std::string outside_text(const THE_FLOOR_PLAN::BOX& box) {
    return " (beyond the walls, above the ceiling or below the floor: the building spans " +
           point_text(box.LOW) + " to " + point_text(box.HIGH) + ")";
}

// "3 of the 40 receivers lie", "the receiver lies".
std::string receivers_text(int n, int total) {
    // With a single receiver n does not appear in the text, so the caller must test that its count
    // is above 0 before asking for the phrase.
    if (total == 1) return "the receiver lies";
    return std::to_string(n) + " of the " + std::to_string(total) + " receivers lie";
}

// The grid positions of the list (numbered from 1, in order), counted on the grid line
// that made them: "3 of the 6 transmitter positions <what>".
void warn_positions_per_grid_line(const std::vector<int>& positions, const std::string& what) {
    // The grid lines cut the positions into consecutive ranges, since positions_after is a running
    // total: with totals 6 and 10 the first line made 1 to 6 and the second 7 to 10. The list 2,
    // 3, 8 then gives "2 of the 6" and "1 of the 4". The binary searches need the list in
    // ascending order.
    int first = 1;  // the first position of a grid line, numbered from 1
    for (const State::GridLine& grid : state().grid_lines) {
        const int last = grid.positions_after;
        const auto from = std::lower_bound(positions.begin(), positions.end(), first);
        const auto to = std::upper_bound(positions.begin(), positions.end(), last);
        // A last well below first could put to before from; the clamp turns the negative
        // difference into no warning.
        const long n = std::max<long>(to - from, 0);
        if (n > 0) {
            warn(grid.line, std::to_string(n) + " of the " + std::to_string(last - first + 1) +
                                " transmitter positions " + what);
        }
        first = last + 1;
    }
}

}  // namespace

// A transmitter grid whose corners share two coordinates, taken as one row or one column.
void check_straight_grid(int line) {
    const TRANSMITTER_GRID::State& g = TRANSMITTER_GRID::state();
    // back() is the latest grid line, so the call has to come before another one is added. Leaving
    // on a negative LINE_AXIS also keeps AXIS from being indexed with it below.
    if (g.GRID_LINES.empty() || g.GRID_LINES.back().LINE_AXIS < 0) return;
    const TRANSMITTER_GRID::GRID_LINE& grid = g.GRID_LINES.back();
    warn(line, "the corners " + quoted(g.POINT1.trimmed()) + " and " +
                   quoted(g.POINT2.trimmed()) + " share two coordinates: the " +
                   std::to_string(grid.COUNT) + " positions lie on a straight line along " +
                   AXIS[grid.LINE_AXIS] + ", taken as a grid of " + std::to_string(grid.NUMU) +
                   (grid.NUMU == 1 ? " column" : " columns") + " and " +
                   std::to_string(grid.NUMV) + (grid.NUMV == 1 ? " row" : " rows") +
                   " in the " + std::string(grid.PLANE.view()) + " plane");
}

// Several transmitter-grid lines: every position is computed, but MIF.TBL has the shape of
// the last grid only, and lays the first positions' maxima on its coordinates.
void check_several_grids() {
    const std::vector<State::GridLine>& lines = state().grid_lines;
    const TRANSMITTER_GRID::State& g = TRANSMITTER_GRID::state();
    if (lines.size() < 2) return;
    // Grids of 3 x 2 and then 2 x 2 compute 10 positions, but shown is 4: the maxima of positions
    // 1 to 4, which come from the first grid, land on the coordinates of the second.
    const int shown = g.NUMU * g.NUMV;
    warn(lines.back().line,
         std::to_string(lines.size()) + " transmitter-grid lines: all " +
             std::to_string(g.NUM_GRID_XMITTERS) + " positions are computed and "
             "XMITSTATS.DAT and XMITFIELDS.npy hold every one, but MIF.TBL and mif.svg "
             "describe the last grid only: they lay out the largest fields of positions 1 "
             "to " + std::to_string(shown) + " on the last grid's " + std::to_string(g.NUMU) +
             " x " + std::to_string(g.NUMV) + " coordinates");
}

void check_transmitter() {
    const int line = state().last_line[K_SOURCE_LOCAT];
    if (line == 0) return;
    const Vec3 tx = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    Vec3 low, high;
    // Without walls scene_box returns false and leaves low and high unassigned, so they may be
    // read only inside this branch.
    if (scene_box(low, high)) {
        for (int a = 0; a < 3; ++a) {
            // A point exactly on a face of the box counts as inside.
            if (tx[a] < low[a] || tx[a] > high[a]) {
                warn(line, "the transmitter " + point_text(tx) + " is outside the building: "
                           "the walls span " + point_text(low) + " to " + point_text(high));
                // One axis is enough: the message already gives the whole point and box.
                break;
            }
        }
    }
    // Walls are numbered from 1 but wall_line is indexed from 0, hence i - 1 below. For a floor or
    // ceiling inside_wall tests only the distance from its plane, so a transmitter beside the
    // building can be reported here too.
    for (int i = 1; i <= THE_FLOOR_PLAN::state().NUM_WALLS; ++i) {
        if (inside_wall(i, tx)) {
            const int wall_line = line_of(state().wall_line, i - 1);
            warn(line, "the transmitter " + point_text(tx) + " is inside wall # " +
                           std::to_string(i) +
                           (wall_line > 0 ? " (line " + std::to_string(wall_line) + ")"
                                          : std::string()) +
                           ": move it out of the wall's thickness");
            // Where walls cross, the lowest-numbered one is named and the rest are left out.
            break;
        }
    }
}

// ---- Once the walls are complete -------------------------------------------------------

void WARN_MISPLACED_POSITIONS() {
    const TRANSMITTER_GRID::State& g = TRANSMITTER_GRID::state();
    warn_positions_per_grid_line(g.POSITIONS_INSIDE_WALLS, "lie inside walls");
    // Without walls there is no box, hence no extent to print and nothing to be outside of.
    if (const std::optional<THE_FLOOR_PLAN::BOX> box = THE_FLOOR_PLAN::BUILDING_BOX()) {
        warn_positions_per_grid_line(g.POSITIONS_OUTSIDE_BUILDING,
                                     "lie outside the building" + outside_text(*box));
    }
    summarise_alike_warnings();
}

void WARN_MISPLACED_RECEIVERS() {
    const State& s = state();
    const THE_RECEIVERS::State& r = THE_RECEIVERS::state();
    // The counts cover the receivers of all three commands together, so the warning goes to
    // whichever of those lines comes last in the deck.
    const int line = std::max({s.last_line[K_RCVRPOINT], s.last_line[K_RCVRLINE],
                               s.last_line[K_RCVRGRID]});
    const std::optional<THE_FLOOR_PLAN::BOX> box = THE_FLOOR_PLAN::BUILDING_BOX();
    if (box && r.RECEIVERS_OUTSIDE_BUILDING > 0) {
        warn(line, receivers_text(r.RECEIVERS_OUTSIDE_BUILDING, r.NUM_RECEIVERS) +
                       " outside the building" + outside_text(*box));
    }
    // This test does not depend on the box, so both warnings can appear in one run.
    if (r.RECEIVERS_INSIDE_SLAB > 0) {
        warn(line, receivers_text(r.RECEIVERS_INSIDE_SLAB, r.NUM_RECEIVERS) +
                       " inside a floor, a ceiling or another horizontal panel (its faces "
                       "included), so " + (r.NUM_RECEIVERS == 1 ? "it gets" : "they get") +
                       " no field: put receivers between the floor's upper face and the "
                       "ceiling, e.g. 1.2 m above the floor");
    }
    summarise_alike_warnings();
}

}  // namespace DECK_DIAGNOSTICS

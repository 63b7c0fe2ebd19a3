// The order of the diagnostics: each line's checks as the deck is read, the checks of the
// deck as a whole once it is read, and the summary.
#include "driver/deck_diagnostics.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "core/basic_problem_data.h"
#include "driver/deck_commands.h"
#include "driver/deck_geometry_checks.h"
#include "driver/deck_position_checks.h"
#include "driver/deck_reach_checks.h"
#include "driver/deck_report.h"
#include "driver/deck_value_checks.h"
#include "driver/input_file.h"
#include "results/receivers.h"
#include "results/transmitter_grid.h"
#include "scene/floor_plan.h"
#include "scene/points.h"
#include "scene/wall.h"
#include "sources/sources.h"

namespace DECK_DIAGNOSTICS {

using namespace DECK_COMMANDS;

namespace {

// A snapshot of how many walls, points, materials and wall types the program holds at one moment.
// AFTER_LINE takes one after each deck line, and growth since the line before is what ties a new
// object to its line.
struct Counts {
    int walls = 0, points = 0, materials = 0, wall_types = 0;
};

Counts counts_now() {
    return {THE_FLOOR_PLAN::state().NUM_WALLS, THE_POINTS::state().NUM_POINTS,
            THE_MATERIALS::state().NUM_MATERIALS,
            WALL_TYPE_DEFINITIONS::state().NUM_WALL_DEFINITIONS};
}

}  // namespace

// Only stores the path that SUMMARY prints. Nothing from an earlier deck is cleared here; that is
// what reset() is for.
void START_DECK(const std::string& path) {
    state().path = path;
}

void BYTE_ORDER_MARK_REMOVED() {
    state().byte_order_mark = true;
}

void BEFORE_LINE(const DeckLine& line, int number, std::string_view beyond) {
    State& s = state();
    if (number == 1 && s.byte_order_mark) {
        warn(1, "the deck begins with a UTF-8 byte-order mark (invisible in most editors); it "
                "was removed before the first line was read. Save the deck without it");
    }
    const std::string_view text = line.trimmed();
    const int k = THE_INPUT_FILE::MATCHING_KEYWORD(line);
    // A negative k means no keyword matched. The characters past column 120 are passed on only for
    // a line that has a keyword.
    if (k >= 0) {
        check_matched(k, text, number, beyond);
    } else {
        check_unmatched(text, number);
    }
}

// Must run once the line's command has taken effect, because it reads the counts and values the
// command left behind.
void AFTER_LINE(const DeckLine& line, int number) {
    State& s = state();
    s.lines = number;
    const int k = THE_INPUT_FILE::MATCHING_KEYWORD(line);
    // A repeated command overwrites the entry, so the last one is kept; 0 still means that the
    // command has not appeared.
    if (k >= 0) s.last_line[std::size_t(k)] = number;
    if (k == K_ITU_MATERIAL) check_itu_range(number);
    if (k == K_FREQUENCY) check_frequency_unit(number);
    if (k == K_XMITGRID || k == K_XMIT_GRID) {
        s.grid_lines.push_back({number, TRANSMITTER_GRID::state().NUM_GRID_XMITTERS});
        check_straight_grid(number);
    }
    const Counts now = counts_now();
    s.wall_line.resize(std::size_t(now.walls), number);
    s.point_line.resize(std::size_t(now.points), number);
    s.material_line.resize(std::size_t(now.materials), number);
    s.wall_type_line.resize(std::size_t(now.wall_types), number);
}

// Sets deck_read before the checks, since EXPLAIN_FATAL_AFTER_DECK stays silent until it is set.
// The summary of alike warnings comes last so that it covers what the checks add.
void CHECK_DECK() {
    State& s = state();
    s.deck_read = true;
    check_frequency_and_power();
    check_reach();
    check_materials();
    check_wall_types();
    check_walls();
    check_transmitter();
    check_several_grids();
    summarise_alike_warnings();
}

void SUMMARY() {
    if (quiet()) return;
    const State& s = state();
    const THE_FLOOR_PLAN::State& f = THE_FLOOR_PLAN::state();
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    std::ostream& out = stream();
    // The floor and the ceiling are included in the solid count but are named separately below.
    // With 6 solid walls, a floor and a ceiling, the line says 4 solid.
    const int solid = f.NUM_SOLID_WALLS - (f.IFLOOR ? 1 : 0) - (f.ICEILING ? 1 : 0);
    out << s.path << ": read " << s.lines << " lines: " << THE_POINTS::state().NUM_POINTS
        << " points, " << THE_MATERIALS::state().NUM_MATERIALS << " materials, "
        << WALL_TYPE_DEFINITIONS::state().NUM_WALL_DEFINITIONS << " wall types\n";
    out << "  walls: " << f.NUM_WALLS << " (" << solid << " solid, " << f.NUM_LAYERED_WALLS
        << " layered" << (f.IFLOOR ? ", a floor" : "") << (f.ICEILING ? ", a ceiling" : "")
        << ")\n";
    const THE_RECEIVERS::State& r = THE_RECEIVERS::state();
    static const char* KIND[] = {"none", "a line", "a grid", "a point"};
    // The clamp keeps the index inside the four-entry table: a value of 5 would be shown as "a
    // point".
    out << "  receivers: " << r.NUM_RECEIVERS << " ("
        << KIND[std::clamp(r.IRCVR_SEMAPHORE, 0, 3)] << ")";
    const TRANSMITTER_GRID::State& g = TRANSMITTER_GRID::state();
    if (g.XMIT_GRID_FLAG == 1) {
        out << "; transmitter positions: " << g.NUM_GRID_XMITTERS << " (a grid)\n";
    } else {
        out << "; transmitter: " << point_text(SOURCE_BASE_CLASS::state().SOURCE_LOCATION)
            << "\n";
    }
    out << "  frequency: " << number(basic.FREQ_MHZ) << " MHz";
    // The speed of light in metres times MHz: 2400 MHz gives about 0.125 m. The test avoids a
    // division by zero when no frequency is set.
    if (basic.FREQ_MHZ > 0) out << " (wavelength " << number(299.792458 / basic.FREQ_MHZ) << " m)";
    out << "\n";
    // A ray is kept while its field, spreading as 1/r from the isotropic level at 1 m,
    // stays above the cutoff: path lengths up to 10^(threshold/20) m before wall losses.
    const double reach = std::pow(10.0, basic.ETHRESHOLD / 20.0);
    // A threshold of 60 dB gives 1000 m. The factor 1.8 for 5 dB is 10^(5/20) = 1.778.
    out << "  threshold: " << number(basic.ETHRESHOLD) << " dB: rays are followed up to about "
        << number(std::round(reach * 10) / 10)
        << " m of path before wall losses; every 5 dB more lets them go 1.8 times farther "
           "and multiplies the images (wavix --check counts them)\n";
    out.flush();
}

}  // namespace DECK_DIAGNOSTICS

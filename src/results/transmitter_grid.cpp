/*
 * Turns the transmitter-grid lines of the deck into one table of candidate positions and collects
 * what the receivers get from each. READ_XMIT_GRID appends positions to the shared State; the
 * VERIFY and FIND functions then compare them with the walls. OPEN_XMIT_FIELDS_FILE comes once the
 * table and the receivers are complete, since its header fixes the array's shape. For each
 * position SAVE_MAX_FIELD stores the maximum and the statistics and leaves a row of fields, which
 * WRITE_POSITION_FIELDS appends to the array when given it. WRITE_XMIT_LOCATION_FIELDS closes the
 * array and writes the two text tables from the stored results.
 */
#include "results/transmitter_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/basic_problem_data.h"
#include "io/console.h"
#include "io/npy_array.h"
#include "io/output_files.h"
#include "io/records.h"
#include "results/receivers.h"
#include "results/result_files.h"
#include "scene/floor_plan.h"
#include "scene/points.h"
#include "sources/sources.h"

namespace TRANSMITTER_GRID {

// The one State is built at the first call and lives to the end of the program. References to it
// stay valid across reset(), which assigns new contents in place.
State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

namespace {

using RECORDS::FMT;
using RECORDS::FREE;

// Sends one line to the console; the warnings below go through it and the run carries on, unlike
// CONSOLE::FATAL.
void console_line(std::string_view text) {
    CONSOLE::console().line(text);
}

// How the grid's plane maps (u, v) and the fixed coordinate to a position.
struct PlaneAxes {
    // Axis numbers index a Vec3: 0 is x, 1 is y, 2 is z. The three are always a permutation of
    // these, so a position built from them has each coordinate set once.
    int u_axis;
    int v_axis;
    int fixed_axis;
};

// Appends one position, refusing the one beyond the table's capacity.
void append_position(State& s, const Vec3& location) {
    // The limit holds for the whole table, not for one grid line: several lines add up against it.
    // The test comes before the push, so exactly MAX_GRID_XMITTERS positions are accepted.
    if (s.NUM_GRID_XMITTERS >= MAX_GRID_XMITTERS) {
        CONSOLE::FATAL({FREE("Fatal error: too many transmitters!"),
                        FREE("The maximum number of transmitters that "),
                        FREE("can be defined is: ", MAX_GRID_XMITTERS)});
    }
    // The list and its count grow together; position i is element i-1. The maximum starts at 0
    // until a result is kept for the position.
    s.GRID_XMITTER_LIST.push_back({location, 0});
    ++s.NUM_GRID_XMITTERS;
}

void warn_too_close(const Vec3& s, const WALL_GEOMETRY& panel, REAL tolerance) {
    console_line(FREE("Warning: source too close to a wall panel!"));
    console_line(FREE("Source location: ", s.x, s.y, s.z));
    console_line(FREE("Panel corners: "));
    console_line(FREE("Point 1: ", panel.POINT1.x, panel.POINT1.y, panel.POINT1.z));
    console_line(FREE("Point 2: ", panel.POINT2.x, panel.POINT2.y, panel.POINT2.z));
    console_line(FREE("Sources must be further than one-hundredth of a"));
    console_line(FREE("wavelength from the surface of wall panels."));
    console_line(FREE("One hundredth wavlength = ", tolerance));
}

// Warns once for each panel the position is too close to, so a position in a corner can give two
// warnings. Nothing is changed or stopped. Solid panels are looked at first, then layered ones.
void check_position(const Vec3& s) {
    const REAL tolerance = BASIC_PROBLEM_DATA::state().TOLERANCE;
    const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    for (int i = 0; i < plan.NUM_SOLID_WALLS; ++i) {
        const WALL_GEOMETRY& panel = plan.SOLID_WALLS[i].GEOMETRY;
        if (WALL::WITHIN_PANEL(panel, s, tolerance)) warn_too_close(s, panel, tolerance);
    }
    for (int i = 0; i < plan.NUM_LAYERED_WALLS; ++i) {
        const WALL_GEOMETRY& panel = plan.LAYERED_WALLS[i].GEOMETRY;
        if (WALL::WITHIN_PANEL(panel, s, tolerance)) warn_too_close(s, panel, tolerance);
    }
}

// The power density of a peak field e is e^2/(2 eta0), and an isotropic antenna collects it over
// an area of wave^2/(4 pi); their product is the expression returned, in watts.
double watts_of_field(double e) {
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    const double wave = basic.WAVE, eta0 = basic.ETA0;
    const double pi = 3.14159265358979323846;
    return e * e * wave * wave / (8 * pi * eta0);
}

// The factor 1e3 turns watts into milliwatts: 1 W gives 30 dBm and 0.001 W gives 0 dBm. Zero power
// has no logarithm, so it gets the NO_FIELD_DBM mark instead of minus infinity.
double dbm_of_watts(double watts) {
    return watts > 0 ? 10 * std::log10(watts * 1e3) : NO_FIELD_DBM;
}

// Marks the receivers inside a wall once: the receivers do not move between positions.
const std::vector<char>& receivers_inside_walls(State& s, int n) {
    // The size of the list doubles as the mark that it is filled: the wall test runs for all
    // receivers when the size differs from n, and later calls with the same n return the stored
    // flags.
    if (int(s.RECEIVER_INSIDE_WALL.size()) != n) {
        const THE_RECEIVERS::State& receivers = THE_RECEIVERS::state();
        s.RECEIVER_INSIDE_WALL.assign(std::size_t(n), 0);
        for (int j = 0; j < n; ++j) {
            s.RECEIVER_INSIDE_WALL[j] =
                THE_RECEIVERS::INSIDE_A_WALL(receivers.RECEIVER_LIST[j].LOCATION);
        }
    }
    return s.RECEIVER_INSIDE_WALL;
}

// Et of each receiver as RCVR.DAT gives it: its total field, 0 inside a wall.
void keep_position_fields(State& s, int n) {
    const THE_RECEIVERS::State& receivers = THE_RECEIVERS::state();
    const std::vector<char>& inside = receivers_inside_walls(s, n);
    // The row gets exactly n elements, the number of columns OPEN_XMIT_FIELDS_FILE announces when
    // the receivers are unchanged. A receiver inside a wall keeps its place with a 0, so column j
    // stays receiver j+1.
    s.POSITION_FIELDS.resize(std::size_t(n));
    for (int j = 0; j < n; ++j) {
        s.POSITION_FIELDS[j] =
            inside[j] ? REAL(0) : THE_RECEIVERS::TOTAL_FIELD(receivers.RECEIVER_LIST[j].FIELD);
    }
}

int receivers_in_use() {
    const THE_RECEIVERS::State& receivers = THE_RECEIVERS::state();
    // Takes the smaller of the count and the list's length, so that a loop up to the result never
    // indexes beyond the list.
    return std::min<int>(receivers.NUM_RECEIVERS, int(receivers.RECEIVER_LIST.size()));
}

// Unlike the rows of POSITION_FIELDS, receivers inside a wall are dropped here, not set to 0;
// zeros would pull the percentiles and the mean down. If all of them are inside, the set is empty
// and every figure stays NO_FIELD_DBM.
POWER_STATISTICS power_statistics(State& s, int n) {
    const THE_RECEIVERS::State& receivers = THE_RECEIVERS::state();
    const std::vector<char>& inside = receivers_inside_walls(s, n);
    std::vector<double> watts;
    watts.reserve(std::size_t(n));
    for (int j = 0; j < n; ++j) {
        if (!inside[j]) {
            watts.push_back(
                watts_of_field(THE_RECEIVERS::TOTAL_FIELD(receivers.RECEIVER_LIST[j].FIELD)));
        }
    }
    return POWER_STATISTICS_OF(std::move(watts));
}

void write_statistics_file(const State& s) {
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    const RECORDS::Destination to(s.STATSFILE.trimmed());
    OUTPUT_FILES::OUTPUT_FILE out(s.STATSFILE.view());
    out << "CM XMITSTATS.DAT: received power over the receivers for each transmitter position\n"
        << FMT("('CM Input File: ',A14,'  Date: ',A11)", {basic.INPUT_FILE, basic.DAY}) << '\n'
        << "CM Power in dBm for an isotropic receiving antenna: P = |E|**2 lambda**2/(8 pi eta0)\n"
        << "CM P95, P90, P50: the power reached or exceeded by 95, 90 and 50 % of the receivers\n"
        << "CM Mean: the mean power; Max: the largest. Receivers inside walls are left out.\n"
        << "CM -999.99 stands for no field.\n"
        << "CM   No.      x(m)      y(m)      z(m)  P95(dBm)  P90(dBm)  P50(dBm) Mean(dBm)  "
           "Max(dBm)\n";
    // STATISTICS stays empty until the first result is kept, and then the file holds its heading
    // alone. Once sized, it has a row for each position, and one without a kept result shows
    // -999.99.
    const int count = std::min<int>(s.NUM_GRID_XMITTERS, int(s.STATISTICS.size()));
    for (int i = 0; i < count; ++i) {
        const Vec3& p = s.GRID_XMITTER_LIST[i].LOCATION;
        const POWER_STATISTICS& q = s.STATISTICS[i];
        out << FMT("(I8,3F10.3,5F10.2)", {i + 1, p.x, p.y, p.z, q.P95, q.P90, q.P50, q.MEAN, q.MAX})
            << '\n';
    }
    out.close();
}

}  // namespace

double RECEIVED_POWER_DBM(double e) {
    // Goes through the same two steps as the statistics, so a single field and a percentile are on
    // the same scale.
    return dbm_of_watts(watts_of_field(e));
}

POWER_STATISTICS POWER_STATISTICS_OF(std::vector<double> watts) {
    POWER_STATISTICS q;
    const std::size_t n = watts.size();
    // With no receivers the marks set by the struct's defaults are returned; the code below would
    // otherwise divide by zero and index an empty vector.
    if (n == 0) return q;
    // The power reached by a share f of the receivers: the ceil(f n)-th largest.
    const auto reached_by = [&watts, n](double share) {
        // For n = 20 and a share of 0.95 the rank is 19, so the element at index 1 in ascending
        // order is taken, which 19 of the 20 reach. For n = 10 the product 9.5 gives rank 10, the
        // smallest value. The 1e-9 keeps a product that rounding left just above a whole number
        // from moving up one rank.
        const std::size_t rank =
            std::max<std::size_t>(1, std::size_t(std::ceil(share * double(n) - 1e-9)));
        auto at = watts.begin() + std::ptrdiff_t(n - rank);
        // Only the element at this place needs to be in its sorted position, so a full sort is
        // spared. The vector is reordered by each call, which does no harm: the next call
        // partitions it again, and the sum and maximum don't depend on places.
        std::nth_element(watts.begin(), at, watts.end());
        return dbm_of_watts(*at);
    };
    q.P95 = reached_by(0.95);
    q.P90 = reached_by(0.90);
    q.P50 = reached_by(0.50);
    double sum = 0, largest = 0;
    for (const double w : watts) {
        sum += w;
        largest = std::max(largest, w);
    }
    // The mean is taken in watts and converted afterwards. Averaging the dBm values would give
    // another figure: 1 mW and 3 mW average to 2 mW, about 3.01 dBm, whereas their dBm values
    // average to about 2.39.
    q.MEAN = dbm_of_watts(sum / double(n));
    q.MAX = dbm_of_watts(largest);
    return q;
}

// Each call adds one grid to the end of the position table. The fields for corners, plane, counts
// and spacing are overwritten by each line, so they describe the latest grid, while GRID_LINES
// keeps the shape of every one.
void READ_XMIT_GRID(const DeckLine& line) {
    State& s = state();
    s.XMIT_GRID_FLAG = 1;
    // Columns 10 on for both spellings of the keyword.
    if (!RECORDS::READ_LIST(line.view(), 10, 80, s.POINT1, s.POINT2, s.SEPARATION)) {
        CONSOLE::FATAL({FREE("Fatal error! Cannot read input line:"), FREE(line)});
    }
    // The deck gives the separation in centimetres; from here on it is in metres, so 50 becomes
    // 0.5. The test for zero or less must come before the loops below, which would not advance
    // with a zero step.
    s.SEPARATION = s.SEPARATION * 0.01f;
    if (s.SEPARATION <= 0) {
        CONSOLE::FATAL({FREE("Fatal error: the separation of the transmitter"),
                        FREE("locations in the XMITGRID cannot be negative "), FREE("or zero.")});
    }
    Vec3 p1, p2;
    THE_POINTS::LOOK_UP_COORDS(s.POINT1, p1.x, p1.y, p1.z);
    THE_POINTS::LOOK_UP_COORDS(s.POINT2, p2.x, p2.y, p2.z);

    // The plane is the coordinate the corners share, x tested first. Corners that share two
    // coordinates give a straight line of positions: a grid of one row (or column) in the
    // horizontal plane when the line is horizontal, in the plane across x when it is upright.
    const int shared = int(p1.x == p2.x) + int(p1.y == p2.y) + int(p1.z == p2.z);
    // Two corners that coincide share all three coordinates. They don't count as a line; they take
    // the x branch and are refused below for zero size.
    const bool straight_line = shared == 2;
    PlaneAxes axes{};
    std::string_view zero_size;
    // A horizontal line has to be caught before the x and y tests, which it would also pass.
    // Corners (1,0,2) and (1,5,2) thus give plane xy with one column in u and the positions along
    // v.
    if (straight_line && p1.z == p2.z) {
        s.XMIT_PLANE = "xy";
        axes = {0, 1, 2};
    } else if (p1.x == p2.x) {
        s.XMIT_PLANE = "yz";
        axes = {1, 2, 0};
        zero_size = "zero size in y or in z.";
    } else if (p1.y == p2.y) {
        s.XMIT_PLANE = "xz";
        axes = {0, 2, 1};
        zero_size = "zero size in x or in z.";
    } else if (p1.z == p2.z) {
        s.XMIT_PLANE = "xy";
        axes = {0, 1, 2};
        zero_size = "zero size in x or in y.";
    } else {
        CONSOLE::FATAL({FREE("Fatal Error: The grid of transmit locations must"),
                        FREE("lie on an xy, xz or yz plane.")});
    }
    if (!straight_line &&
        (p1[axes.u_axis] == p2[axes.u_axis] || p1[axes.v_axis] == p2[axes.v_axis])) {
        CONSOLE::FATAL({FREE("Fatal Error: the transmit grid cannot have "), FREE(zero_size)});
    }

    // The corners can be named in any order: the grid starts from the smaller coordinate on each
    // axis and runs upward.
    s.UST = std::min(p1[axes.u_axis], p2[axes.u_axis]);
    s.VST = std::min(p1[axes.v_axis], p2[axes.v_axis]);
    const REAL u_end = std::max(p1[axes.u_axis], p2[axes.u_axis]);
    const REAL v_end = std::max(p1[axes.v_axis], p2[axes.v_axis]);

    // Columns outer, positions inner; each coordinate comes from its integer count,
    // rounded to single precision, so no running sum drifts.
    s.NUMU = 0;
    // From 0 to 2 in u and 0 to 1 in v at 0.5 m, NUMU becomes 5 and NUMV 3, so 15 positions are
    // added, v running fastest. An extent that is no multiple of the step ends short of the far
    // corner: 0 to 1 at 0.4 gives 0, 0.4 and 0.8.
    for (REAL u = s.UST; u <= u_end; u = REAL(s.NUMU) * s.SEPARATION + s.UST) {
        s.NUMV = 0;
        for (REAL v = s.VST; v <= v_end; v = REAL(s.NUMV) * s.SEPARATION + s.VST) {
            Vec3 location;
            location[axes.u_axis] = u;
            location[axes.v_axis] = v;
            location[axes.fixed_axis] = p1[axes.fixed_axis];
            append_position(s, location);
            ++s.NUMV;
        }
        ++s.NUMU;
    }
    GRID_LINE grid;
    grid.PLANE = s.XMIT_PLANE;
    grid.NUMU = s.NUMU;
    grid.NUMV = s.NUMV;
    grid.SEPARATION = s.SEPARATION;
    grid.COUNT = s.NUMU * s.NUMV;
    // The positions of this line are the last COUNT in the table. If an earlier line gave 10 and
    // this one 15, the total is 25 and FIRST is 11.
    grid.FIRST = s.NUM_GRID_XMITTERS - grid.COUNT + 1;
    if (straight_line) {
        for (int a = 0; a < 3; ++a) {
            // On a straight line exactly one coordinate differs, so LINE_AXIS is set once.
            if (p1[a] != p2[a]) grid.LINE_AXIS = a;
        }
    }
    s.GRID_LINES.push_back(grid);
}

void VERIFY_TRANSMITTER_POSITIONS() {
    const State& s = state();
    // Without a grid line the position to check is that of the single source.
    if (s.XMIT_GRID_FLAG == 0) {
        check_position(SOURCE_BASE_CLASS::state().SOURCE_LOCATION);
        return;
    }
    for (int i = 0; i < s.NUM_GRID_XMITTERS; ++i) check_position(s.GRID_XMITTER_LIST[i].LOCATION);
}

void FIND_POSITIONS_INSIDE_WALLS() {
    State& s = state();
    s.POSITIONS_INSIDE_WALLS.clear();
    const int count = std::min<int>(s.NUM_GRID_XMITTERS, int(s.GRID_XMITTER_LIST.size()));
    for (int i = 0; i < count; ++i) {
        if (THE_RECEIVERS::INSIDE_A_WALL(s.GRID_XMITTER_LIST[i].LOCATION)) {
            s.POSITIONS_INSIDE_WALLS.push_back(i + 1);
        }
    }
    // Set even when the list is empty, so that "looked and found none" can be told from "not
    // looked yet".
    s.POSITIONS_INSIDE_WALLS_FOUND = true;
}

void FIND_POSITIONS_OUTSIDE_BUILDING() {
    State& s = state();
    s.POSITIONS_OUTSIDE_BUILDING.clear();
    const std::optional<THE_FLOOR_PLAN::BOX> box = THE_FLOOR_PLAN::BUILDING_BOX();
    const int count = std::min<int>(s.NUM_GRID_XMITTERS, int(s.GRID_XMITTER_LIST.size()));
    // Without a box the loop does not run, and the list stays empty though the search counts as
    // done.
    for (int i = 0; box && i < count; ++i) {
        if (!box->HOLDS(s.GRID_XMITTER_LIST[i].LOCATION)) {
            s.POSITIONS_OUTSIDE_BUILDING.push_back(i + 1);
        }
    }
    s.POSITIONS_OUTSIDE_BUILDING_FOUND = true;
}

// Computes one position from the receivers' present fields, so it has to run before these are
// replaced by those of another position. A number outside 1 to NUM_GRID_XMITTERS changes nothing,
// and POSITION_FIELDS then still holds the earlier row.
void SAVE_MAX_FIELD(int i) {
    State& s = state();
    if (i < 1 || i > s.NUM_GRID_XMITTERS) return;
    // Receivers inside walls are not zeroed in a grid run: they take part too.
    const THE_RECEIVERS::State& receivers = THE_RECEIVERS::state();
    const int n = receivers_in_use();
    // Starting from 0 gives a maximum of 0 when there are no receivers.
    REAL m = 0;
    for (int j = 0; j < n; ++j) {
        const REAL et = THE_RECEIVERS::TOTAL_FIELD(receivers.RECEIVER_LIST[j].FIELD);
        if (et > m) m = et;
    }
    KEEP_POSITION_RESULT(i, m, power_statistics(s, n));
    keep_position_fields(s, n);
}

void KEEP_POSITION_RESULT(int i, REAL max_field, const POWER_STATISTICS& statistics) {
    State& s = state();
    if (i < 1 || i > s.NUM_GRID_XMITTERS) return;
    s.GRID_XMITTER_LIST[i - 1].MAX_FIELD = max_field;
    // The vector is brought to full length at the first result, so results can arrive in any order
    // of i; places not yet filled hold the NO_FIELD_DBM marks.
    if (int(s.STATISTICS.size()) < s.NUM_GRID_XMITTERS) {
        s.STATISTICS.resize(std::size_t(s.NUM_GRID_XMITTERS));
    }
    s.STATISTICS[i - 1] = statistics;
}

void OPEN_XMIT_FIELDS_FILE() {
    State& s = state();
    s.FIELDS.open(s.FIELDSFILE.view());
    // The header states the number of rows and columns before any data is there, so the rows
    // written afterwards must match it in number and length.
    s.FIELDS << NPY_ARRAY::FLOAT32_HEADER(std::uint64_t(std::max(s.NUM_GRID_XMITTERS, 0)),
                                          std::uint64_t(std::max(receivers_in_use(), 0)));
}

void WRITE_POSITION_FIELDS(std::span<const REAL> row) {
    // The header declares 32-bit floats and the rows are written from REAL; a wider REAL would no
    // longer fit the declared type, so it stops the build.
    static_assert(std::is_same_v<REAL, float>, "XMITFIELDS.npy holds 32-bit floats");
    State& s = state();
    // Without an open array file the row is passed over, so a caller need not ask first.
    if (s.FIELDS.is_open()) NPY_ARRAY::WRITE_FLOAT32(s.FIELDS, row);
}

void RELEASE_XMIT_FIELDS_FILE() {
    state().FIELDS.release();
}

void WRITE_XMIT_LOCATION_FIELDS() {
    State& s = state();
    // The array is finished before the two text tables are begun; no row can be appended from here
    // on.
    s.FIELDS.close();
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    const RECORDS::Destination to(s.XMITFILE.trimmed());
    OUTPUT_FILES::OUTPUT_FILE out(s.XMITFILE.view());
    const auto record = [&out](std::string_view text) { out << text << '\n'; };

    record(FMT("(A14)", {s.XMITFILE}));
    record("CM");
    record("CM");
    record("CM TBL FILE CREATED BY PROGRAM WAVIX");
    record("CM");
    record(FMT("('CM Date: ',A11)", {basic.DAY}));
    record("CM");
    record(FMT("('CM Input File: ',A14)", {basic.INPUT_FILE}));
    for (int k = 0; k < 4; ++k) record("CM");
    record("CM This file contains the maximum field over all the ");
    record("CM receiver locations at each transmitter location over");
    record("CM a grid of transmitter locations.  The coordinates in this");
    record("CM file are the coordinates of each transmitter location.  ");
    record("CM The field is the largest field found for all receiver");
    record("CM positions when the transmitter is at the given location.");
    record("CM");
    record("CM");
    THE_RECEIVERS::WRITE_TBL_PLOT_START(out);
    record("TITLE2 Maximum receiver field over a transmitter grid.");
    record(FMT("('TITLE2 Using Input File: ',A14)", {basic.INPUT_FILE}));
    THE_RECEIVERS::WRITE_TBL_PLOT_END(out, s.XMIT_PLANE);

    // The first NUMU x NUMV maxima on the coordinates of the last grid command (the
    // table holds at least that many positions: the last grid's own).
    THE_RECEIVERS::WRITE_TBL_DATA(out, {s.NUMU, s.NUMV, s.SEPARATION, s.UST, s.VST},
                                  s.NUM_GRID_XMITTERS,
                                  [&s](int k) { return s.GRID_XMITTER_LIST[k - 1].MAX_FIELD; });
    out.close();
    write_statistics_file(s);
}

// Goes by the names held in the state, so the files removed are the ones the writing functions
// would create.
void DELETE_XMIT_FILES() {
    OUTPUT_FILES::remove(state().XMITFILE.view());
    OUTPUT_FILES::remove(state().STATSFILE.view());
    OUTPUT_FILES::remove(state().FIELDSFILE.view());
}

}  // namespace TRANSMITTER_GRID

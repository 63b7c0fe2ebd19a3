// The receivers of the run: a single point, a line or a grid, the optional result-file
// choices, and the zeroing of receivers that lie inside a wall.
#include "results/receivers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "io/console.h"
#include "io/records.h"
#include "scene/floor_plan.h"
#include "scene/points.h"

namespace THE_RECEIVERS {

using RECORDS::FREE;

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

namespace {

[[noreturn]] void cannot_read(const DeckLine& line) {
    CONSOLE::FATAL({FREE("Fatal error! Cannot read input line:"), FREE(line)});
}

[[noreturn]] void second_receiver_set() {
    CONSOLE::FATAL({FREE("Fatal error: either a line of receivers or a "),
                    FREE("grid of recievers can be used, but not both.")});
}

// Reads name1, name2 and the separation (cm) of a line or grid command, and sets
// SEPARATION in metres.
void read_two_names_and_separation(const DeckLine& line, Name10& name1, Name10& name2) {
    State& s = state();
    REAL separation = s.SEPARATION;
    if (!RECORDS::READ_LIST(line.view(), 9, 80, name1, name2, separation)) cannot_read(line);
    s.SEPARATION = separation * 0.01f;
    if (s.SEPARATION <= 0) {
        CONSOLE::FATAL({FREE("Fatal error: the separation of the recievers"),
                        FREE("cannot be negative or zero.")});
    }
}

// Appends one receiver. The table grows in steps but never holds room for more than
// MAX_RECEIVERS entries; the caller has checked the capacity.
void append_receiver(const Vec3& location) {
    State& s = state();
    std::vector<RECEIVER_RECORD>& list = s.RECEIVER_LIST;
    if (list.size() == list.capacity()) {
        list.reserve(
            std::min<std::size_t>(MAX_RECEIVERS, std::max<std::size_t>(1024, 2 * list.capacity())));
    }
    list.push_back(RECEIVER_RECORD{location, CVec3{}});
    ++s.NUM_RECEIVERS;
}

Vec3 look_up(const Name10& name) {
    Vec3 p;
    THE_POINTS::LOOK_UP_COORDS(name, p.x, p.y, p.z);
    return p;
}

// Receivers in use that the table really holds (tests may set the count directly).
std::size_t receivers_in_use() {
    const State& s = state();
    return std::min(std::size_t(std::max(s.NUM_RECEIVERS, 0)), s.RECEIVER_LIST.size());
}

}  // namespace

void READ_RCVRPOINT(const DeckLine& line) {
    State& s = state();
    if (s.IRCVR_SEMAPHORE != 0) CONSOLE::FATAL({FREE("Fatal error: receiver already defined!")});
    s.IRCVR_SEMAPHORE = 3;
    Name10 name;
    if (!RECORDS::READ_LIST(line.view(), 10, 80, name)) cannot_read(line);
    const Vec3 p = look_up(name);
    s.RECEIVER_LIST.assign(1, RECEIVER_RECORD{p, CVec3{}});
    s.NUM_RECEIVERS = 1;
}

void READ_RCVRLINE(const DeckLine& line) {
    State& s = state();
    if (s.IRCVR_SEMAPHORE != 0) second_receiver_set();
    s.IRCVR_SEMAPHORE = 1;
    Name10 name1;
    Name10 name2;
    read_two_names_and_separation(line, name1, name2);
    const Vec3 p1 = look_up(name1);
    const Vec3 p2 = look_up(name2);
    Vec3 d = p2 - p1;
    const REAL length = VECTOR_OPERATIONS::MAG(d);
    if (!(length > 0)) {
        CONSOLE::FATAL({FREE("Fatal error: the endpoints of the line of "),
                        FREE("receivers must be distinct points.")});
    }
    d = {d.x / length, d.y / length, d.z / length};
    // The distance along the line is a running single-precision sum; the last receiver
    // is the last one not beyond the second point.
    for (REAL dist = 0; dist <= length; dist += s.SEPARATION) {
        if (s.NUM_RECEIVERS >= MAX_RECEIVERS) {
            CONSOLE::FATAL({FREE("Fatal error: too many receivers!"),
                            FREE("The maximum number of receivers that can be "),
                            FREE("defined is: ", MAX_RECEIVERS)});
        }
        append_receiver({d.x * dist + p1.x, d.y * dist + p1.y, d.z * dist + p1.z});
    }
}

void READ_RCVRGRID(const DeckLine& line) {
    State& s = state();
    if (s.IRCVR_SEMAPHORE != 0) second_receiver_set();
    s.IRCVR_SEMAPHORE = 2;
    Name10 name1;
    Name10 name2;
    read_two_names_and_separation(line, name1, name2);
    const Vec3 p1 = look_up(name1);
    const Vec3 p2 = look_up(name2);

    // The plane is the one whose normal coordinate the two corners share; u and v are
    // the in-plane axes in the order of the plane's name.
    int u_axis = 0;
    int v_axis = 1;
    int fixed_axis = 2;
    const char* zero_size = "zero size in x or in y.";
    if (p1.x == p2.x) {
        s.RCVR_PLANE = "yz";
        u_axis = 1, v_axis = 2, fixed_axis = 0;
        zero_size = "zero size in y or in z.";
    } else if (p1.y == p2.y) {
        s.RCVR_PLANE = "xz";
        u_axis = 0, v_axis = 2, fixed_axis = 1;
        zero_size = "zero size in x or in z.";
    } else if (p1.z == p2.z) {
        s.RCVR_PLANE = "xy";
    } else {
        CONSOLE::FATAL({FREE("Fatal Error: The grid of receivers must lie on an"),
                        FREE(" xy, xz or yz plane.")});
    }
    if (p1[u_axis] == p2[u_axis] || p1[v_axis] == p2[v_axis]) {
        CONSOLE::FATAL({FREE("Fatal Error: the receiver grid cannot have "), FREE(zero_size)});
    }

    s.UST = std::min(p1[u_axis], p2[u_axis]);
    const REAL u_end = std::max(p1[u_axis], p2[u_axis]);
    s.VST = std::min(p1[v_axis], p2[v_axis]);
    const REAL v_end = std::max(p1[v_axis], p2[v_axis]);

    // Columns outer, receivers inner. Every coordinate comes from its integer count so
    // that rounding does not accumulate along the grid.
    s.NUMU = 0;
    REAL u = s.UST;
    while (u <= u_end) {
        s.NUMV = 0;
        REAL v = s.VST;
        while (v <= v_end) {
            if (s.NUM_RECEIVERS >= MAX_RECEIVERS) {
                CONSOLE::FATAL({FREE("Fatal error: too many receivers!"),
                                FREE("The maximum number of receivers that can "),
                                FREE("be defined is: ", MAX_RECEIVERS)});
            }
            Vec3 location;
            location[u_axis] = u;
            location[v_axis] = v;
            location[fixed_axis] = p1[fixed_axis];
            append_receiver(location);
            ++s.NUMV;
            v = REAL(s.NUMV) * s.SEPARATION + s.VST;
        }
        ++s.NUMU;
        // A column without receivers (only a corner that is not a number gives one)
        // would leave every later column empty too: end the grid there.
        if (s.NUMV == 0) break;
        u = REAL(s.NUMU) * s.SEPARATION + s.UST;
    }
}

void SET_RPL_FLAG(const DeckLine& line) {
    State& s = state();
    s.RPLFLAG = 1;
    s.RPLVARIABLE = 0;
    // The first of S, X, Y or R after the keyword decides, even inside a word.
    for (const char c : line.columns(9, 120)) {
        if (c == 'S') {
            s.RPLVARIABLE = 0;
            return;
        }
        if (c == 'X' || c == 'Y') {
            s.RPLVARIABLE = 1;
            return;
        }
        if (c == 'R') {
            s.RPLVARIABLE = 2;
            return;
        }
    }
}

void SET_TBL_FLAG() {
    state().TBLFLAG = 1;
}

void RCVR_TYPE(int& kind) {
    kind = state().IRCVR_SEMAPHORE;
}

void ZERO_RECEIVER_FIELDS() {
    State& s = state();
    const std::size_t n = receivers_in_use();
    for (std::size_t i = 0; i < n; ++i) s.RECEIVER_LIST[i].FIELD = CVec3{};
}

PATH_AND_FIELD_CALCULATION::RECEIVER_POINTS LOOP_RECEIVERS(std::vector<Vec3>& locations) {
    const State& s = state();
    const std::size_t n = receivers_in_use();
    locations.resize(n);
    for (std::size_t i = 0; i < n; ++i) locations[i] = s.RECEIVER_LIST[i].LOCATION;
    PATH_AND_FIELD_CALCULATION::RECEIVER_POINTS points{locations};
    if (s.IRCVR_SEMAPHORE == 2) {
        points.NUMU = s.NUMU;
        points.NUMV = s.NUMV;
    }
    return points;
}

void STORE_RECEIVER_FIELDS(std::span<const CVec3> fields) {
    State& s = state();
    const std::size_t n = std::min(fields.size(), receivers_in_use());
    for (std::size_t i = 0; i < n; ++i) s.RECEIVER_LIST[i].FIELD = fields[i];
}

bool INSIDE_A_WALL(const Vec3& location) {
    const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    const std::size_t num_solid =
        std::min(std::size_t(std::max(plan.NUM_SOLID_WALLS, 0)), plan.SOLID_WALLS.size());
    const std::size_t num_layered =
        std::min(std::size_t(std::max(plan.NUM_LAYERED_WALLS, 0)), plan.LAYERED_WALLS.size());
    for (std::size_t w = 0; w < num_solid; ++w) {
        if (WALL::WITHIN_PANEL(plan.SOLID_WALLS[w].GEOMETRY, location, 0.0f)) return true;
    }
    for (std::size_t w = 0; w < num_layered; ++w) {
        if (WALL::WITHIN_PANEL(plan.LAYERED_WALLS[w].GEOMETRY, location, 0.0f)) return true;
    }
    return false;
}

void ZERO_RECEIVERS_INSIDE_WALLS() {
    State& s = state();
    const std::size_t n = receivers_in_use();
    for (std::size_t i = 0; i < n; ++i) {
        RECEIVER_RECORD& r = s.RECEIVER_LIST[i];
        if (INSIDE_A_WALL(r.LOCATION)) r.FIELD = CVec3{};
    }
}

void FIND_MISPLACED_RECEIVERS() {
    State& s = state();
    const std::size_t n = receivers_in_use();
    const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    // The horizontal panels whose slab reaches the receivers' heights: usually none, as a
    // receiver grid stands at one height above the floor.
    REAL low = 0, high = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const REAL z = s.RECEIVER_LIST[i].LOCATION.z;
        low = i == 0 ? z : std::min(low, z);
        high = i == 0 ? z : std::max(high, z);
    }
    std::vector<const WALL_GEOMETRY*> slabs;
    for (int i = 1; i <= plan.NUM_WALLS; ++i) {
        const WALL_GEOMETRY& g = THE_FLOOR_PLAN::GEOM(i);
        const REAL half = g.THICKNESS * 0.5f;
        if (g.NORMAL.z != 0 && g.POINT1.z - half <= high && g.POINT1.z + half >= low) {
            slabs.push_back(&g);
        }
    }
    const std::optional<THE_FLOOR_PLAN::BOX> box = THE_FLOOR_PLAN::BUILDING_BOX();
    s.RECEIVERS_OUTSIDE_BUILDING = 0;
    s.RECEIVERS_INSIDE_SLAB = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3& p = s.RECEIVER_LIST[i].LOCATION;
        if (box && !box->HOLDS(p)) ++s.RECEIVERS_OUTSIDE_BUILDING;
        for (const WALL_GEOMETRY* g : slabs) {
            if (WALL::WITHIN_PANEL(*g, p, 0.0f)) {
                ++s.RECEIVERS_INSIDE_SLAB;
                break;
            }
        }
    }
    s.MISPLACED_RECEIVERS_FOUND = true;
}

void CHECK_FOR_RECEIVERS() {
    if (state().IRCVR_SEMAPHORE != 0) return;
    CONSOLE::FATAL({FREE(), FREE("Error: please define some \"receivers\" where "),
                    FREE("       WAVIX will calculate the field."), FREE()});
}

REAL MODULUS(COMPLEX c) {
    const double re = c.real();
    const double im = c.imag();
    return REAL(std::sqrt(re * re + im * im));
}

REAL TOTAL_FIELD(const CVec3& field) {
    const double ex = MODULUS(field.x);
    const double ey = MODULUS(field.y);
    const double ez = MODULUS(field.z);
    return REAL(std::sqrt(ex * ex + ey * ey + ez * ez));
}

}  // namespace THE_RECEIVERS

// The numbered list of every wall panel: the wall commands of the deck, the completion
// of floor and ceiling, the per-frequency initialisation, the checks and the listing.
#include "scene/floor_plan.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <utility>

#include "io/output_files.h"
#include "io/console.h"
#include "io/records.h"
#include "scene/points.h"
#include "scene/wall.h"

namespace THE_FLOOR_PLAN {

State& state() {
    static State s;
    return s;
}

// Drops the walls of both kinds, the numbered list and the floor and ceiling indices together,
// since they refer to one another.
void reset() {
    state() = State{};
}

namespace {

// Has to be called before new_solid_wall, which does not look at the limit itself. The floor, the
// ceiling and both panels of a box count as solid walls here.
void require_solid_room() {
    if (state().NUM_SOLID_WALLS >= MAX_SOLID_WALLS) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: too many solid walls!"),
                        RECORDS::FREE("The maximum number of solid walls that can be "),
                        RECORDS::FREE("defined is: ", MAX_SOLID_WALLS)});
    }
}

// A new solid record, counted before it is read; returns its 1-based index.
int new_solid_wall() {
    State& s = state();
    s.SOLID_WALLS.emplace_back();
    // The count stays equal to the length of the list, so the record with index k is element k-1
    // and index 0 is free to mean "none".
    return ++s.NUM_SOLID_WALLS;
}

// The place in WALLS is the wall number, which runs over both kinds, while the index counts within
// one kind. Solid, layered, solid gives the entries S1, L1, S2 with wall numbers 1, 2, 3.
void append_entry(char kind, int index) {
    State& s = state();
    s.WALLS.push_back({kind, index});
    ++s.NUM_WALLS;
}

// A second floor (or ceiling) would stay in the wall list with corners that are never
// stretched over the site, so only one of each is accepted.
void require_first(int index, std::string_view keyword, const DeckLine& line) {
    if (index != 0) {
        const std::string message = "Fatal error: only one " + std::string(keyword) +
                                    " line is allowed; this one is a second:";
        CONSOLE::FATAL({RECORDS::FREE(message), RECORDS::FREE(line)});
    }
}

// The wall number of the solid record with the given index.
int wall_number_of_solid(int index) {
    const State& s = state();
    for (int i = 0; i < s.NUM_WALLS; ++i) {
        // The kind has to match as well, because a layered wall can have the same index as a solid
        // one.
        if (s.WALLS[i].KIND == 'S' && s.WALLS[i].INDEX == index) return i + 1;
    }
    return 0;
}

}  // namespace

void ADD_ANOTHER_SOLID_WALL(const DeckLine& line) {
    require_solid_room();
    const int index = new_solid_wall();
    // The record is looked up after the list has grown, since growth can move the records and
    // leave an earlier reference dangling.
    THE_SOLID_WALLS::READ_ONE_SOLID_WALL(state().SOLID_WALLS[index - 1], line);
    append_entry('S', index);
}

// Follows the same steps as a solid wall with the layered list: test for room, add and count the
// record, read it, then give it a wall number.
void ADD_ANOTHER_LAYERED_WALL(const DeckLine& line) {
    State& s = state();
    if (s.NUM_LAYERED_WALLS >= MAX_LAYERED_WALLS) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: too many layered walls!"),
                        RECORDS::FREE("The maximum number of layered walls that can be "),
                        RECORDS::FREE("defined is: ", MAX_LAYERED_WALLS)});
    }
    s.LAYERED_WALLS.emplace_back();
    const int index = ++s.NUM_LAYERED_WALLS;
    THE_LAYERED_WALLS::READ_ONE_LAYERED_WALL(s.LAYERED_WALLS[index - 1], line);
    append_entry('L', index);
}

void ADD_THE_FLOOR(const DeckLine& line) {
    require_first(state().IFLOOR, "FLOOR", line);
    require_solid_room();
    const int index = new_solid_wall();
    // IFLOOR is an index into the solid walls, not a wall number. With a layered wall, a solid
    // wall and then the floor, IFLOOR is 2, while the wall number found later for IFLOOR_INDEX is
    // 3.
    state().IFLOOR = index;
    THE_SOLID_WALLS::DEFINE_THE_FLOOR(state().SOLID_WALLS[index - 1], line);
    append_entry('S', index);
}

void ADD_THE_CEILING(const DeckLine& line) {
    require_first(state().ICEILING, "CEILING", line);
    require_solid_room();
    const int index = new_solid_wall();
    state().ICEILING = index;
    REAL height = 0;
    THE_SOLID_WALLS::DEFINE_THE_CEILING(state().SOLID_WALLS[index - 1], height, line);
    // The height is kept apart from the panel because WALL_ERROR_CHECKING measures the other walls
    // against it.
    state().CEILING_HEIGHT = height;
    append_entry('S', index);
}

// A box is an upright block entered as two solid walls through its middle that cross at
// right angles: the panel between the two named points, T thick, and the panel across
// it at its middle, as wide as T and as thick as the block is long.
void READ_SOLID_BOX(const DeckLine& line) {
    // First wall: the box line itself read as a SOLID_WALL line.
    ADD_ANOTHER_SOLID_WALL(DeckLine("SOLID_WALL " + std::string(line.columns(11, 79))));

    // The same line is read again, now for the values the second panel is worked out from. The
    // first panel has already been added and is not affected by the changes made to them below.
    Name10 first, second, material;
    REAL t = 0;
    if (!RECORDS::READ_LIST(line.view(), 12, 80, first, second, material, t)) {
        CONSOLE::FATAL(
            {RECORDS::FREE("Fatal error! Cannot read input line:"), RECORDS::FREE(line)});
    }
    t = t * 0.01f;
    Vec3 a, b;
    THE_POINTS::LOOK_UP_COORDS(first, a.x, a.y, a.z);
    THE_POINTS::LOOK_UP_COORDS(second, b.x, b.y, b.z);
    // Sorts the corners axis by axis, so that b - a is never negative and the thickness of the
    // second panel comes out positive whichever way the points were named.
    for (int axis = 0; axis < 3; ++axis) {
        if (a[axis] > b[axis]) std::swap(a[axis], b[axis]);
    }

    REAL depth_cm = 0;
    Vec3 corner_a, corner_b;
    // Corners (2,0,0) and (2,4,3) with T = 30 cm lie in a plane across x. The second panel then
    // runs from (1.85,2,0) to (2.15,2,3) and is 400 cm thick. Coordinates less than a millimetre
    // apart count as equal, and x is tested first.
    if (std::fabs(a.x - b.x) < 0.001f) {
        depth_cm = (b.y - a.y) * 100.0f;
        const REAL mid = (a.y + b.y) / 2.0f;
        corner_a = {a.x - t / 2.0f, mid, a.z};
        corner_b = {a.x + t / 2.0f, mid, b.z};
    } else if (std::fabs(a.y - b.y) < 0.001f) {
        depth_cm = (b.x - a.x) * 100.0f;
        const REAL mid = (a.x + b.x) / 2.0f;
        corner_a = {mid, a.y - t / 2.0f, a.z};
        corner_b = {mid, a.y + t / 2.0f, b.z};
    } else {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error in defining a SOLID_BOX:"),
                        RECORDS::FREE("The plane of the box must be an xz or a yz plane."),
                        RECORDS::FREE(line)});
    }

    // A wall line refers to its corners by point name, so the two computed corners must be entered
    // as points before the line is put together. The depth goes in as centimetres, like T on the
    // box line.
    Name10 name_a, name_b;
    THE_POINTS::ADD_POINT_WITH_NEW_NAME(corner_a.x, corner_a.y, corner_a.z, name_a);
    THE_POINTS::ADD_POINT_WITH_NEW_NAME(corner_b.x, corner_b.y, corner_b.z, name_b);
    ADD_ANOTHER_SOLID_WALL(DeckLine("SOLID_WALL " + name_a.str() + " " + name_b.str() + " " +
                                    material.str() + RECORDS::FMT_E(depth_cm, 15, 7)));
}

// Replaces the named type by its definition and passes the result on as an ordinary wall line, so
// limits, reading and numbering are those of the two ADD functions. The two points come first,
// then the text of the definition.
void READ_DEFINE_WALL(const DeckLine& line) {
    Name10 first, second;
    Name20 type;
    if (!RECORDS::READ_LIST(line.view(), 12, 120, first, second, type)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error reading a DEFINEWALL command.")});
    }
    char kind = ' ';
    Text80 definition;
    WALL_TYPE_DEFINITIONS::LOOK_UP_WALL_TYPE(type, kind, definition);

    const std::string values = first.str() + " " + second.str() + " " + definition.str();
    if (kind == 'L') {
        ADD_ANOTHER_LAYERED_WALL(DeckLine("LAYERED_WALL " + values));
    } else {
        ADD_ANOTHER_SOLID_WALL(DeckLine("SOLID_WALL " + values));
    }
}

// Belongs after all walls and points are read, since the panels are stretched over the extent of
// the points. It also sets the wall numbers that WALL_ERROR_CHECKING needs to leave the floor and
// ceiling out.
void DEFINE_FLOOR_AND_CEILING() {
    State& s = state();
    if (s.IFLOOR == 0 && s.ICEILING == 0) return;
    REAL xmin, xmax, ymin, ymax;
    THE_POINTS::FIND_XY_SIZE(xmin, xmax, ymin, ymax);
    // Only x and y are replaced; the z values set when the line was read stay, so the panels keep
    // their height.
    auto stretch = [&](int index) {
        WALL_GEOMETRY& g = s.SOLID_WALLS[index - 1].GEOMETRY;
        g.POINT1.x = xmin;
        g.POINT1.y = ymin;
        g.POINT2.x = xmax;
        g.POINT2.y = ymax;
    };
    if (s.IFLOOR != 0) {
        stretch(s.IFLOOR);
        s.IFLOOR_INDEX = wall_number_of_solid(s.IFLOOR);
    }
    if (s.ICEILING != 0) {
        stretch(s.ICEILING);
        s.ICEILING_INDEX = wall_number_of_solid(s.ICEILING);
    }
}

bool BOX::HOLDS(const Vec3& p) const {
    for (int a = 0; a < 3; ++a) {
        // The bounds belong to the box: with a ceiling at 3 m, a point at z = 3 is inside and one
        // at 3.1 is not.
        if (p[a] < LOW[a] || p[a] > HIGH[a]) return false;
    }
    return true;
}

std::optional<BOX> BUILDING_BOX() {
    const State& s = state();
    bool any = false;
    // Starts inverted, low bounds huge and high bounds hugely negative, so the first panel
    // replaces both.
    BOX box{{1e38f, 1e38f, 1e38f}, {-1e38f, -1e38f, -1e38f}};
    for (int i = 1; i <= s.NUM_WALLS; ++i) {
        const WALL_ENTRY& e = s.WALLS[std::size_t(i - 1)];
        const bool plane = e.KIND == 'S' && (e.INDEX == s.IFLOOR || e.INDEX == s.ICEILING);
        const WALL_GEOMETRY& g = GEOM(i);
        // The floor and ceiling count in z alone. Their x and y cover the whole site, and taking
        // them in would make the box as wide as the site instead of as wide as the walls.
        for (int a = plane ? 2 : 0; a < 3; ++a) {
            box.LOW[a] = std::min({box.LOW[a], g.POINT1[a], g.POINT2[a]});
            box.HIGH[a] = std::max({box.HIGH[a], g.POINT1[a], g.POINT2[a]});
        }
        any = any || !plane;
    }
    // A floor and a ceiling alone leave x and y of the box inverted, so no box is returned.
    if (!any) return std::nullopt;
    return box;
}

void INITIALIZE_ALL_WALL_PARAMETERS() {
    State& s = state();
    for (int i = 0; i < s.NUM_WALLS; ++i) {
        const WALL_ENTRY& entry = s.WALLS[i];
        // Entries are made with 'S' or 'L' only, so whatever is not 'S' is looked up among the
        // layered walls.
        if (entry.KIND == 'S') {
            THE_SOLID_WALLS::SOLID_WALL_INITIALIZATION(s.SOLID_WALLS[entry.INDEX - 1]);
        } else {
            THE_LAYERED_WALLS::LAYERED_WALL_INITIALIZATION(s.LAYERED_WALLS[entry.INDEX - 1]);
        }
    }
}

void WALL_ERROR_CHECKING() {
    const State& s = state();
    CONSOLE::console().line(RECORDS::FREE("Do some error-checking on the wall geometry..."));
    if (s.IFLOOR != 0) {
        for (int i = 1; i <= s.NUM_WALLS; ++i) {
            // The floor is not measured against itself. The others may touch z = 0 but not go
            // below it, and the first one that does ends the run. Without a floor line, negative
            // heights are accepted.
            if (i == s.IFLOOR_INDEX) continue;
            const WALL_GEOMETRY& g = GEOM(i);
            if (g.POINT1.z < 0.0f || g.POINT2.z < 0.0f) {
                CONSOLE::FATAL(
                    {RECORDS::FREE("Fatal error: wall # ", i, " extends into the floor.")});
            }
        }
    }
    if (s.ICEILING != 0) {
        for (int i = 1; i <= s.NUM_WALLS; ++i) {
            if (i == s.ICEILING_INDEX) continue;
            const WALL_GEOMETRY& g = GEOM(i);
            // Reaching exactly the ceiling height is allowed; only a corner above it is refused.
            if (g.POINT1.z > s.CEILING_HEIGHT || g.POINT2.z > s.CEILING_HEIGHT) {
                CONSOLE::FATAL(
                    {RECORDS::FREE("Fatal error: wall # ", i, " extends into the ceiling."),
                     RECORDS::FREE("This wall is defined by points:"),
                     RECORDS::FREE(g.POINT1.x, g.POINT1.y, g.POINT1.z),
                     RECORDS::FREE(g.POINT2.x, g.POINT2.y, g.POINT2.z)});
            }
        }
    }
}

void WRITE_ALL_WALLS() {
    const State& s = state();
    const RECORDS::Destination to("AllWalls.dat");
    OUTPUT_FILES::OUTPUT_FILE listing("AllWalls.dat");
    // Goes through the numbered list rather than the two wall lists, so the listing is in the
    // order of the wall numbers with both kinds mixed.
    for (int i = 0; i < s.NUM_WALLS; ++i) {
        const WALL_ENTRY& entry = s.WALLS[i];
        if (entry.KIND == 'S') {
            THE_SOLID_WALLS::WRITE_SOLID_WALL(s.SOLID_WALLS[entry.INDEX - 1], listing);
        } else {
            THE_LAYERED_WALLS::WRITE_LAYERED_WALL(s.LAYERED_WALLS[entry.INDEX - 1], listing);
        }
    }
    listing.close();
}

// Hands the caller a copy, which can be changed without touching the wall; i is the wall number,
// from 1.
void GET_GEOM(int i, WALL_GEOMETRY& geometry) {
    geometry = GEOM(i);
}

}  // namespace THE_FLOOR_PLAN

// Axis-aligned wall panels: corner checks, normal and faces, the listing block; and the
// table of named wall types.
#include "scene/wall.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "io/console.h"
#include "io/records.h"
#include "scene/points.h"

namespace WALL {

void CHECK_WALL_PLANE(const WALL_GEOMETRY& geometry, const DeckLine& line) {
    const Vec3& a = geometry.POINT1;
    const Vec3& b = geometry.POINT2;
    // x is tested first, so a vertical line (x and y shared) is reported as a yz wall.
    if (a.x == b.x && a.y == b.y && a.z == b.z) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: the two points defining a wall"),
                        RECORDS::FREE("are identical."), RECORDS::FREE(line)});
    } else if (a.x == b.x && (a.y == b.y || a.z == b.z)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: A wall in the yz plane must have"),
                        RECORDS::FREE("distinct y and z coords to define its corners."),
                        RECORDS::FREE(line)});
    } else if (a.y == b.y && (a.x == b.x || a.z == b.z)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: A wall in the xz plane must have"),
                        RECORDS::FREE("distinct x and z coords to define its corners."),
                        RECORDS::FREE(line)});
    } else if (a.z == b.z && (a.x == b.x || a.y == b.y)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: A wall in the xy plane must have"),
                        RECORDS::FREE("distinct x and y coords to define its corners."),
                        RECORDS::FREE(line)});
    }
}

void INITIALIZE_WALL_GEOMETRY(WALL_GEOMETRY& geometry) {
    const Vec3& a = geometry.POINT1;
    const Vec3& b = geometry.POINT2;
    const REAL half = geometry.THICKNESS * 0.5f;
    REAL plane = 0;
    if (a.x == b.x) {
        geometry.NORMAL = {1, 0, 0};
        plane = a.x;
    } else if (a.y == b.y) {
        geometry.NORMAL = {0, 1, 0};
        plane = a.y;
    } else if (a.z == b.z) {
        geometry.NORMAL = {0, 0, 1};
        plane = a.z;
    } else {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error in INITIALIZE_WALL_GEOMETRY"),
                        RECORDS::FREE("Walls must be xy, xz or yz planes..."),
                        RECORDS::FREE(a.x, a.y, a.z), RECORDS::FREE(b.x, b.y, b.z)});
    }
    geometry.FRONT = plane + half;
    geometry.BACK = plane - half;
}

void WRITE_WALL_GEOMETRY(const WALL_GEOMETRY& geometry, std::ostream& listing) {
    const WALL_GEOMETRY& g = geometry;
    listing << RECORDS::FMT("(1X,TR9,' POINT1 ',3E15.7)", {g.POINT1.x, g.POINT1.y, g.POINT1.z})
            << '\n'
            << RECORDS::FMT("(1X,TR9,' POINT2 ',3E15.7)", {g.POINT2.x, g.POINT2.y, g.POINT2.z})
            << '\n'
            << RECORDS::FMT("(1X,TR9,' THICKNESS ',E15.7)", {g.THICKNESS}) << '\n'
            << RECORDS::FMT("(1X,TR9,' NORMAL ',3E15.7)", {g.NORMAL.x, g.NORMAL.y, g.NORMAL.z})
            << '\n'
            << RECORDS::FMT("(1X,TR9,' FRONT ',E15.7)", {g.FRONT}) << '\n'
            << RECORDS::FMT("(1X,TR9,' BACK  ',E15.7)", {g.BACK}) << '\n';
}

void SET_CORNERS_FROM_POINTS(WALL_GEOMETRY& geometry, const Name10& first, const Name10& second,
                             const DeckLine& line) {
    Vec3& a = geometry.POINT1;
    Vec3& b = geometry.POINT2;
    THE_POINTS::LOOK_UP_COORDS(first, a.x, a.y, a.z);
    THE_POINTS::LOOK_UP_COORDS(second, b.x, b.y, b.z);
    for (int axis = 0; axis < 3; ++axis) {
        if (a[axis] > b[axis]) std::swap(a[axis], b[axis]);
    }
    CHECK_WALL_PLANE(geometry, line);
}

bool WITHIN_PANEL(const WALL_GEOMETRY& geometry, const Vec3& point, REAL margin) {
    using VECTOR_OPERATIONS::DOT;
    const Vec3 d = point - geometry.POINT1;
    if (std::fabs(DOT(d, geometry.NORMAL)) > (geometry.THICKNESS + margin) * 0.5f) return false;
    // In-plane axes of the panel.
    Vec3 u{1, 0, 0};
    Vec3 v{0, 1, 0};
    if (geometry.NORMAL.x != 0) {
        u = {0, 1, 0};
        v = {0, 0, 1};
    } else if (geometry.NORMAL.y != 0) {
        v = {0, 0, 1};
    }
    const REAL a = DOT(d, u);
    const REAL b = DOT(d, v);
    if (a < 0 || b < 0) return false;
    const Vec3 e = geometry.POINT2 - geometry.POINT1;
    return !(a > DOT(e, u) || b > DOT(e, v));
}

}  // namespace WALL

namespace WALL_TYPE_DEFINITIONS {

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

namespace {

// Blanks of a deck line; a tab separates words as a blank does, as in the list reader.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

void READ_WALL_DEFINITION(const DeckLine& line) {
    State& s = state();
    // The definition is counted before the capacity test.
    ++s.NUM_WALL_DEFINITIONS;
    if (s.NUM_WALL_DEFINITIONS > MAX_WALL_DEFINITIONS) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: too many wall definitions."),
                        RECORDS::FREE("Increase dimension MAX_WALL_DEFINITIONS")});
    }
    s.DEFINED_WALLS.emplace_back();
    WALL_DEFINITION& entry = s.DEFINED_WALLS.back();

    if (!RECORDS::READ_LIST(line.view(), 11, 120, entry.NAME)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error reading input line:"), RECORDS::FREE(line)});
    }

    // From column 10: blanks, the name, blanks; the next word's first letter is the kind.
    const std::string_view text = line.view();
    std::size_t i = 9;
    while (i < text.size() && is_blank(text[i])) ++i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    while (i < text.size() && is_blank(text[i])) ++i;
    const char kind = i < text.size() ? text[i] : ' ';
    if (kind != 'S' && kind != 'L') {
        CONSOLE::FATAL({RECORDS::FREE("Fatal Error: a WALLTYPE must be either"),
                        RECORDS::FREE("\"SOLID\" or \"LAYERED\".")});
    }
    entry.KIND = kind;

    // The definition is what follows the kind word, up to 80 characters.
    while (i < text.size() && !is_blank(text[i])) ++i;
    while (i < text.size() && is_blank(text[i])) ++i;
    entry.DEFINITION = Text80(text.substr(i));
}

void LOOK_UP_WALL_TYPE(const Name20& name, char& kind, Text80& definition) {
    const State& s = state();
    for (const WALL_DEFINITION& entry : s.DEFINED_WALLS) {
        if (entry.NAME == name) {
            kind = entry.KIND;
            definition = entry.DEFINITION;
            return;
        }
    }
    CONSOLE::Console& console = CONSOLE::console();
    console.line(RECORDS::FREE("Fatal Error: Wall type has not been defined!"));
    console.line(RECORDS::FREE("Wall type=", name));
    console.line(RECORDS::FREE("Defined wall types:"));
    for (const WALL_DEFINITION& entry : s.DEFINED_WALLS) console.line(RECORDS::FREE(entry.NAME));
    CONSOLE::FATAL({});
}

}  // namespace WALL_TYPE_DEFINITIONS

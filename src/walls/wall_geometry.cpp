// Axis-aligned wall panels: corner checks, normal and faces, the listing block.
#include "walls/wall_geometry.h"

#include <cmath>
#include <ostream>

#include "io/console.h"
#include "io/records.h"

namespace WALL {

// The comparisons are exact, and a wall passes when its corners share one coordinate. Corners
// (0,0,0) and (0,4,0) share x and z and are reported as a yz wall. Corners that share no
// coordinate pass here and are stopped by INITIALIZE_WALL_GEOMETRY.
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

// The shared coordinate gives both the normal and the plane, so the corners and THICKNESS must be
// set first. Two corners at x = 3 with a thickness of 0.2 give NORMAL (1,0,0), FRONT 3.1 and BACK
// 2.9.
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
    // The normal points along the positive axis, so FRONT is the larger coordinate for any
    // positive thickness.
    geometry.FRONT = plane + half;
    geometry.BACK = plane - half;
}

// Prints NORMAL, FRONT and BACK as stored, so INITIALIZE_WALL_GEOMETRY has to run before it.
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

// Relies on the normal set by INITIALIZE_WALL_GEOMETRY and on POINT1 holding the smaller
// coordinates; with swapped corners the extents turn negative and no point would match.
bool WITHIN_PANEL(const WALL_GEOMETRY& geometry, const Vec3& point, REAL margin) {
    using VECTOR_OPERATIONS::DOT;
    const Vec3 d = point - geometry.POINT1;
    // POINT1 lies in the mid-plane, so this product is the distance from it. The margin is added
    // before halving: thickness 0.2 and margin 0.02 allow 0.11 on either side.
    if (std::fabs(DOT(d, geometry.NORMAL)) > (geometry.THICKNESS + margin) * 0.5f) return false;
    // In-plane axes of the panel.
    Vec3 u{1, 0, 0};
    Vec3 v{0, 1, 0};
    // A normal along x leaves y and z as panel axes, one along y leaves x and z, and otherwise the
    // initial x and y stand.
    if (geometry.NORMAL.x != 0) {
        u = {0, 1, 0};
        v = {0, 0, 1};
    } else if (geometry.NORMAL.y != 0) {
        v = {0, 0, 1};
    }
    const REAL a = DOT(d, u);
    const REAL b = DOT(d, v);
    // Offsets run from POINT1, so a negative one is outside the rectangle; margin does not widen
    // these bounds.
    if (a < 0 || b < 0) return false;
    const Vec3 e = geometry.POINT2 - geometry.POINT1;
    return !(a > DOT(e, u) || b > DOT(e, v));
}

}  // namespace WALL

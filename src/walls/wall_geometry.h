// Axis-aligned rectangular wall panels: corners, normal, faces, and the listing block.
#pragma once

#include <iosfwd>

#include "core/vector_operations.h"
#include "io/fixed_text.h"

// One panel, perpendicular to a coordinate axis. POINT1 holds the smaller and POINT2 the
// larger value of each coordinate; the panel's plane is the coordinate they share, at
// the middle of its thickness. FRONT is the face on the side the normal points to.
struct WALL_GEOMETRY {
    Vec3 POINT1;
    Vec3 POINT2;
    REAL THICKNESS = 0;  // m
    Vec3 NORMAL;         // (1,0,0), (0,1,0) or (0,0,1)
    REAL FRONT = 0;      // plane coordinate + THICKNESS/2
    REAL BACK = 0;       // plane coordinate - THICKNESS/2
};

namespace WALL {

// Stops the run when the two corners cannot span an axis-aligned panel.
void CHECK_WALL_PLANE(const WALL_GEOMETRY& geometry, const DeckLine& line);
// NORMAL, FRONT and BACK from the corners and the thickness.
void INITIALIZE_WALL_GEOMETRY(WALL_GEOMETRY& geometry);
// Axis (0 x, 1 y, 2 z) of the panel's unit normal; -1 when no component is exactly 1.
inline int NORMAL_AXIS(const WALL_GEOMETRY& geometry) {
    if (geometry.NORMAL.x == 1.0f) return 0;
    if (geometry.NORMAL.y == 1.0f) return 1;
    if (geometry.NORMAL.z == 1.0f) return 2;
    return -1;
}
// Whether point lies within the panel: no farther from its mid-plane than half its
// thickness widened by margin, and inside its rectangle, bounds included.
bool WITHIN_PANEL(const WALL_GEOMETRY& geometry, const Vec3& point, REAL margin);
// The six geometry records of a wall in the walls listing.
void WRITE_WALL_GEOMETRY(const WALL_GEOMETRY& geometry, std::ostream& listing);

}  // namespace WALL

// Geometry: walls of no thickness, walls that overlap in one plane, and openings (a window,
// a door) placed inside their wall's thickness beside its plane; and the facts of the walls
// that the other diagnostics ask for.
#pragma once

#include "core/vector_operations.h"
#include "walls/wall_geometry.h"

namespace DECK_DIAGNOSTICS {

// After the deck: the thickness of every wall and layer, then the walls that overlap.
void check_walls();

// The axes by their numbers 0, 1, 2.
inline constexpr char AXIS[] = "xyz";

// The panel of wall number `wall` (1-based, in the order of the walls).
const WALL_GEOMETRY& geometry_of(int wall);
// The axis the two corners share (the wall's normal), or -1.
int shared_axis(const WALL_GEOMETRY& g);
// Whether the point lies inside the wall's slab (its faces excluded).
bool inside_wall(int wall, const Vec3& p);
// The box the building's walls span (THE_FLOOR_PLAN::BUILDING_BOX); false without walls.
bool scene_box(Vec3& low, Vec3& high);

}  // namespace DECK_DIAGNOSTICS

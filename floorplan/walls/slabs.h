// Slabs: a closed outline becomes horizontal rectangles. The outline is cut into bands at
// the y of its corners; each band's inside (even-odd, at its middle) gives rectangles, and
// a rectangle that continues one of the band below with the same x extent joins it. An
// outline off the axes is thereby approximated by steps.
#pragma once

#include <vector>

#include "floorplan/geometry/plan_geometry.h"

namespace wavix_floorplan {

struct Rectangle {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::vector<Rectangle> slab_rectangles(const std::vector<Vec2>& outline);

}  // namespace wavix_floorplan

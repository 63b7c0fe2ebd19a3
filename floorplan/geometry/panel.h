// A rectangular panel of the deck: two opposite corners that share one coordinate.
#pragma once

#include <string>

namespace wavix_floorplan {

enum class Plane { FixedX, FixedY, FixedZ };

struct Panel {
    Plane plane = Plane::FixedY;
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;  // the lower and upper corners
    std::string wall_type;
    int rule = 0;  // the layer map's rule the panel is named after
};

}  // namespace wavix_floorplan

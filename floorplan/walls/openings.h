// The walls' panels, with their openings cut in: a window is filled between sill and head
// with the window's wall type and keeps the host's panels below the sill and above the
// head; a door is open from the floor to its head under the host's panel above it.
#pragma once

#include <vector>

#include "floorplan/geometry/panel.h"
#include "floorplan/reading/layer_map.h"
#include "floorplan/walls/wall_cleaning.h"

namespace wavix_floorplan {

constexpr double kOpeningReach = 0.05;  // m beyond a wall's face that an opening may lie

// A line of a window or door layer, on an axis.
struct OpeningPiece {
    AxisLine at;
    int rule = 0;
};

struct OpeningCounts {
    std::vector<std::size_t> placed, unplaced;  // per rule of the map
};

// A piece lies in a wall when it runs along it within its thickness (plus 5 cm) and
// overlaps or touches it; it belongs to the wall it overlaps most, and the pieces of one
// layer on one wall that overlap or touch are one opening (the two long sides of a
// rectangle drawn in the wall, for instance). An opening over a gap between collinear
// walls (a doorway drawn open) still gets the host's panels above and below it.
std::vector<Panel> wall_panels(const std::vector<Wall>& walls,
                               const std::vector<OpeningPiece>& pieces,
                               const std::vector<LayerRule>& rules, double elevation,
                               OpeningCounts& counts);

// A wall's panel from lo to hi along it, between heights z0 and z1.
Panel wall_panel(const AxisLine& at, double lo, double hi, double z0, double z1,
                 const std::string& wall_type, int rule);

}  // namespace wavix_floorplan

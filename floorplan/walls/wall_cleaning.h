// Cleaning the wall lines of a drawing: pure functions on lines, no DXF. Lines of one
// direction are handled in that direction's frame as strands (v across, lo..hi along).
#pragma once

#include <optional>
#include <vector>

#include "floorplan/walls/alignment.h"

namespace wavix_floorplan {

constexpr double kShortest = 0.01;       // m: shorter segments are dropped
constexpr double kCollinear = 0.005;     // m: lines this close across are one line
constexpr double kThinnestWall = 0.05;   // m: the faces of a double-line wall are 5 ...
constexpr double kThickestWall = 0.60;   // ... to 60 cm apart
constexpr double kJointTolerance = 0.01; // m

struct Strand {
    double v = 0, lo = 0, hi = 0;
    int line = 0;
};

// A wall's centre line in its direction's frame; drawn_thickness for a double-line wall.
struct WallStrand {
    double v = 0, lo = 0, hi = 0;
    std::optional<double> drawn_thickness;
    int line = 0;
};

// Collinear strands (v within kCollinear) that overlap or touch become one; sorted by v, lo.
std::vector<Strand> merge_collinear(std::vector<Strand> strands);

// Parallel strands 5-60 cm apart that overlap along their length are the two faces of one
// wall: its centre line halfway, its thickness their distance, its extent their union.
// Nearest faces pair first; a face pairs on one side only, at one distance (so a face
// broken by a joining wall pairs each piece with the whole opposite face).
std::vector<WallStrand> pair_double_lines(const std::vector<Strand>& strands);

// An axis-aligned wall of the plan.
struct Wall {
    AxisLine at;                          // the centre line
    double thickness = 0;                 // m, for joints and openings
    std::optional<double> drawn_thickness;
    int rule = 0;                         // the layer map's rule
};

// Single lines that lie within the outline of a double-line wall (end caps, jamb lines)
// are part of its drawing, not walls: removed, their number returned.
std::size_t drop_outline_lines(std::vector<Wall>& walls);

// Corners and T joints: a wall that ends at another (its end within the thickness of the
// wall met, plus 1 cm) runs to that wall's centre line; at a corner both do. A panel is a
// plane: stopped at the face of the wall it meets, it would leave a slit between that face
// and the met panel's plane through which a grazing ray passes the joint unattenuated.
// Each end moves only within the thickness of the wall met, so nothing reaches out of it.
void join_walls(std::vector<Wall>& walls);

}  // namespace wavix_floorplan

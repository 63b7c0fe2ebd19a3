// Turning the drawing onto the axes: the rotation that aligns the most wall length, the
// snap of nearly axis-aligned segments, and the staircase that stands in for a diagonal.
#pragma once

#include <optional>
#include <vector>

#include "floorplan/geometry/plan_geometry.h"

namespace wavix_floorplan {

constexpr double kSnapDegrees = 1.0;  // a segment this close to an axis is put on it

enum class Axis { X, Y };  // the axis a wall runs along

// A segment on an axis: along `axis` from lo to hi, at the other coordinate c.
struct AxisLine {
    Axis axis = Axis::X;
    double c = 0, lo = 0, hi = 0;
    int line = 0;
};

// The angle (degrees, in (-45, 45]) that turns the most segment length onto the axes: the
// length-weighted mean direction, modulo 90 degrees, of the heaviest 2-degree window.
double auto_rotation_degrees(const std::vector<Segment>& segments);

// The segment on its axis when it lies within kSnapDegrees of one (through the middle of
// the drawn ends, as long as their extent along the axis); none for a diagonal.
std::optional<AxisLine> snap_to_axis(const Segment& segment);

// Axis-aligned pieces, steps of at most `step` along either axis, that follow the line
// from a to b: half a step along x, then a step along y and one along x in turn, ending
// with half a step along x, so the staircase is centred on the line.
std::vector<AxisLine> staircase(Vec2 a, Vec2 b, double step);

}  // namespace wavix_floorplan

// The drawing's entities as plain point lists per layer, in metres: block references
// resolved (nested ones too, each with its scale, rotation, translation and array), arcs,
// circles and bulged polyline edges turned into straight pieces no longer than 50 cm.
#pragma once

#include <string>
#include <vector>

#include "floorplan/geometry/plan_geometry.h"
#include "floorplan/reading/dxf_reader.h"

namespace wavix_floorplan {

constexpr double kArcPiece = 0.5;         // m: the longest straight piece of an arc
constexpr double kLargestCoordinate = 1e5;  // m: a building is well inside 100 km
constexpr int kDeepestNesting = 16;
constexpr std::size_t kMostPoints = 2000000;

struct FlatShape {
    std::string layer;
    std::vector<Vec2> points;
    bool closed = false;
    bool curved = false;  // an arc or circle, or a polyline with bulges
    int line = 0;         // where the entity (or the top-level block reference) starts
};

// Entities on layer 0 inside a block take the layer of the reference that places them.
std::vector<FlatShape> flatten(const DxfDrawing& drawing, double metres_per_unit,
                               const std::string& file_name);

// The points of an arc about centre from start to start + sweep (radians), in pieces of
// at most max_piece after the transform.
std::vector<Vec2> arc_points(Vec2 centre, double radius, double start, double sweep,
                             const Affine2& transform, double max_piece);

}  // namespace wavix_floorplan

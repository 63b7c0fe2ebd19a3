// The beam of an image: the part of its face that rays from the source really reach.
//
// A window is a rectangle that holds every point where the image's rays can meet its
// face, but it may hold much more: the rays of a level-n image pass through n windows,
// and the set they reach on the last face is the rectangle of that face cut by the
// projections of all the windows before it. That set, the beam's cross-section, is a
// convex polygon; when it is empty the image carries no ray to any receiver, nor does
// any of its descendants.
#pragma once

#include <span>
#include <vector>

#include "images/image_record.h"

namespace THE_IMAGE_TREE {

// A vertex of a beam polygon in (U, V) of its face, metres.
struct BEAM_POINT {
    double U = 0, V = 0;
};

// A beam's cross-section is kept a little larger than the exact set: every edge of the
// parent's polygon is moved out by BEAM_MARGIN (m) before it is projected, and the
// child's face may lie BEAM_MARGIN short of the parent's face. A ray traced in single
// precision strays from the exact geometry by a few units in the last place of the
// coordinates (about 1e-5 m in a building of a hundred metres), so the margin keeps every
// ray that a receiver's path search can accept, and an image is dropped only when its
// beam is empty by far more than rounding.
inline constexpr double BEAM_MARGIN = 1e-3;

// An affine function of a point in space, W . X + W0; a beam cut keeps the points where
// it is not negative.
struct AFFINE {
    double W[3] = {0, 0, 0};
    double W0 = 0;
};

// The cuts that the parent's beam makes on any child: the points X at or beyond the
// parent's face (t >= 1, less the margin) and, per edge of parent_beam (moved out by the
// margin), the points on the rays from the parent image through the edge's inner side.
// Each is linear in X. false (no cuts) when the parent has no face, no beam, or lies on
// its face: then no child has a beam.
bool BEAM_CUTS(const IMAGE_RECORD& parent, std::span<const BEAM_POINT> parent_beam,
               std::vector<AFFINE>& cuts);

// Merges the polygon's coincident vertices and drops a vertex that lies on the chord of
// its neighbours, within 1e-7 m (far below BEAM_MARGIN): each such step moves the outline
// by less than that. Every beam is made so.
void SIMPLIFY_BEAM(std::vector<BEAM_POINT>& poly);

// The beam of an image that sees through the whole of its window (the level-1 images):
// the window's rectangle, counter-clockwise in (U, V).
void WINDOW_BEAM(const IMAGE_RECORD& image, std::vector<BEAM_POINT>& beam);

// The child's beam: the child's window cut to the points X of its face that lie on a ray
// from the parent image through the parent's beam, at or beyond the parent's face. beam
// is left empty when there are none. parent_beam is counter-clockwise in the parent's
// (U, V); so is the result.
void FIND_THE_BEAM(const IMAGE_RECORD& parent, std::span<const BEAM_POINT> parent_beam,
                   const IMAGE_RECORD& child, std::vector<BEAM_POINT>& beam);
// The same with the parent's cuts (BEAM_CUTS) worked out once for all its children.
void FIND_THE_BEAM(std::span<const AFFINE> cuts, const IMAGE_RECORD& child,
                   std::vector<BEAM_POINT>& beam);

}  // namespace THE_IMAGE_TREE

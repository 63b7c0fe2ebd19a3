// The wall panels' boxes, against which the cuts of a parent's beam are tested: a panel
// whose box lies wholly outside one cut can hold no child with a beam. The tree asks this
// of every parent, so the test is a flat pass over the boxes, cut by cut.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "images/beams.h"
#include "walls/wall_geometry.h"

namespace THE_IMAGE_TREE {

// A box in space, m: the panel's rectangle and its thickness.
struct PANEL_BOX {
    double LO[3] = {0, 0, 0}, HI[3] = {0, 0, 0};
};

// Whether the whole box lies where the cut is negative, by more than the rounding of a
// clip of the box's points by it: no point of the box is kept by the cut.
bool OUTSIDE_CUT(const PANEL_BOX& box, const AFFINE& cut);
// The same with the rounding judged against scale, at least the largest magnitude of a
// coordinate of the box.
bool OUTSIDE_CUT(const PANEL_BOX& box, const AFFINE& cut, double scale);

class PANEL_INDEX {
  public:
    // The boxes of panels walls[0..n) (wall number i is walls[i-1]).
    static PANEL_INDEX build(std::span<const WALL_GEOMETRY> walls);
    // The wall numbers, ascending, of every panel whose box lies wholly outside none of
    // the cuts, and of every panel without a unit normal.
    void reached(std::span<const AFFINE> cuts, std::vector<int>& walls) const;
    PANEL_BOX box(int wall) const;
    // The scale against which reached() judges the rounding (see OUTSIDE_CUT).
    double scale() const { return scale_; }

  private:
    std::size_t first_cut(std::span<const AFFINE> cuts) const;
    // The boxes' bounds, 6 per panel in wall order: LO[0..2], then HI[0..2], so that a
    // cut picks its bound on each axis by an offset.
    std::vector<double> bounds_;
    std::vector<std::int32_t> tested_at_;  // the panels with a unit normal: 6 (wall - 1)
    std::vector<int> always_;              // the panels without one
    double scale_ = 0;         // the largest magnitude of a coordinate of any box
    double centre_[3] = {0, 0, 0};  // the mean of the boxes' centres
};

}  // namespace THE_IMAGE_TREE

#include "images/panel_index.h"

#include <algorithm>
#include <cmath>

namespace THE_IMAGE_TREE {

namespace {

PANEL_BOX box_of(const WALL_GEOMETRY& wall, int axis) {
    PANEL_BOX box;
    for (int c = 0; c < 3; ++c) {
        box.LO[c] = wall.POINT1[c];
        box.HI[c] = wall.POINT2[c];
    }
    // Both faces and the mid-plane.
    box.LO[axis] = std::min({double(wall.BACK), double(wall.FRONT), box.LO[axis]});
    box.HI[axis] = std::max({double(wall.BACK), double(wall.FRONT), box.HI[axis]});
    return box;
}

// The cut's largest value over the box.
double highest_over(const PANEL_BOX& box, const AFFINE& cut) {
    double highest = cut.W0;
    for (int c = 0; c < 3; ++c) highest += cut.W[c] * (cut.W[c] > 0 ? box.HI[c] : box.LO[c]);
    return highest;
}

// The value below which a box's highest value lies outside the cut: a clip evaluates the
// cut on points of a face (within the box, to rounding) in double, so its error is a few
// units in the last place of the sizes of the cut's terms, far below 1e-9 of them.
// scale: the largest magnitude of a coordinate of the box (or more).
double outside_limit(const AFFINE& cut, double scale) {
    double size = std::fabs(cut.W0);
    for (int c = 0; c < 3; ++c) size += std::fabs(cut.W[c]) * scale;
    return -1e-9 * size - 1e-12;
}

}  // namespace

bool OUTSIDE_CUT(const PANEL_BOX& box, const AFFINE& cut, double scale) {
    return highest_over(box, cut) < outside_limit(cut, scale);
}

bool OUTSIDE_CUT(const PANEL_BOX& box, const AFFINE& cut) {
    double scale = 0;
    for (int c = 0; c < 3; ++c) scale = std::max({scale, std::fabs(box.LO[c]), std::fabs(box.HI[c])});
    return OUTSIDE_CUT(box, cut, scale);
}

PANEL_INDEX PANEL_INDEX::build(std::span<const WALL_GEOMETRY> walls) {
    PANEL_INDEX index;
    for (int iw = 1; iw <= int(walls.size()); ++iw) {
        const WALL_GEOMETRY& wall = walls[std::size_t(iw - 1)];
        const int axis = WALL::NORMAL_AXIS(wall);
        const PANEL_BOX box = box_of(wall, axis < 0 ? 0 : axis);
        index.boxes_.push_back(box);
        index.bounds_.push_back({box.LO[0], box.LO[1], box.LO[2], box.HI[0], box.HI[1], box.HI[2]});
        (axis < 0 ? index.always_ : index.tested_).push_back(iw);
    }
    for (const PANEL_BOX& box : index.boxes_) {
        for (int c = 0; c < 3; ++c) {
            index.scale_ = std::max({index.scale_, std::fabs(box.LO[c]), std::fabs(box.HI[c])});
        }
    }
    return index;
}

void PANEL_INDEX::reached(std::span<const AFFINE> cuts, std::vector<int>& walls) const {
    walls.assign(tested_.begin(), tested_.end());
    // One cut at a time over the panels still kept, which each cut thins out: the cut's
    // terms stay at hand, and the list stays ascending as it shrinks. Last cut first: a
    // beam's first cut is the parent's face, beyond which lie most panels; the cuts of
    // its edges leave out more. The order changes nothing but the work.
    for (auto at = cuts.rbegin(); at != cuts.rend(); ++at) {
        const AFFINE& cut = *at;
        if (walls.empty()) break;
        // As highest_over: the same products summed in the same order, each coordinate's
        // bound picked by the sign of the cut's term (LO at 0..2, HI at 3..5).
        const double w0 = cut.W0, wx = cut.W[0], wy = cut.W[1], wz = cut.W[2];
        const int px = wx > 0 ? 3 : 0, py = wy > 0 ? 4 : 1, pz = wz > 0 ? 5 : 2;
        const double limit = outside_limit(cut, scale_);
        std::size_t kept = 0;
        for (const int iw : walls) {
            const std::array<double, 6>& b = bounds_[std::size_t(iw - 1)];
            double highest = w0;
            highest += wx * b[std::size_t(px)];
            highest += wy * b[std::size_t(py)];
            highest += wz * b[std::size_t(pz)];
            // Written whether kept or not, counted only when kept: no branch to mispredict.
            walls[kept] = iw;
            kept += highest < limit ? 0 : 1;
        }
        walls.resize(kept);
    }
    if (always_.empty()) return;
    const std::size_t tested = walls.size();
    walls.insert(walls.end(), always_.begin(), always_.end());
    std::inplace_merge(walls.begin(), walls.begin() + std::ptrdiff_t(tested), walls.end());
}

}  // namespace THE_IMAGE_TREE

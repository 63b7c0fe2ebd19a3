#include "images/panel_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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
        if (axis < 0) {
            index.always_.push_back(iw);
        } else {
            index.tested_at_.push_back(std::int32_t(index.bounds_.size()));
        }
        index.bounds_.insert(index.bounds_.end(), {box.LO[0], box.LO[1], box.LO[2], box.HI[0],
                                                    box.HI[1], box.HI[2]});
        for (int c = 0; c < 3; ++c) {
            index.scale_ = std::max({index.scale_, std::fabs(box.LO[c]), std::fabs(box.HI[c])});
            index.centre_[c] += 0.5 * (box.LO[c] + box.HI[c]) / double(walls.size());
        }
    }
    return index;
}

PANEL_BOX PANEL_INDEX::box(int wall) const {
    const double* bounds = bounds_.data() + 6 * std::size_t(wall - 1);
    PANEL_BOX box;
    for (int c = 0; c < 3; ++c) {
        box.LO[c] = bounds[c];
        box.HI[c] = bounds[3 + c];
    }
    return box;
}

// The cut reached() applies first: the one whose value at the panels' mean centre is
// lowest, for it is likely to leave out the most panels, and the fewer panels are left
// the less work the other cuts take. Any order gives the same list.
std::size_t PANEL_INDEX::first_cut(std::span<const AFFINE> cuts) const {
    std::size_t first = 0;
    double lowest = 0;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const AFFINE& cut = cuts[k];
        double value = cut.W0;
        for (int c = 0; c < 3; ++c) value += cut.W[c] * centre_[c];
        if (k == 0 || value < lowest) {
            first = k;
            lowest = value;
        }
    }
    return first;
}

void PANEL_INDEX::reached(std::span<const AFFINE> cuts, std::vector<int>& walls) const {
    // The panels still kept, each by the place of its box's bounds in bounds_ (6 per
    // panel: LO[0..2], then HI[0..2]). One cut at a time over them, which each cut thins
    // out: the cut's terms stay at hand, and the list stays ascending as it shrinks.
    thread_local std::vector<std::int32_t> kept_at;
    kept_at.assign(tested_at_.begin(), tested_at_.end());
    std::size_t kept = kept_at.size();
    auto apply = [&](const AFFINE& cut) {
        // As highest_over: the same products summed in the same order, each coordinate's
        // bound picked by the sign of the cut's term.
        const double w0 = cut.W0, wx = cut.W[0], wy = cut.W[1], wz = cut.W[2];
        const double* const x = bounds_.data() + (wx > 0 ? 3 : 0);
        const double* const y = bounds_.data() + (wy > 0 ? 4 : 1);
        const double* const z = bounds_.data() + (wz > 0 ? 5 : 2);
        const double limit = outside_limit(cut, scale_);
        std::int32_t* const list = kept_at.data();
        const std::size_t before = kept;
        kept = 0;
        for (std::size_t k = 0; k < before; ++k) {
            const std::int32_t b = list[k];
            double highest = w0;
            highest += wx * x[b];
            highest += wy * y[b];
            highest += wz * z[b];
            // Written whether kept or not, counted only when kept: no branch to mispredict.
            list[kept] = b;
            kept += highest < limit ? 0 : 1;
        }
    };
    // The likeliest to leave out the most first, then the others from the last: a beam's
    // first cut is the parent's face, beyond which lie most panels, and the cuts of its
    // edges leave out more. The order changes nothing but the work.
    if (!cuts.empty()) {
        const std::size_t first = first_cut(cuts);
        apply(cuts[first]);
        for (std::size_t k = cuts.size(); k-- > 0 && kept > 0;) {
            if (k != first) apply(cuts[k]);
        }
    }
    walls.clear();
    for (std::size_t k = 0; k < kept; ++k) walls.push_back(kept_at[k] / 6 + 1);
    if (always_.empty()) return;
    // Rare (a panel not normal to an axis): sorted in place, for a merge would ask for a
    // temporary buffer on every parent.
    walls.insert(walls.end(), always_.begin(), always_.end());
    std::sort(walls.begin(), walls.end());
}

}  // namespace THE_IMAGE_TREE

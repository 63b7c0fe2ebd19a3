#include "images/panel_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace THE_IMAGE_TREE {

namespace {

constexpr int LEAF_PANELS = 4;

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

void enclose(PANEL_BOX& box, const PANEL_BOX& other) {
    for (int c = 0; c < 3; ++c) {
        box.LO[c] = std::min(box.LO[c], other.LO[c]);
        box.HI[c] = std::max(box.HI[c], other.HI[c]);
    }
}

}  // namespace

namespace {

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
        index.boxes_.push_back(box_of(wall, axis < 0 ? 0 : axis));
        (axis < 0 ? index.always_ : index.order_).push_back(iw);
    }
    for (const PANEL_BOX& box : index.boxes_) {
        for (int c = 0; c < 3; ++c) {
            index.scale_ = std::max({index.scale_, std::fabs(box.LO[c]), std::fabs(box.HI[c])});
        }
    }
    if (!index.order_.empty()) index.grow(0, int(index.order_.size()));
    return index;
}

// A node over order_[first .. first + count): a leaf, or split at the median of the
// boxes' centres along the axis where the centres spread most.
int PANEL_INDEX::grow(int first, int count) {
    const int at = int(nodes_.size());
    nodes_.emplace_back();
    PANEL_BOX box = boxes_[std::size_t(order_[std::size_t(first)] - 1)];
    PANEL_BOX centres;
    for (int c = 0; c < 3; ++c) centres.LO[c] = centres.HI[c] = 0.5 * (box.LO[c] + box.HI[c]);
    for (int k = first; k < first + count; ++k) {
        const PANEL_BOX& b = boxes_[std::size_t(order_[std::size_t(k)] - 1)];
        enclose(box, b);
        PANEL_BOX centre;
        for (int c = 0; c < 3; ++c) centre.LO[c] = centre.HI[c] = 0.5 * (b.LO[c] + b.HI[c]);
        enclose(centres, centre);
    }
    nodes_[std::size_t(at)].box = box;
    if (count <= LEAF_PANELS) {
        nodes_[std::size_t(at)].first = first;
        nodes_[std::size_t(at)].count = count;
        return at;
    }
    int axis = 0;
    for (int c = 1; c < 3; ++c) {
        if (centres.HI[c] - centres.LO[c] > centres.HI[axis] - centres.LO[axis]) axis = c;
    }
    const auto begin = order_.begin() + first;
    const int half = count / 2;
    std::nth_element(begin, begin + half, begin + count, [&](int i, int j) {
        const PANEL_BOX& p = boxes_[std::size_t(i - 1)];
        const PANEL_BOX& q = boxes_[std::size_t(j - 1)];
        const double ci = p.LO[axis] + p.HI[axis], cj = q.LO[axis] + q.HI[axis];
        return ci != cj ? ci < cj : i < j;
    });
    const int left = grow(first, half);
    const int right = grow(first + half, count - half);
    nodes_[std::size_t(at)].left = left;
    nodes_[std::size_t(at)].right = right;
    return at;
}

void PANEL_INDEX::reached(std::span<const AFFINE> cuts, std::vector<int>& walls) const {
    walls.assign(always_.begin(), always_.end());
    if (nodes_.empty()) return;
    // A cut that keeps a whole node's box keeps every box below it: it is not tested
    // there again (up to 64 cuts are followed so; any further one is always tested).
    using MASK = std::uint64_t;
    const int followed = int(std::min<std::size_t>(cuts.size(), 64));
    // Each cut's limit is the same for every box (the index's scale): worked out once.
    thread_local std::vector<double> limits;
    limits.clear();
    for (const AFFINE& cut : cuts) limits.push_back(outside_limit(cut, scale_));
    // And per coordinate, whether the cut grows with it (its highest value over a box is
    // at the box's upper bound there): read as an index rather than branched on, for the
    // signs change from cut to cut.
    thread_local std::vector<std::array<std::uint8_t, 3>> grows;
    grows.clear();
    for (const AFFINE& cut : cuts) {
        grows.push_back({cut.W[0] > 0, cut.W[1] > 0, cut.W[2] > 0});
    }
    // Whether the box is wholly outside a cut of mask; with KEEP, the cuts keeping it
    // whole leave the mask.
    auto outside = [&]<bool KEEP>(const PANEL_BOX& box, MASK& mask) {
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            const bool tested = k >= 64 || (mask >> k & 1u);
            if (!tested) continue;
            const AFFINE& cut = cuts[k];
            // As highest_over: the same products summed in the same order.
            const double* const bound[2] = {box.LO, box.HI};
            const std::array<std::uint8_t, 3>& up = grows[k];
            double highest = cut.W0;
            for (int c = 0; c < 3; ++c) highest += cut.W[c] * bound[up[std::size_t(c)]][c];
            if (highest < limits[k]) return true;
            if (!KEEP || k >= 64) continue;
            double lowest = cut.W0;
            for (int c = 0; c < 3; ++c) lowest += cut.W[c] * bound[1 - up[std::size_t(c)]][c];
            if (lowest > 0) mask &= ~(MASK(1) << k);
        }
        return false;
    };
    // Depth-first; a median split keeps the depth near log2 of the panels, so the stack
    // of nodes to visit stays short.
    thread_local std::vector<std::pair<int, MASK>> stack;
    stack.assign(1, {0, followed == 64 ? ~MASK(0) : (MASK(1) << followed) - 1});
    while (!stack.empty()) {
        auto [at, mask] = stack.back();
        stack.pop_back();
        const NODE& node = nodes_[std::size_t(at)];
        if (outside.template operator()<true>(node.box, mask)) continue;
        if (node.left < 0) {
            for (int k = node.first; k < node.first + node.count; ++k) {
                const int iw = order_[std::size_t(k)];
                if (!outside.template operator()<false>(box(iw), mask)) walls.push_back(iw);
            }
            continue;
        }
        stack.push_back({node.right, mask});
        stack.push_back({node.left, mask});
    }
    std::sort(walls.begin(), walls.end());
}

}  // namespace THE_IMAGE_TREE

#include "paths/panel_table.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "scene/floor_plan.h"

namespace PATH_AND_FIELD_CALCULATION {

PANEL MAKE_PANEL(int iw) {
    const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    const THE_FLOOR_PLAN::WALL_ENTRY& entry = plan.WALLS[iw - 1];
    PANEL panel;
    if (entry.KIND == 'S') {
        panel.SOLID = &plan.SOLID_WALLS[entry.INDEX - 1];
    } else {
        panel.LAYERED = &plan.LAYERED_WALLS[entry.INDEX - 1];
    }
    const WALL_GEOMETRY& g = THE_FLOOR_PLAN::GEOM(iw);
    const int a = WALL::NORMAL_AXIS(g);
    panel.AXIS = a < 0 ? 2 : a;
    panel.LO = g.POINT1;
    panel.HI = g.POINT2;
    return panel;
}

namespace {

using VECTOR_OPERATIONS::same_bits;

// Whether two panels' records give the same coefficients: the same kind and, to the last
// bit, every number the coefficients are worked out from.
bool same_coefficients(const PANEL& a, const PANEL& b) {
    if (a.SOLID && b.SOLID) {
        return same_bits(a.SOLID->EPSC, b.SOLID->EPSC) &&
               same_bits(a.SOLID->GEOMETRY.THICKNESS, b.SOLID->GEOMETRY.THICKNESS);
    }
    if (!a.LAYERED || !b.LAYERED) return false;
    const LAYERED_WALL_RECORD& x = *a.LAYERED;
    const LAYERED_WALL_RECORD& y = *b.LAYERED;
    if (x.NUM_LAYERS != y.NUM_LAYERS || !same_bits(x.GEOMETRY.THICKNESS, y.GEOMETRY.THICKNESS)) {
        return false;
    }
    for (int k = 0; k < MAX_LAYERS; ++k) {
        if (!same_bits(x.LAYER_EPSC[k], y.LAYER_EPSC[k]) ||
            !same_bits(x.LAYER_MUR[k], y.LAYER_MUR[k]) ||
            !same_bits(x.LAYER_THICKNESS[k], y.LAYER_THICKNESS[k])) {
            return false;
        }
    }
    return true;
}

// Numbers the classes of the table's panels.
void assign_classes(std::vector<PANEL>& panels) {
    int classes = 0;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        std::size_t first = 0;
        while (first < i && !same_coefficients(panels[first], panels[i])) ++first;
        panels[i].CLASS = first < i ? panels[first].CLASS : classes++;
    }
}

}  // namespace

PANEL_TABLE PANEL_TABLE::build() {
    const int num_walls = THE_FLOOR_PLAN::state().NUM_WALLS;
    PANEL_TABLE table;
    std::array<std::vector<int>, 3> by_axis;
    for (int iw = 1; iw <= num_walls; ++iw) {
        const PANEL& panel = table.PANELS.emplace_back(MAKE_PANEL(iw));
        if (panel.LO[panel.AXIS] == panel.HI[panel.AXIS]) {
            by_axis[panel.AXIS].push_back(iw);
        } else {
            table.UNSORTED.push_back(iw);
        }
    }
    assign_classes(table.PANELS);
    for (int a = 0; a < 3; ++a) {
        std::vector<int>& walls = by_axis[a];
        std::stable_sort(walls.begin(), walls.end(), [&](int i, int j) {
            return table.PANELS[i - 1].LO[a] < table.PANELS[j - 1].LO[a];
        });
        table.WALL_OF_PLANE[a] = walls;
        for (int iw : walls) table.PLANES[a].push_back(table.PANELS[iw - 1].LO[a]);
    }
    return table;
}

namespace {

// Whether the segment crosses the mid-plane of a panel normal to axis A inside its
// rectangle, bounds and ends included. A segment parallel to the panel never crosses it.
template <int A>
inline bool crosses_on(const PANEL& g, const Vec3& p_from, const Vec3& p_to, const Vec3& dir) {
    const REAL da = dir.at<A>();
    if (da == 0.0f) return false;
    if (da > 0.0f) {
        if (!(p_from.at<A>() <= g.LO.at<A>() && g.HI.at<A>() <= p_to.at<A>())) return false;
    } else {
        if (!(g.LO.at<A>() <= p_from.at<A>() && g.HI.at<A>() >= p_to.at<A>())) return false;
    }
    const REAL t = (g.LO.at<A>() - p_from.at<A>()) / da;
    auto inside_on = [&]<int B>() {
        const REAL crossing = p_from.at<B>() + t * dir.at<B>();
        return g.LO.at<B>() <= crossing && crossing <= g.HI.at<B>();
    };
    // The two in-plane axes.
    constexpr int U = A == 0 ? 1 : 0, V = A == 2 ? 1 : 2;
    return inside_on.template operator()<U>() && inside_on.template operator()<V>();
}

inline bool crosses(const PANEL& g, const Vec3& p_from, const Vec3& p_to, const Vec3& dir) {
    switch (g.AXIS) {
        case 0: return crosses_on<0>(g, p_from, p_to, dir);
        case 1: return crosses_on<1>(g, p_from, p_to, dir);
        default: return crosses_on<2>(g, p_from, p_to, dir);
    }
}

}  // namespace

int PANEL_TABLE::crossed_panels(const Vec3& p_from, const Vec3& p_to, const Vec3& dir,
                                CROSSED& crossed) const {
    // Gathered per axis and then sorted: the transmissions are applied in wall-number
    // order (the order of the products decides the rounding).
    int count = 0;
    auto add = [&](int iw) {
        if (count < MAX_CROSSED) crossed[count++] = iw;
    };
    // The panels normal to axis A whose plane lies between the segment's ends.
    auto gather = [&]<int A>() {
        if (dir.at<A>() == 0.0f) return;
        const std::vector<REAL>& planes = PLANES[A];
        const REAL lo = std::min(p_from.at<A>(), p_to.at<A>());
        const REAL hi = std::max(p_from.at<A>(), p_to.at<A>());
        auto first = std::lower_bound(planes.begin(), planes.end(), lo);
        for (auto it = first; it != planes.end() && *it <= hi; ++it) {
            const int iw = WALL_OF_PLANE[A][std::size_t(it - planes.begin())];
            if (crosses_on<A>(PANELS[std::size_t(iw - 1)], p_from, p_to, dir)) add(iw);
        }
    };
    gather.template operator()<0>();
    gather.template operator()<1>();
    gather.template operator()<2>();
    for (int iw : UNSORTED) {
        if (crosses(PANELS[std::size_t(iw - 1)], p_from, p_to, dir)) add(iw);
    }
    // Rarely more than a few: an insertion sort.
    for (int i = 1; i < count; ++i) {
        const int iw = crossed[i];
        int j = i;
        for (; j > 0 && crossed[j - 1] > iw; --j) crossed[j] = crossed[j - 1];
        crossed[j] = iw;
    }
    return count;
}

}  // namespace PATH_AND_FIELD_CALCULATION

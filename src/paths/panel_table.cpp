#include "paths/panel_table.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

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
    panel.NORMAL = (panel.SOLID ? panel.SOLID->GEOMETRY : panel.LAYERED->GEOMETRY).NORMAL;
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

namespace {

// In-plane axes (U, V) of a plane normal to axis A.
template <int A>
constexpr int U_AXIS = A == 0 ? 1 : 0;
template <int A>
constexpr int V_AXIS = A == 2 ? 1 : 2;
constexpr int U_OF[3] = {1, 0, 0}, V_OF[3] = {2, 2, 1};

}  // namespace

PANEL_TABLE PANEL_TABLE::build() {
    const int num_walls = THE_FLOOR_PLAN::state().NUM_WALLS;
    std::vector<PANEL> panels;
    for (int iw = 1; iw <= num_walls; ++iw) panels.push_back(MAKE_PANEL(iw));
    assign_classes(panels);
    return indexed(std::move(panels));
}

PANEL_TABLE PANEL_TABLE::indexed(std::vector<PANEL> panels) {
    PANEL_TABLE table;
    table.PANELS = std::move(panels);
    std::array<std::vector<int>, 3> by_axis;
    for (int iw = 1; iw <= int(table.PANELS.size()); ++iw) {
        const PANEL& panel = table.PANELS[std::size_t(iw - 1)];
        if (panel.LO[panel.AXIS] == panel.HI[panel.AXIS]) {
            by_axis[panel.AXIS].push_back(iw);
        } else {
            table.UNSORTED.push_back(iw);
        }
    }
    for (int a = 0; a < 3; ++a) {
        const int u = U_OF[a], v = V_OF[a];
        // By plane, then along U.
        std::vector<int>& walls = by_axis[a];
        std::sort(walls.begin(), walls.end(), [&](int i, int j) {
            const PANEL& p = table.PANELS[std::size_t(i - 1)];
            const PANEL& q = table.PANELS[std::size_t(j - 1)];
            if (p.LO[a] != q.LO[a]) return p.LO[a] < q.LO[a];
            if (p.LO[u] != q.LO[u]) return p.LO[u] < q.LO[u];
            return i < j;
        });
        for (const int iw : walls) {
            const PANEL& panel = table.PANELS[std::size_t(iw - 1)];
            const bool new_plane = table.PLANES[a].empty() || table.PLANES[a].back() != panel.LO[a];
            if (new_plane) {
                table.PLANES[a].push_back(panel.LO[a]);
                table.FIRST_ENTRY[a].push_back(int(table.ENTRIES[a].size()));
            }
            REAL reach = panel.HI[u];
            if (!new_plane) reach = std::max(reach, table.ENTRIES[a].back().REACH_U);
            table.ENTRIES[a].push_back(
                {iw, panel.LO[u], reach, panel.HI[u], panel.LO[v], panel.HI[v]});
        }
        table.FIRST_ENTRY[a].push_back(int(table.ENTRIES[a].size()));
        do {
            table.PLANES[a].push_back(std::numeric_limits<REAL>::infinity());
        } while (table.PLANES[a].size() % 4 != 0);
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

// The index of the first of the ascending planes at or above x (a NaN: the first plane).
// The planes below x come first, so their number is the index: on an axis of a few
// planes counted four at a time, the +infinity that pads the planes stopping the count;
// on a building's many planes found by bisection.
inline int first_plane_from(const std::vector<REAL>& padded_planes, REAL x) {
    constexpr std::size_t FEW_PLANES = 32;
    if (padded_planes.size() > FEW_PLANES) {
        return int(std::lower_bound(padded_planes.begin(), padded_planes.end(), x) -
                   padded_planes.begin());
    }
    const __m128 at = _mm_set1_ps(x);
    for (std::size_t j = 0;; j += 4) {
        const int below = _mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(&padded_planes[j]), at));
        // ~below has its high bits set: never 0, so its trailing zeros need no test of 0.
        if (below != 0xF) return int(j) + __builtin_ctz(~unsigned(below));
    }
}

inline bool crosses(const PANEL& g, const Vec3& p_from, const Vec3& p_to, const Vec3& dir) {
    switch (g.AXIS) {
        case 0: return crosses_on<0>(g, p_from, p_to, dir);
        case 1: return crosses_on<1>(g, p_from, p_to, dir);
        default: return crosses_on<2>(g, p_from, p_to, dir);
    }
}

// The panels of axis A's planes j, j + 1, ... up to hi that the segment crosses, into
// crossed. Out of line: most segments reach no plane on most axes.
template <int A>
[[gnu::noinline]] void gather_from(const PANEL_TABLE& table, int j, REAL hi, const Vec3& p_from,
                                   const Vec3& p_to, const Vec3& dir, std::vector<int>& crossed) {
    constexpr int U = U_AXIS<A>, V = V_AXIS<A>;
    const REAL da = dir.at<A>();
    const std::vector<REAL>& planes = table.PLANES[A];
    const int num_planes = table.num_planes(A);
    const std::vector<PLANE_ENTRY>& entries = table.ENTRIES[A];
    for (; j < num_planes && planes[std::size_t(j)] <= hi; ++j) {
        const REAL c = planes[std::size_t(j)];
        // Ends included, as the segment runs.
        const bool between = da > 0.0f ? p_from.at<A>() <= c && c <= p_to.at<A>()
                                        : c <= p_from.at<A>() && c >= p_to.at<A>();
        if (!between) continue;
        const REAL t = (c - p_from.at<A>()) / da;
        const REAL cu = p_from.at<U>() + t * dir.at<U>();
        const REAL cv = p_from.at<V>() + t * dir.at<V>();
        const auto first = entries.begin() + table.FIRST_ENTRY[A][std::size_t(j)];
        const auto last = entries.begin() + table.FIRST_ENTRY[A][std::size_t(j) + 1];
        // The crossings are put in wall order afterwards, so the panels may be found in
        // any order. A plane of a few panels tests each; on a larger one, the panels that
        // start at or before cu, from the last back while any of them reaches cu.
        constexpr std::ptrdiff_t FEW = 8;
        if (last - first <= FEW) {
            for (auto k = first; k != last; ++k) {
                if (k->holds(cu, cv)) crossed.push_back(k->WALL);
            }
            continue;
        }
        auto k = std::upper_bound(first, last, cu, [](REAL x, const PLANE_ENTRY& e) {
            return x < e.LO_U;
        });
        while (k != first && (k - 1)->REACH_U >= cu) {
            --k;
            if (k->holds(cu, cv)) crossed.push_back(k->WALL);
        }
    }
}

}  // namespace

void PANEL_TABLE::crossed_panels(const Vec3& p_from, const Vec3& p_to, const Vec3& dir,
                                 std::vector<int>& crossed) const {
    crossed.clear();
    if (crossed.capacity() < PANELS.size()) crossed.reserve(PANELS.size());
    // The planes normal to axis A between the segment's ends. The crossing point on a
    // plane is the one every panel of that plane would compute (same plane coordinate,
    // same operations), so it is worked out once per plane.
    auto gather = [&]<int A>() {
        if (dir.at<A>() == 0.0f) return;
        const REAL lo = std::min(p_from.at<A>(), p_to.at<A>());
        const REAL hi = std::max(p_from.at<A>(), p_to.at<A>());
        // The padding's +infinity stops a search that reaches no plane.
        const std::vector<REAL>& planes = PLANES[A];
        const int j = first_plane_from(planes, lo);
        if (planes[std::size_t(j)] <= hi) gather_from<A>(*this, j, hi, p_from, p_to, dir, crossed);
    };
    gather.template operator()<0>();
    gather.template operator()<1>();
    gather.template operator()<2>();
    for (int iw : UNSORTED) {
        if (crosses(PANELS[std::size_t(iw - 1)], p_from, p_to, dir)) crossed.push_back(iw);
    }
    // The transmissions are applied in wall-number order (the order of the products
    // decides the rounding). Rarely more than a few: an insertion sort.
    for (std::size_t i = 1; i < crossed.size(); ++i) {
        const int iw = crossed[i];
        std::size_t m = i;
        for (; m > 0 && crossed[m - 1] > iw; --m) crossed[m] = crossed[m - 1];
        crossed[m] = iw;
    }
}

}  // namespace PATH_AND_FIELD_CALCULATION

#include "driver/deck_geometry_checks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/deck_report.h"
#include "scene/floor_plan.h"

namespace DECK_DIAGNOSTICS {

namespace {

bool is_floor_or_ceiling(int wall) {
    const THE_FLOOR_PLAN::State& f = THE_FLOOR_PLAN::state();
    const THE_FLOOR_PLAN::WALL_ENTRY& e = f.WALLS[std::size_t(wall - 1)];
    return e.KIND == 'S' && (e.INDEX == f.IFLOOR || e.INDEX == f.ICEILING);
}

// The plane axis = coordinate as one key; planes at 0 and -0 are one plane.
std::uint64_t plane_key(int axis, REAL coordinate) {
    return (std::uint64_t(axis) << 32) | std::bit_cast<std::uint32_t>(coordinate + 0.0f);
}

// Whether two panels normal to the axis overlap with a positive area in the plane's
// coordinates (rectangles that only share an edge do not).
bool rectangles_overlap(const WALL_GEOMETRY& a, const WALL_GEOMETRY& b, int axis) {
    for (int u = 0; u < 3; ++u) {
        if (u == axis) continue;
        if (std::min(a.POINT2[u], b.POINT2[u]) <= std::max(a.POINT1[u], b.POINT1[u])) {
            return false;
        }
    }
    return true;
}

// A panel parallel to another whose plane lies strictly inside the other's slab (not in
// its plane) and whose rectangle overlaps the other's: most often a window or a door put
// beside its wall's plane rather than in it. Rays then meet both panels as two surfaces a
// few centimetres apart. The panels of each orientation are sorted by plane coordinate, so
// that each panel looks only at the planes within the thickest slab of its orientation,
// leaving out its own plane (whose overlaps are the same-plane warning).
void check_panels_in_thickness() {
    const THE_FLOOR_PLAN::State& f = THE_FLOOR_PLAN::state();
    struct Plane {
        REAL coordinate;
        int wall;
    };
    std::array<std::vector<Plane>, 3> by_axis;
    std::array<REAL, 3> thickest{};
    for (int i = 1; i <= f.NUM_WALLS; ++i) {
        if (is_floor_or_ceiling(i)) continue;
        const WALL_GEOMETRY& g = geometry_of(i);
        const int axis = shared_axis(g);
        if (axis < 0 || !std::isfinite(g.POINT1[axis]) || !(g.THICKNESS > 0)) continue;
        by_axis[axis].push_back({g.POINT1[axis] + 0.0f, i});
        thickest[axis] = std::max(thickest[axis], g.THICKNESS);
    }
    const auto before = [](const Plane& a, const Plane& b) {
        return a.coordinate < b.coordinate || (a.coordinate == b.coordinate && a.wall < b.wall);
    };
    const auto below = [](const Plane& p, double c) { return p.coordinate < c; };
    const auto above = [](double c, const Plane& p) { return c < p.coordinate; };
    // The host of each wall: the first wall, in wall order, whose slab holds its plane.
    std::vector<int> host(std::size_t(f.NUM_WALLS) + 1, 0);
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<Plane>& planes = by_axis[axis];
        std::sort(planes.begin(), planes.end(), before);
        const double reach = 0.5 * double(thickest[axis]);
        for (const Plane& p : planes) {
            const WALL_GEOMETRY& a = geometry_of(p.wall);
            const double c = p.coordinate;
            // The planes within reach on either side, without this panel's own plane.
            const auto first = std::lower_bound(planes.begin(), planes.end(), c - reach, below);
            const auto own_first = std::lower_bound(planes.begin(), planes.end(), c, below);
            const auto own_last = std::upper_bound(planes.begin(), planes.end(), c, above);
            const auto last = std::upper_bound(planes.begin(), planes.end(), c + reach, above);
            int& found = host[std::size_t(p.wall)];
            const auto look = [&](auto from, auto to) {
                for (auto q = from; q != to; ++q) {
                    if (found != 0 && q->wall > found) continue;
                    const WALL_GEOMETRY& b = geometry_of(q->wall);
                    if (std::fabs(c - double(q->coordinate)) >= 0.5 * double(b.THICKNESS)) continue;
                    if (rectangles_overlap(a, b, axis)) found = q->wall;
                }
            };
            look(first, own_first);
            look(own_last, last);
        }
    }
    const State& s = state();
    for (int i = 1; i <= f.NUM_WALLS; ++i) {
        const int h = host[std::size_t(i)];
        if (h == 0) continue;
        const WALL_GEOMETRY& b = geometry_of(h);
        const int axis = shared_axis(b);
        const double offset_cm =
            std::round((double(geometry_of(i).POINT1[axis]) - double(b.POINT1[axis])) * 10000) /
            100;
        const int host_line = line_of(s.wall_line, h - 1);
        const std::string plane = std::string(1, AXIS[axis]) + " = " + number(b.POINT1[axis]);
        warn(line_of(s.wall_line, i - 1),
             "wall # " + std::to_string(i) + " lies " + number(std::fabs(offset_cm)) +
                 " cm off the plane " + plane + " of wall # " + std::to_string(h) +
                 (host_line > 0 ? " (line " + std::to_string(host_line) + ")" : std::string()) +
                 ", inside its " + number(std::round(double(b.THICKNESS) * 10000) / 100) +
                 " cm thickness, and the two overlap: rays meet them as two surfaces. A window "
                 "or door belongs in its wall's plane (" + plane + ")");
    }
}

}  // namespace

void check_walls() {
    const THE_FLOOR_PLAN::State& f = THE_FLOOR_PLAN::state();
    const State& s = state();
    for (int i = 1; i <= f.NUM_WALLS; ++i) {
        const int line = line_of(s.wall_line, i - 1);
        const THE_FLOOR_PLAN::WALL_ENTRY& e = f.WALLS[std::size_t(i - 1)];
        if (e.KIND == 'L') {
            const LAYERED_WALL_RECORD& w = f.LAYERED_WALLS[std::size_t(e.INDEX - 1)];
            for (int k = 0; k < w.NUM_LAYERS; ++k) {
                if (w.LAYER_THICKNESS[std::size_t(k)] <= 0) {
                    warn(line, "layer " + std::to_string(k + 1) + " of this wall has a thickness "
                               "of " + number(w.LAYER_THICKNESS[std::size_t(k)] * 100) +
                               " cm; a layer must be thicker than 0");
                }
            }
        } else if (geometry_of(i).THICKNESS <= 0) {
            warn(line, "this wall has a thickness of " + number(geometry_of(i).THICKNESS * 100) +
                           " cm; a wall must be thicker than 0 (thicknesses are in cm)");
        }
    }
    // Two walls in one plane whose rectangles overlap: a ray meets both at once. Each wall
    // is compared with the earlier walls of its own plane only, so that a building of
    // thousands of walls is checked in about linear time.
    std::unordered_map<std::uint64_t, std::vector<int>> walls_of_plane;
    for (int i = 1; i <= f.NUM_WALLS; ++i) {
        if (is_floor_or_ceiling(i)) continue;
        const WALL_GEOMETRY& a = geometry_of(i);
        const int axis = shared_axis(a);
        if (axis < 0 || std::isnan(a.POINT1[axis])) continue;
        std::vector<int>& same_plane = walls_of_plane[plane_key(axis, a.POINT1[axis])];
        same_plane.push_back(i);
        for (const int j : same_plane) {
            if (j == i) break;
            const WALL_GEOMETRY& b = geometry_of(j);
            if (!rectangles_overlap(a, b, axis)) continue;
            const int other = line_of(s.wall_line, j - 1);
            warn(line_of(s.wall_line, i - 1),
                 "this wall overlaps wall # " + std::to_string(j) +
                     (other > 0 ? " (line " + std::to_string(other) + ")" : std::string()) +
                     " in the same plane " + AXIS[axis] + " = " + number(a.POINT1[axis]) +
                     ": rays reflect in and pass through both. Split the walls so that they "
                     "only meet at their edges");
            break;
        }
    }
    check_panels_in_thickness();
}

const WALL_GEOMETRY& geometry_of(int wall) {
    return THE_FLOOR_PLAN::GEOM(wall);
}

int shared_axis(const WALL_GEOMETRY& g) {
    for (int a = 0; a < 3; ++a) {
        if (g.POINT1[a] == g.POINT2[a]) return a;
    }
    return -1;
}

bool inside_wall(int wall, const Vec3& p) {
    const WALL_GEOMETRY& g = geometry_of(wall);
    const int axis = shared_axis(g);
    if (axis < 0 || g.THICKNESS <= 0) return false;
    if (std::fabs(p[axis] - g.POINT1[axis]) >= g.THICKNESS * 0.5f) return false;
    if (is_floor_or_ceiling(wall)) return true;
    for (int u = 0; u < 3; ++u) {
        if (u != axis && (p[u] <= g.POINT1[u] || p[u] >= g.POINT2[u])) return false;
    }
    return true;
}

bool scene_box(Vec3& low, Vec3& high) {
    const std::optional<THE_FLOOR_PLAN::BOX> box = THE_FLOOR_PLAN::BUILDING_BOX();
    if (!box) return false;
    low = box->LOW;
    high = box->HIGH;
    return true;
}

}  // namespace DECK_DIAGNOSTICS

#include "paths/beam_culling.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "io/parallel.h"

namespace PATH_AND_FIELD_CALCULATION {

namespace {

// Receivers per tile side at most (a grid of receivers closer than TILE_METRES / 64).
constexpr int MAX_TILE_SIDE = 64;

// The smallest box that holds some receivers, rounded outward.
struct BOUNDS {
    Vec3 lo, hi;
    bool empty = true;
    void add(const Vec3& r) {
        if (empty) {
            lo = hi = r;
            empty = false;
            return;
        }
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], r[a]);
            hi[a] = std::max(hi[a], r[a]);
        }
    }
    // Centre and half extent; the box must hold every receiver.
    void box(Vec3& center, Vec3& half) const {
        for (int a = 0; a < 3; ++a) {
            center[a] = 0.5f * lo[a] + 0.5f * hi[a];
            half[a] = std::nextafter(std::max(hi[a] - center[a], center[a] - lo[a]), 1e30f);
        }
    }
};

// The tiles and groups as they are made; each group closes a run of tiles.
struct TILER {
    std::span<const Vec3> locations;
    RECEIVER_TILING& tiling;
    BOUNDS group_bounds;
    int first_tile = 0;

    void add_tile(std::vector<int> receivers) {
        BOUNDS bounds;
        for (const int i : receivers) bounds.add(locations[std::size_t(i)]);
        for (const int i : receivers) group_bounds.add(locations[std::size_t(i)]);
        RECEIVER_TILE& tile = tiling.TILES.emplace_back();
        tile.RECEIVERS = std::move(receivers);
        bounds.box(tile.CENTER, tile.HALF);
    }
    void close_group() {
        TILE_GROUP& group = tiling.GROUPS.emplace_back();
        group.FIRST_TILE = first_tile;
        group.NUM_TILES = int(tiling.TILES.size()) - first_tile;
        group_bounds.box(group.CENTER, group.HALF);
        group_bounds = BOUNDS{};
        first_tile = int(tiling.TILES.size());
    }
    void close_block(int first, int count, int first_group) {
        tiling.BLOCKS.push_back(
            {first, count, first_group, int(tiling.GROUPS.size()) - first_group});
    }
};

// Distance between receivers i and j.
REAL separation(std::span<const Vec3> locations, int i, int j) {
    return VECTOR_OPERATIONS::MAG(locations[std::size_t(j)] - locations[std::size_t(i)]);
}

}  // namespace

int RECEIVERS_PER_TILE_SIDE(REAL sep) {
    if (!(sep * REAL(MAX_TILE_SIDE) > TILE_METRES)) return MAX_TILE_SIDE;
    return std::max(1, int(std::lround(TILE_METRES / sep)));
}

RECEIVER_TILING MAKE_RECEIVER_TILING(const RECEIVER_POINTS& s, int block_receivers) {
    const int n = int(s.LOCATIONS.size());
    RECEIVER_TILING tiling;
    TILER tiler{s.LOCATIONS, tiling, {}, 0};
    const bool grid = s.NUMU > 0 && s.NUMV > 0 && std::int64_t(s.NUMU) * s.NUMV == n;
    if (grid) {
        // Receiver k of column c (0-based) is c * NUMV + k. A tile is tu columns of tv
        // receivers, a group GROUP_SIDE x GROUP_SIDE tiles; a block takes whole bands of
        // group columns.
        const int tv = s.NUMV > 1 ? RECEIVERS_PER_TILE_SIDE(separation(s.LOCATIONS, 0, 1)) : 1;
        const int tu =
            s.NUMU > 1 ? RECEIVERS_PER_TILE_SIDE(separation(s.LOCATIONS, 0, s.NUMV)) : 1;
        const int gu = GROUP_SIDE * tu, gv = GROUP_SIDE * tv;
        const int band =
            gu * int(std::max<std::int64_t>(1, block_receivers / (std::int64_t(gu) * s.NUMV)));
        for (int c0 = 0; c0 < s.NUMU; c0 += band) {
            const int c1 = std::min(s.NUMU, c0 + band);
            const int first_group = int(tiling.GROUPS.size());
            for (int gc = c0; gc < c1; gc += gu) {
                for (int gr = 0; gr < s.NUMV; gr += gv) {
                    for (int tc = gc; tc < std::min(c1, gc + gu); tc += tu) {
                        for (int tr = gr; tr < std::min(s.NUMV, gr + gv); tr += tv) {
                            std::vector<int> receivers;
                            for (int c = tc; c < std::min(c1, tc + tu); ++c) {
                                for (int r = tr; r < std::min(s.NUMV, tr + tv); ++r) {
                                    receivers.push_back(c * s.NUMV + r);
                                }
                            }
                            tiler.add_tile(std::move(receivers));
                        }
                    }
                    tiler.close_group();
                }
            }
            tiler.close_block(c0 * s.NUMV, (c1 - c0) * s.NUMV, first_group);
        }
        return tiling;
    }
    // A run of receivers: tiles of about TILE_METRES at the spacing of the first two.
    const int t = n > 1 ? RECEIVERS_PER_TILE_SIDE(separation(s.LOCATIONS, 0, 1)) : 1;
    const int g = GROUP_SIDE * t;
    const int block = g * std::max(1, block_receivers / g);
    for (int b0 = 0; b0 < n; b0 += block) {
        const int b1 = b0 + std::min(block, n - b0);
        const int first_group = int(tiling.GROUPS.size());
        for (int g0 = b0; g0 < b1; g0 += g) {
            for (int t0 = g0; t0 < std::min(b1, g0 + g); t0 += t) {
                std::vector<int> receivers;
                for (int i = t0; i < std::min({b1, g0 + g, t0 + t}); ++i) receivers.push_back(i);
                tiler.add_tile(std::move(receivers));
            }
            tiler.close_group();
        }
        tiler.close_block(b0, b1 - b0, first_group);
    }
    return tiling;
}

namespace {

// In-plane axes (U, V) of a face normal to each axis.
constexpr std::array<int, 3> U_OF = {1, 0, 0};
constexpr std::array<int, 3> V_OF = {2, 2, 1};

// Mirroring in a sequence of axis-aligned faces, x_a -> S_a x_a + T_a on each axis.
struct Unfolding {
    std::array<double, 3> s = {1, 1, 1}, t = {0, 0, 0};
    double map(int a, double x) const { return s[a] * x + t[a]; }
    // Then mirror in the face at `position` on axis a (applied before the others).
    void then_mirror(int a, double position) {
        t[a] = 2.0 * s[a] * position + t[a];
        s[a] = -s[a];
    }
};

// The planes through the apex and the four edges of a window rectangle on the plane
// x_a = c, with bounds [u1, u2] on axis bu and [v1, v2] on axis bv; each half-space holds
// the rays that cross the plane on the window's side of that edge. For an edge u = u1
// with h = |c - A_a| and sigma = sign(c - A_a), the normal is
//   n = h e_bu - sigma (u1 - A_bu) e_a,
// which is positive on a crossing point beyond u1, and on every point farther along the
// same ray from the apex. A window with u1 > u2 yields two planes no point satisfies.
void add_window_planes(const std::array<double, 3>& apex, int a, double c, int bu, double u1,
                       double u2, int bv, double v1, double v2, double margin,
                       std::vector<BEAM_PLANE>& planes) {
    const double h = std::fabs(c - apex[a]);
    if (!(h > 0.0)) return;
    const double sigma = c > apex[a] ? 1.0 : -1.0;
    auto add = [&](int b, double bound, double side) {
        // side +1: the window lies above bound on axis b; -1: below.
        std::array<double, 3> n = {0, 0, 0};
        n[b] = side * h;
        n[a] = -side * sigma * (bound - apex[b]);
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(length > 0.0)) return;
        for (double& x : n) x /= length;
        const double d = -(n[0] * apex[0] + n[1] * apex[1] + n[2] * apex[2]) + margin;
        planes.push_back({REAL(n[0]), REAL(n[1]), REAL(n[2]), REAL(d)});
    };
    add(bu, u1, 1.0);
    add(bu, u2, -1.0);
    add(bv, v1, 1.0);
    add(bv, v2, -1.0);
}

// The planes of a cone: the apex and a convex polygon counter-clockwise in (U, V) of the
// face at `position` on axis a; each edge's plane holds the apex and the edge. Edges too
// short to have a direction are left out, which only makes the cone wider. The apex
// itself stays inside: a receiver on an image is a stop that the path code must meet.
void add_cone_planes(const std::array<double, 3>& apex, int a, double position,
                     std::span<const THE_IMAGE_TREE::BEAM_POINT> polygon, double margin,
                     std::vector<BEAM_PLANE>& planes) {
    const int bu = U_OF[a], bv = V_OF[a];
    auto on_face = [&](const THE_IMAGE_TREE::BEAM_POINT& p) {
        std::array<double, 3> x{};
        x[a] = position - apex[a];
        x[bu] = p.U - apex[bu];
        x[bv] = p.V - apex[bv];
        return x;  // relative to the apex
    };
    std::array<double, 3> inside{};
    for (const auto& p : polygon) {
        const std::array<double, 3> x = on_face(p);
        for (int c = 0; c < 3; ++c) inside[c] += x[c] / double(polygon.size());
    }
    auto add = [&](std::array<double, 3> n) {
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(length > 1e-12)) return;
        for (double& x : n) x /= length;
        const double d = -(n[0] * apex[0] + n[1] * apex[1] + n[2] * apex[2]) + margin;
        planes.push_back({REAL(n[0]), REAL(n[1]), REAL(n[2]), REAL(d)});
    };
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const std::array<double, 3> p = on_face(polygon[i]);
        const std::array<double, 3> q = on_face(polygon[(i + 1) % polygon.size()]);
        std::array<double, 3> n = {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2],
                                   p[0] * q[1] - p[1] * q[0]};
        if (n[0] * inside[0] + n[1] * inside[1] + n[2] * inside[2] < 0) {
            for (double& x : n) x = -x;
        }
        add(n);
    }
}

// The polygons of the beams of one level of the tree, as the tree made them.
struct LEVEL_POLYGONS {
    std::size_t first_node = 0;
    std::vector<THE_IMAGE_TREE::BEAM_POINT> points;
    std::vector<std::size_t> start{0};
    std::span<const THE_IMAGE_TREE::BEAM_POINT> of(std::size_t node) const {
        const std::size_t k = node - first_node;
        return {points.data() + start[k], points.data() + start[k + 1]};
    }
    void restart(std::size_t first) {
        first_node = first;
        points.clear();
        start.assign(1, 0);
    }
    void add(std::span<const THE_IMAGE_TREE::BEAM_POINT> polygon) {
        points.insert(points.end(), polygon.begin(), polygon.end());
        start.push_back(points.size());
    }
    // Appends the polygons of the nodes of a run, in their order.
    void add(const LEVEL_POLYGONS& run) {
        const std::size_t base = points.size();
        points.insert(points.end(), run.points.begin(), run.points.end());
        for (std::size_t j = 1; j < run.start.size(); ++j) start.push_back(base + run.start[j]);
    }
};

// What a run of nodes of one level leaves to be joined to the table, in node order: each
// node's polygon and planes.
struct NODES_MADE {
    LEVEL_POLYGONS polygons;
    std::vector<BEAM_PLANE> planes;
    std::vector<std::size_t> plane_ends;  // the planes of the run's node j end here
    void clear() {
        polygons.restart(0);
        planes.clear();
        plane_ends.clear();
    }
};

}  // namespace

namespace {

// Lane I of v in every lane.
template <int I>
__m128 every_lane(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(I, I, I, I));
}

}  // namespace

std::uint64_t BEAM_TABLE::reaching(int image, const BOX_SET& boxes) const {
    // Four boxes at a time through the planes, each lane as outside() computes its box.
    // Every plane is tested, even once the four boxes are out: where that happens cannot
    // be predicted, and a branch that leaves the loop early is mispredicted so often that
    // it costs more than the planes left. A plane is read as one vector and spread over
    // the lanes.
    static_assert(sizeof(BEAM_PLANE) == 4 * sizeof(float) && offsetof(BEAM_PLANE, D) == 12 &&
                  std::is_same_v<REAL, float>);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const BEAM_PLANE* first_plane = PLANES.data() + FIRST[image];
    const BEAM_PLANE* last_plane = PLANES.data() + FIRST[image + 1];
    std::uint64_t reached = 0;
    for (int first = 0; first < boxes.COUNT; first += 4) {
        const __m128 cx = _mm_load_ps(&boxes.CX[std::size_t(first)]);
        const __m128 cy = _mm_load_ps(&boxes.CY[std::size_t(first)]);
        const __m128 cz = _mm_load_ps(&boxes.CZ[std::size_t(first)]);
        const __m128 hx = _mm_load_ps(&boxes.HX[std::size_t(first)]);
        const __m128 hy = _mm_load_ps(&boxes.HY[std::size_t(first)]);
        const __m128 hz = _mm_load_ps(&boxes.HZ[std::size_t(first)]);
        unsigned out = 0;  // bit i: box first + i lies outside a plane
        for (const BEAM_PLANE* q = first_plane; q != last_plane; ++q) {
            const __m128 plane = _mm_loadu_ps(&q->NX);
            const __m128 size = _mm_and_ps(plane, magnitude);  // |NX|, |NY|, |NZ|
            // The largest value of n.x + d over each box, summed as outside() sums it.
            const __m128 at_center = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(every_lane<0>(plane), cx),
                                      _mm_mul_ps(every_lane<1>(plane), cy)),
                           _mm_mul_ps(every_lane<2>(plane), cz)),
                every_lane<3>(plane));
            const __m128 spread = _mm_add_ps(_mm_add_ps(_mm_mul_ps(every_lane<0>(size), hx),
                                                        _mm_mul_ps(every_lane<1>(size), hy)),
                                             _mm_mul_ps(every_lane<2>(size), hz));
            const __m128 highest = _mm_add_ps(at_center, spread);
            out |= unsigned(_mm_movemask_ps(_mm_cmplt_ps(highest, _mm_setzero_ps())));
        }
        reached |= std::uint64_t(~out & 0xF) << first;
    }
    // Lanes beyond the set's boxes.
    return boxes.COUNT >= 64 ? reached : reached & ((std::uint64_t(1) << boxes.COUNT) - 1);
}

namespace {

constexpr int MAX_CULLED_LEVEL = 400;

// The beam's polygon of node k (its parent's, of the level above, in above).
void node_polygon(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes, std::size_t k,
                  const LEVEL_POLYGONS& above, std::vector<THE_IMAGE_TREE::BEAM_POINT>& polygon) {
    polygon.clear();
    const THE_IMAGE_TREE::IMAGE_NODE& node = nodes[k];
    if (node.LEVEL == 1) {
        THE_IMAGE_TREE::WINDOW_BEAM(node.IMAGE, polygon);
    } else if (node.LEVEL > 1) {
        const std::size_t parent = std::size_t(node.PARENT);
        THE_IMAGE_TREE::FIND_THE_BEAM(nodes[parent].IMAGE, above.of(parent), node.IMAGE,
                                      polygon);
    }
}

// Appends the planes of node k, whose beam has the given polygon, for receivers within
// the box [lo, hi].
void add_node_planes(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes, std::size_t k,
                     std::span<const THE_IMAGE_TREE::BEAM_POINT> polygon, const Vec3& lo,
                     const Vec3& hi, std::vector<BEAM_PLANE>& planes) {
    const THE_IMAGE_TREE::IMAGE_NODE& node = nodes[k];
    if (node.LEVEL < 1 || node.LEVEL > MAX_CULLED_LEVEL) return;
    const int a = IMAGE_ORIENTATION_AXIS(node.IMAGE.ORIENTATION);
    if (a < 0) return;  // no point is in such a window: nothing is culled by it
    const Vec3& location = node.IMAGE.LOCATION;
    const std::array<double, 3> apex = {location.x, location.y, location.z};
    double far = 0.0;
    for (int corner = 0; corner < 8; ++corner) {
        const double dx = ((corner & 1) ? hi.x : lo.x) - apex[0];
        const double dy = ((corner & 2) ? hi.y : lo.y) - apex[1];
        const double dz = ((corner & 4) ? hi.z : lo.z) - apex[2];
        far = std::max(far, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    const double margin = 0.02 + 1e-3 * far;
    if (polygon.size() >= 3) {
        add_cone_planes(apex, a, node.IMAGE.POSITION, polygon, margin, planes);
        return;
    }
    Unfolding unfold;
    for (int j = int(k); j >= 0 && nodes[std::size_t(j)].PARENT >= 0;
         j = nodes[std::size_t(j)].PARENT) {
        const IMAGE_RECORD& image = nodes[std::size_t(j)].IMAGE;
        const int b = IMAGE_ORIENTATION_AXIS(image.ORIENTATION);
        if (b < 0) break;
        const int bu = U_OF[b], bv = V_OF[b];
        // A mirror reverses the order of the bounds; an empty window stays empty.
        auto bounds = [&](int c, const std::array<REAL, 2>& w, double& b1, double& b2) {
            b1 = unfold.map(c, w[0]);
            b2 = unfold.map(c, w[1]);
            if (unfold.s[c] < 0) std::swap(b1, b2);
        };
        double u1, u2, v1, v2;
        bounds(bu, image.WINDOW_U, u1, u2);
        bounds(bv, image.WINDOW_V, v1, v2);
        add_window_planes(apex, b, unfold.map(b, image.POSITION), bu, u1, u2, bv, v1, v2, margin,
                          planes);
        unfold.then_mirror(b, image.POSITION);
    }
}

// Room for `more` planes beyond those the table holds, within max_planes: a table that
// grows holds its old planes while the new ones are copied, and both count.
bool room_for(std::vector<BEAM_PLANE>& planes, std::size_t more, std::int64_t max_planes) {
    const std::size_t needed = planes.size() + more;
    if (needed <= planes.capacity()) return true;
    const std::size_t held = planes.capacity();
    if (max_planes < 0 || std::uint64_t(max_planes) <= held) return false;
    const std::size_t grown = std::min(std::max(needed, held + held / 2),
                                       std::size_t(std::uint64_t(max_planes) - held));
    if (grown < needed) return false;
    planes.reserve(grown);
    return true;
}

// Nodes of a level handed to a thread at once, and runs of them held before they are
// joined.
constexpr std::size_t NODES_PER_RUN = 512;
constexpr std::size_t RUNS_PER_THREAD = 32;

}  // namespace

// Why the culling is conservative. A valid path of image n has its last reflection point
// on the image's face inside the image's beam (the cross-section of the rays that pass
// every window on the way, kept a little wide by the tree; see images/beams.h), and the
// receiver on the straight line from the image through that point, on or beyond the
// face. So the receiver lies inside the cone from the image through the beam's polygon.
// Every plane holds the apex, so a tile that holds an image is never culled for it (a
// receiver on an image stops the run).
// When the beam has no area (a point, a segment, or none, for images kept although dead)
// the windows stand in for it: in the image's unfolded frame every reflection point lies
// on the straight segment from the apex (the image) to the receiver, each inside its
// window mapped into that frame (mirrored in the faces of the images below it), so the
// receiver lies on the far side of each window's edge planes (see add_window_planes). A
// tile is skipped only when its whole box lies outside one of those planes by more than a
// margin of 2 cm plus 1e-3 of the distance from the apex: the path code works in single
// precision (a few 1e-6 relative per level, worse for rays close to grazing a face),
// while the planes are computed in double from the stored single-precision records.
// Images deeper than the longest path allowed are never culled, so that the stop on a too
// long path is met as before; nor are images whose planes find no room within the memory
// given.
//
// The polygons of a level come from those of the level above, so the table is made level
// by level: the nodes of a level in runs shared among the threads, each run's polygons and
// planes joined to the table in node order. The runs are the same whatever the thread
// count, and whether an image's planes fit is decided as they are joined, so the table is
// the same too.
BEAM_TABLE BEAM_TABLE::build(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes,
                             const Vec3& lo, const Vec3& hi, std::int64_t max_planes,
                             int threads) {
    BEAM_TABLE table;
    table.FIRST.assign(nodes.size() + 1, 0);
    // Room for about five planes an image, as beams mostly have, and one more: a table
    // that grows as it is filled copies itself again and again, and the copies cost more
    // than all the planes' arithmetic. Pages never written take no memory.
    constexpr std::int64_t PLANES_PER_IMAGE = 6;
    table.PLANES.reserve(std::size_t(std::clamp<std::int64_t>(
        PLANES_PER_IMAGE * std::int64_t(nodes.size()), 0, std::max<std::int64_t>(max_planes, 0))));
    // The polygons of the level above (the parents) and of the level being made.
    LEVEL_POLYGONS above, here;
    const std::size_t window = RUNS_PER_THREAD * std::size_t(std::max(threads, 1));
    std::vector<NODES_MADE> made(window);
    std::vector<std::vector<THE_IMAGE_TREE::BEAM_POINT>> polygons(
        std::size_t(std::max(threads, 1)));
    for (std::size_t level_first = 0; level_first < nodes.size();) {
        std::size_t level_end = level_first + 1;
        while (level_end < nodes.size() && nodes[level_end].LEVEL == nodes[level_first].LEVEL) {
            ++level_end;
        }
        std::swap(above, here);
        here.restart(level_first);
        auto make = [&](int thread, std::size_t slot, std::size_t first, std::size_t last) {
            NODES_MADE& run = made[slot];
            run.clear();
            std::vector<THE_IMAGE_TREE::BEAM_POINT>& polygon = polygons[std::size_t(thread)];
            for (std::size_t k = level_first + first; k < level_first + last; ++k) {
                node_polygon(nodes, k, above, polygon);
                run.polygons.add(polygon);
                add_node_planes(nodes, k, polygon, lo, hi, run.planes);
                run.plane_ends.push_back(run.planes.size());
            }
        };
        // The planes of a run are joined in one piece when they all fit, otherwise node by
        // node.
        auto join = [&](std::size_t slot, std::size_t first, std::size_t last) {
            const NODES_MADE& run = made[slot];
            here.add(run.polygons);
            const std::size_t base = table.PLANES.size();
            if (room_for(table.PLANES, run.planes.size(), max_planes)) {
                for (std::size_t j = 0; j < last - first; ++j) {
                    table.FIRST[level_first + first + j] =
                        std::int64_t(base + (j == 0 ? 0 : run.plane_ends[j - 1]));
                }
                table.PLANES.insert(table.PLANES.end(), run.planes.begin(), run.planes.end());
                return;
            }
            std::size_t from = 0;
            for (std::size_t j = 0; j < last - first; ++j) {
                const std::size_t k = level_first + first + j;
                table.FIRST[k] = std::int64_t(table.PLANES.size());
                const std::size_t to = run.plane_ends[j];
                if (to > from) {
                    if (room_for(table.PLANES, to - from, max_planes)) {
                        table.PLANES.insert(table.PLANES.end(), run.planes.begin() + from,
                                            run.planes.begin() + to);
                    } else {
                        ++table.UNCULLED;
                    }
                }
                from = to;
            }
        };
        PARALLEL::IN_ORDER(threads, level_end - level_first, NODES_PER_RUN, window, make, join);
        level_first = level_end;
    }
    table.FIRST[nodes.size()] = std::int64_t(table.PLANES.size());
    return table;
}

}  // namespace PATH_AND_FIELD_CALCULATION

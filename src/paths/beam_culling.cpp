#include "paths/beam_culling.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace PATH_AND_FIELD_CALCULATION {

namespace {

constexpr int TILE_SIDE = 8;
constexpr int LINE_TILE = TILE_SIDE * TILE_SIDE;

RECEIVER_TILE make_tile(std::span<const Vec3> locations, std::vector<int> receivers) {
    Vec3 lo = locations[receivers.front()], hi = lo;
    for (int i : receivers) {
        const Vec3& r = locations[i];
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], r[a]);
            hi[a] = std::max(hi[a], r[a]);
        }
    }
    RECEIVER_TILE tile;
    tile.RECEIVERS = std::move(receivers);
    for (int a = 0; a < 3; ++a) {
        // Rounded outward: the box must hold every receiver.
        tile.CENTER[a] = 0.5f * lo[a] + 0.5f * hi[a];
        tile.HALF[a] = std::nextafter(std::max(hi[a] - tile.CENTER[a], tile.CENTER[a] - lo[a]),
                                      1e30f);
    }
    return tile;
}

}  // namespace

RECEIVER_TILING MAKE_RECEIVER_TILING(const RECEIVER_POINTS& s, int block_receivers) {
    const int n = int(s.LOCATIONS.size());
    RECEIVER_TILING tiling;
    auto close_block = [&](int first, int count, int first_tile) {
        tiling.BLOCKS.push_back({first, count, first_tile, int(tiling.TILES.size()) - first_tile});
    };
    const bool grid = s.NUMU > 0 && s.NUMV > 0 && std::int64_t(s.NUMU) * s.NUMV == n;
    if (grid) {
        // Receiver k of column i (0-based) is i * NUMV + k. A block takes whole runs of
        // eight columns.
        const int band = TILE_SIDE * std::max(1, block_receivers / (TILE_SIDE * s.NUMV));
        for (int c0 = 0; c0 < s.NUMU; c0 += band) {
            const int c1 = std::min(s.NUMU, c0 + band);
            const int first_tile = int(tiling.TILES.size());
            for (int tc = c0; tc < c1; tc += TILE_SIDE) {
                for (int tr = 0; tr < s.NUMV; tr += TILE_SIDE) {
                    std::vector<int> receivers;
                    for (int c = tc; c < std::min(c1, tc + TILE_SIDE); ++c) {
                        for (int r = tr; r < std::min(s.NUMV, tr + TILE_SIDE); ++r) {
                            receivers.push_back(c * s.NUMV + r);
                        }
                    }
                    tiling.TILES.push_back(make_tile(s.LOCATIONS, std::move(receivers)));
                }
            }
            close_block(c0 * s.NUMV, (c1 - c0) * s.NUMV, first_tile);
        }
        return tiling;
    }
    const int block = LINE_TILE * std::max(1, block_receivers / LINE_TILE);
    for (int b0 = 0; b0 < n; b0 += block) {
        const int b1 = std::min(n, b0 + block);
        const int first_tile = int(tiling.TILES.size());
        for (int t0 = b0; t0 < b1; t0 += LINE_TILE) {
            std::vector<int> receivers;
            for (int i = t0; i < std::min(b1, t0 + LINE_TILE); ++i) receivers.push_back(i);
            tiling.TILES.push_back(make_tile(s.LOCATIONS, std::move(receivers)));
        }
        close_block(b0, b1 - b0, first_tile);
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

}  // namespace

// Why the culling is conservative. A valid path of image n has, in the image's unfolded
// frame, every reflection point on the straight segment from the apex (the image) to the
// receiver, each inside its window mapped into that frame (mirrored in the faces of the
// images below it). So the receiver lies on the far side of each window's edge planes
// (see add_window_planes). A tile is skipped only when its whole box lies outside one of
// those planes by more than a margin of 2 cm plus 1e-3 of the distance from the apex:
// the path code works in single precision (a few 1e-6 relative per level, worse for rays
// close to grazing a face), while the planes are computed in double from the stored
// single-precision records. Images deeper than the longest path allowed are never culled,
// so that the stop on a too long path is met as before.
BEAM_TABLE BEAM_TABLE::build(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes,
                             const Vec3& lo, const Vec3& hi, std::int64_t max_planes) {
    constexpr int MAX_CULLED_LEVEL = 400;
    // Ancestor windows per image: as many as the budget of planes allows.
    std::vector<std::int64_t> per_level(MAX_CULLED_LEVEL + 2, 0);
    for (const auto& node : nodes) {
        if (node.LEVEL >= 1 && node.LEVEL <= MAX_CULLED_LEVEL) ++per_level[node.LEVEL];
    }
    int depth = MAX_CULLED_LEVEL;
    auto total_for = [&](int windows) {
        std::int64_t total = 0;
        for (int level = 1; level <= MAX_CULLED_LEVEL; ++level) {
            total += per_level[level] * 4 * std::min(level, windows);
        }
        return total;
    };
    while (depth > 1 && total_for(depth) > max_planes) depth = std::max(1, depth / 2);
    BEAM_TABLE table;
    if (total_for(depth) > max_planes) depth = 0;
    table.FIRST.assign(nodes.size() + 1, 0);
    table.PLANES.reserve(std::size_t(total_for(depth)));
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        table.FIRST[k] = std::int64_t(table.PLANES.size());
        const THE_IMAGE_TREE::IMAGE_NODE& node = nodes[k];
        if (node.LEVEL < 1 || node.LEVEL > MAX_CULLED_LEVEL || depth == 0) continue;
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
        Unfolding unfold;
        int windows = 0;
        for (int j = int(k); j >= 0 && nodes[j].PARENT >= 0 && windows < depth;
             j = nodes[j].PARENT, ++windows) {
            const IMAGE_RECORD& image = nodes[j].IMAGE;
            const int a = IMAGE_ORIENTATION_AXIS(image.ORIENTATION);
            if (a < 0) break;  // no point is in such a window: nothing is culled by it
            const int bu = U_OF[a], bv = V_OF[a];
            // A mirror reverses the order of the bounds; an empty window stays empty.
            auto bounds = [&](int b, const std::array<REAL, 2>& w, double& b1, double& b2) {
                b1 = unfold.map(b, w[0]);
                b2 = unfold.map(b, w[1]);
                if (unfold.s[b] < 0) std::swap(b1, b2);
            };
            double u1, u2, v1, v2;
            bounds(bu, image.WINDOW_U, u1, u2);
            bounds(bv, image.WINDOW_V, v1, v2);
            add_window_planes(apex, a, unfold.map(a, image.POSITION), bu, u1, u2, bv, v1, v2,
                              margin, table.PLANES);
            unfold.then_mirror(a, image.POSITION);
        }
    }
    table.FIRST[nodes.size()] = std::int64_t(table.PLANES.size());
    return table;
}

}  // namespace PATH_AND_FIELD_CALCULATION

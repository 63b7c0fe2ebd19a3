// Culling of receivers by the beam of an image: the rays of an image leave its location
// (the apex) through its window, and, unfolded into the image's frame by mirroring in the
// faces on the way, through the window of every ancestor. A receiver that one of those
// rays cannot reach makes no path with that image, so whole tiles of receivers are
// skipped at the cost of a few plane tests.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "core/vector_operations.h"
#include "images/beams.h"
#include "images/image_tree.h"
#include "paths/receiver_points.h"

namespace PATH_AND_FIELD_CALCULATION {

// Receivers evaluated together: a square of about TILE_METRES of a grid, or a run of
// consecutive receivers about that long. RECEIVERS are 0-based indices, ascending; the
// box holds every one of them.
struct RECEIVER_TILE {
    std::vector<int> RECEIVERS;
    Vec3 CENTER, HALF;  // centre and half extent of the box, m
};

// Side of a tile, m: the tiles are sized in metres, so that a coarse grid culls as finely
// as a dense one.
inline constexpr REAL TILE_METRES = 1.0f;
// Tiles of a group: GROUP_SIDE x GROUP_SIDE tiles of a grid, or GROUP_SIDE tiles of a run.
// The images are culled first for a group's box and then, among those kept, per tile.
inline constexpr int GROUP_SIDE = 4;

// Tiles [FIRST_TILE, FIRST_TILE + NUM_TILES) and a box (CENTER, HALF) holding them all.
struct TILE_GROUP {
    int FIRST_TILE = 0, NUM_TILES = 0;
    Vec3 CENTER, HALF;
};

// Receivers [FIRST, FIRST + COUNT) make up groups [FIRST_GROUP, FIRST_GROUP + NUM_GROUPS).
struct RECEIVER_BLOCK {
    int FIRST = 0, COUNT = 0;
    int FIRST_GROUP = 0, NUM_GROUPS = 0;
};

struct RECEIVER_TILING {
    std::vector<RECEIVER_TILE> TILES;
    std::vector<TILE_GROUP> GROUPS;
    std::vector<RECEIVER_BLOCK> BLOCKS;
};

// Receivers per tile side for receivers sep m apart: about TILE_METRES, at least 1.
int RECEIVERS_PER_TILE_SIDE(REAL sep);

// Tiles of the receivers, in groups, and the groups in blocks of about block_receivers
// (whole groups, and for a grid whole bands of group columns).
RECEIVER_TILING MAKE_RECEIVER_TILING(const RECEIVER_POINTS& receivers, int block_receivers);

// One half-space n.x + d >= 0 that every receiver reached by an image's rays satisfies,
// d including a safety margin.
struct BEAM_PLANE {
    REAL NX = 0, NY = 0, NZ = 0, D = 0;
};

// Up to MAX boxes (centre, half extent) tested against an image's beam together, a
// coordinate per array so that several boxes go through a plane at once.
struct BOX_SET {
    static constexpr int MAX = 64;
    int COUNT = 0;
    alignas(16) std::array<REAL, MAX> CX{}, CY{}, CZ{}, HX{}, HY{}, HZ{};
    void add(const Vec3& center, const Vec3& half) {
        CX[COUNT] = center.x, CY[COUNT] = center.y, CZ[COUNT] = center.z;
        HX[COUNT] = half.x, HY[COUNT] = half.y, HZ[COUNT] = half.z;
        ++COUNT;
    }
    Vec3 center(int b) const { return {CX[b], CY[b], CZ[b]}; }
    Vec3 half(int b) const { return {HX[b], HY[b], HZ[b]}; }
};

struct BEAM_TABLE {
    std::vector<std::int64_t> FIRST;  // planes of image k: [FIRST[k], FIRST[k + 1])
    std::vector<BEAM_PLANE> PLANES;
    // Images that have planes but found no room for them: they are never culled.
    std::int64_t UNCULLED = 0;

    // Planes of every image of the tree for receivers within the box [lo, hi], made on
    // the given number of threads (the table is the same for any). The planes' storage
    // takes at most max_planes planes' worth of memory, counting the old storage while
    // it grows: an image whose planes no longer fit is left without them.
    static BEAM_TABLE build(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes,
                            const Vec3& lo, const Vec3& hi, std::int64_t max_planes,
                            int threads = 1);

    // Asks the processor to bring the first planes of the image into cache ahead of
    // their use (images culled in turn are far apart in the table). Only addresses within
    // the table: an image may have no planes, and a table cut short by the memory budget
    // none at all. A plane is 16 bytes, so the second line starts four planes on.
    void prefetch(int image) const {
        const std::size_t first = std::size_t(FIRST[std::size_t(image)]);
        if (first < PLANES.size()) __builtin_prefetch(PLANES.data() + first);
        if (first + 4 < PLANES.size()) __builtin_prefetch(PLANES.data() + first + 4);
    }

    // Whether the whole box (centre, half extent) lies outside one plane of the image's
    // beam.
    bool outside(int image, const Vec3& center, const Vec3& half) const {
        const REAL cx = center.x, cy = center.y, cz = center.z;
        const REAL hx = half.x, hy = half.y, hz = half.z;
        for (std::int64_t p = FIRST[image]; p < FIRST[image + 1]; ++p) {
            const BEAM_PLANE& q = PLANES[p];
            // The largest value of n.x + d over the box.
            const REAL highest = q.NX * cx + q.NY * cy + q.NZ * cz + q.D +
                                 (std::fabs(q.NX) * hx + std::fabs(q.NY) * hy +
                                  std::fabs(q.NZ) * hz);
            if (highest < 0.0f) return true;
        }
        return false;
    }
    bool outside(int image, const RECEIVER_TILE& tile) const {
        return outside(image, tile.CENTER, tile.HALF);
    }
    // The boxes of the set that the image's beam may reach: bit b for box b, set when
    // outside(image, box b) is false.
    std::uint64_t reaching(int image, const BOX_SET& boxes) const;
};

// Whether every point of the box (centre, half extent) lies farther than reach from apex:
// an image whose every path longer than its reach is weaker than the cutoff
// (images/field_bound.h) gives the box's receivers nothing above it.
inline bool BEYOND_REACH(const Vec3& apex, REAL reach, const Vec3& center, const Vec3& half) {
    REAL nearest = 0.0f;  // squared distance from apex to the box
    for (int a = 0; a < 3; ++a) {
        const REAL gap = std::fabs(apex[a] - center[a]) - half[a];
        if (gap > 0.0f) nearest += gap * gap;
    }
    return nearest > reach * reach;
}

}  // namespace PATH_AND_FIELD_CALCULATION

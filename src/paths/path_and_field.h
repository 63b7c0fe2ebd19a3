// Ray paths from a receiver back to the source through an image, and the field they
// deliver.
//
// A path is built backward by the image method: the last reflection point is where the
// line from the image to the receiver crosses the image's face, the one before it is
// where the line from the parent image to that point crosses the parent's face, and so
// on up to the level-1 image. Fields are complex peak amplitudes (V/m), time factor
// e^{+jwt}.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/vector_operations.h"
#include "images/image_record.h"
#include "images/image_tree.h"
#include "paths/beam_culling.h"
#include "paths/panel_table.h"

namespace PATH_AND_FIELD_CALCULATION {

inline constexpr int MAX_PATH_NODES = 400;

struct PATH_NODE {
    Vec3 POINT;
    int WALL_NUMBER = 0;
};

// One ray path: THE_PATH[0] is the reflection nearest the receiver, THE_PATH[n-1] the one
// nearest the source. Each thread that traces paths owns one.
struct RAY_PATH {
    std::array<PATH_NODE, MAX_PATH_NODES> THE_PATH;
    int NUM_PATH_NODES = 0;  // 0: the direct ray
};

// Reflection point of the ray from the image to target on the image's face. fail = 1
// when the ray runs parallel to the face or the point is not between image and target.
void FIND_REFLECTION_POINT(const IMAGE_RECORD& image, const Vec3& target, Vec3& rpoint, int& fail);

// The path from the receiver r back to the source through node `index` of the image
// tree; fail = 1 when a reflection point misses its window or two points coincide.
void BUILD_PATH(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes, int index, const Vec3& r,
                RAY_PATH& path, int& fail);

// Field delivered at r by the path, and the path's unfolded length (m): the source's
// field toward the first reflection point, changed by every wall on the way, times
// e^{-j*BETA0*L}/L.
void FIND_PATH_FIELD(const PANEL_TABLE& panels, const RAY_PATH& path, const Vec3& r, REAL& pathlen,
                     CVec3& epath);

// Magnitude sqrt(sum |E_k|^2) of a field vector.
REAL FIELD_MAGNITUDE(const CVec3& e);

// What is reported of the paths of one receiver besides its field.
struct PATH_REPORT {
    std::string* raylist = nullptr;  // RAYLISTS.DAT text of this receiver, when listing
    bool single_receiver = false;    // draw the paths and write the rays records
    std::int64_t* valid_paths = nullptr;  // counts the valid paths, when given
};

// Culling of receiver tiles by the beams of the images. Culling never changes a result;
// OFF evaluates every image for every receiver, and CHECK culls as ON does and then also
// traces every culled candidate, counting any that would have made a path (there must be
// none). Chosen by the environment variable WAVIX_CULLING ("off", "check"; on otherwise),
// meant for tests and measurements.
enum class CULLING { ON, OFF, CHECK };
CULLING CULLING_FROM_ENVIRONMENT();

// Everything the receiver loop reads besides the tree and the receivers, built once per
// call of FIND_RECEIVER_FIELDS.
struct LOOP_TABLES {
    PANEL_TABLE PANELS;
    RECEIVER_TILING TILING;
    BEAM_TABLE BEAMS;  // empty when culling is off
    CULLING CULLING_MODE = CULLING::ON;
    static LOOP_TABLES build(CULLING culling);
};

// Planes kept for culling at most (16 bytes each); deeper trees use fewer ancestor
// windows per image.
inline constexpr std::int64_t MAX_BEAM_PLANES = 16'000'000;

// Sum of the fields of all valid paths to r over the given images (indices in the tree,
// visited in the order given: newest first, the direct ray last).
void FIND_THE_FIELD(const LOOP_TABLES& tables, const std::vector<int>& images, const Vec3& r,
                    CVec3& field, RAY_PATH& scratch, const PATH_REPORT& report);

// Fills the field of every receiver; flag 1 writes one progress line per receiver.
// Receivers are evaluated on WAVIX_THREADS threads (default: every core), a tile of
// receivers at a time; everything written for them comes out in receiver order, as a
// one-thread run writes it.
void FIND_RECEIVER_FIELDS(int flag);

// Number of threads the receiver loop uses.
int RECEIVER_THREADS();

// Counts of the last FIND_RECEIVER_FIELDS, for measurements and tests.
struct LOOP_STATISTICS {
    std::int64_t CANDIDATES = 0;    // receivers x images
    std::int64_t EVALUATED = 0;     // candidates left after culling
    std::int64_t VALID_PATHS = 0;   // paths found
    std::int64_t CHECKED = 0;       // culled candidates traced (check mode)
    std::int64_t CULLED_PATHS = 0;  // paths among them: must stay 0
    void add(const LOOP_STATISTICS& other);
};
const LOOP_STATISTICS& LAST_LOOP_STATISTICS();

}  // namespace PATH_AND_FIELD_CALCULATION

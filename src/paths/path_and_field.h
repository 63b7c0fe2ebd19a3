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
#include <span>
#include <string>
#include <vector>

#include "core/vector_operations.h"
#include "images/image_record.h"
#include "images/image_tree.h"
#include "paths/beam_culling.h"
#include "paths/lane_walks.h"
#include "paths/panel_table.h"
#include "paths/path_batch.h"
#include "paths/path_field.h"
#include "paths/ray_path.h"
#include "paths/receiver_points.h"

namespace PATH_AND_FIELD_CALCULATION {

// Reflection point of the ray from the image to target on the image's face. fail = 1
// when the ray runs parallel to the face or the point is not between image and target.
void FIND_REFLECTION_POINT(const IMAGE_RECORD& image, const Vec3& target, Vec3& rpoint, int& fail);

// The path from the receiver r back to the source through node `index` of the image
// tree; fail = 1 when a reflection point misses its window or two points coincide.
void BUILD_PATH(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes, int index, const Vec3& r,
                RAY_PATH& path, int& fail);

// Magnitude sqrt(sum |E_k|^2) of a field vector.
REAL FIELD_MAGNITUDE(const CVec3& e);

// Paths weaker than this (V/m) are added to the field but not reported.
inline constexpr REAL REPORTED_FIELD = 1e-12f;

// Whatever the run makes of the paths the receiver loop finds besides the fields (ray
// lists, rays file, drawn rays): the engine computes, the outputs write. Text a call
// appends to `held` is held back with its receiver and handed to receiver_done on the
// calling thread once every receiver before it is done, so that what is written comes out
// in receiver order whatever the thread count.
class PATH_SINK {
  public:
    virtual ~PATH_SINK() = default;
    // Whether the calls of different receivers may run at once on different threads; when
    // not, the loop evaluates the receivers one after another on the calling thread.
    virtual bool concurrent() const = 0;
    // Before the first receiver, and after the last one (not after a fatal stop).
    virtual void loop_start() = 0;
    virtual void loop_end() = 0;
    // On the receiver's thread: before its paths; each reported path (field magnitude
    // above REPORTED_FIELD, in the order the fields are summed); after its last path.
    virtual void receiver_start(const Vec3& r, std::string& held) = 0;
    virtual void path_found(const RAY_PATH& path, const Vec3& r, REAL pathlen, REAL magnitude,
                            std::string& held) = 0;
    virtual void receiver_end(std::string& held) = 0;
    // On the calling thread, in receiver order; also for a receiver that met a fatal stop.
    virtual void receiver_done(const std::string& held) = 0;
};

// The weak paths of one receiver (PATH_SPLIT): their coherent sum, and their incoherent
// power per component, sum over the weak paths of |E_k|^2 (V^2/m^2).
struct WEAK_PART {
    CVec3 FIELD;
    std::array<double, 3> POWER{};
};

// What is reported of the paths of one receiver besides its field.
struct PATH_REPORT {
    PATH_SINK* sink = nullptr;            // told of every reported path, when given
    std::string* held = nullptr;          // the receiver's held-back text, with a sink
    std::int64_t* valid_paths = nullptr;  // counts the valid paths, when given
    // With a split, the field is the sum of the strong paths only; the weak ones are
    // dropped (DROP_WEAK) or summed into `weak`, which must then be given.
    const PATH_SPLIT* split = nullptr;
    WEAK_PART* weak = nullptr;
};

// Culling of receiver tiles by the beams of the images. Culling never changes a result;
// OFF evaluates every image for every receiver, and CHECK culls as ON does and then also
// traces every culled candidate, counting any that would have made a path (there must be
// none). Chosen by the environment variable WAVIX_CULLING ("off", "check"; on otherwise),
// meant for tests and measurements.
enum class CULLING { ON, OFF, CHECK };
CULLING CULLING_FROM_ENVIRONMENT();

// Everything the receiver loop reads besides the tree and the receivers, built once per
// call of FIND_RECEIVER_FIELDS. Receivers are evaluated a block at a time: blocks of
// about block_receivers keep the text held back for a sink small.
struct LOOP_TABLES {
    PANEL_TABLE PANELS;
    WALK_TREE TREE;  // the image tree as the walks read it
    RECEIVER_TILING TILING;
    BEAM_TABLE BEAMS;  // empty when culling is off
    std::vector<int> IMAGES_NEWEST_FIRST;  // every image of the tree, in the loop's order
    CULLING CULLING_MODE = CULLING::ON;
    // Made on the given number of threads (the tables are the same for any). The beam
    // table takes what the run's memory budget (THE_IMAGE_TREE::State::MEMORY_BUDGET)
    // leaves after the tree's nodes and the other tables; images whose planes find no
    // room there are not culled.
    static LOOP_TABLES build(CULLING culling, const RECEIVER_POINTS& receivers,
                             int block_receivers, int threads);
};

// What a thread reuses from receiver to receiver to find their fields.
struct FIELD_SCRATCH {
    LANE_WALKS walks;  // the walks up the tree, and the paths they build
    RAY_PATH path;     // a path built alone
    PATH_BATCH batch;
    std::vector<int> crossed;      // panels crossed by a segment
    std::vector<PATH_NODE> nodes;  // the nodes of the batch's paths, for a sink
    std::vector<int> first_node;
    RAY_PATH reported;  // a batch's path as the sink is told of it
};

// Sum of the fields of all valid paths to r over the given images (indices in the tree,
// visited in the order given: newest first, the direct ray last).
void FIND_THE_FIELD(const LOOP_TABLES& tables, const std::vector<int>& images, const Vec3& r,
                    CVec3& field, FIELD_SCRATCH& scratch, const PATH_REPORT& report);

// The field of every receiver: fields[i] of receivers.LOCATIONS[i]; flag 1 writes one
// progress line per receiver.
//
// With the deck line WEAK_PATHS_GRID and a grid of receivers, the paths are split at the
// pruning level (THE_IMAGE_TREE::PRUNING_LEVEL, PATH_SPLIT): each receiver of the grid sums
// its strong paths coherently, and a coarse grid of the line's spacing over the same
// rectangle (its corners included, as many points as that spacing needs on each side,
// spread evenly) is evaluated in full, each coarse receiver keeping the incoherent power
// of its weak paths per component. That power, interpolated bilinearly to each receiver,
// is added to the strong field: Et^2 = |E_strong|^2 + P_weak, every component scaled by
// Et/|E_strong|; where E_strong is 0 each component is the square root of its own
// interpolated weak power (phase 0). Other receivers ignore the line (with a warning). Receivers
// are evaluated on WAVIX_THREADS threads (default: every core), a tile of receivers at a time; the
// sink, when given, is told of every reported path, and everything written for the receivers comes
// out in receiver order, as a one-thread run writes it.
void FIND_RECEIVER_FIELDS(int flag, const RECEIVER_POINTS& receivers, std::span<CVec3> fields,
                          PATH_SINK* sink);

// Number of threads the receiver loop and the tables before it use (PARALLEL::THREADS).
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

// The coarse grid of the last FIND_RECEIVER_FIELDS (WEAK_PATHS_GRID): its size, 0 x 0
// when the paths were not split, and the level they were split at (V/m).
struct WEAK_GRID_USED {
    int NUMU = 0, NUMV = 0;
    double LEVEL = 0;
};
const WEAK_GRID_USED& LAST_WEAK_GRID();

}  // namespace PATH_AND_FIELD_CALCULATION

// The tree of mirror images of the source for the current transmitter position.
//
// The tree is stored flat, in creation order: node 0 is the source, every node knows the
// index of its parent, so a step to the parent is one index, and a name leads to its node
// through the sequence number. Once built it is read-only and many receivers may walk it
// at the same time. Nodes are created level by level: the source (sequence number 1),
// the level-1 images in wall order, then for each further level the children of the
// newest parent of the level above first, each parent's children in wall order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "images/image_record.h"
#include "io/fixed_text.h"
#include "scene/wall.h"

namespace THE_IMAGE_TREE {

// One node: 48 bytes, no storage of its own elsewhere.
struct IMAGE_NODE {
    IMAGE_RECORD IMAGE;
    std::int32_t PARENT = -1;  // index of the parent node; -1 for the source
    std::int32_t LEVEL = 0;
};

// The margin (dB) of PRUNE_BELOW_CUTOFF without a value. The paths weaker than the cutoff
// that the exact mode sums carry a good part of the power where the field is near the
// cutoff; keeping those within the margin brings the local mean back to the exact mode's.
inline constexpr REAL DEFAULT_PRUNE_MARGIN_DB = 18.0f;

struct State {
    std::vector<IMAGE_NODE> NODES;  // creation order; NODES[0] is the source
    // Sequence numbers of the source and the level-1 images, whose numbers may have gaps;
    // every later node's number follows the one before it.
    std::vector<std::int32_t> SHALLOW_SEQUENCE;
    int FIRST_DEEP_SEQUENCE = 0;  // sequence number of the first node below level 1
    int NODE_SEQUENCE_NUMBER = 0;
    int NLEVELS = 0;
    // Working variables of the walks (RETRIEVE_ITERATOR).
    Name16 NODE_NAME;
    Name16 PARENT_NODE;
    IMAGE_RECORD THE_IMAGE;
    std::int32_t WALK_CURSOR = -1;  // index of the next node of the walk

    // An image whose beam is empty carries no ray and is not kept. For comparisons and
    // measurements the tree can keep such images (they then take sequence numbers as
    // the others do): set by the environment variable WAVIX_DEAD_IMAGES=keep.
    // LIVE_IMAGES counts the nodes whose beam is not empty either way.
    bool KEEP_DEAD_IMAGES = false;
    std::int64_t LIVE_IMAGES = 0;
    // Bytes the tree may hold while it is built (nodes and the beams of two levels); a
    // tree that needs more stops the run as out of memory. 0: half of the machine's
    // physical memory.
    std::size_t MEMORY_BUDGET = 0;
    std::size_t PEAK_BYTES = 0;  // most bytes held at once by the last build
    // wavix --check: a build that passes the budget ends there, its nodes kept and
    // BUDGET_PASSED set, instead of stopping the run as out of memory.
    bool END_AT_BUDGET = false;
    bool BUDGET_PASSED = false;

    // Pruning below the cutoff (the deck line PRUNE_BELOW_CUTOFF [margin]): an image is
    // kept only while an upper bound of the field of its paths reaches the pruning level,
    // ECUTOFF lowered by PRUNE_MARGIN_DB, at its window (see images/field_bound.h), at
    // every level, besides the tests above. REACH[k] is then the length (m) beyond which
    // every path of node k is weaker than the pruning level; empty when the tree is not
    // pruned (no such line, or walls whose bound cannot be proven).
    bool PRUNE_BELOW_CUTOFF = false;
    REAL PRUNE_MARGIN_DB = DEFAULT_PRUNE_MARGIN_DB;
    std::vector<REAL> REACH;
    // The weak paths' power on a coarse grid (the deck line WEAK_PATHS_GRID spacing): the
    // spacing (cm) of that grid, 0 without the line. The paths of a receiver grid are split
    // at PRUNING_LEVEL() (see paths/path_and_field.h).
    REAL WEAK_PATHS_SPACING_CM = 0;
};

State& state();
void reset();
// Whether the environment asks to keep the dead images (WAVIX_DEAD_IMAGES=keep).
bool KEEP_DEAD_IMAGES_FROM_ENVIRONMENT();

// Built on PARALLEL::THREADS() threads, level by level; the tree, its files and where a
// build that passes the memory budget ends do not depend on the thread count.
void MAKE_IMAGE_TREE();
// The PRUNE_BELOW_CUTOFF deck line: the margin (dB below the cutoff) from column 19 on,
// optional; a line without a number there keeps the default margin.
void READ_PRUNE_BELOW_CUTOFF(const DeckLine& line);
// The WEAK_PATHS_GRID deck line: the coarse grid's spacing (cm) from column 17. A line
// without a positive number there asks for nothing (a warning says so).
void READ_WEAK_PATHS_GRID(const DeckLine& line);
// The level (V/m) the paths are split at: with PRUNE_BELOW_CUTOFF its pruning level, the
// cutoff lowered by the margin; without it the cutoff itself.
double PRUNING_LEVEL();
// The nodes of the tree last built, in creation order (walk it from the back for the
// newest-first order of the image list).
const std::vector<IMAGE_NODE>& IMAGES();
// Bytes the nodes of the tree last built hold (with their sequence numbers and reaches).
std::size_t NODE_BYTES();
void RETRIEVE_ITERATOR(Name16& name, IMAGE_RECORD& image, Name16& parent_name);
void GET_NLEVELS(int& n);
void GET_NSOURCES(int& n);
void WRITE_IMAGES_TO_FILE();
void REPORT_HOW_MANY_IMAGES();
// Releases the tree of the current position (the counts of the last tree are kept for
// the final report).
void RELEASE_IMAGE_TREE();

// Sequence number of node index.
int NODE_SEQUENCE(std::int32_t index);
// The name of node index, and of its parent ("forest_root" for the source).
Name16 NODE_NAME_OF(std::int32_t index);
Name16 PARENT_NAME_OF(std::int32_t index);

// The steps of the construction. skip / err / empty: 0 = go on, 1 = no image.
// No level-1 image in a panel whose thickness holds the point.
void DO_WE_NEED_FIRST_IMAGE(const WALL_GEOMETRY& wall, const Vec3& point, int& skip);
// No child of parent in a panel wholly on the parent's own side of its face, or whose
// thickness holds the parent.
void DO_WE_NEED_THE_IMAGE(const WALL_GEOMETRY& wall, const IMAGE_RECORD& parent, int& skip);
// Mirror image of point in the panel's face on the point's side; err = 1 when the point
// lies within the thickness widened by TOLERANCE on both sides.
void FIND_IMAGE_POSITION(const Vec3& point, const WALL_GEOMETRY& wall, Vec3& image_location,
                         int& err);
// ORIENTATION of the panel and POSITION of its face on point's side.
void FIND_POSITION_AND_ORIENTATION(const WALL_GEOMETRY& wall, const Vec3& point,
                                   IMAGE_RECORD& image);
// Window := the whole panel.
void SET_WHOLE_WALL_WINDOW(const WALL_GEOMETRY& wall, IMAGE_RECORD& image);

}  // namespace THE_IMAGE_TREE

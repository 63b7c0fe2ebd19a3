// The walks from one receiver up the image tree, four at a time in the lanes of SSE2
// registers.
//
// Each reflection of a walk waits on the one before it (its target is that reflection's
// point), through a square root and four divisions: one walk at a time leaves the
// processor idle most of the time. Four walks side by side share each vector operation.
// A lane whose walk ends takes the next image, and the paths come out in the order of the
// images, as one walk after the other gives them. Every lane gives the bits of the scalar
// walk (path_and_field.cpp): the same IEEE operations on the same values in the same
// order, and square roots and divisions are correctly rounded in any width.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/vector_operations.h"
#include "images/image_tree.h"
#include "paths/ray_path.h"

namespace PATH_AND_FIELD_CALCULATION {

// Two reflection points make one when the length of the step between them, as MAG rounds
// it, is below 1e-6 m: exactly when the sum of the squares of the step's coordinates (in
// double) is below this limit.
double MICRON_SQUARED_LIMIT();

// Whether a displacement is shorter than 1e-6 m as MAG rounds its length.
inline bool SHORTER_THAN_A_MICRON(const Vec3& v, double limit = MICRON_SQUARED_LIMIT()) {
    return double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z < limit;
}

// What the walks read of the image tree, packed for the caches: the tree is far larger
// than they are, and every node a walk reads is mostly a miss. A node's face (its image's
// location, the face's position and window) fills half a cache line and never straddles
// two; its link (parent, axis, wall) lies in an array of its own, eight bytes a node.
struct WALK_TREE {
    struct alignas(32) FACE {
        REAL X, Y, Z, POSITION;  // the image's location; the face's coordinate on its axis
        REAL U1, U2, V1, V2;     // the window
    };
    struct LINK {
        // The parent's index times 4 plus the face's axis (0 x, 1 y, 2 z, 3 no face); -1
        // for the source.
        std::int32_t PARENT_AXIS;
        std::int32_t WALL_NUMBER;
    };
    std::vector<FACE> FACES;  // FACES[k] and LINKS[k] of node k
    std::vector<LINK> LINKS;
    // Made on the given number of threads.
    static WALK_TREE build(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes, int threads = 1);
    std::size_t bytes() const {
        return FACES.capacity() * sizeof(FACE) + LINKS.capacity() * sizeof(LINK);
    }
};

class LANE_WALKS {
  public:
    // Starts the walks from r over the given images (indices in nodes; tree is built from
    // nodes; all three must outlive the walks).
    void start(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes, const WALK_TREE& tree,
               std::span<const int> images, const Vec3& r);
    // The next valid path, in the order of the images, or nullptr once every image is
    // walked. The path stays as it is until the next call. An image whose walk would stop
    // the run (an image on its target, too many nodes) is walked again by BUILD_PATH,
    // which stops it with its messages after every path of the images before it.
    const RAY_PATH* next();
    // Position in the list of images of the path next() returned last.
    std::size_t position() const { return returned_; }

  private:
    // Four lanes to a vector; a multiple of four (eight measured no faster).
    static constexpr int LANES = 4;
    // Images walked or waiting for the images before them to be done: a few more than the
    // lanes, so that a long walk seldom keeps a lane without an image.
    static constexpr std::size_t SLOTS = 8;
    enum class OUTCOME : std::uint8_t { WALKING, PATH, NO_PATH, STOP };

    void step();
    int lane_node(int lane, unsigned& fresh);
    void finish(int lane, OUTCOME outcome);

    const std::vector<THE_IMAGE_TREE::IMAGE_NODE>* nodes_ = nullptr;
    const WALK_TREE::FACE* faces_ = nullptr;
    const WALK_TREE::LINK* links_ = nullptr;
    std::span<const int> images_;
    Vec3 r_;
    double micron_limit_ = 0;
    std::size_t started_ = 0;   // images given to a lane so far
    std::size_t consumed_ = 0;  // images whose outcome next() has taken
    std::size_t returned_ = 0;
    // Image at position p is held in slot p % SLOTS.
    std::array<OUTCOME, SLOTS> outcome_{};
    std::array<RAY_PATH, SLOTS> paths_;
    // Each lane's walk: its image's position (-1: no walk), the node reached, the nodes
    // of its path so far, and the point the ray leaves toward the node (the receiver,
    // then each reflection point), a coordinate per array.
    std::array<std::ptrdiff_t, LANES> position_{};
    std::array<int, LANES> node_{};
    std::array<int, LANES> count_{};
    alignas(16) std::array<float, LANES> target_x_{}, target_y_{}, target_z_{};
};

// The walks from four receivers of one tile up the tree, side by side in the lanes. The
// receivers of a tile walk the same images, and an image's chain of ancestors is the same
// for all of them: each reflection reads one node, for the four lanes at once, where the
// walks of four images would wait on four nodes from all over the tree. A few images are
// walked at once, each in a vector of its own, so that their chains of square roots and
// divisions overlap; their outcomes come out in the order of the images. Every lane gives
// the bits of its receiver's scalar walk.
class FOUR_RECEIVER_WALKS {
  public:
    // What walk_next returns when the walk of a receiver would stop the run (an image on
    // its target, too many nodes); BUILD_PATH stops it with its messages.
    static constexpr int STOP = -1;
    // Starts the walks from r[0..3] over the given images (indices in the tree; both must
    // outlive the walks).
    void start(const WALK_TREE& tree, std::span<const int> images, std::span<const Vec3, 4> r);
    // Whether images are left to walk.
    bool more() const { return consumed_ < images_.size(); }
    // The outcome of the next image: bit l set when receiver l's walk makes a path,
    // path(l), which stays as it is until the next call; or STOP.
    int walk_next();
    const RAY_PATH& path(int lane) const { return slots_[returned_].paths[std::size_t(lane)]; }

  private:
    // Images walked at once; a few chains overlap in the processor.
    static constexpr int WALKS = 3;
    // Images walked or waiting for the images before them to be taken.
    static constexpr std::size_t SLOTS = 8;
    static constexpr int WALKING = -2;
    struct SLOT {
        int outcome = WALKING;
        std::array<RAY_PATH, 4> paths;
    };
    // A walk of one image from the four receivers: its image's position (-1: no walk),
    // the node reached, the nodes so far, the lanes still walking and each lane's target.
    struct WALK {
        std::ptrdiff_t position = -1;
        int node = 0, count = 0;
        unsigned walking = 0;
        alignas(16) std::array<float, 4> x{}, y{}, z{};
    };

    void step();
    int walk_node(WALK& walk);
    void finish(WALK& walk, int outcome);

    const WALK_TREE::FACE* faces_ = nullptr;
    const WALK_TREE::LINK* links_ = nullptr;
    std::span<const int> images_;
    std::size_t started_ = 0, consumed_ = 0, returned_ = 0;
    double micron_limit_ = 0;
    alignas(16) std::array<float, 4> x_{}, y_{}, z_{};  // the receivers
    std::array<WALK, WALKS> walks_;
    std::array<SLOT, SLOTS> slots_;
};

}  // namespace PATH_AND_FIELD_CALCULATION

// The walks in vector lanes against the scalar walk, one image after the other: the same
// paths to the bit, in the order of the images, and a stop of the run at the same image
// with the same messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "images/image_tree.h"
#include "paths/lane_walks.h"
#include "paths/path_and_field.h"
#include "support/wavix_test.h"

namespace {

using namespace PATH_AND_FIELD_CALCULATION;
using THE_IMAGE_TREE::IMAGE_NODE;

// A path's nodes as the bits of their points (signed zeros told apart) and their walls.
using NODE_BITS = std::array<std::uint32_t, 4>;
std::vector<NODE_BITS> nodes_of(const RAY_PATH& path) {
    std::vector<NODE_BITS> bits;
    for (int n = 0; n < path.NUM_PATH_NODES; ++n) {
        const PATH_NODE& node = path.THE_PATH[std::size_t(n)];
        bits.push_back({std::bit_cast<std::uint32_t>(node.POINT.x),
                        std::bit_cast<std::uint32_t>(node.POINT.y),
                        std::bit_cast<std::uint32_t>(node.POINT.z),
                        std::uint32_t(node.WALL_NUMBER)});
    }
    return bits;
}

// The valid paths of a list of images, each with its position in the list, and whether
// (with which console lines) the run stopped.
struct WALKED {
    std::vector<std::size_t> positions;
    std::vector<std::vector<NODE_BITS>> paths;
    bool stopped = false;
    std::string messages;
};

class LaneWalksTest : public WavixTest {
  protected:
    // BUILD_PATH on each image in turn, as the receiver loop once walked them.
    WALKED walked_alone(const std::vector<IMAGE_NODE>& nodes, const std::vector<int>& images,
                        const Vec3& r) {
        WALKED out;
        clear_console();
        RAY_PATH path;
        try {
            for (std::size_t p = 0; p < images.size(); ++p) {
                int fail = -1;
                BUILD_PATH(nodes, images[p], r, path, fail);
                if (fail != 0) continue;
                out.positions.push_back(p);
                out.paths.push_back(nodes_of(path));
            }
        } catch (const CONSOLE::FatalStop&) {
            out.stopped = true;
        }
        out.messages = console_text();
        return out;
    }

    WALKED walked_in_lanes(const std::vector<IMAGE_NODE>& nodes, const WALK_TREE& tree,
                           const std::vector<int>& images, const Vec3& r) {
        WALKED out;
        clear_console();
        try {
            walks_.start(nodes, tree, images, r);
            while (const RAY_PATH* path = walks_.next()) {
                out.positions.push_back(walks_.position());
                out.paths.push_back(nodes_of(*path));
            }
        } catch (const CONSOLE::FatalStop&) {
            out.stopped = true;
        }
        out.messages = console_text();
        return out;
    }

    // Expects the lanes to give what the walks one at a time give; returns the number of
    // paths with a reflection.
    std::size_t expect_same_walks(const std::vector<IMAGE_NODE>& nodes, const WALK_TREE& tree,
                                  const std::vector<int>& images, const Vec3& r) {
        const WALKED alone = walked_alone(nodes, images, r);
        const WALKED lanes = walked_in_lanes(nodes, tree, images, r);
        EXPECT_EQ(lanes.positions, alone.positions);
        EXPECT_EQ(lanes.paths, alone.paths);
        EXPECT_EQ(lanes.stopped, alone.stopped);
        EXPECT_EQ(lanes.messages, alone.messages);
        return std::size_t(std::count_if(alone.paths.begin(), alone.paths.end(),
                                         [](const auto& path) { return !path.empty(); }));
    }

    // The walks of four receivers through each image against BUILD_PATH from each one:
    // image by image, the lanes with a path and their paths to the bit, and a stop at the
    // first image where one receiver's walk stops the run. Returns whether it stopped.
    bool expect_same_four_walks(const std::vector<IMAGE_NODE>& nodes, const WALK_TREE& tree,
                                const std::vector<int>& images, const std::array<Vec3, 4>& r) {
        four_.start(tree, images, r);
        for (std::size_t p = 0; p < images.size(); ++p) {
            EXPECT_TRUE(four_.more());
            int expected = 0;
            bool stopped = false;
            std::array<RAY_PATH, 4> alone;
            for (int l = 0; l < 4; ++l) {
                int fail = -1;
                try {
                    BUILD_PATH(nodes, images[p], r[std::size_t(l)], alone[std::size_t(l)], fail);
                } catch (const CONSOLE::FatalStop&) {
                    stopped = true;
                }
                if (fail == 0) expected |= 1 << l;
            }
            const int made = four_.walk_next();
            if (stopped) {
                EXPECT_EQ(made, FOUR_RECEIVER_WALKS::STOP) << "image " << p;
                return true;
            }
            EXPECT_EQ(made, expected) << "image " << p;
            for (int l = 0; l < 4; ++l) {
                if (((made & expected) >> l) & 1) {
                    ++four_paths_;
                    EXPECT_EQ(nodes_of(four_.path(l)), nodes_of(alone[std::size_t(l)]))
                        << "image " << p << ", receiver " << l;
                }
            }
        }
        EXPECT_FALSE(four_.more());
        return false;
    }

    LANE_WALKS walks_;  // reused from list to list, as a thread of the loop reuses them
    FOUR_RECEIVER_WALKS four_;
    std::size_t four_paths_ = 0;  // paths the four walks were checked on
};

// Images newest first with gaps, as culling leaves them, the source last; or any images
// in any order, repeats included; of any length up to 80.
std::vector<int> random_images(std::mt19937& random, int tree_size, bool newest_first) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<int> images;
    const int length = std::uniform_int_distribution<int>(0, 80)(random);
    if (newest_first) {
        for (int k = tree_size - 1; k >= 0 && int(images.size()) < length; --k) {
            if (unit(random) < 0.05f || k == 0) images.push_back(k);
        }
    } else {
        std::uniform_int_distribution<int> any_image(0, tree_size - 1);
        for (int j = 0; j < length; ++j) images.push_back(any_image(random));
    }
    return images;
}

// A tree of random images in a 10 m box: each a mirror image of its parent (one of the
// first 200 nodes, so that many walks get far) in a face normal to a random axis, with a
// random window on that face, or one holding the whole face.
std::vector<IMAGE_NODE> random_tree(std::mt19937& random, int size) {
    std::uniform_real_distribution<float> coordinate(0.0f, 10.0f), unit(0.0f, 1.0f);
    std::vector<IMAGE_NODE> nodes(static_cast<std::size_t>(size));
    nodes[0].IMAGE.LOCATION = {coordinate(random), coordinate(random), coordinate(random)};
    for (int k = 1; k < size; ++k) {
        IMAGE_NODE& node = nodes[std::size_t(k)];
        node.PARENT = std::uniform_int_distribution<int>(0, std::min(k - 1, 200))(random);
        node.LEVEL = nodes[std::size_t(node.PARENT)].LEVEL + 1;
        IMAGE_RECORD& image = node.IMAGE;
        const int axis = std::uniform_int_distribution<int>(0, 2)(random);
        image.ORIENTATION = "XYZ"[axis];
        image.WALL_NUMBER = k;
        image.POSITION = coordinate(random);
        image.LOCATION = nodes[std::size_t(node.PARENT)].IMAGE.LOCATION;
        image.LOCATION[axis] = 2.0f * image.POSITION - image.LOCATION[axis];
        if (unit(random) < 0.5f) {
            image.WINDOW_U = {-1e6f, 1e6f};
            image.WINDOW_V = {-1e6f, 1e6f};
        } else {
            const float u = coordinate(random), v = coordinate(random);
            image.WINDOW_U = {u - 4.0f, u + 4.0f * unit(random)};
            image.WINDOW_V = {v - 4.0f, v + 4.0f * unit(random)};
        }
    }
    return nodes;
}

TEST_F(LaneWalksTest, RandomTreesGiveThePathsOfSingleWalksInImageOrder) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0.0f, 10.0f), unit(0.0f, 1.0f);
    std::size_t paths = 0, stops = 0;
    for (int tree = 0; tree < 20; ++tree) {
        const std::vector<IMAGE_NODE> nodes = random_tree(random, 3000);
        const WALK_TREE walk_tree = WALK_TREE::build(nodes);
        for (int list = 0; list < 400; ++list) {
            const std::vector<int> images = random_images(random, 3000, list % 2 == 0);
            Vec3 r{coordinate(random), coordinate(random), coordinate(random)};
            // Now and then a receiver on an image (the run stops there), or level with
            // one along its face's axis (its ray runs parallel to the face).
            if (!images.empty() && list % 10 == 3) {
                r = nodes[std::size_t(images[images.size() / 2])].IMAGE.LOCATION;
            }
            if (!images.empty() && list % 10 == 5) {
                const IMAGE_NODE& node = nodes[std::size_t(images.front())];
                const int axis = IMAGE_ORIENTATION_AXIS(node.IMAGE.ORIENTATION);
                if (axis >= 0) r[axis] = node.IMAGE.LOCATION[axis];
            }
            paths += expect_same_walks(nodes, walk_tree, images, r);
            stops += walked_alone(nodes, images, r).stopped;
            if (HasFailure()) FAIL() << "tree " << tree << ", list " << list;
        }
    }
    EXPECT_GT(paths, 2000u);
    EXPECT_GT(stops, 500u);
}

TEST_F(LaneWalksTest, FourReceiversWalkEachImageAsEachAloneWouldWalkIt) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(0.0f, 10.0f), offset(-0.5f, 0.5f);
    std::size_t stops = 0, lists = 0;
    for (int tree = 0; tree < 10; ++tree) {
        const std::vector<IMAGE_NODE> nodes = random_tree(random, 3000);
        const WALK_TREE walk_tree = WALK_TREE::build(nodes);
        for (int list = 0; list < 300; ++list, ++lists) {
            const std::vector<int> images = random_images(random, 3000, list % 2 == 0);
            // Four receivers of a 1 m tile, or anywhere in the box; now and then one of
            // them on an image (the run stops there), one level with an image along its
            // face's axis or on its face, or two at one point.
            std::array<Vec3, 4> r;
            const Vec3 centre{coordinate(random), coordinate(random), coordinate(random)};
            for (Vec3& one : r) {
                one = list % 3 == 0
                          ? Vec3{coordinate(random), coordinate(random), coordinate(random)}
                          : centre + Vec3{offset(random), offset(random), offset(random)};
            }
            const std::size_t lane = std::size_t(list / 10) % 4;
            if (!images.empty() && list % 10 == 3) {
                r[lane] = nodes[std::size_t(images[images.size() / 2])].IMAGE.LOCATION;
            }
            if (!images.empty() && list % 10 == 5) {
                const IMAGE_NODE& node = nodes[std::size_t(images.front())];
                const int axis = IMAGE_ORIENTATION_AXIS(node.IMAGE.ORIENTATION);
                if (axis >= 0) r[lane][axis] = node.IMAGE.LOCATION[axis];
            }
            if (list % 10 == 7) r[lane] = r[(lane + 1) % 4];
            // A receiver on the face of the first image reflects where it stands.
            if (!images.empty() && list % 10 == 9) {
                const IMAGE_RECORD& image = nodes[std::size_t(images.front())].IMAGE;
                const int axis = IMAGE_ORIENTATION_AXIS(image.ORIENTATION);
                if (axis >= 0) r[lane][axis] = image.POSITION;
            }
            stops += expect_same_four_walks(nodes, walk_tree, images, r);
            if (HasFailure()) FAIL() << "tree " << tree << ", list " << list;
        }
    }
    EXPECT_GT(four_paths_, 4000u);
    EXPECT_GT(stops, lists / 20);
}

// Mirrors on the planes x = 0 and x = 1 facing each other: node k + 1 is the image of
// node k in one of them, alternately, so that a ray bounces between them k times.
std::vector<IMAGE_NODE> hall_of_mirrors(int depth) {
    std::vector<IMAGE_NODE> nodes(static_cast<std::size_t>(depth) + 1);
    nodes[0].IMAGE.LOCATION = {0.5f, 0.0f, 0.0f};
    for (int k = 1; k <= depth; ++k) {
        IMAGE_NODE& node = nodes[std::size_t(k)];
        node.PARENT = k - 1;
        node.LEVEL = k;
        IMAGE_RECORD& image = node.IMAGE;
        image.ORIENTATION = 'X';
        image.WALL_NUMBER = 1 + k % 2;
        image.POSITION = k % 2 ? 1.0f : 0.0f;
        image.LOCATION = nodes[std::size_t(k) - 1].IMAGE.LOCATION;
        image.LOCATION.x = 2.0f * image.POSITION - image.LOCATION.x;
        image.WINDOW_U = {-1e6f, 1e6f};
        image.WINDOW_V = {-1e6f, 1e6f};
    }
    return nodes;
}

TEST_F(LaneWalksTest, APathOfTooManyNodesStopsTheRunAfterThePathsBeforeIt) {
    const std::vector<IMAGE_NODE> nodes = hall_of_mirrors(MAX_PATH_NODES + 1);
    const Vec3 r{0.25f, 0.5f, 0.0f};
    const WALK_TREE tree = WALK_TREE::build(nodes);
    const std::vector<int> images{40, 399, 400, 2, MAX_PATH_NODES + 1, 7, 1, 0};
    const WALKED lanes = walked_in_lanes(nodes, tree, images, r);
    EXPECT_EQ(lanes.positions, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_TRUE(lanes.stopped);
    EXPECT_NE(lanes.messages.find("Fatal error: too many nodes in the path."), std::string::npos);
    expect_same_walks(nodes, tree, images, r);
    // Four receivers stop at the same image.
    const std::array<Vec3, 4> four{r, Vec3{0.75f, 0.5f, 0.0f}, Vec3{0.25f, -0.5f, 1.0f}, r};
    EXPECT_TRUE(expect_same_four_walks(nodes, tree, images, four));
}

TEST_F(LaneWalksTest, TwoReflectionsAtOnePointMakeNoPath) {
    // Mirrors on x = 0 and y = 0 meet on the z axis; the receiver sees the image in both
    // through the corner, where the two reflection points coincide.
    std::vector<IMAGE_NODE> nodes(3);
    nodes[0].IMAGE.LOCATION = {1.0f, 2.0f, 0.0f};
    for (int k = 1; k <= 2; ++k) {
        IMAGE_RECORD& image = nodes[std::size_t(k)].IMAGE;
        nodes[std::size_t(k)].PARENT = k - 1;
        image.ORIENTATION = k == 1 ? 'X' : 'Y';
        image.WALL_NUMBER = k;
        image.LOCATION = nodes[std::size_t(k) - 1].IMAGE.LOCATION;
        image.LOCATION[k - 1] = -image.LOCATION[k - 1];
        image.WINDOW_U = {-10.0f, 10.0f};
        image.WINDOW_V = {-10.0f, 10.0f};
    }
    const WALK_TREE tree = WALK_TREE::build(nodes);
    const std::vector<int> images{2, 2, 1, 0};
    const Vec3 through_corner{0.5f, 1.0f, 0.0f}, beside_it{0.9f, 1.0f, 0.0f};
    EXPECT_EQ(walked_alone(nodes, images, through_corner).positions,
              (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(walked_alone(nodes, images, beside_it).positions,
              (std::vector<std::size_t>{0, 1, 2, 3}));
    expect_same_walks(nodes, tree, images, through_corner);
    expect_same_walks(nodes, tree, images, beside_it);
    EXPECT_FALSE(expect_same_four_walks(nodes, tree, images,
                                        {through_corner, beside_it, beside_it, through_corner}));
}

}  // namespace

// The search of an image's children among the panels its beam can reach, against the pass
// over every panel: the index finds what a test of every box finds, it leaves
// out only panels on which no child can have a beam, and the tree it builds is the tree
// of the full pass without its dead images.
#include "images/panel_index.h"

#include <random>
#include <vector>

#include "images/beams.h"
#include "images/image_scene.h"
#include "images/image_tree.h"
#include "scene/floor_plan.h"
#include "support/wavix_test.h"

namespace {

namespace IT = THE_IMAGE_TREE;
using image_scene::add_panel;

// A room 8 x 6 x 3 m with floor, ceiling and four walls, and `extra` random panels inside
// (upright or level, some on one plane with others, some of no thickness); the source
// somewhere in the room.
void random_room(std::mt19937& random, int extra) {
    add_panel({0, 0, -0.1f}, {8, 6, -0.1f}, 0.2f);
    add_panel({0, 0, 3.1f}, {8, 6, 3.1f}, 0.2f);
    add_panel({0, 0, 0}, {0, 6, 3}, 0.2f);
    add_panel({8, 0, 0}, {8, 6, 3}, 0.2f);
    add_panel({0, 0, 0}, {8, 0, 3}, 0.2f);
    add_panel({0, 6, 0}, {8, 6, 3}, 0.2f);
    std::uniform_real_distribution<float> x(0.3f, 7.7f), y(0.3f, 5.7f), z(0.3f, 2.7f);
    std::uniform_int_distribution<int> axis(0, 2), thick(0, 3);
    auto on_grid = [](float v) { return 0.5f * float(int(v * 2.0f)); };
    for (int k = 0; k < extra; ++k) {
        Vec3 a{x(random), y(random), z(random)}, b{x(random), y(random), z(random)};
        if (k % 3 == 0) a = {on_grid(a.x), on_grid(a.y), on_grid(a.z)};
        const int n = axis(random);
        b[n] = a[n];
        for (int c = 0; c < 3; ++c) {
            if (c != n && a[c] == b[c]) b[c] += 0.5f;
        }
        add_panel(a, b, 0.05f * float(thick(random)));
    }
    image_scene::set_source({x(random), y(random), z(random)}, 1.0f, 1.0f / 5);
}

std::vector<WALL_GEOMETRY> plan_walls() {
    std::vector<WALL_GEOMETRY> walls;
    for (int iw = 1; iw <= THE_FLOOR_PLAN::state().NUM_WALLS; ++iw) {
        walls.push_back(image_scene::panel(iw));
    }
    return walls;
}

class PanelIndexTest : public WavixTest {};

// For the parents of a tree (every node's beam and cuts, as the tree makes them): the
// index lists exactly the panels whose box no cut leaves wholly outside, and a child
// on any other panel, even one that sees through the whole panel, has no beam.
TEST_F(PanelIndexTest, ReachedPanelsAreThoseNoCutLeavesOutAndTheOthersGiveNoBeam) {
    std::mt19937 random(3);
    random_room(random, 20);
    IT::MAKE_IMAGE_TREE();
    const std::vector<IT::IMAGE_NODE> nodes = IT::IMAGES();
    ASSERT_GT(nodes.size(), 1000u);
    const std::vector<WALL_GEOMETRY> walls = plan_walls();
    const IT::PANEL_INDEX index = IT::PANEL_INDEX::build(walls);
    std::vector<std::vector<IT::BEAM_POINT>> beams(nodes.size());
    std::vector<IT::AFFINE> cuts;
    std::vector<int> reached;
    std::vector<IT::BEAM_POINT> beam;
    long left_out = 0, kept = 0;
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        const IT::IMAGE_NODE& n = nodes[k];
        if (n.LEVEL == 1) IT::WINDOW_BEAM(n.IMAGE, beams[k]);
        if (n.LEVEL >= 2) {
            IT::FIND_THE_BEAM(nodes[std::size_t(n.PARENT)].IMAGE, beams[std::size_t(n.PARENT)],
                              n.IMAGE, beams[k]);
        }
        if (k % 7 != 0) continue;
        ASSERT_TRUE(IT::BEAM_CUTS(n.IMAGE, beams[k], cuts)) << k;
        index.reached(cuts, reached);
        std::vector<int> expected;
        for (int iw = 1; iw <= int(walls.size()); ++iw) {
            bool outside = false;
            for (const IT::AFFINE& cut : cuts) outside = outside || IT::OUTSIDE_CUT(index.box(iw), cut, index.scale());
            if (!outside) {
                expected.push_back(iw);
                continue;
            }
            // A child on the panel's face toward the parent, seeing the whole panel.
            const WALL_GEOMETRY& wall = walls[std::size_t(iw - 1)];
            IMAGE_RECORD child;
            IT::FIND_POSITION_AND_ORIENTATION(wall, n.IMAGE.LOCATION, child);
            IT::SET_WHOLE_WALL_WINDOW(wall, child);
            IT::FIND_THE_BEAM(cuts, child, beam);
            ASSERT_TRUE(beam.empty()) << "node " << k << " wall " << iw;
        }
        ASSERT_EQ(reached, expected) << k;
        left_out += long(walls.size() - reached.size());
        kept += long(reached.size());
    }
    EXPECT_GT(left_out, kept);
}

// A panel without a unit normal is never left out: it is listed among the others in wall
// order, whatever the cuts leave of them (all, some or none).
TEST_F(PanelIndexTest, PanelsWithoutAUnitNormalAreListedInWallOrder) {
    std::vector<WALL_GEOMETRY> walls(5);
    for (int k = 0; k < 5; ++k) {
        walls[std::size_t(k)].POINT1 = {float(2 * k), 0, 0};
        walls[std::size_t(k)].POINT2 = {float(2 * k), 1, 1};
        walls[std::size_t(k)].NORMAL = {1, 0, 0};
        walls[std::size_t(k)].FRONT = walls[std::size_t(k)].BACK = float(2 * k);
    }
    walls[1].NORMAL = {0.6f, 0.8f, 0};  // walls 2 and 4 have no unit normal
    walls[3].NORMAL = {};
    const IT::PANEL_INDEX index = IT::PANEL_INDEX::build(walls);
    // x >= w: the panels at x = 0, 2, 4, 6, 8 from the one at x = w on.
    auto from = [](double w) { return IT::AFFINE{{1, 0, 0}, -w}; };
    const struct {
        std::vector<IT::AFFINE> cuts;
        std::vector<int> expected;
    } cases[] = {
        {{}, {1, 2, 3, 4, 5}},
        {{from(3)}, {2, 3, 4, 5}},
        {{from(5), IT::AFFINE{{-1, 0, 0}, 7}}, {2, 4}},  // 5 <= x <= 7
        {{from(9)}, {2, 4}},
    };
    std::vector<int> reached;
    for (const auto& c : cases) {
        index.reached(c.cuts, reached);
        EXPECT_EQ(reached, c.expected);
    }
}

// On random rooms the tree built from the reached panels is the tree of the pass over
// every panel (which the tree makes when it keeps its dead images) without the dead
// images: the same images, in the same order, under the same parents.
TEST_F(PanelIndexTest, TreeFromReachedPanelsIsTheFullPassTreeWithoutItsDeadImages) {
    for (int scene = 0; scene < 5; ++scene) {
        SCOPED_TRACE(scene);
        WAVIX::RESET_ALL_MODULES();
        std::mt19937 random(100 + scene);
        random_room(random, 4 + 4 * scene);
        IT::state().KEEP_DEAD_IMAGES = true;
        IT::MAKE_IMAGE_TREE();
        const std::vector<IT::IMAGE_NODE> all = IT::IMAGES();
        // The live nodes of the full tree, renumbered.
        std::vector<std::vector<IT::BEAM_POINT>> beams(all.size());
        std::vector<std::int32_t> live_index(all.size(), -1);
        std::vector<IT::IMAGE_NODE> expected;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const IT::IMAGE_NODE& n = all[i];
            if (n.LEVEL == 1) IT::WINDOW_BEAM(n.IMAGE, beams[i]);
            if (n.LEVEL >= 2) {
                IT::FIND_THE_BEAM(all[std::size_t(n.PARENT)].IMAGE, beams[std::size_t(n.PARENT)],
                                  n.IMAGE, beams[i]);
            }
            if (n.LEVEL != 0 && beams[i].empty()) continue;
            live_index[i] = std::int32_t(expected.size());
            IT::IMAGE_NODE live = n;
            live.PARENT = n.PARENT < 0 ? -1 : live_index[std::size_t(n.PARENT)];
            expected.push_back(live);
        }
        IT::state().KEEP_DEAD_IMAGES = false;
        IT::MAKE_IMAGE_TREE();
        const std::vector<IT::IMAGE_NODE>& got = IT::IMAGES();
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].IMAGE, expected[i].IMAGE) << i;
            ASSERT_EQ(got[i].PARENT, expected[i].PARENT) << i;
            ASSERT_EQ(got[i].LEVEL, expected[i].LEVEL) << i;
        }
        EXPECT_GT(got.size(), 100u);
    }
}

}  // namespace

#include "images/image_tree.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "images/beams.h"
#include "images/image_scene.h"
#include "images/windows.h"
#include "support/wavix_test.h"

namespace {

namespace IT = THE_IMAGE_TREE;
using image_scene::add_panel;
using image_scene::D3;
using image_scene::set_source;
using Lines = std::vector<std::string>;

const std::string LEVEL_LINE = " Make images at level: ";
std::string tree_size_line(int levels, int sources) {
    char text[80];
    std::snprintf(text, sizeof text, " The image tree contains %4d levels and %8d sources.",
                  levels, sources);
    return text;
}
std::string level_line(int level) {
    std::string n = std::to_string(level);
    return LEVEL_LINE + std::string(12 - n.size(), ' ') + n;
}

class ImageTreeTest : public WavixTest {
  protected:
    // Builds the tree and returns its console lines.
    Lines build() {
        clear_console();
        IT::MAKE_IMAGE_TREE();
        return console_lines();
    }
    static const IT::IMAGE_NODE& node(int index) { return IT::IMAGES()[std::size_t(index)]; }
    // Index of the node of that level and sequence number, -1 when there is none.
    static int index_of(int level, int sequence) {
        const auto& nodes = IT::IMAGES();
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            if (nodes[k].LEVEL == level && IT::NODE_SEQUENCE(int(k)) == sequence) return int(k);
        }
        return -1;
    }
};

// The floor of the tests: upper face z = 0, x in [0, 10], y in [0, 6].
int add_floor() {
    return add_panel({0, 0, -0.1f}, {10, 6, -0.1f}, 0.2f);
}

TEST_F(ImageTreeTest, NoPanelsGiveTheSourceOnly) {
    set_source({1, 2, 3}, 1, 0.01f);
    EXPECT_EQ(build(), (Lines{" Make the image tree...", level_line(3), level_line(4),
                              " The image tree contains    0 levels and        1 sources.", ""}));
    ASSERT_EQ(IT::IMAGES().size(), 1u);
    EXPECT_EQ(node(0).IMAGE.LOCATION, (Vec3{1, 2, 3}));
    EXPECT_EQ(node(0).IMAGE.WALL_NUMBER, 0);
    EXPECT_EQ(node(0).PARENT, -1);
    EXPECT_EQ(IT::PARENT_NAME_OF(0), FOREST_ROOT_NAME);
    int n = -1;
    IT::GET_NLEVELS(n);
    EXPECT_EQ(n, 0);
    IT::GET_NSOURCES(n);
    EXPECT_EQ(n, 1);
}

TEST_F(ImageTreeTest, OneFloorGivesOneImageSeeingTheWholeFloor) {
    add_floor();
    set_source({2, 3, 1.5f}, 1, 0.01f);
    EXPECT_EQ(build(), (Lines{" Make the image tree...", level_line(3), level_line(4),
                              " The image tree contains    1 levels and        2 sources.", ""}));
    ASSERT_EQ(IT::IMAGES().size(), 2u);
    const IT::IMAGE_NODE& floor = node(1);
    EXPECT_EQ(floor.IMAGE.LOCATION, (Vec3{2, 3, -1.5f}));
    EXPECT_EQ(floor.IMAGE.WALL_NUMBER, 1);
    EXPECT_EQ(floor.IMAGE.ORIENTATION, 'Z');
    EXPECT_EQ(floor.IMAGE.POSITION, 0.0f);
    EXPECT_EQ(floor.IMAGE.WINDOW_U, (std::array<REAL, 2>{0, 10}));
    EXPECT_EQ(floor.IMAGE.WINDOW_V, (std::array<REAL, 2>{0, 6}));
    EXPECT_EQ(floor.PARENT, 0);
    EXPECT_EQ(IT::NODE_NAME_OF(1), Name16("       1       2"));

    clear_console();
    IT::REPORT_HOW_MANY_IMAGES();
    EXPECT_EQ(console_lines(),
              (Lines{"", " The image tree contains    1 levels and        2 sources.", ""}));
}

TEST_F(ImageTreeTest, SourceOnAFaceOrWithinToleranceOfIt) {
    const REAL tol = 0.003331027f;
    struct Case {
        const char* what;
        REAL z;             // source height above the floor's face z = 0
        int wall_sequence;  // sequence number of the wall's level-1 image
        bool floor_image;
    };
    const Case cases[] = {
        {"on the face", 0.0f, 2, false},             // no candidate at all
        {"within tolerance", 0.5f * tol, 3, false},  // candidate refused: number lost
        {"beyond tolerance", 2 * tol, 3, true},
    };
    for (const Case& c : cases) {
        WAVIX::RESET_ALL_MODULES();
        const int floor = add_floor();
        const int wall = add_panel({5, 0, 0}, {5, 6, 3}, 0.2f);
        set_source({2, 3, c.z}, 1, 0.01f, tol);
        build();
        EXPECT_EQ(image_scene::node_of({floor}) >= 0, c.floor_image) << c.what;
        if (c.floor_image) {
            EXPECT_EQ(index_of(1, 2), image_scene::node_of({floor})) << c.what;
        } else if (c.wall_sequence == 3) {
            EXPECT_EQ(index_of(1, 2), -1) << c.what;  // the gap
        }
        const int w = index_of(1, c.wall_sequence);
        ASSERT_GE(w, 0) << c.what;
        EXPECT_EQ(node(w).IMAGE.WALL_NUMBER, wall) << c.what;
    }

    // A lost number at the end: the count reported is that of the newest node.
    WAVIX::RESET_ALL_MODULES();
    add_floor();
    set_source({2, 3, 0.5f * tol}, 1, 0.01f, tol);
    const Lines lines = build();
    EXPECT_EQ(lines[lines.size() - 2],
              " The image tree contains    0 levels and        1 sources.");
}

// Two panels normal to y facing each other, the source between them.
struct ParallelPanels {
    int a, b;  // wall numbers: a at y = 0, b at y = 4
};

TEST_F(ImageTreeTest, ParallelPanelsAlternateAndAChainEndsByItsWindow) {
    // A spans x in [0, 4], B x in [3, 7]; the source at x = 2 stands over A only. A ray
    // bouncing between them drifts toward +x and leaves A after four reflections; a ray
    // that starts on B never comes back to A.
    const int a = add_panel({0, 0, 0}, {4, 0, 3}, 0);
    const int b = add_panel({3, 4, 0}, {7, 4, 3}, 0);
    set_source({2, 2, 1.5f}, 1, 0.01f);
    const Lines lines = build();
    EXPECT_EQ(lines, (Lines{" Make the image tree...", level_line(3), level_line(4), level_line(5),
                            level_line(6),
                            " The image tree contains    4 levels and        6 sources.", ""}));
    // Sequence: source, A, B, then the A chain only.
    struct Expected {
        int level, wall, parent;
        double y, u1, u2;
    };
    const Expected expected[] = {
        {0, 0, -1, 2, 0, 0},
        {1, a, 0, -2, 0, 4},
        {1, b, 0, 6, 3, 7},
        {2, b, 1, 10, 3, 7},
        {3, a, 3, -10, 2 + 5.0 / 3 * 1, 4},
        {4, b, 4, 18, 2 + 1.4 * (5.0 / 3), 2 + 1.4 * 2},
    };
    ASSERT_EQ(IT::IMAGES().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        const IT::IMAGE_NODE& n = node(int(i));
        EXPECT_EQ(n.LEVEL, e.level) << i;
        EXPECT_EQ(IT::NODE_SEQUENCE(int(i)), int(i) + 1) << i;
        EXPECT_EQ(n.IMAGE.WALL_NUMBER, e.wall) << i;
        EXPECT_EQ(n.PARENT, e.parent) << i;
        EXPECT_NEAR(n.IMAGE.LOCATION.y, e.y, 1e-5) << i;
        if (i == 0) continue;
        EXPECT_EQ(n.IMAGE.ORIENTATION, 'Y');
        EXPECT_NEAR(n.IMAGE.WINDOW_U[0], e.u1, 1e-5) << i;
        EXPECT_NEAR(n.IMAGE.WINDOW_U[1], e.u2, 1e-5) << i;
        EXPECT_EQ(n.IMAGE.WINDOW_V, (std::array<REAL, 2>{0, 3})) << i;
    }
}

TEST_F(ImageTreeTest, ParallelPanelsAlternateUntilTheFieldTestEndsTheChains) {
    // Equal panels, the source in the middle: the ray at normal incidence bounces
    // forever, so only the field ends the chains. Images along y: a chain starting on A
    // lies at -2, 10, -10, 18, -18, 26, -26, 34; one starting on B at 6, -6, 14, -14,
    // 22, -22, 30, -30. From level 3 the half distance to the parent is 10, 14, ..., 26,
    // 30: a cutoff of EISO / 28 keeps 7 levels.
    const int a = add_panel({0, 0, 0}, {7, 0, 3}, 0);
    const int b = add_panel({0, 4, 0}, {7, 4, 3}, 0);
    set_source({3.5f, 2, 1.5f}, 2, 2.0f / 28);
    const Lines lines = build();
    Lines expected_lines = {" Make the image tree..."};
    for (int level = 3; level <= 9; ++level) expected_lines.push_back(level_line(level));
    expected_lines.push_back(" The image tree contains    7 levels and       15 sources.");
    expected_lines.push_back("");
    EXPECT_EQ(lines, expected_lines);

    const double ya[] = {-2, 10, -10, 18, -18, 26, -26};
    const double yb[] = {6, -6, 14, -14, 22, -22, 30};
    ASSERT_EQ(IT::IMAGES().size(), 15u);
    int prev_a = 0, prev_b = 0;
    for (int level = 1; level <= 7; ++level) {
        // Level L holds sequence numbers 2L and 2L + 1: at level 1 in wall order, above
        // it the child of the newest parent first, so the two chains take turns.
        const int first = index_of(level, 2 * level), second = index_of(level, 2 * level + 1);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        const int on_a = level % 2 == 1 ? a : b;  // the wall of the chain started on A
        const int ia = node(first).IMAGE.WALL_NUMBER == on_a ? first : second;
        const int ib = ia == first ? second : first;
        EXPECT_EQ(node(ib).IMAGE.WALL_NUMBER, on_a == a ? b : a) << level;
        EXPECT_NEAR(node(ia).IMAGE.LOCATION.y, ya[level - 1], 1e-4) << level;
        EXPECT_NEAR(node(ib).IMAGE.LOCATION.y, yb[level - 1], 1e-4) << level;
        EXPECT_EQ(node(ia).PARENT, prev_a) << level;
        EXPECT_EQ(node(ib).PARENT, prev_b) << level;
        if (level > 1) {
            EXPECT_EQ(node(first).PARENT, index_of(level - 1, 2 * level - 1)) << level;
        }
        prev_a = ia;
        prev_b = ib;
    }
}

TEST_F(ImageTreeTest, RetrieveIteratorWalksNewestFirst) {
    add_panel({0, 0, 0}, {7, 0, 3}, 0);
    add_panel({0, 4, 0}, {7, 4, 3}, 0);
    set_source({3.5f, 2, 1.5f}, 2, 2.0f / 12);
    build();
    const auto& nodes = IT::IMAGES();
    ASSERT_GT(nodes.size(), 3u);
    Name16 name, parent;
    IMAGE_RECORD image;
    for (std::size_t k = nodes.size(); k-- > 0;) {
        IT::RETRIEVE_ITERATOR(name, image, parent);
        EXPECT_EQ(name, IMAGE_NODE_NAME(nodes[k].LEVEL, IT::NODE_SEQUENCE(int(k))));
        EXPECT_EQ(image, nodes[k].IMAGE);
        EXPECT_EQ(parent, k == 0 ? FOREST_ROOT_NAME : IT::NODE_NAME_OF(nodes[k].PARENT));
    }
    IT::RETRIEVE_ITERATOR(name, image, parent);
    EXPECT_EQ(name, Name16("none"));
    EXPECT_EQ(image, nodes[0].IMAGE);  // unchanged
    EXPECT_EQ(parent, FOREST_ROOT_NAME);
    name = Name16();
    IT::RETRIEVE_ITERATOR(name, image, parent);  // a blank name starts over
    EXPECT_EQ(name, IT::NODE_NAME_OF(std::int32_t(nodes.size() - 1)));
}

TEST_F(ImageTreeTest, ImageFileListsEveryNodeNewestFirstInItsLayout) {
    add_floor();
    set_source({2, 3, 1.5f}, 1, 0.01f);
    build();
    clear_console();
    IT::WRITE_IMAGES_TO_FILE();
    EXPECT_EQ(console_lines(), (Lines{" Writing the images to file \"image.dat\"...",
                                      " Finished writing \"image.dat\"..."}));
    const std::string tr16(16, ' ');
    EXPECT_EQ(file_lines("image.dat"),
              (Lines{
                  "       1       2 with parent        0       1",
                  tr16 + " in wall number:   1",
                  tr16 + " located at:  0.2000000E+01  0.3000000E+01 -0.1500000E+01",
                  tr16 + " Wall orientation:  Z at postion   0.0000000E+00",
                  tr16 + " Window U coords   0.0000000E+00  0.1000000E+02",
                  tr16 + " Window V coords   0.0000000E+00  0.6000000E+01",
                  "       0       1 with parent forest_root     ",
                  tr16 + " in wall number:   0",
                  tr16 + " located at:  0.2000000E+01  0.3000000E+01  0.1500000E+01",
                  tr16 + " Wall orientation:    at postion   0.0000000E+00",
                  tr16 + " Window U coords   0.0000000E+00  0.0000000E+00",
                  tr16 + " Window V coords   0.0000000E+00  0.0000000E+00",
              }));
    EXPECT_EQ(read_file("image.dat").back(), '\n');
}

TEST_F(ImageTreeTest, ImageFileListsEveryParentAfterItsChildren) {
    add_panel({0, 0, 0}, {7, 0, 3}, 0.1f);
    add_panel({0, 4, 0}, {7, 4, 3}, 0.1f);
    add_floor();
    set_source({3.5f, 2, 1.5f}, 1, 1.0f / 12);
    build();
    IT::WRITE_IMAGES_TO_FILE();
    const Lines lines = file_lines("image.dat");
    const auto& nodes = IT::IMAGES();
    ASSERT_EQ(lines.size(), 6 * nodes.size());
    std::map<std::string, std::size_t> listed_at;
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const std::string& first = lines[6 * k];
        ASSERT_EQ(first.size(), 45u);
        EXPECT_EQ(first.substr(16, 13), " with parent ");
        // Newest first: the k-th block is node size-1-k.
        EXPECT_EQ(first.substr(0, 16), IT::NODE_NAME_OF(std::int32_t(nodes.size() - 1 - k)).str());
        listed_at[first.substr(0, 16)] = k;
    }
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const std::string parent = lines[6 * k].substr(29, 16);
        if (parent == FOREST_ROOT_NAME.str()) {
            EXPECT_EQ(k, nodes.size() - 1);  // only the source, listed last
            continue;
        }
        ASSERT_TRUE(listed_at.count(parent)) << parent;
        EXPECT_GT(listed_at[parent], k);
    }
}

// Closed forms in double: a point where the line from e to
// r crosses the plane coordinate[axis] = c.
D3 cross_plane(const D3& e, const D3& r, int axis, double c) {
    const double t = (c - e[axis]) / (r[axis] - e[axis]);
    D3 p;
    for (int i = 0; i < 3; ++i) p[i] = e[i] + t * (r[i] - e[i]);
    return p;
}
double dist(const D3& a, const D3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}
Vec3 vec(const D3& p) {
    return {REAL(p[0]), REAL(p[1]), REAL(p[2])};
}
int outside(const IMAGE_RECORD& r, const D3& p) {
    int o = -1;
    CHECK_THE_WINDOW(r, vec(p), o);
    return o;
}

TEST_F(ImageTreeTest, WallThenFloorPathIsFoundWithItsReflectionPoints) {
    // Source S, a 0.2 m wall at x = 5 (face x = 4.9 toward S), the floor's face z = 0,
    // receiver R on the source's side. Unfolded: I1 = S mirrored in x = 4.9, I2 = I1
    // mirrored in z = 0; the floor point F is where I2-R crosses z = 0, the wall point W
    // where I1-F crosses x = 4.9.
    const int floor = add_floor();
    const int wall = add_panel({5, 0, 0}, {5, 6, 3}, 0.2f);
    set_source({2, 3, 1.5f}, 1, 0.01f);
    build();
    const D3 S{{2, 3, 1.5}}, R{{1, 4, 1}};
    const D3 I1{{2 * 4.9 - 2, 3, 1.5}}, I2{{2 * 4.9 - 2, 3, -1.5}};
    const D3 F = cross_plane(I2, R, 2, 0.0);
    const D3 W = cross_plane(I1, F, 0, 4.9);
    // The path is physical: both points lie on their panels, in order along the way,
    // and its length is the distance from I2 to R.
    ASSERT_GT(W[1], 0);
    ASSERT_LT(W[1], 6);
    ASSERT_GT(W[2], 0);
    ASSERT_LT(W[2], 3);
    ASSERT_GT(F[0], 0);
    ASSERT_LT(F[0], 4.9);
    EXPECT_NEAR(dist(S, W) + dist(W, F) + dist(F, R), dist(I2, R), 1e-12);

    const int level2 = image_scene::node_of({wall, floor});
    ASSERT_GE(level2, 0);
    const IT::IMAGE_NODE& n2 = node(level2);
    const IT::IMAGE_NODE& n1 = node(n2.PARENT);
    EXPECT_EQ(n2.LEVEL, 2);
    EXPECT_EQ(n1.IMAGE.WALL_NUMBER, wall);
    EXPECT_EQ(n2.IMAGE.ORIENTATION, 'Z');
    EXPECT_EQ(n2.IMAGE.POSITION, 0.0f);
    EXPECT_NEAR(n2.IMAGE.LOCATION.x, I2[0], 1e-6);
    EXPECT_NEAR(n2.IMAGE.LOCATION.z, I2[2], 1e-6);
    EXPECT_EQ(outside(n2.IMAGE, F), 0);
    EXPECT_EQ(outside(n1.IMAGE, W), 0);
    // The floor is seen only beyond the wall: up to the wall's face x = 4.9.
    EXPECT_NEAR(n2.IMAGE.WINDOW_U[1], 4.9, 1e-6);
    EXPECT_EQ(n2.IMAGE.WINDOW_U[0], 0.0f);
}

TEST_F(ImageTreeTest, FloorThenWallPathIsFoundWithItsReflectionPoints) {
    const int floor = add_floor();
    const int wall = add_panel({5, 0, 0}, {5, 6, 3}, 0.2f);
    set_source({2, 3, 1.5f}, 1, 0.01f);
    build();
    const D3 S{{2, 3, 1.5}}, R{{1, 2, 2.8}};
    const D3 I1{{2, 3, -1.5}}, I2{{2 * 4.9 - 2, 3, -1.5}};
    const D3 W = cross_plane(I2, R, 0, 4.9);
    const D3 F = cross_plane(I1, W, 2, 0.0);
    ASSERT_GT(W[2], 0);
    ASSERT_GT(F[0], 0);
    ASSERT_LT(F[0], 4.9);
    EXPECT_NEAR(dist(S, F) + dist(F, W) + dist(W, R), dist(I2, R), 1e-12);

    const int level2 = image_scene::node_of({floor, wall});
    ASSERT_GE(level2, 0);
    const IT::IMAGE_NODE& n2 = node(level2);
    EXPECT_EQ(n2.IMAGE.ORIENTATION, 'X');
    EXPECT_NEAR(n2.IMAGE.POSITION, 4.9, 1e-6);
    EXPECT_NEAR(n2.IMAGE.LOCATION.x, I2[0], 1e-6);
    EXPECT_EQ(outside(n2.IMAGE, W), 0);
    EXPECT_EQ(outside(node(n2.PARENT).IMAGE, F), 0);
    // Rays from below the floor reach the wall only above the floor's face.
    EXPECT_NEAR(n2.IMAGE.WINDOW_V[0], 0.0, 1e-6);
}

TEST_F(ImageTreeTest, NoWallThenFloorImageWhenTheWallHangsAboveTheSource) {
    // A panel from z = 2 to 3 above a source at 1.5: every ray it reflects rises, so no
    // path reflects in it and then in the floor; the reverse order still exists.
    const int floor = add_floor();
    const int wall = add_panel({5, 0, 2}, {5, 6, 3}, 0.2f);
    set_source({2, 3, 1.5f}, 1, 0.01f);
    build();
    EXPECT_GE(image_scene::node_of({wall}), 0);
    EXPECT_EQ(image_scene::node_of({wall, floor}), -1);
    EXPECT_GE(image_scene::node_of({floor, wall}), 0);
    // The brute-force search agrees for receivers all over the room.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(0.1, 4.8), y(0.1, 5.9), z(0.1, 2.9);
    for (int k = 0; k < 200; ++k) {
        image_scene::Path p;
        EXPECT_FALSE(image_scene::trace({wall, floor}, D3{{2, 3, 1.5}},
                                        D3{{x(rng), y(rng), z(rng)}}, 0.003331027, p));
    }
}

TEST_F(ImageTreeTest, PathBetweenTwoWallsMeetingAtACornerIsFound) {
    // Wall A at x = 0 (y from 2 to 5) meets wall B at y = 3 (x from 0 to 10) in a T.
    // S reflects in A below the junction, then in B's south face, and reaches R. The
    // part of A's window beyond y = 3 sends its lines across B before they reach A: B's
    // window must still hold the reflection points of the rays through the rest.
    const int a = add_panel({0, 2, 0}, {0, 5, 2}, 0);
    const int b = add_panel({0, 3, 0}, {10, 3, 2}, 0);
    set_source({2, 1, 1}, 1, 0.2f);
    build();
    const D3 R{{3, 1.5, 1}};
    const D3 I1{{-2, 1, 1}}, I2{{-2, 5, 1}};
    const D3 on_b = cross_plane(I2, R, 1, 3.0);
    const D3 on_a = cross_plane(I1, on_b, 0, 0.0);
    ASSERT_GT(on_b[0], 0);
    ASSERT_GT(on_a[1], 2);
    ASSERT_LT(on_a[1], 3);
    const int n = image_scene::node_of({a, b});
    ASSERT_GE(n, 0);
    EXPECT_EQ(outside(node(n).IMAGE, on_b), 0);
    EXPECT_EQ(outside(node(node(n).PARENT).IMAGE, on_a), 0);
    // The rays through A below the junction meet B between A (x = 0) and x = 2.
    EXPECT_NEAR(node(n).IMAGE.WINDOW_U[0], 0.0, 1e-6);
    EXPECT_NEAR(node(n).IMAGE.WINDOW_U[1], 2.0, 1e-5);
    // At the junction itself the two reflections would coincide: no ray there makes a
    // path, and the images do not go on reflecting there from wall to wall.
    EXPECT_LT(IT::IMAGES().size(), 20u);
}

// A furnished room: four thick walls, floor, ceiling, two partitions, a low cabinet top
// and a table top. Its source and a cutoff for half distances below 9 m.
const REAL ROOM_EISO = 1, ROOM_ECUTOFF = 1.0f / 9;
const D3 ROOM_SOURCE{{2.2, 2.1, 1.6}};
void furnished_room() {
    add_panel({0, 0, -0.1f}, {8, 6, -0.1f}, 0.2f);       // floor
    add_panel({0, 0, 3.1f}, {8, 6, 3.1f}, 0.2f);         // ceiling
    add_panel({0, 0, 0}, {0, 6, 3}, 0.2f);               // west
    add_panel({8, 0, 0}, {8, 6, 3}, 0.2f);               // east
    add_panel({0, 0, 0}, {8, 0, 3}, 0.2f);               // south
    add_panel({0, 6, 0}, {8, 6, 3}, 0.2f);               // north
    add_panel({5, 0, 0}, {5, 3.5f, 2.2f}, 0.1f);         // partition
    add_panel({5, 4.5f, 0}, {8, 4.5f, 3}, 0.1f);         // partition at right angles
    add_panel({1, 4, 0.9f}, {2.5f, 5, 0.9f}, 0.04f);     // cabinet top
    add_panel({5.8f, 1, 0.75f}, {7.2f, 2.6f, 0.75f}, 0.03f);  // table top
    set_source(vec(ROOM_SOURCE), ROOM_EISO, ROOM_ECUTOFF);
}

// Every physical path of up to four reflections to a receiver whose images pass the
// field test must be in the tree, its windows holding its reflection points, although
// the tree drops every image whose beam is empty (two fifths of them here).
TEST_F(ImageTreeTest, EveryPhysicalPathIsInTheTreeWithItsReflectionPointsInItsWindows) {
    furnished_room();
    IT::state().KEEP_DEAD_IMAGES = true;
    build();
    const std::size_t all = IT::IMAGES().size();
    IT::state().KEEP_DEAD_IMAGES = false;
    build();
    ASSERT_GT(IT::IMAGES().size(), 1000u);
    EXPECT_LT(IT::IMAGES().size(), all * 7 / 10);

    std::mt19937 rng(11);
    std::uniform_real_distribution<double> x(0.2, 7.8), y(0.2, 5.8), z(0.2, 2.8);
    int checked = 0, perpendicular = 0;
    for (int k = 0; k < 60; ++k) {
        const D3 r{{x(rng), y(rng), z(rng)}};
        for (const image_scene::Path& p :
             image_scene::physical_paths(ROOM_SOURCE, r, 4, BASIC_PROBLEM_DATA::state().TOLERANCE)) {
            // The field test of levels 3 and up, with a margin against rounding.
            bool passes = true;
            for (std::size_t j = 2; j < p.walls.size(); ++j) {
                const double d = 0.5 * dist(p.images[j - 1], p.images[j]);
                if (!(ROOM_EISO / d > ROOM_ECUTOFF * 1.001)) passes = false;
            }
            if (!passes) continue;
            std::vector<int> chain;
            for (std::size_t j = 0; j < p.walls.size(); ++j) {
                chain.push_back(p.walls[j]);
                const int n = image_scene::node_of(chain);
                ASSERT_GE(n, 0) << "receiver " << k << " level " << chain.size();
                const IMAGE_RECORD& im = node(n).IMAGE;
                EXPECT_NEAR(im.LOCATION.x, p.images[j][0], 1e-4);
                EXPECT_NEAR(im.LOCATION.y, p.images[j][1], 1e-4);
                EXPECT_NEAR(im.LOCATION.z, p.images[j][2], 1e-4);
                EXPECT_EQ(outside(im, p.points[j]), 0)
                    << "receiver " << k << " level " << j + 1 << " wall " << p.walls[j];
                if (j > 0 && node(node(n).PARENT).IMAGE.ORIENTATION != im.ORIENTATION) {
                    ++perpendicular;
                }
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 2000);
    EXPECT_GT(perpendicular, 1500);
}

// The tree without its dead images is the whole tree with them left out: the same images
// in the same order, each under the same parent, numbered afresh.
TEST_F(ImageTreeTest, DroppingDeadImagesKeepsTheOthersInTheirOrder) {
    furnished_room();
    IT::state().KEEP_DEAD_IMAGES = true;
    build();
    const std::vector<IT::IMAGE_NODE> all = IT::IMAGES();
    const std::int64_t live_count = IT::state().LIVE_IMAGES;
    // Each node's beam, from its parent's, and the index each live node must get.
    std::vector<std::vector<IT::BEAM_POINT>> beams(all.size());
    std::vector<std::int32_t> new_index(all.size(), -1);
    std::int32_t next = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const IT::IMAGE_NODE& n = all[i];
        if (n.LEVEL == 1) IT::WINDOW_BEAM(n.IMAGE, beams[i]);
        if (n.LEVEL >= 2) {
            IT::FIND_THE_BEAM(all[std::size_t(n.PARENT)].IMAGE, beams[std::size_t(n.PARENT)],
                              n.IMAGE, beams[i]);
        }
        if (n.LEVEL == 0 || !beams[i].empty()) new_index[i] = next++;
    }
    EXPECT_EQ(next, live_count);
    EXPECT_LT(next, std::int32_t(all.size() * 7 / 10));

    IT::state().KEEP_DEAD_IMAGES = false;
    const Lines lines = build();
    const auto& live = IT::IMAGES();
    ASSERT_EQ(std::int64_t(live.size()), live_count);
    EXPECT_EQ(IT::state().LIVE_IMAGES, live_count);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (new_index[i] < 0) continue;
        const IT::IMAGE_NODE& n = live[std::size_t(new_index[i])];
        EXPECT_EQ(n.IMAGE, all[i].IMAGE) << i;
        EXPECT_EQ(n.LEVEL, all[i].LEVEL) << i;
        EXPECT_EQ(n.PARENT, all[i].PARENT < 0 ? -1 : new_index[std::size_t(all[i].PARENT)]) << i;
    }
    // Below level 1 the sequence numbers have no gaps; the newest node gives the count.
    int levels = 0, sources = 0;
    IT::GET_NLEVELS(levels);
    IT::GET_NSOURCES(sources);
    EXPECT_EQ(sources, IT::NODE_SEQUENCE(std::int32_t(live.size()) - 1));
    EXPECT_EQ(sources - IT::NODE_SEQUENCE(10), std::int32_t(live.size()) - 1 - 10);
    EXPECT_EQ(lines[lines.size() - 2], tree_size_line(levels, sources));
}

TEST_F(ImageTreeTest, GeometricPruningOfACandidatePanel) {
    // Parent: an image at x = 8 behind the face x = 5; its rays travel toward -x.
    IMAGE_RECORD parent;
    parent.LOCATION = {8, 3, 1.5f};
    parent.ORIENTATION = 'X';
    parent.POSITION = 5;
    struct Case {
        const char* what;
        Vec3 p1, p2;
        REAL thickness;
        int skip;
    };
    const Case cases[] = {
        {"parallel, beyond the face", {2, 0, 0}, {2, 6, 3}, 0.2f, 0},
        {"parallel, on the image's side", {6, 0, 0}, {6, 6, 3}, 0.2f, 1},
        {"parallel, its front face on the face", {4.9f, 0, 0}, {4.9f, 6, 3}, 0.2f, 0},
        {"parallel, reaching past the face", {4.95f, 0, 0}, {4.95f, 6, 3}, 0.2f, 1},
        {"perpendicular, reaching past the face", {4, 1, 0}, {9, 1, 3}, 0.2f, 0},
        {"perpendicular, starting on the face", {5, 1, 0}, {9, 1, 3}, 0.2f, 0},
        {"perpendicular, on the image's side", {5.5f, 1, 0}, {9, 1, 3}, 0.2f, 1},
        {"perpendicular, holding the image", {4, 0, 1.45f}, {9, 6, 1.45f}, 0.2f, 1},
    };
    for (const Case& c : cases) {
        WAVIX::RESET_ALL_MODULES();
        const int w = add_panel(c.p1, c.p2, c.thickness);
        int skip = -1;
        IT::DO_WE_NEED_THE_IMAGE(image_scene::panel(w), parent, skip);
        EXPECT_EQ(skip, c.skip) << c.what;
    }
}

TEST_F(ImageTreeTest, MirrorImageFaceAndWholePanelWindow) {
    set_source({}, 1, 0.01f, 0.01f);
    const int w = add_panel({5, 1, 0}, {5, 6, 3}, 0.2f);  // faces 4.9 and 5.1
    const WALL_GEOMETRY& g = image_scene::panel(w);
    struct Case {
        REAL x;
        int err;
        REAL image_x, position;
    };
    const Case cases[] = {
        {2, 0, 7.8f, 4.9f}, {8, 0, 2.2f, 5.1f},        {4.895f, 1, 0, 0},
        {5.105f, 1, 0, 0},  {4.889f, 0, 4.911f, 4.9f},
    };
    for (const Case& c : cases) {
        Vec3 location{-1, -1, -1};
        int err = -1;
        IT::FIND_IMAGE_POSITION({c.x, 2, 1}, g, location, err);
        EXPECT_EQ(err, c.err) << c.x;
        if (c.err == 1) {
            EXPECT_EQ(location, (Vec3{-1, -1, -1})) << c.x;  // not written
            continue;
        }
        EXPECT_NEAR(location.x, c.image_x, 1e-6) << c.x;
        EXPECT_EQ(location.y, 2.0f);
        EXPECT_EQ(location.z, 1.0f);
        IMAGE_RECORD image;
        IT::FIND_POSITION_AND_ORIENTATION(g, {c.x, 2, 1}, image);
        EXPECT_EQ(image.ORIENTATION, 'X');
        EXPECT_EQ(image.POSITION, c.position);
        IT::SET_WHOLE_WALL_WINDOW(g, image);
        EXPECT_EQ(image.WINDOW_U, (std::array<REAL, 2>{1, 6}));
        EXPECT_EQ(image.WINDOW_V, (std::array<REAL, 2>{0, 3}));
    }

    WALL_GEOMETRY broken = g;
    broken.NORMAL = {};
    Vec3 location;
    int err = 0;
    expect_fatal(
        [&] {
            IT::FIND_IMAGE_POSITION({2, 2, 1}, broken, location, err);
        },
        {" Fatal error in FIND_IMAGE_POSITION"});
}

TEST_F(ImageTreeTest, ReleaseKeepsTheCountsOfTheLastTree) {
    add_floor();
    set_source({2, 3, 1.5f}, 1, 0.01f);
    build();
    IT::RELEASE_IMAGE_TREE();
    EXPECT_TRUE(IT::IMAGES().empty());
    Name16 name, parent;
    IMAGE_RECORD image;
    IT::RETRIEVE_ITERATOR(name, image, parent);
    EXPECT_EQ(name, Name16("none"));
    clear_console();
    IT::REPORT_HOW_MANY_IMAGES();
    EXPECT_EQ(console_lines()[1], " The image tree contains    1 levels and        2 sources.");
    // A second build starts afresh.
    build();
    EXPECT_EQ(IT::IMAGES().size(), 2u);
}

}  // namespace

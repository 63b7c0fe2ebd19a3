// The shortcuts of the receiver loop against the plain computation they replace: the
// panel table's crossings against a test of every panel, the batched path fields against
// each wall's routine, and the beam culling against tracing the path (no receiver that
// makes a path is ever culled).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/basic_problem_data.h"
#include "driver/input_file.h"
#include "driver/wavix.h"
#include "images/image_tree.h"
#include "paths/path_and_field.h"
#include "results/receivers.h"
#include "scene/floor_plan.h"
#include "paths/furnished_room.h"
#include "support/wavix_test.h"

namespace {

using namespace PATH_AND_FIELD_CALCULATION;

class ReceiverLoopTest : public WavixTest {
  protected:
    void SetUp() override {
        WavixTest::SetUp();
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        for (const char* line : ROOM) THE_INPUT_FILE::DISPATCH_DECK_LINE(DeckLine(line));
        WAVIX::INITIALIZATION();
        THE_IMAGE_TREE::MAKE_IMAGE_TREE();
    }

    // Points inside the room and around it (beyond the walls, below the floor).
    static Vec3 random_point(std::mt19937& random) {
        std::uniform_real_distribution<float> x(-1.0f, 9.0f), y(-1.0f, 7.0f), z(-0.5f, 3.5f);
        return {x(random), y(random), z(random)};
    }
};

TEST_F(ReceiverLoopTest, PanelTableListsEveryCrossedPanelInWallOrder) {
    const PANEL_TABLE table = PANEL_TABLE::build();
    const int num_walls = THE_FLOOR_PLAN::state().NUM_WALLS;
    std::mt19937 random(7);
    int crossings = 0;
    for (int k = 0; k < 20000; ++k) {
        const Vec3 a = random_point(random);
        // Ends on a panel's plane and axis-parallel segments too.
        Vec3 b = random_point(random);
        if (k % 5 == 1) b.x = 3.0f;
        if (k % 7 == 2) b.y = a.y;
        const Vec3 d = b - a;
        const REAL len = VECTOR_OPERATIONS::MAG(d);
        const Vec3 dir{d.x / len, d.y / len, d.z / len};
        std::vector<int> crossed;
        table.crossed_panels(a, b, dir, crossed);
        // Every panel in wall order, with the crossing test written out.
        std::vector<int> expected;
        for (int iw = 1; iw <= num_walls; ++iw) {
            const WALL_GEOMETRY& g = THE_FLOOR_PLAN::GEOM(iw);
            const int ax = WALL::NORMAL_AXIS(g) < 0 ? 2 : WALL::NORMAL_AXIS(g);
            if (dir[ax] == 0.0f) continue;
            const bool between = dir[ax] > 0 ? a[ax] <= g.POINT1[ax] && g.POINT2[ax] <= b[ax]
                                             : g.POINT1[ax] <= a[ax] && g.POINT2[ax] >= b[ax];
            if (!between) continue;
            const REAL t = (g.POINT1[ax] - a[ax]) / dir[ax];
            bool inside = true;
            for (int c = 0; c < 3; ++c) {
                const REAL p = a[c] + t * dir[c];
                if (c != ax && !(g.POINT1[c] <= p && p <= g.POINT2[c])) inside = false;
            }
            if (inside) expected.push_back(iw);
        }
        crossings += int(expected.size());
        ASSERT_EQ(crossed, expected) << k;
    }
    EXPECT_GT(crossings, 20000);
}

// The crossing test of one panel written out, as every panel is tested in wall order.
bool crosses_panel(const PANEL& g, const Vec3& a, const Vec3& b, const Vec3& dir) {
    const int ax = g.AXIS;
    if (dir[ax] == 0.0f) return false;
    const bool between = dir[ax] > 0 ? a[ax] <= g.LO[ax] && g.HI[ax] <= b[ax]
                                     : g.LO[ax] <= a[ax] && g.HI[ax] >= b[ax];
    if (!between) return false;
    const REAL t = (g.LO[ax] - a[ax]) / dir[ax];
    for (int c = 0; c < 3; ++c) {
        const REAL p = a[c] + t * dir[c];
        if (c != ax && !(g.LO[c] <= p && p <= g.HI[c])) return false;
    }
    return true;
}

// Random panels on a coarse lattice (shared planes, overlapping and abutting rectangles,
// panels of no width), and segments whose ends lie on the lattice too, so that many touch
// a rectangle's edge or corner or end on a plane: the indexed search lists exactly the
// panels a test of every panel finds, in wall order. The last scenes' finer lattice
// gives an axis up to 81 planes, as a building has, where the first plane a segment
// reaches is found by bisection rather than by counting.
TEST(PanelTableIndex, ListsWhatATestOfEveryPanelFinds) {
    std::mt19937 random(17);
    std::uniform_int_distribution<int> lattice(0, 8), fine_lattice(0, 80), axis(0, 2),
        panel_count(1, 300);
    std::uniform_real_distribution<float> anywhere(-0.5f, 4.5f);
    bool fine = false;
    auto on_lattice = [&] {
        return fine ? 0.05f * float(fine_lattice(random)) : 0.5f * float(lattice(random));
    };
    long crossings = 0, on_edges = 0;
    for (int scene = 0; scene < 50; ++scene) {
        fine = scene >= 40;
        std::vector<PANEL> panels(std::size_t(panel_count(random)));
        for (PANEL& g : panels) {
            g.AXIS = axis(random);
            for (int c = 0; c < 3; ++c) {
                const float x = on_lattice(), y = on_lattice();
                g.LO[c] = std::min(x, y);
                g.HI[c] = std::max(x, y);
            }
            g.HI[g.AXIS] = g.LO[g.AXIS];
        }
        const PANEL_TABLE table = PANEL_TABLE::indexed(panels);
        std::vector<int> crossed;
        for (int k = 0; k < 2000; ++k) {
            Vec3 a{on_lattice(), on_lattice(), on_lattice()};
            Vec3 b{on_lattice(), on_lattice(), on_lattice()};
            if (k % 3 == 1) a = {anywhere(random), anywhere(random), anywhere(random)};
            if (k % 4 == 2) b = {anywhere(random), anywhere(random), anywhere(random)};
            const Vec3 d = b - a;
            const REAL len = VECTOR_OPERATIONS::MAG(d);
            if (len == 0.0f) continue;
            const Vec3 dir{d.x / len, d.y / len, d.z / len};
            std::vector<int> expected;
            for (int iw = 1; iw <= int(panels.size()); ++iw) {
                if (crosses_panel(panels[std::size_t(iw - 1)], a, b, dir)) expected.push_back(iw);
            }
            table.crossed_panels(a, b, dir, crossed);
            ASSERT_EQ(crossed, expected) << "scene " << scene << " segment " << k;
            crossings += long(expected.size());
            for (const int iw : expected) {
                const PANEL& g = panels[std::size_t(iw - 1)];
                const REAL t = (g.LO[g.AXIS] - a[g.AXIS]) / dir[g.AXIS];
                for (int c = 0; c < 3; ++c) {
                    const REAL p = a[c] + t * dir[c];
                    on_edges += c != g.AXIS && (p == g.LO[c] || p == g.HI[c]);
                }
            }
        }
    }
    EXPECT_GT(crossings, 100000);
    EXPECT_GT(on_edges, 5000);
}

TEST_F(ReceiverLoopTest, PanelsOfOneWallTypeShareACoefficientClass) {
    const std::vector<PANEL>& panels = PANEL_TABLE::build().PANELS;
    ASSERT_EQ(panels.size(), 8u);
    // Walls 1-4 brick, 5 drywall, 6 glass, 7 floor and 8 ceiling of one concrete.
    const int expected[] = {0, 0, 0, 0, 1, 2, 3, 3};
    for (std::size_t i = 0; i < panels.size(); ++i) EXPECT_EQ(panels[i].CLASS, expected[i]) << i;
}

// Paths recorded in a batch and worked out together, against each wall's routine applied
// to the field one wall at a time: bit for bit, over several batches (the batch is
// reused), with walls of one class met again at one cosine, rays grazing a wall, and
// paths that end with a segment of no length, and fields with infinite parts.
TEST_F(ReceiverLoopTest, BatchedPathFieldsAreTheBitsOfOneWallAtATime) {
    const PANEL_TABLE table = PANEL_TABLE::build();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    std::uniform_int_distribution<int> wall(1, int(table.PANELS.size())), walls(0, 14);
    PATH_BATCH batch;
    std::vector<CVec3> expected;
    auto check_batch = [&] {
        batch.evaluate();
        ASSERT_EQ(batch.size(), int(expected.size()));
        for (int j = 0; j < batch.size(); ++j) {
            ASSERT_EQ(std::memcmp(&batch.field(j), &expected[std::size_t(j)], sizeof(CVec3)), 0)
                << j;
        }
        batch.clear();
        expected.clear();
    };
    int grazing = 0;
    const float inf = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 2000; ++k) {
        CVec3 start{{1, 0.1f * float(k % 7)}, {0, 1}, {0.5f, -0.5f}};
        // An infinite field makes products whose parts are both NaN, which the library's
        // complex product treats apart.
        if (k % 97 == 3) start.y = {inf, k % 2 == 0 ? 0.0f : -inf};
        CVec3 plain = start;
        batch.start_path(start);
        const int n = walls(random);
        Vec3 dir;
        for (int j = 0; j < n; ++j) {
            const PANEL& panel = table.PANELS[std::size_t(wall(random) - 1)];
            // A direction kept for three walls in a row repeats cosines on panels of one
            // class; one in five runs along the wall's plane.
            if (j % 3 == 0) dir = {component(random), component(random), component(random)};
            if (j % 5 == 4) dir[panel.AXIS] = 0.0f;
            const REAL len = VECTOR_OPERATIONS::MAG(dir);
            dir = {dir.x / len, dir.y / len, dir.z / len};
            const bool reflected = (k + j) % 2 == 0;
            if (reflected) {
                batch.add_reflection(panel, dir);
                if (panel.SOLID) THE_SOLID_WALLS::SOLID_REFLECTION_COEFF(*panel.SOLID, dir, plain);
                if (panel.LAYERED) THE_LAYERED_WALLS::LAYERED_REFLECTION_COEFF(*panel.LAYERED, dir, plain);
                grazing += dir[panel.AXIS] == 0.0f;
            } else {
                batch.add_transmission(panel, dir);
                if (panel.SOLID) THE_SOLID_WALLS::SOLID_TRANSMISSION_COEFF(*panel.SOLID, dir, plain);
                if (panel.LAYERED) THE_LAYERED_WALLS::LAYERED_TRANSMISSION_COEFF(*panel.LAYERED, dir, plain);
            }
        }
        if (k % 50 == 7) {
            batch.end_dead_path();
            plain = CVec3{};
        } else {
            batch.end_path(12.5f, false);
        }
        expected.push_back(plain);
        if (batch.full()) check_batch();
    }
    check_batch();
    EXPECT_GT(grazing, 50);
}

// The spreading of a path of length L: e^{-j beta0 L}/L on every component, for each path
// of a batch (three: the fields are finished two at a time and the last alone).
TEST_F(ReceiverLoopTest, BatchedPathTakesTheSpreadingOfItsLength) {
    PATH_BATCH batch;
    const CVec3 start{{2, 0}, {0, -1}, {0.5f, 0.25f}};
    const float lengths[] = {37.3f, 4.1f, 12.9f};
    for (const float length : lengths) {
        batch.start_path(start);
        batch.end_path(length, true);
    }
    batch.evaluate();
    const double beta0 = BASIC_PROBLEM_DATA::state().BETA0;
    for (int j = 0; j < 3; ++j) {
        const std::complex<double> spreading = std::polar(1.0 / lengths[j], -beta0 * lengths[j]);
        const CVec3& e = batch.field(j);
        for (const auto& [got, from] : {std::pair{e.x, start.x}, {e.y, start.y}, {e.z, start.z}}) {
            const std::complex<double> want = std::complex<double>(from) * spreading;
            // beta0 L (up to about 1900 rad) is rounded to single precision: 1e-4 rad.
            EXPECT_NEAR(got.real(), want.real(), 2e-4 * std::abs(want)) << j;
            EXPECT_NEAR(got.imag(), want.imag(), 2e-4 * std::abs(want)) << j;
        }
    }
}

// Where both parts of a complex product come out NaN, std::complex takes the library's
// product, which recovers infinite operands: (inf + j inf)(1 - j0) is NaN + j NaN worked
// out plainly but infinite from the library. A path whose field is infinite keeps that
// treatment in a batch full of ordinary paths.
TEST_F(ReceiverLoopTest, BatchedPathTakesTheLibraryProductOfInfiniteParts) {
    const float inf = std::numeric_limits<float>::infinity();
    const CVec3 ordinary{{1, 0.5f}, {0, -1}, {0.25f, 0}};
    const CVec3 infinite{{inf, inf}, {0, -1}, {-inf, inf}};
    PATH_BATCH batch;
    for (int j = 0; j < 9; ++j) {
        batch.start_path(j == 5 ? infinite : ordinary);
        // A path of no length keeps its phase at exactly 1 - j0.
        batch.end_path(j == 5 ? 0.0f : 3.0f, true);
    }
    batch.evaluate();
    const COMPLEX unit_phase(1.0f, -0.0f);
    volatile float no_length = 0.0f;  // kept from being folded at compile time
    const CVec3& e = batch.field(5);
    for (const auto& [got, from] : {std::pair{e.x, infinite.x}, {e.z, infinite.z}}) {
        const COMPLEX want = from * unit_phase / float(no_length);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof(COMPLEX)), 0) << got << " " << want;
        EXPECT_TRUE(std::isinf(got.real())) << got;
    }
}

TEST_F(ReceiverLoopTest, LaneWalksBuildThePathsOfSingleWalks) {
    const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes = THE_IMAGE_TREE::IMAGES();
    std::mt19937 random(13);
    std::uniform_int_distribution<int> image(0, int(nodes.size()) - 1);
    const WALK_TREE tree = WALK_TREE::build(nodes);
    LANE_WALKS walks;
    RAY_PATH alone;
    int found = 0;
    for (int k = 0; k < 20'000; ++k) {
        const Vec3 r = random_point(random);
        // Neighbours in the tree (as the loop walks them), or any images.
        std::vector<int> images(std::size_t(1 + k % 20));
        const int first = image(random);
        for (std::size_t j = 0; j < images.size(); ++j) {
            images[j] = k % 2 ? std::max(0, first - int(j)) : image(random);
        }
        walks.start(nodes, tree, images, r);
        for (std::size_t j = 0; j < images.size(); ++j) {
            int fail = -1;
            BUILD_PATH(nodes, images[j], r, alone, fail);
            if (fail != 0) continue;
            ++found;
            const RAY_PATH* path = walks.next();
            ASSERT_NE(path, nullptr) << k;
            ASSERT_EQ(walks.position(), j) << k;
            ASSERT_EQ(path->NUM_PATH_NODES, alone.NUM_PATH_NODES);
            for (int n = 0; n < alone.NUM_PATH_NODES; ++n) {
                ASSERT_EQ(path->THE_PATH[n].POINT, alone.THE_PATH[n].POINT);
                ASSERT_EQ(path->THE_PATH[n].WALL_NUMBER, alone.THE_PATH[n].WALL_NUMBER);
            }
        }
        ASSERT_EQ(walks.next(), nullptr) << k;
    }
    EXPECT_GT(found, 2000);
}

TEST_F(ReceiverLoopTest, BeamCullingNeverSkipsAReceiverThatMakesAPath) {
    const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes = THE_IMAGE_TREE::IMAGES();
    ASSERT_GT(nodes.size(), 300u);
    const BEAM_TABLE beams = BEAM_TABLE::build(nodes, {-1, -1, -0.5f}, {9, 7, 3.5f}, 1 << 24);
    std::mt19937 random(11);
    RAY_PATH path;
    long culled = 0, paths = 0;
    for (int k = 0; k < 400; ++k) {
        // A single receiver is a tile of no extent.
        RECEIVER_TILE tile;
        tile.CENTER = random_point(random);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            int fail = 1;
            BUILD_PATH(nodes, int(i), tile.CENTER, path, fail);
            const bool skipped = beams.outside(int(i), tile);
            culled += skipped;
            if (fail == 0) {
                ++paths;
                ASSERT_FALSE(skipped) << "image " << i << " receiver " << k;
            }
        }
    }
    EXPECT_GT(paths, 1000);
    EXPECT_GT(culled, long(0.6 * 400 * nodes.size()));
}

TEST_F(ReceiverLoopTest, ASetOfBoxesIsCulledAsEachBoxAlone) {
    // Sets of every size, boxes from points to a few metres, some holding an image.
    const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes = THE_IMAGE_TREE::IMAGES();
    const BEAM_TABLE beams = BEAM_TABLE::build(nodes, {-1, -1, -0.5f}, {9, 7, 3.5f}, 1 << 24);
    std::mt19937 random(17);
    std::uniform_real_distribution<float> extent(0.0f, 2.0f);
    long reached = 0;
    for (int count = 1; count <= BOX_SET::MAX; count += count < 8 ? 1 : 7) {
        BOX_SET boxes;
        std::vector<std::pair<Vec3, Vec3>> each;
        for (int b = 0; b < count; ++b) {
            const Vec3 center = b % 5 == 4 ? nodes[std::size_t(b) % nodes.size()].IMAGE.LOCATION
                                           : random_point(random);
            const Vec3 half = b % 3 == 0 ? Vec3{} : Vec3{extent(random), extent(random), extent(random)};
            boxes.add(center, half);
            each.emplace_back(center, half);
        }
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const std::uint64_t bits = beams.reaching(int(i), boxes);
            if (count < 64) {
                ASSERT_EQ(bits >> count, 0u) << count;
            }
            for (int b = 0; b < count; ++b) {
                const bool reaches = (bits >> b) & 1;
                reached += reaches;
                ASSERT_EQ(reaches, !beams.outside(int(i), each[std::size_t(b)].first,
                                                  each[std::size_t(b)].second))
                    << "image " << i << " box " << b << " of " << count;
            }
        }
    }
    EXPECT_GT(reached, 1000);
}

TEST_F(ReceiverLoopTest, ATileHoldingAnImageIsNeverCulledForIt) {
    // A receiver on an image is a stop, which culling must leave to the path code.
    const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes = THE_IMAGE_TREE::IMAGES();
    const BEAM_TABLE beams = BEAM_TABLE::build(nodes, {-30, -30, -30}, {30, 30, 30}, 1 << 24);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        RECEIVER_TILE tile;
        tile.CENTER = nodes[i].IMAGE.LOCATION;
        tile.HALF = {0.4f, 0.4f, 0.0f};
        ASSERT_FALSE(beams.outside(int(i), tile)) << i;
    }
}

TEST(ReceiverTiling, TilesAreAboutAMetreWhateverTheSpacing) {
    const std::pair<float, int> cases[] = {{0.5f, 2}, {0.1f, 10}, {0.3f, 3}, {0.25f, 4},
                                           {2.0f, 1}, {0.0f, 64}, {0.001f, 64}};
    for (const auto& [sep, side] : cases) EXPECT_EQ(RECEIVERS_PER_TILE_SIDE(sep), side) << sep;
}

// Every receiver of a grid lies in exactly one tile, of the block its column belongs to;
// each box holds its receivers, tiles span at most a metre and groups at most
// GROUP_SIDE tiles a side, and blocks take whole bands of group columns.
void check_grid_tiling(std::span<const Vec3> locations, int numu, int numv, float sep,
                       int block_receivers) {
    SCOPED_TRACE(testing::Message() << numu << " x " << numv << " at " << sep << " m");
    const RECEIVER_TILING tiling = MAKE_RECEIVER_TILING({locations, numu, numv}, block_receivers);
    const int side = RECEIVERS_PER_TILE_SIDE(sep);
    std::vector<int> seen(locations.size(), 0);
    auto holds = [](const Vec3& center, const Vec3& half, const Vec3& r) {
        for (int a = 0; a < 3; ++a) {
            if (!(std::fabs(r[a] - center[a]) <= half[a])) return false;
        }
        return true;
    };
    int next_receiver = 0;
    for (const RECEIVER_BLOCK& block : tiling.BLOCKS) {
        EXPECT_EQ(block.FIRST, next_receiver);
        next_receiver += block.COUNT;
        EXPECT_EQ(block.COUNT % numv, 0);
        for (int g = block.FIRST_GROUP; g < block.FIRST_GROUP + block.NUM_GROUPS; ++g) {
            const TILE_GROUP& group = tiling.GROUPS[std::size_t(g)];
            EXPECT_LE(group.NUM_TILES, GROUP_SIDE * GROUP_SIDE);
            for (int t = group.FIRST_TILE; t < group.FIRST_TILE + group.NUM_TILES; ++t) {
                const RECEIVER_TILE& tile = tiling.TILES[std::size_t(t)];
                EXPECT_LE(int(tile.RECEIVERS.size()), side * side);
                for (int a = 0; a < 3; ++a) {
                    EXPECT_LE(2.0f * tile.HALF[a], std::min(TILE_METRES, (side - 1) * sep) + 1e-3f);
                    EXPECT_LE(2.0f * group.HALF[a], (GROUP_SIDE * side - 1) * sep + 1e-3f);
                }
                for (const int i : tile.RECEIVERS) {
                    ++seen[std::size_t(i)];
                    EXPECT_GE(i, block.FIRST);
                    EXPECT_LT(i, block.FIRST + block.COUNT);
                    EXPECT_TRUE(holds(tile.CENTER, tile.HALF, locations[std::size_t(i)])) << i;
                    EXPECT_TRUE(holds(group.CENTER, group.HALF, locations[std::size_t(i)])) << i;
                }
            }
        }
    }
    EXPECT_EQ(next_receiver, int(locations.size()));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), std::ptrdiff_t(locations.size()));
}

TEST_F(ReceiverLoopTest, GridTilesAreSizedInMetresAndHoldEveryReceiverOnce) {
    // The room's 50 cm grid: tiles of 2 x 2 receivers.
    const THE_RECEIVERS::State& receivers = THE_RECEIVERS::state();
    ASSERT_EQ(receivers.NUMU, 16);
    ASSERT_EQ(receivers.NUMV, 12);
    std::vector<Vec3> locations;
    THE_RECEIVERS::LOOP_RECEIVERS(locations);
    check_grid_tiling(locations, 16, 12, 0.5f, 100);
    const RECEIVER_TILING tiling =
        MAKE_RECEIVER_TILING(THE_RECEIVERS::LOOP_RECEIVERS(locations), 100);
    ASSERT_EQ(tiling.BLOCKS.size(), 2u);
    EXPECT_EQ(tiling.TILES.size(), 8u * 6u);
    EXPECT_EQ(tiling.TILES[0].RECEIVERS, (std::vector<int>{0, 1, 12, 13}));
    // A 10 cm grid and a 2 m one, in one block and in many.
    for (const float sep : {0.1f, 2.0f}) {
        const int numu = 37, numv = 23;
        std::vector<Vec3> grid;
        for (int c = 0; c < numu; ++c) {
            for (int r = 0; r < numv; ++r) grid.push_back({0.3f + sep * c, -1.0f + sep * r, 1.1f});
        }
        check_grid_tiling(grid, numu, numv, sep, 1 << 30);
        check_grid_tiling(grid, numu, numv, sep, 500);
    }
}

// Records what the loop tells a sink, in the order receiver_done hands it back.
class RecordingSink final : public PATH_SINK {
  public:
    explicit RecordingSink(bool concurrent) : concurrent_(concurrent) {}
    bool concurrent() const override { return concurrent_; }
    void loop_start() override { log += "start\n"; }
    void loop_end() override { log += "end\n"; }
    void receiver_start(const Vec3& r, std::string& held) override {
        note_thread();
        held += "receiver " + std::to_string(r.x) + " " + std::to_string(r.y) + "\n";
    }
    void path_found(const RAY_PATH& path, const Vec3&, REAL pathlen, REAL magnitude,
                    std::string& held) override {
        note_thread();
        if (!(magnitude > REPORTED_FIELD)) held += "UNREPORTED PATH\n";
        held += std::to_string(path.NUM_PATH_NODES) + " " + std::to_string(pathlen) + "\n";
    }
    void receiver_end(std::string& held) override { held += "done\n"; }
    void receiver_done(const std::string& held) override {
        EXPECT_EQ(std::this_thread::get_id(), caller_);
        log += held;
    }
    std::string log;
    bool left_the_caller = false;

  private:
    void note_thread() {
        if (std::this_thread::get_id() != caller_) left_the_caller = true;
    }
    bool concurrent_;
    std::thread::id caller_ = std::this_thread::get_id();
};

TEST_F(ReceiverLoopTest, SinkHearsOfReportedPathsInReceiverOrderWhateverTheThreadCount) {
    std::vector<Vec3> locations;
    const RECEIVER_POINTS receivers = THE_RECEIVERS::LOOP_RECEIVERS(locations);
    std::vector<CVec3> plain(locations.size());
    FIND_RECEIVER_FIELDS(0, receivers, plain, nullptr);
    std::string one_thread;
    for (const char* threads : {"1", "3"}) {
        setenv("WAVIX_THREADS", threads, 1);
        for (const bool concurrent : {true, false}) {
            RecordingSink sink(concurrent);
            std::vector<CVec3> fields(locations.size());
            FIND_RECEIVER_FIELDS(0, receivers, fields, &sink);
            SCOPED_TRACE(testing::Message() << threads << " threads, concurrent " << concurrent);
            // The sink changes nothing of the fields.
            EXPECT_EQ(std::memcmp(fields.data(), plain.data(), fields.size() * sizeof(CVec3)), 0);
            EXPECT_EQ(sink.log.find("UNREPORTED"), std::string::npos);
            EXPECT_EQ(sink.log.substr(0, 6), "start\n");
            EXPECT_EQ(sink.log.substr(sink.log.size() - 4), "end\n");
            if (!concurrent) {
                EXPECT_FALSE(sink.left_the_caller);
            }
            if (one_thread.empty()) one_thread = sink.log;
            EXPECT_EQ(sink.log, one_thread);
        }
    }
    unsetenv("WAVIX_THREADS");
    EXPECT_NE(one_thread.find("receiver"), std::string::npos);
}

}  // namespace

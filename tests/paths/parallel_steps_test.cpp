// The steps before the receiver loop run on the loop's threads: the image tree (level by
// level), the loop's tables (the packed tree and the beam table) and the culling of the
// receiver groups. Nothing they make may depend on the thread count, and the beam table,
// which takes what the memory budget leaves after the tree, changes no field when the
// budget cuts it short.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/basic_problem_data.h"
#include "driver/input_file.h"
#include "driver/wavix.h"
#include "images/image_tree.h"
#include "paths/furnished_room.h"
#include "paths/path_and_field.h"
#include "results/receivers.h"
#include "support/wavix_test.h"

namespace {

using namespace PATH_AND_FIELD_CALCULATION;

// The bytes of a vector's elements (of types without padding).
template <typename T>
std::string bytes_of(const std::vector<T>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// The bytes of the nodes' members.
std::string bytes_of(const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes) {
    std::string bytes;
    auto put = [&bytes](const auto& value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
    };
    for (const THE_IMAGE_TREE::IMAGE_NODE& node : nodes) {
        const IMAGE_RECORD& image = node.IMAGE;
        put(image.LOCATION.x), put(image.LOCATION.y), put(image.LOCATION.z);
        put(image.WALL_NUMBER), put(image.ORIENTATION), put(image.POSITION);
        put(image.WINDOW_U), put(image.WINDOW_V), put(node.PARENT), put(node.LEVEL);
    }
    return bytes;
}

// Everything the steps make, as bytes.
struct MADE {
    std::size_t node_count = 0;
    std::string nodes, reach, names, counts, faces, links, first, planes, fields, statistics;
};

class ParallelStepsTest : public WavixTest {
  protected:
    void TearDown() override {
        unsetenv("WAVIX_THREADS");
        WavixTest::TearDown();
    }

    // Reads the deck's lines (a title line and comment lines are left out).
    static void read_deck(const std::vector<std::string>& lines) {
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        for (const std::string& line : lines) {
            if (line.empty() || line[0] == ' ') continue;
            THE_INPUT_FILE::DISPATCH_DECK_LINE(DeckLine(line));
        }
        WAVIX::INITIALIZATION();
    }

    // The tree, the tables and the fields on the given number of threads.
    static MADE make_on(const char* threads) {
        setenv("WAVIX_THREADS", threads, 1);
        THE_IMAGE_TREE::MAKE_IMAGE_TREE();
        const THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
        MADE made;
        made.node_count = tree.NODES.size();
        made.nodes = bytes_of(tree.NODES);
        made.reach = bytes_of(tree.REACH);
        for (std::int32_t k = 0; k < std::int32_t(tree.NODES.size()); ++k) {
            made.names += std::string(THE_IMAGE_TREE::NODE_NAME_OF(k).view());
            made.names += std::string(THE_IMAGE_TREE::PARENT_NAME_OF(k).view());
        }
        made.counts =
            bytes_of(std::vector<std::int64_t>{tree.NODE_SEQUENCE_NUMBER, tree.NLEVELS,
                                               tree.LIVE_IMAGES, std::int64_t(tree.PEAK_BYTES)});
        std::vector<Vec3> locations;
        const RECEIVER_POINTS receivers = THE_RECEIVERS::LOOP_RECEIVERS(locations);
        const LOOP_TABLES tables =
            LOOP_TABLES::build(CULLING::ON, receivers, INT_MAX, RECEIVER_THREADS());
        made.faces = bytes_of(tables.TREE.FACES);
        made.links = bytes_of(tables.TREE.LINKS);
        made.first = bytes_of(tables.BEAMS.FIRST);
        made.planes = bytes_of(tables.BEAMS.PLANES);
        std::vector<CVec3> fields(locations.size());
        FIND_RECEIVER_FIELDS(0, receivers, fields, nullptr);
        made.fields = bytes_of(fields);
        // The pairs left by the culling of the groups and tiles: their lists are the same
        // when their sums are, image by image, as the fields show.
        const LOOP_STATISTICS& s = LAST_LOOP_STATISTICS();
        made.statistics =
            bytes_of(std::vector<std::int64_t>{s.CANDIDATES, s.EVALUATED, s.VALID_PATHS});
        EXPECT_LT(s.EVALUATED, s.CANDIDATES);
        return made;
    }

    // The steps on one thread and on two and three give the same bytes.
    static void expect_same_on_any_thread_count(std::size_t least_nodes) {
        const MADE one = make_on("1");
        EXPECT_GE(one.node_count, least_nodes);
        for (const char* threads : {"2", "3"}) {
            SCOPED_TRACE(threads);
            const MADE many = make_on(threads);
            // (Compared as truths: the bytes are not worth printing.)
            EXPECT_TRUE(many.nodes == one.nodes);
            EXPECT_TRUE(many.reach == one.reach);
            EXPECT_TRUE(many.names == one.names);
            EXPECT_TRUE(many.counts == one.counts);
            EXPECT_TRUE(many.faces == one.faces);
            EXPECT_TRUE(many.links == one.links);
            EXPECT_TRUE(many.first == one.first);
            EXPECT_TRUE(many.planes == one.planes);
            EXPECT_TRUE(many.fields == one.fields);
            EXPECT_TRUE(many.statistics == one.statistics);
        }
    }
};

std::vector<std::string> furnished_room(const std::string& threshold, bool pruned) {
    std::vector<std::string> lines(std::begin(ROOM), std::end(ROOM));
    for (std::string& line : lines) {
        if (line.rfind("ETHRESHOLD", 0) == 0) line = "ETHRESHOLD " + threshold;
    }
    if (pruned) lines.push_back("PRUNE_BELOW_CUTOFF 12");
    return lines;
}

// The 196-panel office floor of the benchmarks at the given threshold, pruned, with a
// coarse grid of receivers.
std::vector<std::string> office_floor(const std::string& threshold) {
    std::ifstream deck(std::string(WAVIX_SOURCE_DIR) + "/bench/decks/office_floor_32.wvi");
    std::vector<std::string> lines;
    for (std::string line; std::getline(deck, line);) {
        if (line.rfind("ETHRESHOLD", 0) == 0) line = "ETHRESHOLD " + threshold;
        if (line.rfind("RCVRGRID", 0) == 0) line = "RCVRGRID G1 G2 200";
        lines.push_back(line);
    }
    lines.erase(lines.begin());  // the title
    lines.push_back("PRUNE_BELOW_CUTOFF 10");
    return lines;
}

TEST_F(ParallelStepsTest, FurnishedRoomIsTheSameOnAnyThreadCount) {
    read_deck(furnished_room("24", false));
    expect_same_on_any_thread_count(20000);
}

TEST_F(ParallelStepsTest, PrunedFurnishedRoomIsTheSameOnAnyThreadCount) {
    read_deck(furnished_room("40", true));
    ASSERT_TRUE(THE_IMAGE_TREE::state().PRUNE_BELOW_CUTOFF);
    expect_same_on_any_thread_count(15000);
}

TEST_F(ParallelStepsTest, FurnishedRoomWithItsDeadImagesIsTheSameOnAnyThreadCount) {
    read_deck(furnished_room("22", false));
    THE_IMAGE_TREE::state().KEEP_DEAD_IMAGES = true;
    expect_same_on_any_thread_count(10000);
}

TEST_F(ParallelStepsTest, PrunedOfficeFloorIsTheSameOnAnyThreadCount) {
    read_deck(office_floor("24"));
    ASSERT_EQ(THE_FLOOR_PLAN::state().NUM_WALLS, 196);
    expect_same_on_any_thread_count(20000);
}

// The beam table takes what the budget leaves after the tree's nodes and the loop's other
// tables: with a budget that holds it whole every image that can be culled has planes;
// with one that cuts it short some have none, and the fields stay the same to the bit.
TEST_F(ParallelStepsTest, ABeamTableCutShortByTheBudgetChangesNoField) {
    read_deck(furnished_room("20", false));
    THE_IMAGE_TREE::MAKE_IMAGE_TREE();
    const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes = THE_IMAGE_TREE::IMAGES();
    std::vector<Vec3> locations;
    const RECEIVER_POINTS receivers = THE_RECEIVERS::LOOP_RECEIVERS(locations);
    struct RUN {
        std::size_t planes = 0;
        std::int64_t unculled = 0, evaluated = 0;
        std::string fields;
    };
    auto run = [&] {
        const LOOP_TABLES tables = LOOP_TABLES::build(CULLING::ON, receivers, INT_MAX, 2);
        std::vector<CVec3> fields(locations.size());
        FIND_RECEIVER_FIELDS(0, receivers, fields, nullptr);
        return RUN{tables.BEAMS.PLANES.size(), tables.BEAMS.UNCULLED,
                   LAST_LOOP_STATISTICS().EVALUATED, bytes_of(fields)};
    };

    const LOOP_TABLES whole = LOOP_TABLES::build(CULLING::ON, receivers, INT_MAX, 2);
    EXPECT_EQ(whole.BEAMS.UNCULLED, 0);
    for (std::size_t k = 1; k < nodes.size(); ++k) {
        if (IMAGE_ORIENTATION_AXIS(nodes[k].IMAGE.ORIENTATION) < 0) continue;
        ASSERT_GT(whole.BEAMS.FIRST[k + 1], whole.BEAMS.FIRST[k]) << "image " << k;
    }
    const RUN full = run();
    ASSERT_GT(full.planes, 5 * nodes.size() / 2);

    // What the table's planes take besides the rest: a budget with room for half of them,
    // and one with room for none.
    THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
    const std::size_t held = THE_IMAGE_TREE::NODE_BYTES() + whole.TREE.bytes() +
                             nodes.size() * sizeof(int) + (nodes.size() + 1) * sizeof(std::int64_t);
    for (const std::size_t room : {full.planes / 2, std::size_t(0)}) {
        SCOPED_TRACE(room);
        tree.MEMORY_BUDGET = held + room * sizeof(BEAM_PLANE);
        const RUN cut = run();
        EXPECT_LE(cut.planes, room);
        EXPECT_GT(cut.unculled, std::int64_t(nodes.size() / 4));
        EXPECT_GT(cut.evaluated, full.evaluated);
        EXPECT_TRUE(cut.fields == full.fields);
    }
}

}  // namespace

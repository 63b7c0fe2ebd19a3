// The field bound of the pruning below the cutoff against the paths it stands for: every
// path the exact receiver loop finds in a furnished room is no stronger than the bound of
// its image, and the pruned tree and loop still find every path whose field reaches the
// cutoff, with the same field.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/basic_problem_data.h"
#include "driver/input_file.h"
#include "driver/wavix.h"
#include "images/field_bound.h"
#include "images/image_tree.h"
#include "paths/furnished_room.h"
#include "paths/path_and_field.h"
#include "results/receivers.h"
#include "sources/sources.h"
#include "support/wavix_test.h"

namespace {

using namespace PATH_AND_FIELD_CALCULATION;

// A path as the sink is told of it: its receiver, its walls from the source on, its
// length and field.
using PATH_KEY = std::tuple<REAL, REAL, REAL, std::vector<int>>;
struct PATH_SEEN {
    REAL pathlen, magnitude;
};

class Collector : public PATH_SINK {
  public:
    std::map<PATH_KEY, PATH_SEEN> paths;
    bool concurrent() const override { return false; }
    void loop_start() override {}
    void loop_end() override {}
    void receiver_start(const Vec3&, std::string&) override {}
    void path_found(const RAY_PATH& path, const Vec3& r, REAL pathlen, REAL magnitude,
                    std::string&) override {
        std::vector<int> walls;
        for (int k = path.NUM_PATH_NODES - 1; k >= 0; --k) {
            walls.push_back(path.THE_PATH[std::size_t(k)].WALL_NUMBER);
        }
        paths[{r.x, r.y, r.z, walls}] = {pathlen, magnitude};
    }
    void receiver_end(std::string&) override {}
    void receiver_done(const std::string&) override {}
};

class FieldBoundPathsTest : public WavixTest {
  protected:
    // The room at the given threshold, its tree built: exact without a prune line, pruned
    // with one ("PRUNE_BELOW_CUTOFF 6").
    void room(const std::string& threshold, const std::string& prune_line = "") {
        WAVIX::RESET_ALL_MODULES();
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        // Receivers 30 cm apart instead of the room's 50 cm.
        for (const char* line : ROOM) {
            if (!std::string(line).starts_with("RCVRGRID")) deck({line});
        }
        deck({"ETHRESHOLD " + threshold, "RCVRGRID G1 G2 30"});
        if (!prune_line.empty()) deck({prune_line});
        WAVIX::INITIALIZATION();
        THE_IMAGE_TREE::MAKE_IMAGE_TREE();
    }

    static std::map<PATH_KEY, PATH_SEEN> paths_of_every_receiver() {
        std::vector<Vec3> locations;
        const RECEIVER_POINTS receivers = THE_RECEIVERS::LOOP_RECEIVERS(locations);
        std::vector<CVec3> fields(locations.size());
        Collector sink;
        FIND_RECEIVER_FIELDS(0, receivers, fields, &sink);
        return sink.paths;
    }
};

TEST_F(FieldBoundPathsTest, NoPathOfTheExactLoopExceedsTheBoundOfItsImage) {
    for (const char* threshold : {"14", "20"}) {
        SCOPED_TRACE(threshold);
        room(threshold);
        const std::optional<FIELD_BOUND::WALL_BOUNDS> bounds = FIELD_BOUND::MAKE_WALL_BOUNDS(0);
        ASSERT_TRUE(bounds);
        // Each node's reach, and the node of each chain of walls.
        const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes = THE_IMAGE_TREE::IMAGES();
        std::vector<double> reach(nodes.size(), bounds->SOURCE_REACH);
        std::map<std::vector<int>, int> node_of{{{}, 0}};
        std::vector<std::vector<int>> chain_of(nodes.size());
        FIELD_BOUND::CHAIN chain;
        for (std::size_t k = 1; k < nodes.size(); ++k) {
            const std::vector<int>& parent = chain_of[std::size_t(nodes[k].PARENT)];
            chain.START(*bounds, parent);
            reach[k] = chain.CHILD_REACH(nodes[k].IMAGE);
            chain_of[k] = parent;
            chain_of[k].push_back(nodes[k].IMAGE.WALL_NUMBER);
            node_of[chain_of[k]] = int(k);
        }
        const double cutoff = BASIC_PROBLEM_DATA::state().ECUTOFF;
        const std::map<PATH_KEY, PATH_SEEN> paths = paths_of_every_receiver();
        ASSERT_GT(paths.size(), 20000u);
        double closest = 0;  // the largest share of its bound a path reaches
        for (const auto& [key, seen] : paths) {
            const double bound = cutoff * reach[std::size_t(node_of.at(std::get<3>(key)))] /
                                 double(seen.pathlen);
            EXPECT_LE(seen.magnitude, bound) << std::get<3>(key).size() << " reflections";
            closest = std::max(closest, double(seen.magnitude) / bound);
        }
        // The bound is no formality: some path comes within 3 dB of it.
        EXPECT_GT(closest, 0.7);
    }
}

TEST_F(FieldBoundPathsTest, PruningKeepsEveryPathThatReachesThePruningLevelWithItsField) {
    // Margin 0 prunes at the cutoff itself; with a margin of m dB every path down to m dB
    // below the cutoff stays, and the tree grows towards the exact one.
    struct Case {
        const char* threshold;
        double margin_db;
        std::size_t images_at_most_share;  // the pruned tree holds at most 1/share of the exact
    };
    for (const Case c : {Case{"14", 0, 2}, Case{"20", 0, 2}, Case{"14", 8, 1}}) {
        SCOPED_TRACE(std::string(c.threshold) + " dB, margin " + std::to_string(c.margin_db));
        room(c.threshold);
        const std::size_t exact_images = THE_IMAGE_TREE::IMAGES().size();
        const std::map<PATH_KEY, PATH_SEEN> exact = paths_of_every_receiver();
        room(c.threshold, "PRUNE_BELOW_CUTOFF " + std::to_string(c.margin_db));
        ASSERT_EQ(THE_IMAGE_TREE::state().PRUNE_MARGIN_DB, REAL(c.margin_db));
        const std::size_t images = THE_IMAGE_TREE::IMAGES().size();
        EXPECT_LT(images * c.images_at_most_share, exact_images);
        const std::map<PATH_KEY, PATH_SEEN> pruned = paths_of_every_receiver();
        EXPECT_LT(pruned.size() * c.images_at_most_share, exact.size());
        const double level =
            double(BASIC_PROBLEM_DATA::state().ECUTOFF) * std::pow(10.0, -c.margin_db / 20);
        int above = 0, below_cutoff = 0;
        for (const auto& [key, seen] : exact) {
            if (seen.magnitude < level) continue;
            ++above;
            if (seen.magnitude < BASIC_PROBLEM_DATA::state().ECUTOFF) ++below_cutoff;
            const auto kept = pruned.find(key);
            ASSERT_NE(kept, pruned.end()) << std::get<3>(key).size() << " reflections";
            EXPECT_EQ(kept->second.magnitude, seen.magnitude);
        }
        EXPECT_GT(above, 300);
        // The margin is no formality: it keeps many paths weaker than the cutoff.
        if (c.margin_db > 0) {
            EXPECT_GT(below_cutoff, 500);
        }
        // Every path the pruned run finds is one of the exact run's.
        for (const auto& [key, seen] : pruned) {
            const auto same = exact.find(key);
            ASSERT_NE(same, exact.end());
            EXPECT_EQ(same->second.magnitude, seen.magnitude);
        }
    }
}

}  // namespace

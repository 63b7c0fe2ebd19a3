// The split of a receiver's paths at the pruning level (WEAK_PATHS_GRID) in a furnished
// room: the bound that counts a path's transmissions is never below the path's field, so
// no path at or above the level is called weak; the strong and the weak parts add up to
// the plain field; and a receiver of the grid on a coarse point gets its own strong field
// with its own weak power added.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "core/basic_problem_data.h"
#include "driver/wavix.h"
#include "images/image_tree.h"
#include "paths/furnished_room.h"
#include "paths/path_and_field.h"
#include "results/receivers.h"
#include "support/wavix_test.h"

namespace {

using namespace PATH_AND_FIELD_CALCULATION;

double power_of(const CVec3& e) {
    return std::norm(std::complex<double>(e.x)) + std::norm(std::complex<double>(e.y)) +
           std::norm(std::complex<double>(e.z));
}

double distance(const CVec3& a, const CVec3& b) {
    return std::sqrt(power_of(a + COMPLEX(-1.0f) * b));
}

class WeakPathsTest : public WavixTest {
  protected:
    // The room with receivers 40 cm apart from (0.4, 0.4) to (7.6, 5.2): 19 x 13 of them,
    // on which a coarse grid 120 cm apart falls every third receiver. extra: more lines.
    void room(const std::string& threshold, const std::vector<std::string>& extra = {}) {
        WAVIX::RESET_ALL_MODULES();
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        for (const char* line : ROOM) {
            if (!std::string(line).starts_with("RCVRGRID")) deck({line});
        }
        deck({"ETHRESHOLD " + threshold, "POINT H1 0.4 0.4 1.1", "POINT H2 7.6 5.2 1.1",
              "RCVRGRID H1 H2 40"});
        for (const std::string& line : extra) deck({line});
        WAVIX::INITIALIZATION();
        THE_IMAGE_TREE::MAKE_IMAGE_TREE();
        receivers = THE_RECEIVERS::LOOP_RECEIVERS(locations);
    }

    std::vector<Vec3> locations;
    RECEIVER_POINTS receivers;
};

TEST_F(WeakPathsTest, NoPathExceedsItsBoundSoNoPathAtTheLevelIsWeak) {
    struct Case {
        const char* threshold;
        const char* prune;  // a PRUNE_BELOW_CUTOFF line, or none
    };
    for (const Case c :
         {Case{"14", ""}, Case{"20", "PRUNE_BELOW_CUTOFF 6"}, Case{"20", "PRUNE_BELOW_CUTOFF 0"}}) {
        SCOPED_TRACE(std::string(c.threshold) + " dB " + c.prune);
        room(c.threshold, std::string(c.prune).empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.prune});
        const double level = THE_IMAGE_TREE::PRUNING_LEVEL();
        const std::optional<PATH_SPLIT> split = PATH_SPLIT::MAKE(level, false);
        ASSERT_TRUE(split);
        const PANEL_TABLE panels = PANEL_TABLE::build();
        const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes = THE_IMAGE_TREE::IMAGES();
        PATH_BATCH batch;
        RAY_PATH path;
        std::vector<int> crossed;
        int strong = 0, weak = 0, strong_at_level = 0;
        double tightest = 1e30;  // smallest bound / |E|
        for (std::size_t i = 0; i < locations.size(); ++i) {
            const Vec3& r = locations[i];
            for (int k = int(nodes.size()) - 1; k >= 0; --k) {
                int fail = 1;
                BUILD_PATH(nodes, k, r, path, fail);
                if (fail != 0) continue;
                batch.clear();
                FIND_PATH_FIELD(panels, path, r, crossed, batch, &*split);
                batch.evaluate();
                const double e = std::sqrt(power_of(batch.field(0)));
                if (e == 0) continue;
                ASSERT_LE(e, batch.bound(0)) << path.NUM_PATH_NODES << " reflections";
                tightest = std::min(tightest, batch.bound(0) / e);
                if (e >= level) {
                    ASSERT_FALSE(batch.weak(0));
                    ++strong_at_level;
                }
                (batch.weak(0) ? weak : strong) += 1;
            }
        }
        // Both classes are well filled, and the bound is not loose everywhere.
        EXPECT_GT(strong_at_level, 200);
        EXPECT_GT(weak, 5000);
        EXPECT_GT(strong, strong_at_level);
        EXPECT_LT(tightest, 1.5);
    }
}

TEST_F(WeakPathsTest, StrongAndWeakPartsAddUpToThePlainField) {
    room("20");
    const LOOP_TABLES tables = LOOP_TABLES::build(CULLING::OFF, receivers, 1 << 30, 1);
    const std::optional<PATH_SPLIT> keep = PATH_SPLIT::MAKE(THE_IMAGE_TREE::PRUNING_LEVEL(), false);
    const std::optional<PATH_SPLIT> drop = PATH_SPLIT::MAKE(THE_IMAGE_TREE::PRUNING_LEVEL(), true);
    ASSERT_TRUE(keep && drop);
    FIELD_SCRATCH scratch;
    const PANEL_TABLE& panels = tables.PANELS;
    const std::vector<THE_IMAGE_TREE::IMAGE_NODE>& nodes = THE_IMAGE_TREE::IMAGES();
    double weak_share_largest = 0;
    for (std::size_t i = 0; i < locations.size(); i += 7) {
        const Vec3& r = locations[i];
        CVec3 plain, strong, strong_only;
        WEAK_PART weak;
        FIND_THE_FIELD(tables, tables.IMAGES_NEWEST_FIRST, r, plain, scratch, PATH_REPORT{});
        PATH_REPORT split_report;
        split_report.split = &*keep;
        split_report.weak = &weak;
        FIND_THE_FIELD(tables, tables.IMAGES_NEWEST_FIRST, r, strong, scratch, split_report);
        PATH_REPORT drop_report;
        drop_report.split = &*drop;
        FIND_THE_FIELD(tables, tables.IMAGES_NEWEST_FIRST, r, strong_only, scratch, drop_report);
        // The weak paths dropped early leave the strong sum as it is, bit for bit.
        EXPECT_EQ(strong_only, strong);
        // Coherent sums of two parts against one: float rounding of the sums only.
        const double scale = std::sqrt(power_of(strong)) + std::sqrt(power_of(weak.FIELD));
        EXPECT_LE(distance(strong + weak.FIELD, plain), 1e-5 * scale);
        // The weak power is the incoherent sum of the weak paths, found one by one.
        double power = 0;
        RAY_PATH path;
        std::vector<int> crossed;
        PATH_BATCH batch;
        for (const int k : tables.IMAGES_NEWEST_FIRST) {
            int fail = 1;
            BUILD_PATH(nodes, k, r, path, fail);
            if (fail != 0) continue;
            batch.clear();
            FIND_PATH_FIELD(panels, path, r, crossed, batch, &*keep);
            batch.evaluate();
            if (batch.weak(0)) power += power_of(batch.field(0));
        }
        const double weak_power = weak.POWER[0] + weak.POWER[1] + weak.POWER[2];
        EXPECT_NEAR(weak_power, power, 1e-9 * power);
        weak_share_largest = std::max(weak_share_largest, weak_power / power_of(plain));
    }
    // The weak paths are no formality here.
    EXPECT_GT(weak_share_largest, 0.01);
}

TEST_F(WeakPathsTest, AReceiverOnACoarsePointGetsItsStrongFieldWithItsOwnWeakPower) {
    room("20", {"WEAK_PATHS_GRID 120"});
    std::vector<CVec3> fields(locations.size());
    FIND_RECEIVER_FIELDS(0, receivers, fields, nullptr);
    ASSERT_EQ(receivers.NUMU, 19);
    ASSERT_EQ(receivers.NUMV, 13);
    EXPECT_EQ(LAST_WEAK_GRID().NUMU, 7);
    EXPECT_EQ(LAST_WEAK_GRID().NUMV, 5);
    EXPECT_EQ(LAST_WEAK_GRID().LEVEL, THE_IMAGE_TREE::PRUNING_LEVEL());

    const LOOP_TABLES tables = LOOP_TABLES::build(CULLING::OFF, receivers, 1 << 30, 1);
    const std::optional<PATH_SPLIT> keep = PATH_SPLIT::MAKE(THE_IMAGE_TREE::PRUNING_LEVEL(), false);
    ASSERT_TRUE(keep);
    FIELD_SCRATCH scratch;
    int checked = 0;
    for (int c = 0; c < receivers.NUMU; c += 3) {
        for (int k = 0; k < receivers.NUMV; k += 3) {
            const std::size_t i = std::size_t(c * receivers.NUMV + k);
            CVec3 strong;
            WEAK_PART weak;
            PATH_REPORT report;
            report.split = &*keep;
            report.weak = &weak;
            FIND_THE_FIELD(tables, tables.IMAGES_NEWEST_FIRST, locations[i], strong, scratch,
                           report);
            const double expected =
                power_of(strong) + weak.POWER[0] + weak.POWER[1] + weak.POWER[2];
            EXPECT_NEAR(power_of(fields[i]), expected, 1e-5 * expected) << c << ", " << k;
            // The components keep the strong field's direction and phases.
            const double scale = std::sqrt(expected / power_of(strong));
            EXPECT_LE(distance(fields[i], COMPLEX(REAL(scale)) * strong),
                      1e-5 * std::sqrt(expected));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 35);
}

TEST_F(WeakPathsTest, OtherReceiversIgnoreTheLine) {
    room("20");
    std::vector<CVec3> plain(locations.size());
    FIND_RECEIVER_FIELDS(0, receivers, plain, nullptr);
    THE_IMAGE_TREE::state().WEAK_PATHS_SPACING_CM = 120;
    RECEIVER_POINTS not_a_grid{receivers.LOCATIONS};
    std::vector<CVec3> fields(locations.size());
    FIND_RECEIVER_FIELDS(0, not_a_grid, fields, nullptr);
    EXPECT_EQ(fields, plain);
    EXPECT_EQ(LAST_WEAK_GRID().NUMU, 0);
}

}  // namespace

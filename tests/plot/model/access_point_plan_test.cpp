// The access-point plan on a hand-made building: three rooms of three receivers, a receiver
// inside a wall, and a candidate position in each room.
#include "plot/model/access_point_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace wavix_plot;

// Powers in dB re 1 V/m stand for dBm here: the conversion is 20 log10(E), so that each field
// is chosen by its power.
const FieldConversion kPower{FieldUnit::Db};

float field_of(double dbm) {
    return static_cast<float>(std::pow(10.0, dbm / 20));
}

// Rooms A (receivers 0-2), B (3-5), C (6-8); receiver 9 lies inside a wall (no field from any
// position). At -67 dBm:
//   position 1, in A: -60 dBm in A, -65 dBm at 3 and 4 of B          -> reaches 5
//   position 2, in B: -60 dBm in B, -65 dBm at 2 (A) and 6 (C)        -> reaches 5
//   position 3, in C: -60 dBm in C                                    -> reaches 3
// Everything else -80 dBm.
FloatMatrix three_rooms() {
    const double own = -60, near = -65, far = -80;
    const std::vector<std::vector<double>> dbm = {
        {own, own, own, near, near, far, far, far, far},
        {far, far, near, own, own, own, near, far, far},
        {far, far, far, far, far, far, own, own, own},
    };
    FloatMatrix fields;
    fields.rows = 3;
    fields.columns = 10;
    for (const auto& row : dbm) {
        for (const double p : row) fields.values.push_back(field_of(p));
        fields.values.push_back(0.0f);  // the receiver inside the wall
    }
    return fields;
}

TEST(AccessPointPlan, CoverageCountsOnlyReceiversOutsideWalls) {
    const FloatMatrix fields = three_rooms();
    const PositionCoverage coverage(fields, kPower, -67);
    EXPECT_EQ(coverage.counted_receivers(), 9u);
    EXPECT_FALSE(coverage.counted(9));
    const std::vector<double> shares = coverage_per_position(coverage);
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_DOUBLE_EQ(shares[0], 5.0 / 9);
    EXPECT_DOUBLE_EQ(shares[1], 5.0 / 9);
    EXPECT_DOUBLE_EQ(shares[2], 3.0 / 9);
    // At -64 dBm only each room's own position counts.
    EXPECT_DOUBLE_EQ(coverage_per_position(PositionCoverage(fields, kPower, -64))[1], 3.0 / 9);
}

TEST(AccessPointPlan, GreedyChoiceTakesTheMostNewReceiversEachTime) {
    const FloatMatrix fields = three_rooms();
    const PositionCoverage coverage(fields, kPower, -67);
    // Positions 1 and 2 both reach 5: the lower number first. Then position 3 adds 6, 7, 8
    // (3 receivers) where position 2 adds only 5 and 6; position 2 last, adding receiver 5.
    EXPECT_EQ(choose_positions(coverage, 1), (std::vector<std::size_t>{0}));
    EXPECT_EQ(choose_positions(coverage, 2), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(choose_positions(coverage, 3), (std::vector<std::size_t>{0, 2, 1}));

    const AccessPointPlan plan = evaluate_plan(coverage, {0, 2}, AccessPointSettings{});
    EXPECT_EQ(plan.counted, 9u);
    EXPECT_DOUBLE_EQ(plan.coverage, 8.0 / 9);  // receiver 5 stays below
    ASSERT_EQ(plan.cumulative_coverage.size(), 2u);
    EXPECT_DOUBLE_EQ(plan.cumulative_coverage[0], 5.0 / 9);
    EXPECT_DOUBLE_EQ(plan.cumulative_coverage[1], 8.0 / 9);
    // Position 1 serves A and 3, 4; position 3 serves C.
    EXPECT_EQ(plan.served, (std::vector<std::size_t>{5, 3}));
    EXPECT_EQ(plan.receivers[9].server, -1);
}

TEST(AccessPointPlan, OverlappingAccessPointsGetDifferentChannelsUnlessThereIsOnlyOne) {
    const FloatMatrix fields = three_rooms();
    const PositionCoverage coverage(fields, kPower, -67);
    // Positions 1 and 2 share receivers 2, 3, 4; 2 and 3 share receiver 6; 1 and 3 nothing.
    EXPECT_EQ(coverage.overlap(0, 1), 3u);
    EXPECT_EQ(coverage.overlap(1, 2), 1u);
    EXPECT_EQ(coverage.overlap(0, 2), 0u);
    // Plan order 1, 3, 2: position 3 shares nothing with 1 and takes channel 1 (the lower on
    // a tie); position 2 overlaps both on channel 1 (4 receivers) and takes channel 2.
    EXPECT_EQ(assign_channels(coverage, {0, 2, 1}, 3), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(assign_channels(coverage, {0, 2, 1}, 2), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(assign_channels(coverage, {0, 2, 1}, 1), (std::vector<int>{1, 1, 1}));
    // Order 1, 2, 3: position 3 overlaps 2 (channel 2) and not 1: channel 1.
    EXPECT_EQ(assign_channels(coverage, {0, 1, 2}, 3), (std::vector<int>{1, 2, 1}));
}

double sinr_closed_form(double signal_dbm, const std::vector<double>& others_dbm, double noise_dbm) {
    double interference = 0;
    for (const double p : others_dbm) interference += std::pow(10.0, p / 10);
    return 10 * std::log10(std::pow(10.0, signal_dbm / 10) /
                           (interference + std::pow(10.0, noise_dbm / 10)));
}

TEST(AccessPointPlan, SinrCountsOnlyTheOtherAccessPointsOfTheServersChannel) {
    const FloatMatrix fields = three_rooms();
    const PositionCoverage coverage(fields, kPower, -67);
    AccessPointSettings settings;  // -67 dBm, -95 dBm noise, 3 channels
    const AccessPointPlan plan = evaluate_plan(coverage, {0, 2, 1}, settings);
    ASSERT_EQ(plan.channels, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(plan.served, (std::vector<std::size_t>{3, 3, 3}));
    EXPECT_DOUBLE_EQ(plan.coverage, 1.0);

    // Receiver 2: served by position 1 (-60 dBm, channel 1), position 3 (-80 dBm) shares the
    // channel, position 2 (-65 dBm) is on channel 2: SINR 19.87 dB, MCS 2 (18 dB), 25.8 Mb/s.
    const ReceiverService& r2 = plan.receivers[2];
    EXPECT_EQ(r2.server, 0);
    EXPECT_NEAR(r2.power_dbm, -60, 1e-5);
    EXPECT_NEAR(r2.sinr_db, sinr_closed_form(-60, {-80}, -95), 1e-4);
    EXPECT_DOUBLE_EQ(r2.rate_mbps, 25.8);
    // Receiver 3: position 2 (-60 dBm) alone on channel 2: 35 dB over the noise, MCS 7 (31 dB).
    const ReceiverService& r3 = plan.receivers[3];
    EXPECT_EQ(r3.server, 2);
    EXPECT_NEAR(r3.sinr_db, 35.0, 1e-4);
    EXPECT_DOUBLE_EQ(r3.rate_mbps, 86.0);

    // On one channel, receiver 2 also hears position 2 at -65 dBm: 4.8 dB, below MCS 0.
    settings.channels = 1;
    const AccessPointPlan shared = evaluate_plan(coverage, {0, 2, 1}, settings);
    EXPECT_NEAR(shared.receivers[2].sinr_db, sinr_closed_form(-60, {-80, -65}, -95), 1e-4);
    EXPECT_DOUBLE_EQ(shared.receivers[2].rate_mbps, 0.0);
}

// Six receivers; at -67 dBm (powers in dBm, -95 and below reach nothing):
//   position 1: -66 dBm at 0 and 1                      -> reaches 0, 1
//   position 2: -61 dBm at 0 and 1                      -> reaches 0, 1 (stronger than 1)
//   position 3: -65 dBm at 2, -70 dBm at 0 and 1        -> reaches 2
//   position 4: -65 dBm at 2, -80 dBm at 3              -> reaches 2 (and more power at 3)
//   position 5: -50 dBm everywhere, but no candidate (inside a wall)
//   position 6: -60 dBm at 3, but no candidate (outside the building)
// Receivers 3, 4 and 5 no candidate reaches.
FloatMatrix tie_and_stop() {
    const double none = -90;
    const std::vector<std::vector<double>> dbm = {
        {-66, -66, none, none, none, none}, {-61, -61, none, none, none, none},
        {-70, -70, -65, none, none, none},  {-95, -95, -65, -80, -95, -95},
        {-50, -50, -50, -50, -50, -50},     {none, none, none, -60, none, none},
    };
    FloatMatrix fields;
    fields.rows = dbm.size();
    fields.columns = 6;
    for (const auto& row : dbm)
        for (const double p : row) fields.values.push_back(field_of(p));
    return fields;
}

TEST(AccessPointPlan, TiesGoToTheLargerSummedBestServerPowerAndThePlanStopsWhenNothingIsAdded) {
    const FloatMatrix fields = tie_and_stop();
    PositionCoverage coverage(fields, kPower, -67);
    coverage.exclude(4);
    coverage.exclude(5);
    // First, positions 1 and 2 add two receivers each: 2 gives 2 x 10^-6.1 mW against
    // 2 x 10^-6.6 mW (the other four receivers alike). Then 3 and 4 add receiver 2 each; with
    // position 2 serving 0 and 1, both give 10^-6.5 mW at 2, and at 3 position 4 gives
    // 10^-8 mW where 3 leaves 10^-9 mW: position 4. Then no candidate adds a receiver.
    EXPECT_EQ(choose_positions(coverage, 4), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(choose_positions(coverage, 1), (std::vector<std::size_t>{1}));

    const AccessPointPlan plan = evaluate_plan(coverage, {1, 3}, AccessPointSettings{});
    EXPECT_EQ(plan.counted, 6u);
    EXPECT_EQ(plan.reachable, 3u);
    EXPECT_EQ(plan.covered, 3u);
    EXPECT_DOUBLE_EQ(plan.coverage, 1.0);
    EXPECT_EQ(plan.cumulative_coverage, (std::vector<double>{2.0 / 3, 1.0}));

    // Without the exclusions position 5 reaches every receiver: it alone is the plan.
    const PositionCoverage open(fields, kPower, -67);
    EXPECT_EQ(open.reachable_receivers(), 6u);
    EXPECT_EQ(choose_positions(open, 3), (std::vector<std::size_t>{4}));

    // Equal sums, the same powers at other receivers: the lower position.
    const FloatMatrix mirrored = [] {
        FloatMatrix m;
        m.rows = 2;
        m.columns = 2;
        m.values = {field_of(-60), field_of(-80), field_of(-80), field_of(-60)};
        return m;
    }();
    EXPECT_EQ(choose_positions(PositionCoverage(mirrored, kPower, -67), 1),
              (std::vector<std::size_t>{0}));
    // Above every power, nothing is chosen.
    EXPECT_TRUE(choose_positions(PositionCoverage(mirrored, kPower, -50), 2).empty());
}

TEST(AccessPointPlan, MedianIsTheLargestValueHalfTheReceiversReach) {
    EXPECT_EQ(upper_median({4, 1, 3, 2}), 3);
    EXPECT_EQ(upper_median({5, 9, 1}), 5);
    EXPECT_EQ(upper_median({-std::numeric_limits<double>::infinity(), 2}), 2);
    EXPECT_TRUE(std::isnan(upper_median({})));
}

}  // namespace

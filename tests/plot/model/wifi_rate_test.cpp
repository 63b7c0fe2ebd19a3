// The rate of the 802.11ax link from the SINR: the MCS table and its thresholds, each
// threshold being the MCS's sensitivity above the noise floor.
#include "plot/model/wifi_rate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using wavix_plot::highest_mcs;
using wavix_plot::rate_mbps;

TEST(WifiRate, RateIsThatOfTheHighestMcsWhoseSensitivityAboveTheNoiseIsReached) {
    // With a -95 dBm noise floor, MCS 0 needs -82 + 95 = 13 dB, MCS 11 needs -52 + 95 = 43 dB.
    const struct {
        double sinr_db, noise_dbm;
        int mcs;
        double rate;
    } cases[] = {
        {13.0, -95, 0, 8.6},      // exactly at the threshold of MCS 0
        {12.999, -95, -1, 0.0},   // just below: no link
        {-20.0, -95, -1, 0.0},
        {15.999, -95, 0, 8.6},    // MCS 1 needs 16 dB
        {16.0, -95, 1, 17.2},
        {30.0, -95, 6, 77.4},     // -65 dBm sensitivity
        {36.0, -95, 8, 103.2},
        {42.99, -95, 10, 129.0},
        {43.0, -95, 11, 143.4},   // the top of the table
        {80.0, -95, 11, 143.4},
        {8.0, -90, 0, 8.6},       // a higher noise floor lowers every required SINR
        {7.9, -90, -1, 0.0},
        {-std::numeric_limits<double>::infinity(), -95, -1, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(highest_mcs(c.sinr_db, c.noise_dbm), c.mcs) << c.sinr_db << " dB";
        EXPECT_DOUBLE_EQ(rate_mbps(c.sinr_db, c.noise_dbm), c.rate) << c.sinr_db << " dB";
    }
    EXPECT_DOUBLE_EQ(wavix_plot::required_sinr_db(0, -95), 13.0);
    EXPECT_DOUBLE_EQ(wavix_plot::required_sinr_db(11, -95), 43.0);
}

TEST(WifiRate, SinrIsSignalOverInterferencePlusNoiseInMilliwatts) {
    // -60 dBm against -80 dBm of interference and -95 dBm of noise.
    const double s = 1e-6, i = 1e-8, n = std::pow(10.0, -9.5);
    EXPECT_NEAR(wavix_plot::sinr_db(s, i, n), 10 * std::log10(s / (i + n)), 1e-12);
    EXPECT_NEAR(wavix_plot::sinr_db(s, 0, n), 35.0, 1e-12);
    EXPECT_NEAR(wavix_plot::milliwatts(-95), n, 1e-24);
}

}  // namespace

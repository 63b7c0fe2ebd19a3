// The rate of a Wi-Fi link at a signal-to-interference-plus-noise ratio: 802.11ax (HE),
// 20 MHz channel, one spatial stream, 0.8 us guard interval.
#pragma once

#include <array>

namespace wavix_plot {

inline constexpr int kMcsCount = 12;

// PHY rate of MCS 0 to 11 in Mb/s.
inline constexpr std::array<double, kMcsCount> kMcsRateMbps = {
    8.6, 17.2, 25.8, 34.4, 51.6, 68.8, 77.4, 86.0, 103.2, 114.7, 129.0, 143.4};

// Minimum receiver sensitivity of MCS 0 to 11 for a 20 MHz channel, dBm.
inline constexpr std::array<double, kMcsCount> kMcsSensitivityDbm = {
    -82, -79, -77, -74, -70, -66, -65, -64, -59, -57, -54, -52};

// The SINR an MCS needs: its sensitivity above the noise floor, in dB.
double required_sinr_db(int mcs, double noise_dbm);

// The highest MCS whose required SINR `sinr_db` reaches (at or above), or -1 below MCS 0.
int highest_mcs(double sinr_db, double noise_dbm);

// The PHY rate of that MCS in Mb/s; 0 below MCS 0.
double rate_mbps(double sinr_db, double noise_dbm);

// Signal over interference plus noise in dB, powers in mW: 10 log10(S / (I + N)).
double sinr_db(double signal_mw, double interference_mw, double noise_mw);

// 10^(dBm / 10).
double milliwatts(double dbm);

}  // namespace wavix_plot

/*
 * Turns powers into an SINR, and an SINR with the noise floor into the highest MCS it supports and
 * that MCS's rate.
 */
#include "plot/model/wifi_rate.h"

#include <cmath>

namespace wavix_plot {

double required_sinr_db(int mcs, double noise_dbm) {
    return kMcsSensitivityDbm[static_cast<std::size_t>(mcs)] - noise_dbm;
}

// The sensitivities rise with the MCS, so the last match is the highest. At -95 dBm noise, 14 dB
// passes MCS 0 (13) but not MCS 1 (16).
int highest_mcs(double sinr_db, double noise_dbm) {
    int best = -1;
    for (int mcs = 0; mcs < kMcsCount; ++mcs)
        if (sinr_db >= required_sinr_db(mcs, noise_dbm)) best = mcs;
    return best;
}

double rate_mbps(double sinr_db, double noise_dbm) {
    const int mcs = highest_mcs(sinr_db, noise_dbm);
    return mcs < 0 ? 0.0 : kMcsRateMbps[static_cast<std::size_t>(mcs)];
}

double sinr_db(double signal_mw, double interference_mw, double noise_mw) {
    return 10 * std::log10(signal_mw / (interference_mw + noise_mw));
}

double milliwatts(double dbm) {
    return std::pow(10.0, dbm / 10);
}

}  // namespace wavix_plot

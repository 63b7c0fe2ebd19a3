// Whether a coverage level can be trusted with the run's threshold. The run leaves out every
// path weaker than its cutoff; at a receiver near the level those paths can decide whether it
// is covered. A level is trusted when it lies at least 10 dB above the cutoff; the threshold
// that puts the cutoff 15 dB below it is the one to run with.
#pragma once

#include <optional>
#include <string>

#include "plot/model/field_units.h"
#include "plot/readers/manifest_reader.h"

namespace wavix_plot {

// The least distance of a trusted level above the cutoff, and the distance a rerun aims at.
inline constexpr double kTrustedMarginDb = 10.0;
inline constexpr double kRerunMarginDb = 15.0;

struct LevelTrust {
    std::string level_text;  // the level as given, with its unit: "-67 dBm"
    double level_dbm = 0.0;  // the same as the power an isotropic antenna receives
    double cutoff_dbm = 0.0;
    double threshold_db = 0.0;
    bool trusted = true;
    // The whole threshold, in dB, that puts the cutoff kRerunMarginDb below the level.
    int needed_threshold_db = 0;
};

// The cutoff as the power an isotropic antenna receives, dBm: the run's "cutoff_dbm", or else
// P = E^2 lambda^2 / (8 pi eta0) of its cutoff field; nothing when neither is known.
std::optional<double> cutoff_power_dbm(const RunManifest& run);

// The threshold a level needs: T = threshold + cutoff - level + 15, rounded up to a whole dB.
int needed_threshold_db(double threshold_db, double cutoff_dbm, double level_dbm);

// The level (in the unit of `conversion`, with its receiving gain) judged against the run's
// cutoff; nothing when the run tells no cutoff, or the level cannot be read as a power (a
// field unit without the frequency, or a field of 0 V/m or less).
std::optional<LevelTrust> judge_level(const RunManifest& run, const FieldConversion& conversion,
                                      double level);

// "Coverage at -67 dBm is not trustworthy: ... Run with ETHRESHOLD 41 or more."
std::string untrusted_level_text(const LevelTrust& trust);

}  // namespace wavix_plot

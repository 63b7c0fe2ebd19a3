#include "plot/model/level_trust.h"

#include <algorithm>
#include <cmath>

#include "plot/readers/number_text.h"

namespace wavix_plot {

namespace {

// The field (V/m) a level in a field unit stands for; nothing for a level no field has.
std::optional<double> field_of_level(FieldUnit unit, double level) {
    switch (unit) {
        case FieldUnit::Dbuv:
            return std::pow(10.0, (level - 120) / 20);
        case FieldUnit::Db:
            return std::pow(10.0, level / 20);
        case FieldUnit::Vm:
            if (level > 0) return level;
            return std::nullopt;
        case FieldUnit::Dbm:
            break;
    }
    return std::nullopt;
}

// The level as the power an isotropic antenna receives, dBm: the receiving gain taken off a
// power, a field converted at the run's wavelength.
std::optional<double> isotropic_level_dbm(const FieldConversion& conversion, double level) {
    if (conversion.unit == FieldUnit::Dbm) return level - conversion.rx_gain_dbi;
    const std::optional<double> field = field_of_level(conversion.unit, level);
    if (!field || !(conversion.wavelength_m > 0)) return std::nullopt;
    return received_power_dbm(*field, conversion.wavelength_m, conversion.eta0_ohm);
}

}  // namespace

std::optional<double> cutoff_power_dbm(const RunManifest& run) {
    if (run.cutoff_dbm) return run.cutoff_dbm;
    if (run.cutoff_field_v_per_m > 0 && run.wavelength_m > 0)
        return received_power_dbm(run.cutoff_field_v_per_m, run.wavelength_m, run.eta0_ohm);
    return std::nullopt;
}

int needed_threshold_db(double threshold_db, double cutoff_dbm, double level_dbm) {
    const double needed = threshold_db + cutoff_dbm - level_dbm + kRerunMarginDb;
    // A value a rounding error above a whole dB is that whole dB; the manifest's threshold
    // and cutoff and the level keep it within a few thousand dB, clamped to be sure.
    const double whole = std::ceil(needed - 1e-9);
    if (!(whole > -1e6)) return -1000000;  // also NaN
    return static_cast<int>(std::min(whole, 1e6));
}

std::optional<LevelTrust> judge_level(const RunManifest& run, const FieldConversion& conversion,
                                      double level) {
    const std::optional<double> cutoff = cutoff_power_dbm(run);
    const std::optional<double> level_dbm = isotropic_level_dbm(conversion, level);
    if (!cutoff || !level_dbm) return std::nullopt;
    LevelTrust trust;
    trust.level_text = number_text("%g", level) + " " + unit_label(conversion.unit);
    const bool plain_dbm = conversion.unit == FieldUnit::Dbm && conversion.rx_gain_dbi == 0.0;
    if (!plain_dbm)
        trust.level_text +=
            " (" + number_text("%.1f", *level_dbm) + " dBm at an isotropic antenna)";
    trust.level_dbm = *level_dbm;
    trust.cutoff_dbm = *cutoff;
    trust.threshold_db = run.threshold_db;
    trust.trusted = *level_dbm >= *cutoff + kTrustedMarginDb;
    trust.needed_threshold_db = needed_threshold_db(run.threshold_db, *cutoff, *level_dbm);
    return trust;
}

std::string untrusted_level_text(const LevelTrust& trust) {
    return "Coverage at " + trust.level_text +
           " is not trustworthy: the run left out paths weaker than " +
           number_text("%.1f", trust.cutoff_dbm) + " dBm (ETHRESHOLD " +
           number_text("%g", trust.threshold_db) + " dB), and a level needs that cutoff " +
           number_text("%g", kTrustedMarginDb) + " dB or more below it. Run with ETHRESHOLD " +
           std::to_string(trust.needed_threshold_db) + " or more.";
}

}  // namespace wavix_plot

// The quantity a heat map shows for a peak field |E| (V/m): received power in dBm, the field
// in dB re 1 uV/m or dB re 1 V/m, or the field in V/m.
#pragma once

#include <optional>
#include <string>

namespace wavix_plot {

enum class FieldUnit { Dbm, Dbuv, Db, Vm };

// "dbm", "dbuv", "db", "vm"; nothing for any other word.
std::optional<FieldUnit> unit_from_word(const std::string& word);

// "dBm", "dBµV/m", "dB re 1 V/m", "V/m".
std::string unit_label(FieldUnit unit);

// What converts a field to the unit: the frequency and receiving antenna gain for dBm.
struct FieldConversion {
    FieldUnit unit = FieldUnit::Dbm;
    double wavelength_m = 0.0;
    double eta0_ohm = 376.730313;
    double rx_gain_dbi = 0.0;

    // The value of a peak field e > 0 in the unit. Received power of an isotropic antenna,
    // P = |E|^2 lambda^2 / (8 pi eta0), plus the receiving gain.
    double value_of(double e) const;
    bool logarithmic() const { return unit != FieldUnit::Vm; }
    // One sentence for the page: how the unit follows from the field.
    std::string statement() const;
};

// Received power in dBm of an isotropic receiving antenna in a peak field e (V/m).
double received_power_dbm(double e, double wavelength_m, double eta0_ohm);

}  // namespace wavix_plot

/*
 * Turns a peak field in V/m into one of four units and supplies the words that go with it. A unit
 * word selects the enumerator, and value_of and statement then switch on it, so number and
 * explanation follow the same choice. The functions keep no state between calls.
 */
#include "plot/model/field_units.h"

#include <cmath>
#include <cstdio>

#include "plot/readers/number_text.h"

namespace wavix_plot {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

std::optional<FieldUnit> unit_from_word(const std::string& word) {
    if (word == "dbm") return FieldUnit::Dbm;
    if (word == "dbuv") return FieldUnit::Dbuv;
    if (word == "db") return FieldUnit::Db;
    if (word == "vm") return FieldUnit::Vm;
    return std::nullopt;
}

std::string unit_label(FieldUnit unit) {
    switch (unit) {
        case FieldUnit::Dbm:
            return "dBm";
        case FieldUnit::Dbuv:
            return "dB\xC2\xB5V/m";
        case FieldUnit::Db:
            return "dB re 1 V/m";
        case FieldUnit::Vm:
            return "V/m";
    }
    return "";
}

// In decibels term by term: the product |E|^2 lambda^2 of a weak field or a short wavelength
// would underflow to zero.
double received_power_dbm(double e, double wavelength_m, double eta0_ohm) {
    // The +30 turns dBW into dBm. For e = 1 V/m, 0.125 m and 376.73 ohm: 0 - 18.06 - 39.76 + 30 =
    // -27.82 dBm. A field of 0 gives -infinity.
    return 20 * std::log10(e) + 20 * std::log10(wavelength_m) -
           10 * std::log10(8 * kPi * eta0_ohm) + 30;
}

double FieldConversion::value_of(double e) const {
    switch (unit) {
        case FieldUnit::Dbm:
            return received_power_dbm(e, wavelength_m, eta0_ohm) + rx_gain_dbi;
        case FieldUnit::Dbuv:
            // 120 dB is the factor of a million from V to uV: 0.001 V/m gives -60 + 120 = 60.
            return 20 * std::log10(e) + 120;
        case FieldUnit::Db:
            return 20 * std::log10(e);
        case FieldUnit::Vm:
            return e;
    }
    return e;
}

// At 1 V/m the logarithm is zero, so value_of(1.0) is exactly the constant offset of the dBm
// formula, gain included; %+.2f prints its sign, which joins it to the text before.
std::string FieldConversion::statement() const {
    switch (unit) {
        case FieldUnit::Dbm:
            return "Received power of an isotropic receiving antenna, P = "
                   "|E|\xC2\xB2\xC2\xB7\xCE\xBB\xC2\xB2/(8\xCF\x80\xC2\xB7\xCE\xB7\xE2\x82\x80) "
                   "with |E| the peak field, \xCE\xBB = " +
                   number_text("%.5g", wavelength_m) +
                   " m and \xCE\xB7\xE2\x82\x80 = " + number_text("%.6g", eta0_ohm) +
                   " \xCE\xA9, plus a receiving antenna gain of " + number_text("%g", rx_gain_dbi) +
                   " dBi: P in dBm = 20 log10(|E| / 1 V/m) " + number_text("%+.2f", value_of(1.0)) +
                   " dB.";
        case FieldUnit::Dbuv:
            return "Field strength in dB\xC2\xB5V/m = 20 log10(|E| / 1 \xC2\xB5V/m), |E| the peak "
                   "field.";
        case FieldUnit::Db:
            return "Field strength in dB re 1 V/m = 20 log10(|E| / 1 V/m), |E| the peak field.";
        case FieldUnit::Vm:
            return "Field strength |E| in V/m, the peak field.";
    }
    return "";
}

}  // namespace wavix_plot

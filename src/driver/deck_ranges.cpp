#include "driver/deck_ranges.h"

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>

#include "core/basic_problem_data.h"
#include "driver/deck_commands.h"
#include "driver/deck_diagnostics.h"
#include "images/image_tree.h"
#include "io/console.h"
#include "io/records.h"
#include "reports/panel_characteristics.h"
#include "results/receivers.h"
#include "results/transmitter_grid.h"
#include "sources/sources.h"

namespace DECK_RANGES {

namespace {

using RECORDS::FREE;

// The largest value an F10.2 field holds: the power and the threshold in the headers of
// the result files.
constexpr double F10_2_MAX = 9999999.99;
constexpr double F10_2_MIN = -999999.99;

[[noreturn]] void stop(int keyword, const std::string& why, std::string_view first,
                       const std::string& second) {
    DECK_DIAGNOSTICS::EXPLAIN(DECK_DIAGNOSTICS::LINE_OF_COMMAND(keyword), why);
    CONSOLE::FATAL({FREE(first), FREE(second)});
}

// The value on the console line of the message (free format).
std::string value_line(REAL value, std::string_view unit) {
    return FREE(value, unit).substr(1);
}

// The value in the explanation on standard error.
std::string plain(REAL value, std::string_view unit) {
    std::ostringstream out;
    out << value << unit;
    return out.str();
}

// Whether a single-precision value computed as `exact` (in double) is finite.
bool fits_float(double exact) {
    return std::fabs(exact) <= double(FLT_MAX);
}

// The wavelength c/(f 1e6) and the wavenumber of a frequency in MHz must be finite and
// not zero.
bool frequency_in_range(REAL mhz) {
    if (!(mhz > 0)) return true;  // a missing or negative frequency is stopped elsewhere
    const double hertz = double(mhz) * 1e6;
    return fits_float(hertz) && fits_float(299792458.0 / hertz);
}

// Which result files of this run print the power and the threshold in F10.2.
struct PrintedIn {
    bool power = false, threshold = false;
};

PrintedIn printed_in() {
    const THE_RECEIVERS::State& r = THE_RECEIVERS::state();
    const bool single = BASIC_PROBLEM_DATA::state().GEOMETRY_FLAG != 'Y' &&
                        TRANSMITTER_GRID::state().XMIT_GRID_FLAG == 0;
    const bool rpl_line = r.IRCVR_SEMAPHORE == 1 && r.RPLFLAG == 1;
    PrintedIn p;
    p.power = single && (rpl_line || (r.IRCVR_SEMAPHORE == 2 && r.TBLFLAG == 1));
    p.threshold = single && (rpl_line || r.IRCVR_SEMAPHORE == 3);
    return p;
}

// Stops the run when a value of the deck does not fit the F10.2 field in which the
// result files of this run print it (quantity: "radiated power", "threshold").
void require_f10_2(int keyword, std::string_view quantity, REAL value, std::string_view unit,
                   std::string_view limit) {
    if (value >= F10_2_MIN && value <= F10_2_MAX) return;
    stop(keyword,
         "a " + std::string(quantity) + " of " + plain(value, unit) +
             " does not fit the 10 columns (F10.2) that the result files of this run print it "
             "in" + std::string(limit),
         "Fatal error: the " + std::string(quantity) + " does not fit its field in the result "
         "files:",
         value_line(value, unit));
}

void check_frequencies() {
    const REAL f = BASIC_PROBLEM_DATA::state().FREQ_MHZ;
    const std::string range =
        " is beyond what single precision can compute with: its wavelength (m) or "
        "wavenumber would be infinite or zero. Give the frequency in MHz (2.4 GHz is 2400)";
    if (!frequency_in_range(f)) {
        stop(DECK_COMMANDS::K_FREQUENCY, "the frequency of " + plain(f, " MHz") + range,
             "Fatal error: the frequency is outside the range of single precision:",
             value_line(f, " MHz"));
    }
    const PANEL_CHARACTERISTICS::State& sweep = PANEL_CHARACTERISTICS::state();
    if (sweep.IREFFREQFLAG != 1) return;
    for (const REAL g : {sweep.FREQ_START, sweep.FREQ_STOP}) {
        if (frequency_in_range(g)) continue;
        stop(DECK_COMMANDS::K_REFFREQ, "the REFFREQ frequency of " + plain(g, " MHz") + range,
             "Fatal error: the frequency is outside the range of single precision:",
             value_line(g, " MHz"));
    }
}

void check_power(const PrintedIn& printed) {
    const REAL p = SOURCE_BASE_CLASS::state().SOURCE_POWER;
    const REAL eta0 = BASIC_PROBLEM_DATA::state().ETA0;
    if (p < 0) {
        stop(DECK_COMMANDS::K_SOURCE_POWER,
             "the radiated power is negative: every field would be the square root of a "
             "negative number. Give the power in mW (e.g. SOURCE_POWER 100)",
             "Fatal error: the radiated power is negative:", value_line(p, " mW"));
    }
    // The isotropic field sqrt(P eta0 0.001/(2 pi)) is computed from P eta0.
    if (!fits_float(double(p) * eta0)) {
        stop(DECK_COMMANDS::K_SOURCE_POWER,
             "a radiated power of " + plain(p, " mW") +
                 " is too large for the single-precision fields it gives: the isotropic "
                 "field would be infinite. The power is in mW (100 mW is 20 dBm)",
             "Fatal error: the radiated power is too large for single precision:",
             value_line(p, " mW"));
    }
    if (printed.power) {
        require_f10_2(DECK_COMMANDS::K_SOURCE_POWER, "radiated power", p, " mW",
                      ": at most 9999999.99 mW");
    }
}

void check_threshold(const PrintedIn& printed) {
    const REAL t = BASIC_PROBLEM_DATA::state().ETHRESHOLD;
    const REAL p = SOURCE_BASE_CLASS::state().SOURCE_POWER;
    const double eiso = std::sqrt(double(p) * BASIC_PROBLEM_DATA::state().ETA0 * 0.001 / 6.283185);
    // The cutoff is eiso 10^(-t/20), with the power of ten computed on its own.
    const double factor = std::pow(10.0, -double(t) / 20);
    if (!fits_float(factor) || !fits_float(eiso * factor)) {
        stop(DECK_COMMANDS::K_ETHRESHOLD,
             "a threshold of " + plain(t, " dB") +
                 " puts the cutoff field beyond the range of single precision; the threshold "
                 "is in dB below the isotropic level (usually 15 to 30)",
             "Fatal error: the threshold is outside the range of single precision:",
             value_line(t, " dB"));
    }
    if (printed.threshold) require_f10_2(DECK_COMMANDS::K_ETHRESHOLD, "threshold", t, " dB", "");
}

// The margin of PRUNE_BELOW_CUTOFF lowers the level the field bound is compared with: a
// negative one would raise it above the cutoff and drop paths the cutoff keeps.
void check_prune_margin() {
    const THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
    const REAL m = tree.PRUNE_MARGIN_DB;
    if (!tree.PRUNE_BELOW_CUTOFF || (m >= 0 && std::isfinite(m))) return;
    stop(DECK_COMMANDS::K_PRUNE_BELOW_CUTOFF,
         "a margin of " + plain(m, " dB") +
             " is not allowed: the margin is how far (dB) below the cutoff field the pruning "
             "level lies, a finite number of at least 0 (0 prunes at the cutoff itself); a "
             "negative margin would drop paths at or above the cutoff",
         "Fatal error: the margin of PRUNE_BELOW_CUTOFF must be 0 dB or more:",
         value_line(m, " dB"));
}

}  // namespace

void CHECK_DECK_RANGES() {
    const PrintedIn printed = printed_in();
    check_frequencies();
    check_power(printed);
    check_threshold(printed);
    check_prune_margin();
}

}  // namespace DECK_RANGES

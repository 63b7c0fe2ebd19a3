/*
 * Keeps the problem's constants, settings and derived wave quantities in one shared State. The
 * reading and setting functions store what the input gives, and BASIC_INITIALIZATION derives the
 * wave quantities from it, so the speed of light and the frequency must be set before.
 */
#include "core/basic_problem_data.h"

#include <cmath>
#include <ctime>

#include "io/console.h"
#include "io/records.h"

namespace BASIC_PROBLEM_DATA {

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

void INITIALIZE_CONSTANTS() {
    State& s = state();
    s.PI2 = 1.5707964f;
    s.TPI = 6.2831855f;
    // Worked out in double and rounded to REAL once, at the end.
    s.CLIGHT = REAL(1.0 / std::sqrt(double(s.EPS0) * double(s.MU0)));
    s.ETA0 = REAL(std::sqrt(double(s.MU0) / double(s.EPS0)));
    s.ETA_OVER_FOUR_PI = s.ETA0 / 12.566371f;
}

namespace {

// One real from the given columns of a command line, or the unreadable-line stop.
void read_one_real(const DeckLine& line, int first, int last, REAL& value) {
    // Works on a copy, so the setting changes only after a successful read.
    REAL read = value;
    if (!RECORDS::READ_LIST(line.view(), first, last, read)) {
        CONSOLE::FATAL(
            {RECORDS::FREE("Fatal error! Cannot read input line:"), RECORDS::FREE(line)});
    }
    value = read;
}

}  // namespace

void READ_THE_FREQ(const DeckLine& line) {
    read_one_real(line, 10, 80, state().FREQ_MHZ);
}

void READ_THRESHOLD(const DeckLine& line) {
    read_one_real(line, 11, 80, state().ETHRESHOLD);
}

void SET_RAY_LIST_FLAG() {
    state().IRAYLIST_FLAG = 1;
}

void SET_GEOMETRY_ONLY_FLAG() {
    state().GEOMETRY_FLAG = 'Y';
}

void BASIC_INITIALIZATION() {
    State& s = state();
    RT11DATE(s.DAY);
    // A frequency of zero would give no finite wavelength here; REQUIRE_POSITIVE_FREQUENCY rules
    // that out.
    s.WAVE = s.CLIGHT / (s.FREQ_MHZ * 1000000.0f);
    s.TOLERANCE = s.WAVE / 100.0f;
    s.BETA0 = 6.2831855f / s.WAVE;
}

// `month` runs from 1 to 12: for 3 the name starts at position 6, "Mar".
FixedText<11> FORMAT_RT11DATE(int year, int month, int day) {
    static constexpr std::string_view MONTHS = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::string text = RECORDS::FMT_I(day, 2) + "-" +
                       std::string(MONTHS.substr(3 * (month - 1), 3)) + "-" +
                       RECORDS::FMT_I(year, 4);
    return FixedText<11>(text);
}

void RT11DATE(FixedText<11>& day) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0.
    day = FORMAT_RT11DATE(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void REQUIRE_POSITIVE_FREQUENCY() {
    // The negated test also stops NaN, for which `<= 0` would be false.
    if (!(state().FREQ_MHZ > 0.0f)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: the operating frequency must be positive."),
                        RECORDS::FREE("Give it on a FREQUENCY line, in MHz: ", state().FREQ_MHZ)});
    }
}

}  // namespace BASIC_PROBLEM_DATA

#include <cmath>

#include "core/basic_problem_data.h"
#include "io/console.h"
#include "io/records.h"
#include "scene/points.h"
#include "sources/sources.h"

namespace SOURCE_BASE_CLASS {

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

void READ_SOURCE_POWER(const DeckLine& line) {
    REAL power = state().SOURCE_POWER;
    if (!RECORDS::READ_LIST(line.view(), 14, 120, power)) {
        CONSOLE::FATAL(
            {RECORDS::FREE("Fatal error! Cannot read input line:"), RECORDS::FREE(line)});
    }
    state().SOURCE_POWER = power;
}

void READ_SOURCE_LOCATION(const DeckLine& line) {
    // Columns 1-15 hold the keyword written out; the point's name follows.
    Name10 name;
    if (!RECORDS::READ_LIST(line.view(), 16, 120, name)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: error reading the source location.")});
    }
    Vec3 xyz;
    THE_POINTS::LOOK_UP_COORDS(name, xyz.x, xyz.y, xyz.z);
    state().SOURCE_LOCATION = xyz;
}

REAL CUTOFF_FIELD(REAL threshold_db) {
    return state().EISO * std::pow(10.0f, -threshold_db / 20.0f);
}

void SET_CUTOFF_FIELD_STRENGTH() {
    State& s = state();
    BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();

    // Isotropic radiator of power P (W): |E| at 1 m = sqrt(eta0*P/(2 pi)), peak.
    s.EISO = std::sqrt(s.SOURCE_POWER * basic.ETA0 * 0.001f / 6.283185f);
    basic.ECUTOFF = CUTOFF_FIELD(basic.ETHRESHOLD);

    CONSOLE::Console& console = CONSOLE::console();
    console.line(RECORDS::FREE("Threshold Levels"));
    console.line(RECORDS::FREE("Radiated Power:", s.SOURCE_POWER));
    console.line(RECORDS::FREE("Isotropic Level Field Strength: ", s.EISO));
    console.line(RECORDS::FREE("User threshold ", basic.ETHRESHOLD, " dB below isotropic."));
    console.line(RECORDS::FREE("Hence the cutoff field strength: ", basic.ECUTOFF));
    // A zero cutoff (no power, or a threshold so deep that it underflows) drops nothing;
    // its level in dB is minus infinity, said in words rather than as a number.
    if (basic.ECUTOFF == 0.0f) {
        console.line(RECORDS::FREE("Cutoff in dB re: 1 V/m: ", "-infinity (no cutoff)"));
    } else {
        console.line(RECORDS::FREE("Cutoff in dB re: 1 V/m: ", 20.0f * std::log10(basic.ECUTOFF)));
    }
    console.pause();
}

}  // namespace SOURCE_BASE_CLASS

// Named points and materials: the two tables every geometry and wall command refers to.
#include "scene/points.h"

#include <string>

#include "core/basic_problem_data.h"
#include "io/console.h"
#include "io/records.h"
#include "scene/itu_materials.h"

namespace THE_POINTS {

// The one table of points, built on the first call and shared by all the functions of this
// namespace.
State& state() {
    static State s;
    return s;
}

// Assigning a fresh State also sets INTERNAL_NAME back, so generated names start again at
// XYZ0000001.
void reset() {
    state() = State{};
}

// Appends one point and files its name in ENTRY_OF_NAME, which RETURN_COORDS searches. A point
// must therefore be read before a line that refers to it.
void READ_POINT(const DeckLine& line) {
    State& s = state();
    if (s.NUM_POINTS >= MAX_POINTS) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: too many point definitions!"),
                        RECORDS::FREE("The maximum number of points that can be "),
                        RECORDS::FREE("defined is: ", MAX_POINTS)});
    }
    // The entry is counted before it is read: a failing line stays in the table.
    ++s.NUM_POINTS;
    s.XYZPOINT.emplace_back();
    // The reference stays valid to the end of the function because nothing below adds to XYZPOINT.
    POINT_ENTRY& entry = s.XYZPOINT.back();
    if (!RECORDS::READ_LIST(line.view(), 6, 80, entry.NAME, entry.XYZ.x, entry.XYZ.y,
                            entry.XYZ.z)) {
        CONSOLE::FATAL(
            {RECORDS::FREE("Fatal error! Cannot read input line:"), RECORDS::FREE(line)});
    }
    // The failing duplicate stays in the table, but its name keeps its first entry.
    if (!s.ENTRY_OF_NAME.try_emplace(entry.NAME, s.NUM_POINTS - 1).second) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: all the points must have unique names!")});
    }
}

// Writes xyz only when the name is found; an unknown name stops the run, so callers need no check
// of their own.
void RETURN_COORDS(const Name10& name, Vec3& xyz) {
    const State& s = state();
    const auto found = s.ENTRY_OF_NAME.find(name);
    if (found != s.ENTRY_OF_NAME.end()) {
        xyz = s.XYZPOINT[std::size_t(found->second)].XYZ;
        return;
    }
    CONSOLE::FATAL({RECORDS::FREE("Fatal error: cannot find a named point!"),
                    RECORDS::FREE("Cannot find: ", name)});
}

void LOOK_UP_COORDS(const Name10& name, REAL& x, REAL& y, REAL& z) {
    Vec3 xyz;
    RETURN_COORDS(name, xyz);
    x = xyz.x;
    y = xyz.y;
    z = xyz.z;
}

// Makes a point at the given coordinates under a fresh name and returns that name to the caller.
// The counter lives in INTERNAL_NAME itself: XYZ0000099 is read as 99, raised to 100 and written
// back as XYZ0000100.
void ADD_POINT_WITH_NEW_NAME(REAL x, REAL y, REAL z, Name10& name) {
    State& s = state();
    // Characters 4 to 10 of the last generated name count the generated points.
    long number = 0;
    for (std::size_t i = 3; i < 10; ++i) number = number * 10 + (s.INTERNAL_NAME[i] - '0');
    ++number;
    // Digits are written from the right, with leading zeros. The loop ends when i reaches 2, so
    // the unsigned index never wraps below zero.
    for (std::size_t i = 9; i >= 3; --i) {
        s.INTERNAL_NAME[i] = char('0' + number % 10);
        number /= 10;
    }
    name = s.INTERNAL_NAME;

    // The point goes through the POINT command itself, so it meets the same capacity and
    // uniqueness checks and keeps its coordinates to seven significant digits.
    const std::string command = "POINT " + name.str() + " " + RECORDS::FMT_E(x, 15, 7) + " " +
                                RECORDS::FMT_E(y, 15, 7) + " " + RECORDS::FMT_E(z, 15, 7);
    READ_POINT(DeckLine(command));
}

// Takes in every point of the table, whether a wall uses it or not. With no points the start
// values come back unchanged, so xmin is greater than xmax and ymin greater than ymax.
void FIND_XY_SIZE(REAL& xmin, REAL& xmax, REAL& ymin, REAL& ymax) {
    xmin = 1.0E+38f;
    ymin = 1.0E+38f;
    xmax = -1.0E+38f;
    ymax = -1.0E+38f;
    for (const POINT_ENTRY& entry : state().XYZPOINT) {
        if (entry.XYZ.x > xmax) xmax = entry.XYZ.x;
        if (entry.XYZ.y > ymax) ymax = entry.XYZ.y;
        if (entry.XYZ.x < xmin) xmin = entry.XYZ.x;
        if (entry.XYZ.y < ymin) ymin = entry.XYZ.y;
    }
}

}  // namespace THE_POINTS

namespace THE_MATERIALS {

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

namespace {

// A new entry, counted before it is read: a failing line stays in the table.
MATERIAL_ENTRY& new_entry() {
    State& s = state();
    if (s.NUM_MATERIALS >= MAX_MATERIALS) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: too many material definitions!"),
                        RECORDS::FREE("The maximum number of materials that can be "),
                        RECORDS::FREE("defined is: ", MAX_MATERIALS)});
    }
    ++s.NUM_MATERIALS;
    // The reference holds only until the next entry is added, so each reader finishes one entry
    // before another is begun.
    return s.MATERIAL.emplace_back();
}

// Expects entry to be the last one in the table: the loop stops before it, as otherwise it would
// match itself. A linear search is enough for at most MAX_MATERIALS entries.
void require_unique_name(const MATERIAL_ENTRY& entry) {
    const State& s = state();
    for (int i = 0; i < s.NUM_MATERIALS - 1; ++i) {
        if (s.MATERIAL[i].NAME == entry.NAME) {
            CONSOLE::FATAL(
                {RECORDS::FREE("Fatal error: all the materials must have unique names!")});
        }
    }
}

[[noreturn]] void cannot_read(const DeckLine& line) {
    CONSOLE::FATAL({RECORDS::FREE("Fatal error! Cannot read input line:"), RECORDS::FREE(line)});
}

// Fills the entry from its kind's formulas, so ITU_KIND must already be a valid index. The
// formulas take GHz: 2400 MHz is passed as 2.4.
void evaluate_itu(MATERIAL_ENTRY& entry, REAL freq_mhz) {
    const ITU_MATERIALS::PARAMETERS p = ITU_MATERIALS::EVALUATE(
        ITU_MATERIALS::KINDS[std::size_t(entry.ITU_KIND)], double(freq_mhz) / 1000.0);
    entry.EPSR = REAL(p.EPSR);
    entry.SIGMA = REAL(p.SIGMA);
    entry.MUR = 1;
    entry.ITU_FREQ_MHZ = freq_mhz;
}

// Does not return for an unknown name. The reference points into the table, so it must not be kept
// while materials are still being added.
const MATERIAL_ENTRY& find_entry(const Name10& name) {
    for (const MATERIAL_ENTRY& entry : state().MATERIAL) {
        if (entry.NAME == name) return entry;
    }
    CONSOLE::FATAL({RECORDS::FREE("Fatal error: cannot find a named material!"),
                    RECORDS::FREE("Cannot find: ", name)});
}

}  // namespace

void READ_MATERIAL(const DeckLine& line) {
    MATERIAL_ENTRY& entry = new_entry();
    if (!RECORDS::READ_LIST(line.view(), 9, 80, entry.NAME, entry.EPSR, entry.SIGMA, entry.MUR)) {
        cannot_read(line);
    }
    // The deck gives the conductivity in mS/m.
    entry.SIGMA = entry.SIGMA / 1000.0f;
    // The name can be compared only now, after READ_LIST has filled it in.
    require_unique_name(entry);
}

void READ_ITU_MATERIAL(const DeckLine& line) {
    MATERIAL_ENTRY& entry = new_entry();
    FixedText<20> kind;
    if (!RECORDS::READ_LIST(line.view(), 13, 80, entry.NAME, kind)) cannot_read(line);
    // The formulas are evaluated at the frequency of the FREQUENCY line above.
    const REAL freq = BASIC_PROBLEM_DATA::state().FREQ_MHZ;
    // Written as a negated test so that a NaN stops the run too, not only zero or a negative
    // frequency.
    if (!(freq > 0)) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: ITU_MATERIAL must follow the FREQUENCY line!"),
                        RECORDS::FREE("Frequency (MHz): ", freq)});
    }
    entry.ITU_KIND = ITU_MATERIALS::FIND_KIND(kind.trimmed());
    if (entry.ITU_KIND < 0) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: unknown ITU material kind: " + std::string(kind.trimmed())),
                        RECORDS::FREE("The kinds are: " + ITU_MATERIALS::KIND_LIST())});
    }
    evaluate_itu(entry, freq);
    require_unique_name(entry);
}

// Gives the stored values; for an ITU material these belong to the frequency in force when its
// line was read.
void FIND_MATERIAL_PARAMETERS(const Name10& name, REAL& epsr, REAL& sigma, REAL& mur) {
    const MATERIAL_ENTRY& entry = find_entry(name);
    epsr = entry.EPSR;
    sigma = entry.SIGMA;
    mur = entry.MUR;
}

void MATERIAL_PARAMETERS_AT(const Name10& name, REAL freq_mhz, REAL& epsr, REAL& sigma,
                            REAL& mur) {
    // A copy on purpose: evaluating at freq_mhz must not change the table entry, which keeps its
    // values for the deck's frequency.
    MATERIAL_ENTRY entry = find_entry(name);
    if (entry.ITU_KIND >= 0) evaluate_itu(entry, freq_mhz);
    epsr = entry.EPSR;
    sigma = entry.SIGMA;
    mur = entry.MUR;
}

}  // namespace THE_MATERIALS

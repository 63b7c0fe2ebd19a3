// Named points and materials: the two tables every geometry and wall command refers to.
#include "scene/points.h"

#include <string>

#include "io/console.h"
#include "io/records.h"

namespace THE_POINTS {

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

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

void ADD_POINT_WITH_NEW_NAME(REAL x, REAL y, REAL z, Name10& name) {
    State& s = state();
    // Characters 4 to 10 of the last generated name count the generated points.
    long number = 0;
    for (std::size_t i = 3; i < 10; ++i) number = number * 10 + (s.INTERNAL_NAME[i] - '0');
    ++number;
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

void READ_MATERIAL(const DeckLine& line) {
    State& s = state();
    if (s.NUM_MATERIALS >= MAX_MATERIALS) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: too many material definitions!"),
                        RECORDS::FREE("The maximum number of materials that can be "),
                        RECORDS::FREE("defined is: ", MAX_MATERIALS)});
    }
    ++s.NUM_MATERIALS;
    s.MATERIAL.emplace_back();
    MATERIAL_ENTRY& entry = s.MATERIAL.back();
    if (!RECORDS::READ_LIST(line.view(), 9, 80, entry.NAME, entry.EPSR, entry.SIGMA, entry.MUR)) {
        CONSOLE::FATAL(
            {RECORDS::FREE("Fatal error! Cannot read input line:"), RECORDS::FREE(line)});
    }
    // The deck gives the conductivity in mS/m.
    entry.SIGMA = entry.SIGMA / 1000.0f;
    for (int i = 0; i < s.NUM_MATERIALS - 1; ++i) {
        if (s.MATERIAL[i].NAME == entry.NAME) {
            CONSOLE::FATAL(
                {RECORDS::FREE("Fatal error: all the materials must have unique names!")});
        }
    }
}

void FIND_MATERIAL_PARAMETERS(const Name10& name, REAL& epsr, REAL& sigma, REAL& mur) {
    for (const MATERIAL_ENTRY& entry : state().MATERIAL) {
        if (entry.NAME == name) {
            epsr = entry.EPSR;
            sigma = entry.SIGMA;
            mur = entry.MUR;
            return;
        }
    }
    CONSOLE::FATAL({RECORDS::FREE("Fatal error: cannot find a named material!"),
                    RECORDS::FREE("Cannot find: ", name)});
}

}  // namespace THE_MATERIALS

// A small computing deck for end-to-end tests: one brick room with two walls and a floor,
// a dipole and one receiver, 17 lines. Lines 2-4 are the run settings and line 14 the
// source's position, so that a test can blank or change them; extra lines follow line 17.
#pragma once

#include <string>

inline std::string room_deck(const std::string& settings, const std::string& extra = "",
                             const std::string& source_line = "SOURCE_LOCATION TX\n") {
    return "One room\n" + settings +
           "MATERIAL BRICK 4.4 10.0 1.0\n"
           "POINT P1 0 0 0\n"
           "POINT P2 6 0 3\n"
           "POINT P3 0 5 0\n"
           "POINT P4 0 5 3\n"
           "SOLID_WALL P1 P2 BRICK 24\n"
           "SOLID_WALL P1 P4 BRICK 24\n"
           "FLOOR BRICK 20\n"
           "POINT TX 1 1 2\n" +
           source_line +
           "DIPOLE        0 0 1\n"
           "POINT RX 4 3 1.2\n"
           "RCVRPOINT RX\n" +
           extra;
}

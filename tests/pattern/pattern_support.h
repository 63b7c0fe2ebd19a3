// Shared by the wavix-pattern tests: the example files, the converter run in-process, and
// the receiver fields of RCVR.DAT.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pattern/command/pattern_command.h"

namespace pattern_test {

constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180;
constexpr double ETA0 = 376.730313668;

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::filesystem::path example(const std::string& relative) {
    return std::filesystem::path(WAVIX_SOURCE_DIR) / "examples" / relative;
}

struct Conversion {
    int status = -1;
    std::string out, err;
};

// Runs the converter's command in-process, in the current directory.
inline Conversion convert(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    Conversion c;
    c.status = wavix_pattern::run_wavix_pattern(arguments, out, err);
    c.out = out.str();
    c.err = err.str();
    return c;
}

// Half-wave dipole: cos((pi/2) cos t) / sin t, t from the axis.
inline double dipole_pattern(double t) {
    return std::cos(PI / 2 * std::cos(t)) / std::sin(t);
}

// |r*E| (peak) at a gain of g dBi for 1 W fed: sqrt(eta0 G / (2 pi)).
inline double field_at_gain(double g_dbi) {
    return std::sqrt(ETA0 * std::pow(10.0, g_dbi / 10) / (2 * PI));
}

// An omni ceiling access point's file in the ceiling frame: the horizontal cut flat, the
// vertical cut 6 sin^2(v) dB below the horizon (3 dB at 45 degrees down, 6 dB straight
// down) and -20 log10(cos(el)) above it, held at 30 dB: a null straight up. 1-degree steps.
inline double omni_ceiling_vertical(int v) {
    const double s = std::sin(v * DEG), c = std::fabs(std::cos(v * DEG));
    if (v <= 180) return 6 * s * s;
    return c < std::pow(10.0, -30.0 / 20) ? 30.0 : std::min(30.0, -20 * std::log10(c));
}

inline std::string omni_ceiling_msi() {
    std::string text = "NAME omni ceiling AP\nFREQUENCY 2400\nGAIN 2 dBi\nHORIZONTAL 360\n";
    for (int a = 0; a < 360; ++a) text += std::to_string(a) + " 0\n";
    text += "VERTICAL 360\n";
    for (int a = 0; a < 360; ++a)
        text += std::to_string(a) + " " + std::to_string(omni_ceiling_vertical(a)) + "\n";
    return text;
}

// A gain as the program reads it back from a solution file for 1 W: |r*E| written with 3
// significant digits.
inline double as_written(double gain_dbi) {
    const double field = field_at_gain(gain_dbi);
    const double unit = std::pow(10.0, std::floor(std::log10(field)) - 2);
    return 20 * std::log10(std::round(field / unit) * unit / field_at_gain(0));
}

// The converter's report of the gains (dBi) at the horizon east, north, west and south,
// straight down and straight up.
inline std::string compass_report(const std::string& output, const std::vector<double>& dbi) {
    const char* names[] = {"horizon east (+x)",  "horizon north (+y)", "horizon west (-x)",
                           "horizon south (-y)", "straight down (-z)", "straight up (+z)"};
    std::string text = "wavix-pattern: gain of " + output + " as the program reads it:\n";
    for (std::size_t i = 0; i < dbi.size(); ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "  %-20s%7.2f dBi\n", names[i], dbi[i]);
        text += line;
    }
    return text;
}

// Et of every receiver of a RCVR.DAT: the fifth value of each record of five values.
inline std::vector<double> receiver_fields(const std::string& rcvr_dat) {
    std::vector<double> fields;
    std::istringstream in(rcvr_dat);
    for (std::string line; std::getline(in, line);) {
        std::istringstream values(line);
        std::vector<double> v;
        for (double x; values >> x;) v.push_back(x);
        if (v.size() == 5) fields.push_back(v[4]);
    }
    return fields;
}

// Share of receivers (among those with a field in either file) whose fields differ by
// at most db decibels.
inline double share_within(const std::vector<double>& a, const std::vector<double>& b, double db) {
    EXPECT_EQ(a.size(), b.size());
    int counted = 0, within = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] == 0 && b[i] == 0) continue;  // a receiver inside a wall
        ++counted;
        if (a[i] > 0 && b[i] > 0 && std::fabs(20 * std::log10(a[i] / b[i])) <= db) ++within;
    }
    EXPECT_GT(counted, 0);
    return counted ? double(within) / counted : 0.0;
}

}  // namespace pattern_test

// Shared by the wavix-pattern tests: the example files, the converter run in-process, and
// the receiver fields of RCVR.DAT.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pattern_command.h"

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

// Solution files for the imported-pattern tests, written in the fixed-column layout a
// pattern program produces: E9.3, E10.3, F6.1, F6.1 per point, 21 blocks of 73 points.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace source_test {

constexpr std::array<double, 21> PATTERN_THETAS = {
    0, 25, 37, 45, 53, 60, 66, 72, 78, 84, 90, 96, 102, 108, 114, 120, 127, 135, 143, 155, 180};

// Ew.d of a value: [-]0.ddd...E+ee, right-justified in w columns.
inline std::string e_format(double v, int w, int d) {
    const double a = std::abs(v);
    long long digits = 0;
    int exponent = 0;
    const long long full = static_cast<long long>(std::pow(10.0, d));
    if (a > 0) {
        exponent = int(std::floor(std::log10(a))) + 1;
        digits = std::llround(a / std::pow(10.0, exponent) * double(full));
        if (digits >= full) {
            digits /= 10;
            ++exponent;
        } else if (digits < full / 10) {
            --exponent;
            digits = std::llround(a / std::pow(10.0, exponent) * double(full));
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s0.%0*lldE%c%02d", v < 0 ? "-" : "", d, digits,
                  exponent < 0 ? '-' : '+', std::abs(exponent));
    std::string s = text;
    return std::string(std::size_t(std::max(0, w - int(s.size()))), ' ') + s;
}

inline std::string f_format(double v, int w, int d) {
    char text[64];
    std::snprintf(text, sizeof text, "%*.*f", w, d, v);
    return text;
}

// Magnitude and phase (degrees) of the theta and phi components at one grid point.
struct PatternPoint {
    double etheta = 0, etheta_phase = 0, ephi = 0, ephi_phase = 0;
};
// Pattern value of block k (theta = PATTERN_THETAS[k]) and column n (phi = 5n), 0-based.
using Pattern = std::function<PatternPoint(int k, int n)>;

inline std::string point_record(const PatternPoint& p) {
    return e_format(p.etheta, 9, 3) + e_format(p.ephi, 10, 3) + f_format(p.etheta_phase, 6, 1) +
           f_format(p.ephi_phase, 6, 1);
}

// The value a point record stands for, read back from its text.
inline std::array<std::complex<double>, 2> record_value(const std::string& record) {
    auto at = [&](std::size_t from, std::size_t width) {
        return std::strtod(record.substr(from, width).c_str(), nullptr);
    };
    const double deg = 3.14159265358979323846 / 180;
    return {std::polar(at(0, 9), at(19, 6) * deg), std::polar(at(9, 10), at(25, 6) * deg)};
}

inline std::string header_record(double theta, int points) {
    std::string filler = "  DEG   E-THETA, E-PHI AT 5 DEG STEPS";
    filler.resize(37, ' ');
    return "RP" + f_format(theta, 12, 1) + filler + f_format(points, 4, 0);
}

// Line numbers (1-based) of the file written by solution_lines.
inline int header_line(int k) {
    return 5 + 74 * k;
}
inline int point_line(int k, int n) {
    return header_line(k) + 1 + n;
}

// Title, a blank line, the FREQUENCY line (value in columns 11-23), the RADIATED POWER
// line (value from column 28), then the 21 blocks.
inline std::vector<std::string> solution_lines(double mhz, double watts, const Pattern& pattern) {
    std::vector<std::string> lines = {"  RADIATION PATTERN FOR THE WAVIX TESTS", ""};
    lines.push_back("FREQUENCY " + f_format(mhz, 13, 4) + " MHZ");
    char power[64];
    std::snprintf(power, sizeof power, "%.7g", watts);
    lines.push_back("            RADIATED POWER " + std::string(power) + " WATTS");
    for (int k = 0; k < 21; ++k) {
        lines.push_back(header_record(PATTERN_THETAS[k], 73));
        for (int n = 0; n < 73; ++n) lines.push_back(point_record(pattern(k, n)));
    }
    return lines;
}

inline std::string join(const std::vector<std::string>& lines, const std::string& eol = "\n") {
    std::string text;
    for (const std::string& l : lines) text += l + eol;
    return text;
}

// Phase in (-180, 180].
inline double wrap_degrees(double p) {
    p = std::fmod(p, 360.0);
    if (p > 180) p -= 360;
    if (p <= -180) p += 360;
    return p;
}

// A pattern with both components, magnitudes and phases varying in theta and phi.
inline PatternPoint varied_pattern(int k, int n) {
    const double deg = 3.14159265358979323846 / 180;
    const double t = PATTERN_THETAS[std::size_t(k)], p = 5.0 * n;
    return {1 + 0.5 * std::cos(t * deg) + 0.3 * std::sin(p * deg), wrap_degrees(2 * t + p - 100),
            0.4 + 0.2 * std::cos((p - t) * deg), wrap_degrees(t - 3 * p + 45)};
}

}  // namespace source_test

// Shared set-up of the source tests: constants at 900 MHz, and the closed forms the
// source fields are checked against, computed in double.
#pragma once

#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>

#include "core/basic_problem_data.h"
#include "core/vector_operations.h"
#include "sources/sources.h"
#include "support/wavix_test.h"

namespace source_test {

constexpr double PI = 3.14159265358979323846;
using CD = std::complex<double>;

struct D3 {
    double x = 0, y = 0, z = 0;
};
inline D3 operator+(D3 a, D3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline D3 operator-(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline D3 operator*(double s, D3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
inline double dot(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double norm(D3 a) {
    return std::sqrt(dot(a, a));
}
inline D3 unit(D3 a) {
    return (1.0 / norm(a)) * a;
}
inline D3 from(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Vec3 to_vec3(D3 a) {
    return {float(a.x), float(a.y), float(a.z)};
}

struct C3 {
    CD x, y, z;
};
inline C3 from(const CVec3& e) {
    return {CD(e.x), CD(e.y), CD(e.z)};
}
inline C3 operator*(CD s, D3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
inline C3 operator*(CD s, C3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
inline C3 operator+(C3 a, C3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline double norm(const C3& e) {
    return std::sqrt(std::norm(e.x) + std::norm(e.y) + std::norm(e.z));
}
inline double distance(const C3& a, const C3& b) {
    return norm(C3{a.x - b.x, a.y - b.y, a.z - b.z});
}
// e . r, nothing conjugated: the component of e along the real unit vector r.
inline CD component(const C3& e, D3 r) {
    return e.x * r.x + e.y * r.y + e.z * r.z;
}

// Free space in SI units.
inline double eta0() {
    return std::sqrt(4e-7 * PI / 8.854187817e-12);
}
inline double beta0(double mhz) {
    return 2 * PI * mhz * 1e6 / 299792458.0;
}

// Peak feed current of a half-wave dipole radiating power_mw: P = 0.609*eta0*I^2/(2 pi).
inline double dipole_current(double power_mw) {
    return std::sqrt(2 * PI * power_mw * 1e-3 / (0.609 * eta0()));
}

// Far field of a half-wave dipole with unit axis u at source s, seen at p:
// E = j*eta0*I*e^{-j*beta0*R}*cos((pi/2)cos(theta))/(2 pi R sin(theta)) along theta-hat,
// theta-hat = (cos(theta)*rhat - u)/sin(theta).
inline C3 dipole_field(D3 s, D3 u, double power_mw, double mhz, D3 p) {
    const D3 d = p - s;
    const double r = norm(d);
    const D3 rhat = (1.0 / r) * d;
    const double c = dot(rhat, u), sn = std::sqrt(1 - c * c);
    const D3 theta_hat = (1.0 / sn) * (c * rhat - u);
    const CD amplitude = CD(0, 1) * eta0() * dipole_current(power_mw) *
                         std::exp(CD(0, -beta0(mhz) * r)) * std::cos(PI / 2 * c) /
                         (2 * PI * r * sn);
    return amplitude * theta_hat;
}

// The number written in the 15 columns after the text prefix of a free-format line.
inline double number_after(const std::string& line, const std::string& prefix) {
    EXPECT_EQ(line.substr(0, prefix.size()), prefix) << line;
    EXPECT_GE(line.size(), prefix.size() + 15) << line;
    return std::strtod(line.substr(prefix.size(), 15).c_str(), nullptr);
}

}  // namespace source_test

class SourceTest : public WavixTest {
  protected:
    static constexpr double MHZ = 900.0;

    void SetUp() override {
        WavixTest::SetUp();
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        BASIC_PROBLEM_DATA::state().FREQ_MHZ = float(MHZ);
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
    }

    // A deck line of a command with the values starting in the given column.
    static std::string command(const std::string& keyword, int column, const std::string& rest) {
        std::string line = keyword;
        line.resize(std::size_t(column - 1), ' ');
        return line + rest;
    }
};

// Vectors of the field computation: points, directions and complex field vectors.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>

// Every quantity of the computation is single precision; a double-precision build
// (to measure how far single precision drifts) changes these two lines only.
using REAL = float;
using COMPLEX = std::complex<REAL>;

// A point, direction or displacement in metres.
struct Vec3 {
    REAL x = 0, y = 0, z = 0;

    friend bool operator==(const Vec3&, const Vec3&) = default;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(REAL s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
    // Coordinate by axis number 0 = x, 1 = y, 2 = z.
    REAL operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
    REAL& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    // Coordinate on an axis known when compiling.
    template <int A>
    REAL at() const {
        static_assert(A >= 0 && A <= 2);
        if constexpr (A == 0) return x;
        else if constexpr (A == 1) return y;
        else return z;
    }
};

// An electric field vector: complex peak amplitudes in V/m, time factor e^{+jwt}.
struct CVec3 {
    COMPLEX x{}, y{}, z{};

    friend bool operator==(const CVec3&, const CVec3&) = default;
    friend CVec3 operator+(const CVec3& a, const CVec3& b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z};
    }
    friend CVec3 operator*(COMPLEX s, const CVec3& a) { return {s * a.x, s * a.y, s * a.z}; }
};

namespace VECTOR_OPERATIONS {

// The products are summed in double and rounded to single precision once. They run in
// the innermost loops, so they live here to be inlined.

// a . b
inline REAL DOT(const Vec3& a, const Vec3& b) {
    return REAL(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}
// a x b, right-handed.
inline Vec3 CROSS(const Vec3& a, const Vec3& b) {
    return {REAL(double(a.y) * b.z - double(a.z) * b.y),
            REAL(double(a.z) * b.x - double(a.x) * b.z),
            REAL(double(a.x) * b.y - double(a.y) * b.x)};
}
// |a|
inline REAL MAG(const Vec3& a) {
    return REAL(std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z));
}
// e . r with complex e and real r; nothing is conjugated. The real and imaginary parts
// go through the same double-precision sum side by side, in one pair of lanes.
inline COMPLEX CDOT(const CVec3& e, const Vec3& r) {
    typedef double PAIR __attribute__((vector_size(2 * sizeof(double))));
    auto pair = [](COMPLEX z) { return PAIR{z.real(), z.imag()}; };
    const PAIR sum = pair(e.x) * double(r.x) + pair(e.y) * double(r.y) + pair(e.z) * double(r.z);
    return {REAL(sum[0]), REAL(sum[1])};
}
// Whether two numbers are the same to the last bit (signed zeros told apart): values
// worked out from them are then the same too.
inline bool same_bits(REAL a, REAL b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
inline bool same_bits(COMPLEX a, COMPLEX b) {
    return same_bits(a.real(), b.real()) && same_bits(a.imag(), b.imag());
}

// Amplitude and phase (degrees, -180 < phase <= 180) of z.
void MAGPH(COMPLEX z, REAL& amplitude, REAL& phase);

}  // namespace VECTOR_OPERATIONS

// Complex division, principal square root and exponential for the per-ray loop.
//
// The library's versions are called out of line (a division goes through the runtime's
// complex-divide helper, the root and the exponential through the maths library) and
// dominate the cost of a wall interaction. These inline versions compute the same
// values: the division in double precision and rounded once to single precision, the
// root from a hypotenuse taken in double, the exponential from expf and sincosf. Values
// the fast paths are not meant for (overflow, underflow, NaN) go to the library.
#pragma once

#include <cmath>

#include "core/vector_operations.h"

namespace FAST_COMPLEX {

// x / y. In double, (a + jb)/(c + jd) = ((ac + bd) + j(bc - ad))/(c^2 + d^2) cannot
// overflow or lose digits for single-precision operands, so no scaling (Smith's method)
// is needed; each part is rounded to single precision once.
inline COMPLEX divide(COMPLEX x, COMPLEX y) {
    const double a = x.real(), b = x.imag(), c = y.real(), d = y.imag();
    const double denominator = c * c + d * d;
    const REAL re = REAL((a * c + b * d) / denominator);
    const REAL im = REAL((c * b - a * d) / denominator);
    // Zero and infinite divisors: the library's rules for infinities and NaNs.
    if (std::isnan(re) && std::isnan(im)) return x / y;
    return {re, im};
}

// Principal square root (real part >= 0; the imaginary part takes the sign of z's,
// signed zeros included). For z = a + jb with |z| taken in double:
//   a > 0: r = sqrt((|z| + a)/2), s = b/(2r);   a < 0: s = sqrt((|z| - a)/2), r = |b|/(2s).
// Each form avoids the cancellation of the other.
inline COMPLEX sqrt(COMPLEX z) {
    const REAL a = z.real(), b = z.imag();
    if (b == 0.0f) {
        if (a < 0.0f) return {0.0f, std::copysign(std::sqrt(-a), b)};
        return {std::fabs(std::sqrt(a)), std::copysign(0.0f, b)};
    }
    const REAL abs_a = std::fabs(a), abs_b = std::fabs(b);
    // Huge, tiny and non-finite parts need the library's scaling.
    if (!(abs_a < 1e30f && abs_b < 1e30f) || (abs_a < 1e-30f && abs_b < 1e-30f)) {
        return std::sqrt(z);
    }
    if (a == 0.0f) {
        const REAL r = std::sqrt(0.5f * abs_b);
        return {r, std::copysign(r, b)};
    }
    const REAL modulus = REAL(std::sqrt(double(a) * a + double(b) * b));
    REAL r, s;
    if (a > 0.0f) {
        r = std::sqrt(0.5f * (modulus + a));
        s = 0.5f * (b / r);
    } else {
        s = std::sqrt(0.5f * (modulus - a));
        r = std::fabs(0.5f * (b / s));
    }
    return {r, std::copysign(s, b)};
}

// e^z = e^a (cos b + j sin b).
inline COMPLEX exp(COMPLEX z) {
    const REAL a = z.real(), b = z.imag();
    // Beyond |a| = 80 expf overflows or the library rescales; and non-finite input.
    if (!(std::fabs(a) <= 80.0f && std::fabs(b) < 1e30f)) return std::exp(z);
    REAL sin_b, cos_b;
    ::sincosf(b, &sin_b, &cos_b);
    // A pure phase (the spreading of a path, a lossless layer) has e^0 = 1 exactly.
    if (a == 0.0f) return {cos_b, sin_b};
    const REAL scale = std::exp(a);
    return {scale * cos_b, scale * sin_b};
}

}  // namespace FAST_COMPLEX

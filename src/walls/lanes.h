// Complex arithmetic on one value or on several at once ("lanes"), for the wall
// coefficients. `CLANES<float>` is one complex number and goes through FAST_COMPLEX;
// `CLANES<REALS>` holds WIDTH of them, and every lane gives the bits the scalar
// operation gives on its own values: IEEE addition, multiplication, division and square
// root round alike in any vector width, the operations keep the scalar order, and the
// library's treatment of extreme values is done lane by lane (the division leaves such
// lanes NaN instead, see divide). The exponentials (expf and sincosf) have no vector
// form: the lanes' callers take them one value at a time, apart from the vector code
// (see COEFFICIENT_KERNELS::EXPONENTIALS).
//
// The operators mirror std::complex<float> as compiled here, so that the coefficients
// keep their bits: a real operand changes the real part alone, and x - z for a real x is
// (-z) + x.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "walls/fast_complex.h"

// Lane values never pass between code compiled for different processors (every use is
// inlined into one vector entry point), so the calling convention of wide vectors, of
// which the compiler warns, never comes into play.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Everything that takes or returns lanes is inlined into its caller: a vector entry point
// compiled for wide registers must not call a copy compiled for narrow ones (the two
// pass vectors differently). An inlining that fails is a compile error.
#define LANES_INLINE [[gnu::always_inline]] inline
#define LANES_LAMBDA __attribute__((always_inline))

// A function that runs lanes: compiled for several processors, the widest vectors first,
// the one the processor runs chosen when the program starts. Everything it calls is
// inlined into it, so that each copy uses its own registers throughout.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define VECTOR_ENTRY \
    __attribute__((flatten, target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define VECTOR_ENTRY __attribute__((flatten))
#endif

namespace LANES {

inline constexpr int WIDTH = 8;
typedef float REALS __attribute__((vector_size(WIDTH * sizeof(float))));
typedef double DOUBLES __attribute__((vector_size(WIDTH * sizeof(double))));
typedef std::int32_t MASK __attribute__((vector_size(WIDTH * sizeof(std::int32_t))));

template <class R>
struct CLANES {
    R re, im;
};

// ---- real lanes -------------------------------------------------------------------

// Lane i holds values[i] (floats give REALS, 32-bit integers a MASK).
template <class T>
LANES_INLINE auto lanes_of(const T (&values)[WIDTH]) {
    typedef T LANES_OF_T __attribute__((vector_size(WIDTH * sizeof(T))));
    LANES_OF_T v;
    __builtin_memcpy(&v, values, sizeof v);
    return v;
}

// Lane i holds value_of(i).
template <class F>
LANES_INLINE REALS lanes_from(F value_of) {
    float values[WIDTH];
    for (int i = 0; i < WIDTH; ++i) values[i] = value_of(i);
    return lanes_of(values);
}

// The same value in every lane.
template <class R>
LANES_INLINE R broadcast(float x) {
    if constexpr (std::is_same_v<R, float>) {
        return x;
    } else {
        return lanes_from([x](int) LANES_LAMBDA { return x; });
    }
}
template <class R>
LANES_INLINE CLANES<R> broadcast(COMPLEX z) {
    return {broadcast<R>(z.real()), broadcast<R>(z.imag())};
}

LANES_INLINE bool select(bool m, bool a, bool b) {
    return m ? a : b;
}
LANES_INLINE float select(bool m, float a, float b) {
    return m ? a : b;
}
LANES_INLINE REALS select(MASK m, REALS a, REALS b) {
    return m ? a : b;
}
template <class M, class R>
LANES_INLINE CLANES<R> select(M m, CLANES<R> a, CLANES<R> b) {
    return {select(m, a.re, b.re), select(m, a.im, b.im)};
}

LANES_INLINE bool any(bool m) {
    return m;
}
// The lanes as 64-bit words ORed together: a few instructions, where a test of each lane
// in turn takes one extraction per lane.
LANES_INLINE bool any(MASK m) {
    std::uint64_t words[sizeof(MASK) / sizeof(std::uint64_t)];
    __builtin_memcpy(words, &m, sizeof m);
    std::uint64_t all = 0;
    for (const std::uint64_t word : words) all |= word;
    return all != 0;
}

LANES_INLINE float abs_lanes(float x) {
    return std::fabs(x);
}
LANES_INLINE double sqrt_lanes(double x) {
    return std::sqrt(x);
}
LANES_INLINE double widened(float x) {
    return x;
}
LANES_INLINE float narrowed(double x) {
    return float(x);
}
LANES_INLINE REALS abs_lanes(REALS x) {
    return (REALS)((MASK)x & 0x7fffffff);
}
// The magnitude of x with the sign of y.
LANES_INLINE REALS copysign_lanes(REALS x, REALS y) {
    return (REALS)(((MASK)x & 0x7fffffff) | ((MASK)y & std::int32_t(0x80000000u)));
}
// The loops become vector roots where the compiler may drop errno (this file's users
// that run lanes are compiled so).
LANES_INLINE REALS sqrt_lanes(REALS x) {
    REALS r;
    for (int i = 0; i < WIDTH; ++i) r[i] = __builtin_sqrtf(x[i]);
    return r;
}
LANES_INLINE DOUBLES sqrt_lanes(DOUBLES x) {
    DOUBLES r;
    for (int i = 0; i < WIDTH; ++i) r[i] = __builtin_sqrt(x[i]);
    return r;
}
LANES_INLINE DOUBLES widened(REALS x) {
    return __builtin_convertvector(x, DOUBLES);
}
LANES_INLINE REALS narrowed(DOUBLES x) {
    return __builtin_convertvector(x, REALS);
}

// ---- complex lanes ----------------------------------------------------------------

template <class R>
LANES_INLINE CLANES<R> operator+(CLANES<R> a, CLANES<R> b) {
    return {a.re + b.re, a.im + b.im};
}
template <class R>
LANES_INLINE CLANES<R> operator-(CLANES<R> a, CLANES<R> b) {
    return {a.re - b.re, a.im - b.im};
}
template <class R>
LANES_INLINE CLANES<R> operator-(CLANES<R> a) {
    return {-a.re, -a.im};
}
template <class R>
LANES_INLINE CLANES<R> operator*(CLANES<R> a, CLANES<R> b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// z times a real.
template <class R, class S>
LANES_INLINE CLANES<R> scaled(CLANES<R> z, S x) {
    return {z.re * x, z.im * x};
}
// z + x and z - x for a real x.
template <class R, class S>
LANES_INLINE CLANES<R> plus_real(CLANES<R> z, S x) {
    return {z.re + x, z.im};
}
template <class R, class S>
LANES_INLINE CLANES<R> minus_real(CLANES<R> z, S x) {
    return {z.re - x, z.im};
}
// x - z for a real x.
template <class R, class S>
LANES_INLINE CLANES<R> real_minus(S x, CLANES<R> z) {
    return {-z.re + x, -z.im};
}

template <class R>
LANES_INLINE auto is_zero(CLANES<R> z) {
    return (z.re == 0.0f) & (z.im == 0.0f);
}

// One value: FAST_COMPLEX itself.
LANES_INLINE COMPLEX as_complex(CLANES<float> z) {
    return {z.re, z.im};
}
LANES_INLINE CLANES<float> as_lanes(COMPLEX z) {
    return {z.real(), z.imag()};
}
LANES_INLINE CLANES<float> divide(CLANES<float> x, CLANES<float> y) {
    return as_lanes(FAST_COMPLEX::divide(as_complex(x), as_complex(y)));
}
LANES_INLINE CLANES<float> sqrt(CLANES<float> z) {
    return as_lanes(FAST_COMPLEX::sqrt(as_complex(z)));
}
LANES_INLINE CLANES<float> exp(CLANES<float> z) {
    return as_lanes(FAST_COMPLEX::exp(as_complex(z)));
}
// e^{j x} for a real x.
LANES_INLINE CLANES<float> unit_phasor(float x) {
    float sine, cosine;
    ::sincosf(x, &sine, &cosine);
    return {cosine, sine};
}

// Several values: FAST_COMPLEX's formulas lane by lane.
LANES_INLINE COMPLEX lane(CLANES<REALS> z, int i) {
    return {z.re[i], z.im[i]};
}
LANES_INLINE void set_lane(CLANES<REALS>& z, int i, COMPLEX value) {
    z.re[i] = value.real();
    z.im[i] = value.imag();
}

// FAST_COMPLEX::divide's formula without its turn to the library: where the formula
// gives NaN in both parts (a zero or infinite divisor or dividend) the lane is left so.
// Checking every quotient would cost a branch on each division; a NaN lane instead
// carries NaN through every later operation (a selection made on other values may drop
// it, as it drops the library's value in the one-value code), so the caller recomputes
// the coefficients that come out NaN by the one-value code.
LANES_INLINE CLANES<REALS> divide(CLANES<REALS> x, CLANES<REALS> y) {
    const DOUBLES a = widened(x.re), b = widened(x.im), c = widened(y.re), d = widened(y.im);
    const DOUBLES denominator = c * c + d * d;
    return {narrowed((a * c + b * d) / denominator), narrowed((c * b - a * d) / denominator)};
}

// Whether every lane of m is set.
LANES_INLINE bool all(MASK m) {
    return !any(~m);
}

// Each lane takes one of the forms below; a form no lane of the group takes is not
// worked out (a medium's K^2 keeps its kind of value over the whole range of incidence,
// so the tests branch alike group after group).
LANES_INLINE CLANES<REALS> sqrt(CLANES<REALS> z) {
    const REALS a = z.re, b = z.im;
    const REALS abs_a = abs_lanes(a), abs_b = abs_lanes(b);
    // a + j0: the root of a real number.
    const MASK real_input = b == 0.0f;
    auto of_real = [&]() LANES_LAMBDA {
        const MASK negative = a < 0.0f;
        const CLANES<REALS> of_positive{abs_lanes(sqrt_lanes(a)),
                                        copysign_lanes(broadcast<REALS>(0.0f), b)};
        if (!any(negative)) return of_positive;
        return select(negative,
                      CLANES<REALS>{broadcast<REALS>(0.0f), copysign_lanes(sqrt_lanes(-a), b)},
                      of_positive);
    };
    auto of_complex = [&]() LANES_LAMBDA {
        // Each form avoids the cancellation of the other (see FAST_COMPLEX::sqrt).
        const REALS modulus =
            narrowed(sqrt_lanes(widened(a) * widened(a) + widened(b) * widened(b)));
        auto right_form = [&](REALS& r, REALS& s) LANES_LAMBDA {
            r = sqrt_lanes(0.5f * (modulus + a));
            s = 0.5f * (b / r);
        };
        auto left_form = [&](REALS& r, REALS& s) LANES_LAMBDA {
            s = sqrt_lanes(0.5f * (modulus - a));
            r = abs_lanes(0.5f * (b / s));
        };
        const MASK right = a > 0.0f;
        REALS r, s;
        if (all(right)) {
            right_form(r, s);
        } else if (!any(right)) {
            left_form(r, s);
        } else {
            REALS r_left, s_left;
            right_form(r, s);
            left_form(r_left, s_left);
            r = select(right, r, r_left);
            s = select(right, s, s_left);
        }
        // On the imaginary axis.
        const MASK axis = a == 0.0f;
        if (any(axis)) {
            const REALS r_axis = sqrt_lanes(0.5f * abs_b);
            r = select(axis, r_axis, r);
            s = select(axis, r_axis, s);
        }
        return CLANES<REALS>{r, copysign_lanes(s, b)};
    };
    CLANES<REALS> root;
    if (all(real_input)) {
        root = of_real();
    } else if (!any(real_input)) {
        root = of_complex();
    } else {
        root = select(real_input, of_real(), of_complex());
    }
    const MASK extreme = ~real_input & (~((abs_a < 1e30f) & (abs_b < 1e30f)) |
                                        ((abs_a < 1e-30f) & (abs_b < 1e-30f)));
    if (any(extreme)) {
        for (int i = 0; i < WIDTH; ++i) {
            if (extreme[i]) set_lane(root, i, FAST_COMPLEX::sqrt(lane(z, i)));
        }
    }
    return root;
}

}  // namespace LANES

#pragma GCC diagnostic pop

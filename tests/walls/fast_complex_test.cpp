// The inline complex arithmetic of the wall coefficients against the library's.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "walls/fast_complex.h"

namespace {

// Compares representations, not values: 0.0f and -0.0f differ here although == calls them equal,
// and a NaN matches only a NaN of the same bits.
bool same_bits(COMPLEX a, COMPLEX b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Values the walls meet (permittivities, roots, phases, coefficients) and the edges of
// each formula: signed zeros, negative reals, pure imaginaries, huge and tiny parts.
std::vector<COMPLEX> operands() {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<COMPLEX> z = {{0.0f, 0.0f},   {-0.0f, 0.0f},   {0.0f, -0.0f},  {4.0f, 0.0f},
                              {4.0f, -0.0f},  {-4.0f, 0.0f},   {-4.0f, -0.0f}, {0.0f, 2.5f},
                              {0.0f, -2.5f},  {6.0f, -0.37f},  {1.0f, -1e-9f}, {-3e-3f, 1e-3f},
                              {1e35f, 1e35f}, {1e-38f, 1e-39f}, {inf, 1.0f},   {1.0f, inf},
                              {-1e25f, 3.0f}, {2.0f, std::numeric_limits<float>::quiet_NaN()}};
    // The fixed seed repeats the same operands from run to run. Each part draws its own exponent,
    // so the two parts of a number can lie many decades apart.
    std::mt19937 random(14);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f), exponent(-6.0f, 6.0f);
    for (int k = 0; k < 200000; ++k) {
        z.emplace_back(mantissa(random) * std::pow(10.0f, exponent(random)),
                       mantissa(random) * std::pow(10.0f, exponent(random)));
    }
    return z;
}

TEST(FastComplex, RootDivisionAndExponentialGiveTheLibraryValuesToTheBit) {
    const std::vector<COMPLEX> z = operands();
    int roots = 0, quotients = 0, exponentials = 0;
    for (std::size_t k = 0; k < z.size(); ++k) {
        // There are 18 + 200000 = 200018 operands, which share no factor with 7919, so every
        // operand, zeros included, serves as divisor exactly once and never divides itself.
        const COMPLEX w = z[(k * 7919 + 1) % z.size()];
        const COMPLEX root = FAST_COMPLEX::sqrt(z[k]), root_ref = std::sqrt(z[k]);
        const COMPLEX quotient = FAST_COMPLEX::divide(z[k], w), quotient_ref = z[k] / w;
        // Phases of waves: a decay of at most e^-80 and any turn.
        const COMPLEX x(std::fmod(z[k].real(), 80.0f), z[k].imag());
        // fmod keeps the sign, so growth up to about e^80 = 5.5e34 is tried too, still inside
        // float range; an infinite real part becomes NaN.
        const COMPLEX power = FAST_COMPLEX::exp(x), power_ref = std::exp(x);
        // NaN bits may differ between the two computations, so a NaN in the same part of both is
        // enough; the other part is then not compared.
        auto agree = [](COMPLEX a, COMPLEX b) {
            return same_bits(a, b) || (std::isnan(a.real()) && std::isnan(b.real())) ||
                   (std::isnan(a.imag()) && std::isnan(b.imag()));
        };
        // The count rises only on a disagreement, which limits the messages to four per operation.
        if (!agree(root, root_ref) && ++roots < 5) ADD_FAILURE() << "sqrt" << z[k];
        if (!agree(quotient, quotient_ref) && ++quotients < 5) {
            ADD_FAILURE() << "divide " << z[k] << " by " << w;
        }
        if (!agree(power, power_ref) && ++exponentials < 5) ADD_FAILURE() << "exp" << x;
    }
}

TEST(FastComplex, RootIsPrincipalAndSquaresBack) {
    for (const COMPLEX z : {COMPLEX(-9.0f, 0.0f), COMPLEX(-9.0f, -0.0f), COMPLEX(6.0f, -0.4f),
                            COMPLEX(-2.0f, -1e-4f), COMPLEX(0.0f, -8.0f)}) {
        const COMPLEX s = FAST_COMPLEX::sqrt(z);
        EXPECT_GE(s.real(), 0.0f) << z;
        // The sign of a zero imaginary part picks the side of the cut: -9 + 0i gives 3i, -9 - 0i
        // gives -3i.
        EXPECT_EQ(std::signbit(s.imag()), std::signbit(z.imag())) << z;
        EXPECT_NEAR(std::abs(s * s - z), 0.0f, 1e-6f * std::abs(z)) << z;
    }
}

}  // namespace

// Coefficients worked out several cosines at a time must be the one-cosine values to the
// last bit, for every kind of wall, at every cosine from grazing to normal, whatever the
// position of a cosine in its vector.
#include "walls/coefficient_batch.h"

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "core/basic_problem_data.h"
#include "support/wavix_test.h"
#include "walls/lanes.h"
#include "walls/wall_records.h"

// The test handles lanes in ordinary code throughout, so their calling convention never
// changes between caller and callee.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using Layer = wall_records::Material;

class CoefficientBatchTest : public WavixTest {
  protected:
    void SetUp() override {
        WavixTest::SetUp();
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        BASIC_PROBLEM_DATA::state().FREQ_MHZ = 2400.0f;
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
    }

    // Grazing, normal and near-normal cosines, the smallest and largest floats of [0, 1],
    // then random cosines spread over the angles: an odd count, so a partial vector too.
    static std::vector<float> cosines() {
        std::vector<float> c = {0.0f,  1e-30f, 1e-7f, 0.0001f, 0.00009999f, 0.5f,
                                0.999999f, 1.0f, std::nextafter(1.0f, 0.0f), 1e-38f};
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> angle(0.0f, 1.5707964f);
        while (c.size() < 4001) c.push_back(std::cos(angle(rng)));
        return c;
    }

    // The two ways to the coefficients of each kind of wall.
    static void batch(const SOLID_WALL_RECORD& w, bool transmitted, const std::vector<float>& c,
                      std::vector<WALL_FIELD::COEFFICIENTS>& out) {
        COEFFICIENT_BATCH::SOLID(w, transmitted, c, out);
    }
    static void batch(const LAYERED_WALL_RECORD& w, bool transmitted, const std::vector<float>& c,
                      std::vector<WALL_FIELD::COEFFICIENTS>& out) {
        COEFFICIENT_BATCH::LAYERED(w, transmitted, c, out);
    }
    static WALL_FIELD::COEFFICIENTS one(const SOLID_WALL_RECORD& w, bool transmitted, float c) {
        return transmitted ? THE_SOLID_WALLS::transmission_coefficients(w, c)
                           : THE_SOLID_WALLS::reflection_coefficients(w, c);
    }
    static WALL_FIELD::COEFFICIENTS one(const LAYERED_WALL_RECORD& w, bool transmitted, float c) {
        return transmitted ? THE_LAYERED_WALLS::transmission_coefficients(w, c)
                           : THE_LAYERED_WALLS::reflection_coefficients(w, c);
    }

    template <class Wall>
    static void expect_same(const Wall& wall) {
        const std::vector<float> c = cosines();
        for (const bool transmitted : {false, true}) {
            std::vector<WALL_FIELD::COEFFICIENTS> out(c.size());
            batch(wall, transmitted, c, out);
            int wrong = 0;
            for (std::size_t i = 0; i < c.size(); ++i) {
                const WALL_FIELD::COEFFICIENTS k = one(wall, transmitted, c[i]);
                if ((!VECTOR_OPERATIONS::same_bits(k.PERP, out[i].PERP) ||
                     !VECTOR_OPERATIONS::same_bits(k.PAR, out[i].PAR)) &&
                    ++wrong <= 3) {
                    ADD_FAILURE() << (transmitted ? "transmission" : "reflection") << " at cos "
                                  << c[i] << ": batch " << out[i].PERP << ", " << out[i].PAR
                                  << " one at a time " << k.PERP << ", " << k.PAR;
                }
            }
            EXPECT_EQ(wrong, 0) << (transmitted ? "transmission" : "reflection");
        }
    }

    static void expect_same_solid(const Layer& m) { expect_same(wall_records::solid(m)); }
    static void expect_same_layered(const std::vector<Layer>& layers) {
        expect_same(wall_records::stack(layers));
    }
};

TEST_F(CoefficientBatchTest, SolidWallsGiveTheOneCosineBits) {
    expect_same_solid({6.0f, 50.0f, 1.0f, 0.25f});     // concrete, very lossy
    expect_same_solid({2.8f, 0.0f, 1.0f, 0.0125f});    // lossless gypsum
    expect_same_solid({1.0f, 0.0f, 1.0f, 0.1f});       // air: the root of a real number
    expect_same_solid({81.0f, 4.0f, 1.0f, 3.0f});      // deep water: e^{-80} and beyond
    expect_same_solid({1e30f, 1e29f, 1.0f, 0.2f});     // extreme values go to the library
    // Overflowing products: divisions the one-value code hands to the library, which the
    // batch repeats one cosine at a time.
    expect_same_solid({3.4e38f, 1e-40f, 3e38f, 1e30f});
}

TEST_F(CoefficientBatchTest, LayeredWallsGiveTheOneCosineBits) {
    const Layer gypsum{2.8f, 5.0f, 1.0f, 0.0125f}, air{1.0f, 0.0f, 1.0f, 0.09f};
    expect_same_layered({gypsum, air, gypsum});  // drywall: repeated layers and interfaces
    expect_same_layered({air, gypsum, air});     // air outside: grazing interfaces vanish
    expect_same_layered({{2.8f, 0.01f, 1.0f, 0.013f}, {4.4f, 0.05f, 1.8f, 0.09f},
                         {6.5f, 0.2f, 1.0f, 0.02f}});  // asymmetric, one magnetic layer
    expect_same_layered({{5.0f, 0.08f, 1.0f, 2.5f}});  // one thick layer
    std::vector<Layer> seven;
    for (int k = 0; k < 7; ++k) seven.push_back(k % 2 ? air : Layer{3.0f + k, 0.1f * k, 1.0f, 0.01f});
    expect_same_layered(seven);
}

// The vector forms of the division and the root against the scalar ones, on values
// chosen to reach every branch: signed zeros, either half-plane, the axes, tiny, huge
// and non-finite parts. The values come in both orders, so that some vectors share one
// real part (all lanes in one half-plane) and some one imaginary part (all lanes real),
// and others mix the forms. Where the scalar division turns to the library (its formula
// gives NaN in both parts) the lanes' division leaves NaN in both parts.
TEST_F(CoefficientBatchTest, LaneDivisionAndRootAreTheScalarOnes) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> parts = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -2.5f, 1e-31f, -1e-31f, 3e30f,
                                -3e30f, 1e-20f, 7e12f, inf, -inf, nan, 1e-45f};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> any(-10.0f, 10.0f);
    while (parts.size() < 40) parts.push_back(any(rng));
    std::vector<COMPLEX> values;
    for (float a : parts) {
        for (float b : parts) values.emplace_back(a, b);
    }
    for (float b : parts) {
        for (float a : parts) values.emplace_back(a, b);
    }
    int wrong = 0;
    for (std::size_t first = 0; first + LANES::WIDTH <= values.size(); first += LANES::WIDTH) {
        LANES::CLANES<LANES::REALS> z, y;
        for (int i = 0; i < LANES::WIDTH; ++i) {
            LANES::set_lane(z, i, values[first + std::size_t(i)]);
            LANES::set_lane(y, i, values[(first * 7 + std::size_t(i) * 13) % values.size()]);
        }
        const auto root = LANES::sqrt(z);
        const auto quotient = LANES::divide(z, y);
        for (int i = 0; i < LANES::WIDTH; ++i) {
            const COMPLEX expected_root = FAST_COMPLEX::sqrt(LANES::lane(z, i));
            const COMPLEX x = LANES::lane(z, i), v = LANES::lane(y, i);
            const double a = x.real(), b = x.imag(), c = v.real(), d = v.imag();
            const bool to_library = std::isnan(float((a * c + b * d) / (c * c + d * d))) &&
                                    std::isnan(float((c * b - a * d) / (c * c + d * d)));
            const COMPLEX expected_quotient =
                to_library ? COMPLEX(nan, nan) : FAST_COMPLEX::divide(x, v);
            auto same = [](COMPLEX a, COMPLEX b) {
                return (std::isnan(a.real()) && std::isnan(b.real()) ? true : std::bit_cast<std::uint32_t>(a.real()) == std::bit_cast<std::uint32_t>(b.real())) &&
                       (std::isnan(a.imag()) && std::isnan(b.imag()) ? true : std::bit_cast<std::uint32_t>(a.imag()) == std::bit_cast<std::uint32_t>(b.imag()));
            };
            if (!same(expected_root, LANES::lane(root, i))) {
                if (++wrong <= 5) ADD_FAILURE() << "sqrt" << LANES::lane(z, i) << " = " << LANES::lane(root, i) << " not " << expected_root;
            }
            if (!same(expected_quotient, LANES::lane(quotient, i))) {
                if (++wrong <= 5) ADD_FAILURE() << LANES::lane(z, i) << " / " << LANES::lane(y, i) << " = " << LANES::lane(quotient, i) << " not " << expected_quotient;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace

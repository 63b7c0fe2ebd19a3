/*
 * Checks the vector helpers against values worked out by hand. Exact comparison is used where the
 * result must be one particular float, and a tolerance of a few float steps where a root or an
 * angle is rounded.
 */
#include "core/vector_operations.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VECTOR_OPERATIONS;

TEST(VectorOperations, CrossIsRightHandedAndDotMatchesMagnitude) {
    EXPECT_EQ(CROSS({1, 0, 0}, {0, 1, 0}), (Vec3{0, 0, 1}));
    EXPECT_EQ(CROSS({0, 1, 0}, {1, 0, 0}), (Vec3{0, 0, -1}));
    const Vec3 a{1.5f, -2.25f, 3.0f};
    EXPECT_FLOAT_EQ(DOT(a, a), MAG(a) * MAG(a));
    EXPECT_FLOAT_EQ(MAG({3, 4, 12}), 13.0f);
}

TEST(VectorOperations, ProductsRoundOnceFromDouble) {
    // 1 + 2^-24 is not a float: summed in single precision the small terms would vanish
    // one at a time, summed in double they survive together.
    const float tiny = std::ldexp(1.0f, -24);
    // The two small terms add up to 2^-23, the distance from 1 to the next float, so one missing
    // term already fails.
    EXPECT_EQ(DOT({1, 1, 1}, {1, tiny, tiny}), 1.0f + 2 * tiny);
}

TEST(VectorOperations, ComplexDotDoesNotConjugate) {
    const CVec3 e{{1, 2}, {3, -1}, {0, 0}};
    // (1+2i) + (3-i) = 4+i; conjugating the first vector would give 4-i.
    EXPECT_EQ(CDOT(e, {1, 1, 5}), COMPLEX(4, 1));
}

TEST(VectorOperations, AmplitudeAndPhase) {
    struct Case {
        COMPLEX z;
        float amplitude, phase;
    };
    const Case cases[] = {
        {{-1, 0}, 1, 180},
        {{0, -2}, 2, -90},
        {{0, 0}, 0, 0},
        {{1, 1}, 1.4142135f, 45},
        {{0, 3}, 3, 90},
        {{2, 0}, 2, 0},
        {{-1, -1}, 1.4142135f, -135},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that both results are written for z = 0 too.
        REAL amplitude = -1, phase = -1;
        MAGPH(c.z, amplitude, phase);
        EXPECT_FLOAT_EQ(amplitude, c.amplitude) << c.z;
        EXPECT_FLOAT_EQ(phase, c.phase) << c.z;
    }
}

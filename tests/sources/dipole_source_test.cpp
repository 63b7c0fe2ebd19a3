#include "source_fixture.h"

using namespace source_test;

namespace {

class DipoleSource : public SourceTest {
  protected:
    void SetUp() override {
        SourceTest::SetUp();
        deck({"POINT TX 1 2 3", "SOURCE_LOCATION TX"});
    }

    // A dipole of the given power along the given axis at TX = (1, 2, 3), initialised as
    // the run does it.
    static void dipole(const std::string& power_mw, const std::string& axis) {
        deck({"SOURCE_POWER " + power_mw, command("DIPOLE", 15, axis)});
        ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
    }

    static CVec3 field(D3 p) {
        CVec3 e;
        DIPOLE_SOURCE_CLASS::FIND_DIPOLE_FIELD(to_vec3(p), e);
        return e;
    }
    static CVec3 normed(D3 p, float& r) {
        CVec3 e;
        DIPOLE_SOURCE_CLASS::FIND_NORMED_DIPOLE_FIELD(to_vec3(p), e, r);
        return e;
    }

    // Relative accuracy of a single-precision field at distance r: the phase beta0*r
    // is carried in single precision.
    static double tolerance(double r) { return 2e-6 + 4e-7 * beta0(MHZ) * r; }

    const D3 tx{1, 2, 3};
};

// Broadside of a vertical dipole: |E| = eta0*I/(2 pi R), along -z, phase j*e^{-j*beta0*R}.
TEST_F(DipoleSource, BroadsideFieldIsEta0TimesCurrentOverTwoPiR) {
    dipole("1000", "0 0 1");
    const double i = dipole_current(1000);
    EXPECT_NEAR(DIPOLE_SOURCE_CLASS::state().DIPOLE_CURRENT, i, 1e-6 * i);
    const double factor = eta0() * i / (2 * PI);

    for (const D3 offset : {D3{10, 0, 0}, D3{0, -1, 0}, D3{-17.5, 17.5, 0}, D3{0.25, 0, 0}}) {
        const D3 p = tx + offset;
        float r = 0;
        const C3 n = from(normed(p, r));
        EXPECT_NEAR(r, norm(offset), 1e-6 * norm(offset));
        EXPECT_LT(distance(n, C3{0, 0, CD(0, -factor)}), 2e-6 * factor);

        const double rr = norm(offset);
        const CD expected = CD(0, -factor) * std::exp(CD(0, -beta0(MHZ) * rr)) / rr;
        const C3 e = from(field(p));
        EXPECT_LT(distance(e, C3{0, 0, expected}), tolerance(rr) * std::abs(expected)) << rr;
    }
}

// The peak of the normed field, which the pruning below the cutoff takes as the source's
// largest field: eta0*I/(2 pi), reached broadside and nowhere exceeded.
TEST_F(DipoleSource, PeakNormedFieldIsTheBroadsideFieldAndBoundsEveryDirection) {
    dipole("100", "0 0.3 1");
    const double peak = ALL_SOURCES_CLASS::PEAK_NORMED_SOURCE_FIELD();
    EXPECT_NEAR(peak, eta0() * dipole_current(100) / (2 * PI), 1e-6 * peak);
    double largest = 0;
    for (int i = 0; i <= 360; ++i) {
        for (int j = 0; j < 720; ++j) {
            const double t = i * PI / 360, p = j * PI / 360;
            const D3 d{std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
            float r = 0;
            largest = std::max(largest, norm(from(normed(tx + 5.0 * d, r))));
        }
    }
    EXPECT_LE(largest, peak * (1 + 1e-6));
    EXPECT_GT(largest, peak * (1 - 1e-4));
}

// Any axis, any direction: the closed-form far field, its size, sign and polarisation.
TEST_F(DipoleSource, FieldIsTheHalfWaveDipoleFarFieldForAnyAxis) {
    const D3 axes[] = {{0, 0, 1}, {1, 0, 0}, {0, -3, 0}, {1, 2, 2}, {-0.3, 0.1, 0.9}};
    const D3 offsets[] = {{5, 0, 0}, {3, 4, 12}, {-2, 1, -0.5}, {0.1, 0.2, 30}, {-8, -8, 1}};
    for (const D3 axis : axes) {
        dipole("250", std::to_string(axis.x) + " " + std::to_string(axis.y) + " " +
                          std::to_string(axis.z));
        for (const D3 offset : offsets) {
            // Directions along the axis are the zero-field test's.
            if (std::abs(dot(unit(offset), unit(axis))) > 0.999) continue;
            const D3 p = tx + offset;
            const C3 expected = dipole_field(tx, unit(axis), 250, MHZ, p);
            const double scale = eta0() * dipole_current(250) / (2 * PI * norm(offset));
            EXPECT_LT(distance(from(field(p)), expected), tolerance(norm(offset)) * scale)
                << axis.x << " " << axis.y << " " << axis.z << " at " << offset.x << " " << offset.y
                << " " << offset.z;
        }
    }
}

// |E|^2/(2 eta0) over a sphere in the far field gives back the radiated power: checks the
// 0.609 constant, the current and the pattern together. The sphere's poles are on z, not
// on the (tilted) dipole axis.
TEST_F(DipoleSource, PowerThroughASphereIsTheRadiatedPower) {
    dipole("250", "1 2 2");
    const double radius = 100;
    const int nt = 360, np = 720;
    const double dt = PI / nt, dp = 2 * PI / np;
    double power = 0;
    for (int i = 0; i < nt; ++i) {
        const double t = (i + 0.5) * dt;
        for (int j = 0; j < np; ++j) {
            const double p = (j + 0.5) * dp;
            const D3 rhat{std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
            const double e2 = std::pow(norm(from(field(tx + radius * rhat))), 2);
            power += e2 / (2 * eta0()) * radius * radius * std::sin(t) * dt * dp;
        }
    }
    EXPECT_NEAR(power, 0.250, 0.01 * 0.250);
}

TEST_F(DipoleSource, ZeroOnTheAxisAndAtTheSourcePoint) {
    dipole("1000", "0 0 1");
    const CVec3 zero{};
    for (const D3 p : {tx + D3{0, 0, 7}, tx + D3{0, 0, -0.5}, tx + D3{1e-7, 0, 40}}) {
        EXPECT_EQ(field(p), zero);
        float r = -1;
        EXPECT_EQ(normed(p, r), zero);
        EXPECT_GT(r, 0.0f);
    }
    // At the source itself: zero, and R = 0, never a division by zero.
    float r = -1;
    EXPECT_EQ(normed(tx, r), zero);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(field(tx), zero);

    // A tilted axis, the point placed along it in single precision.
    dipole("1000", "1 2 2");
    const Vec3 u = DIPOLE_SOURCE_CLASS::state().DIPOLE_UNIT_VECTOR;
    for (const double s : {3.0, -11.0, 0.001}) {
        EXPECT_EQ(field(tx + s * from(u)), zero) << s;
    }
}

TEST_F(DipoleSource, OnlyTheAxisDirectionCountsAndAReversedAxisReversesTheField) {
    struct Case {
        std::string axis;
        Vec3 unit;
    };
    const Case cases[] = {
        {"0 0 5", {0, 0, 1}},         {"0 0 1", {0, 0, 1}},     {"0 0 -1", {0, 0, -1}},
        {"3 0 -4", {0.6f, 0, -0.8f}}, {"0.001,0,0", {1, 0, 0}},
    };
    for (const Case& c : cases) {
        deck({command("DIPOLE", 15, c.axis)});
        const Vec3 u = DIPOLE_SOURCE_CLASS::state().DIPOLE_UNIT_VECTOR;
        EXPECT_NEAR(u.x, c.unit.x, 1e-7) << c.axis;
        EXPECT_NEAR(u.y, c.unit.y, 1e-7) << c.axis;
        EXPECT_NEAR(u.z, c.unit.z, 1e-7) << c.axis;
    }

    const D3 p = tx + D3{4, -3, 2};
    dipole("500", "1 2 2");
    const CVec3 forward = field(p);
    dipole("500", "-1 -2 -2");
    const CVec3 backward = field(p);
    EXPECT_GT(norm(from(forward)), 0.0);
    EXPECT_EQ(backward, (COMPLEX(-1) * forward));
}

TEST_F(DipoleSource, NoPowerGivesNoCurrentAndNoField) {
    deck({command("DIPOLE", 15, "0 0 1")});
    ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
    EXPECT_EQ(DIPOLE_SOURCE_CLASS::state().DIPOLE_CURRENT, 0.0f);
    EXPECT_EQ(field(tx + D3{10, 0, 0}), CVec3{});
}

TEST_F(DipoleSource, AxisLineErrors) {
    for (const std::string& line : std::vector<std::string>{
             command("DIPOLE", 15, "0 0"), command("DIPOLE", 15, "x y z"), "DIPOLE 0 0 1",
             command("DIPOLE", 15, "0 0") + std::string(80 - 17, ' ') + "1"}) {
        expect_fatal([&] { deck({line}); },
                     {" Fatal error! Cannot read input line:", " " + DeckLine(line).str()});
    }
    for (const std::string axis : {"0 0 0", "0.0, -0.0, 0"}) {
        expect_fatal(
            [&] { deck({command("DIPOLE", 15, axis)}); },
            {" Fatal error: the dipole polarization unit vector", " cannot be of zero length..."});
    }
}

}  // namespace

// Solid walls: the deck lines that define them, the wall-type text, the permittivity, and
// the slab coefficients against closed forms computed in double.
#include "walls/solid_wall.h"

#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "core/basic_problem_data.h"
#include "scene/floor_plan.h"
#include "support/wavix_test.h"
#include "walls/library_arithmetic.h"
#include "walls/slab_reference.h"
#include "walls/wall_probe.h"

namespace {

using cd = std::complex<double>;
constexpr double kDeg = std::numbers::pi / 180.0;

// The console echo of a deck line or text: one blank, then all its characters.
template <std::size_t N = 120>
std::string echo(const std::string& text) {
    // N has to be the width of the fixed text that the program prints: the default 120 serves deck
    // lines, and a wall-type text passed as Text80 needs echo<80>.
    return " " + FixedText<N>(text).str();
}

// Fixture that sets the shared problem data to 1000 MHz before each test, builds wall records for
// that frequency and measures them through the program's field routines. The measured coefficients
// are compared with double-precision references that take their wavenumber and frequency from the
// same shared state. A record holds the permittivity of the frequency at which it was initialised,
// so a test that changes the frequency must build its slabs afterwards.
class SolidWallTest : public WavixTest {
  protected:
    void SetUp() override {
        // The base set-up runs first, so the frequency chosen here is the last thing written to
        // the shared state before the test body.
        WavixTest::SetUp();
        set_frequency(1000.0f);
    }

    static void set_frequency(float mhz) {
        // The order matters: the frequency is stored after the constants are set and before
        // BASIC_INITIALIZATION, which has to find the new value there. Walls built earlier are not
        // updated by this.
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        BASIC_PROBLEM_DATA::state().FREQ_MHZ = mhz;
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
    }

    // Free-space wavenumber in rad/m, about 20.96 at 1000 MHz. The references use the program's
    // own float value widened to double, so a difference in the wavenumber cannot pass for an
    // error in the coefficients.
    static double k0() { return BASIC_PROBLEM_DATA::state().BETA0; }

    // A slab normal to the given axis (0 = x, 1 = y, 2 = z), initialised for the current
    // frequency. sigma in S/m, thickness in m.
    static SOLID_WALL_RECORD slab(int axis, float epsr, float sigma, float thickness) {
        SOLID_WALL_RECORD w;
        w.GEOMETRY.POINT1 = {0, 0, 0};
        w.GEOMETRY.POINT2 = {4, 4, 4};
        // Flattens the box along the chosen axis, which makes that axis the normal: axis 1 gives
        // the corners (0,0,0) and (4,0,4).
        w.GEOMETRY.POINT2[axis] = 0;
        w.GEOMETRY.THICKNESS = thickness;
        w.EPSR = epsr;
        w.SIGMA = sigma;
        w.MUR = 1;
        // Has to come after the corners, thickness and material are filled in. The normal and
        // EPSC, which the tests read, are not set by hand above but come from this call.
        THE_SOLID_WALLS::SOLID_WALL_INITIALIZATION(w);
        return w;
    }

    static wall_probe::Probe reflect(const SOLID_WALL_RECORD& w, const Vec3& dir) {
        // The final flag must agree with the routine in the lambda: true for reflection here,
        // false for transmission below.
        return wall_probe::probe(
            [&w](const Vec3& d, CVec3& e) { THE_SOLID_WALLS::SOLID_REFLECTION_COEFF(w, d, e); },
            w.GEOMETRY.NORMAL, dir, true);
    }

    static wall_probe::Probe transmit(const SOLID_WALL_RECORD& w, const Vec3& dir) {
        return wall_probe::probe(
            [&w](const Vec3& d, CVec3& e) { THE_SOLID_WALLS::SOLID_TRANSMISSION_COEFF(w, d, e); },
            w.GEOMETRY.NORMAL, dir, false);
    }

    static cd reference_eps(float epsr, float sigma) {
        // The loss enters with a minus sign because of the time factor e^{+jwt}. For sigma 0.02
        // S/m the imaginary part is about -0.399 at 900 MHz and -0.150 at 2400 MHz.
        return {epsr, -slab_reference::loss_term(sigma, BASIC_PROBLEM_DATA::state().FREQ_MHZ)};
    }
};

// ---- Permittivity ------------------------------------------------------------------

TEST_F(SolidWallTest, ComplexPermittivityIsLossOverOmegaEpsilon0AndFollowsTheFrequency) {
    for (float mhz : {900.0f, 2400.0f}) {
        set_frequency(mhz);
        const SOLID_WALL_RECORD w = slab(0, 4.5f, 0.02f, 0.1f);
        EXPECT_EQ(w.EPSC.real(), 4.5f);
        // The ratio makes the tolerance relative and also checks the sign, since an imaginary part
        // of the wrong sign would give -1.
        EXPECT_NEAR(w.EPSC.imag() / reference_eps(4.5f, 0.02f).imag(), 1.0, 1e-5) << mhz;
    }
}

// ---- Slab coefficients ---------------------------------------------------------------

TEST_F(SolidWallTest, LosslessSlabConservesEnergyForBothPolarisations) {
    for (float eps : {2.5f, 6.0f}) {
        for (float thickness : {0.05f, 0.2f, 0.37f}) {
            for (double deg : {5.0, 20.0, 45.0, 70.0, 85.0}) {
                const SOLID_WALL_RECORD w = slab(0, eps, 0.0f, thickness);
                const Vec3 dir = wall_probe::direction(0, deg * kDeg, 0.7);
                const auto r = reflect(w, dir);
                const auto t = transmit(w, dir);
                SCOPED_TRACE(testing::Message()
                             << "eps " << eps << " d " << thickness << " deg " << deg);
                // The slab has air on both sides, so the squared magnitudes add to 1 with no
                // cosine or impedance factor. The free-space phase that transmission takes back
                // has magnitude 1 and does not change the sum.
                EXPECT_NEAR(std::norm(r.perp) + std::norm(t.perp), 1.0, 2e-5);
                EXPECT_NEAR(std::norm(r.par) + std::norm(t.par), 1.0, 2e-5);
                EXPECT_LT(r.crosstalk, 1e-6);
                EXPECT_LT(t.crosstalk, 1e-6);
            }
        }
    }
}

TEST_F(SolidWallTest, LossySlabFollowsTheSlabFormulasOverAngle) {
    const float epsr = 4.5f, sigma = 0.05f, thickness = 0.15f;
    for (int axis : {0, 1, 2}) {
        const SOLID_WALL_RECORD w = slab(axis, epsr, sigma, thickness);
        for (double deg : {3.0, 30.0, 60.0, 80.0}) {
            const double theta = deg * kDeg;
            // The stack is a single layer with mu 1. One reference serves both sides below,
            // because the coefficients depend on the size of the cosine and not on its sign.
            const auto ref =
                slab_reference::stack({{reference_eps(epsr, sigma), 1.0, thickness}}, k0(), theta);
            // The transmission takes back the free-space phase over the thickness.
            const cd back = std::polar(1.0, k0() * thickness * std::cos(theta));
            for (int side : {1, -1}) {
                const Vec3 dir = wall_probe::direction(axis, theta, 2.1, side);
                const auto r = reflect(w, dir);
                const auto t = transmit(w, dir);
                SCOPED_TRACE(testing::Message()
                             << "axis " << axis << " deg " << deg << " side " << side);
                EXPECT_LT(std::abs(r.perp - ref.r_perp), 5e-5);
                EXPECT_LT(std::abs(r.par - ref.r_par), 5e-5);
                // The matrix reference gives the field at the exit face with the full phase of the
                // slab, so it is turned by `back` before the comparison. At 60 degrees that is
                // 20.96 * 0.15 * 0.5, about 1.57 rad or a quarter turn; without it the
                // transmission would not agree even if its magnitude were right.
                EXPECT_LT(std::abs(t.perp - ref.t_perp * back), 5e-5);
                EXPECT_LT(std::abs(t.par - ref.t_par * back), 5e-5);
            }
        }
    }
}

// At grazing incidence a slab's S = sqrt(eps - sin^2) stays far from 0 and the cosine
// enters the Fresnel coefficients as it is, so the rounding of 1 - cos^2 does no harm:
// a thin lossless pane and a lossy wall stay within 1 % down to cos 1e-5, where the
// transmission is a few times 1e-5.
TEST_F(SolidWallTest, SlabsStayAccurateDownToGrazingIncidence) {
    struct Case {
        float epsr, sigma, thickness;
    };
    // A thin lossless pane and a thick lossy wall, so that both the multiple reflections and the
    // absorption are exercised near grazing.
    for (const Case& m : {Case{6.3f, 0.0f, 0.01f}, Case{4.4f, 0.01f, 0.24f}}) {
        const SOLID_WALL_RECORD w = slab(1, m.epsr, m.sigma, m.thickness);
        for (double wanted : {1e-5, 1.67e-4, 1e-3}) {
            const float c = float(wanted);
            // The angle is taken from the cosine after rounding to float, so the reference sees
            // exactly the value the program gets. Starting from `wanted` would add the rounding of
            // the input to the measured error.
            const double theta = std::acos(double(c));
            const auto ref = slab_reference::stack(
                {{reference_eps(m.epsr, m.sigma), 1.0, m.thickness}}, k0(), theta);
            const cd back = std::polar(1.0, k0() * m.thickness * double(c));
            // Calls the coefficient functions with the cosine directly. The field routine for
            // reflection leaves the field alone below a cosine of 0.0001, so it could not show the
            // value at 1e-5.
            const auto t = THE_SOLID_WALLS::transmission_coefficients(w, c);
            const auto r = THE_SOLID_WALLS::reflection_coefficients(w, c);
            SCOPED_TRACE(testing::Message() << "eps " << m.epsr << " at cos " << c);
            // Relative error is needed because the transmission here is itself only a few times
            // 1e-5: an absolute limit of 0.01 would accept even a result of zero.
            auto relative = [](cd value, cd expected) {
                return std::abs(value - expected) / std::abs(expected);
            };
            EXPECT_LT(relative(cd(t.PERP), ref.t_perp * back), 0.01);
            EXPECT_LT(relative(cd(t.PAR), ref.t_par * back), 0.01);
            EXPECT_LT(relative(cd(r.PERP), ref.r_perp), 0.01);
            EXPECT_LT(relative(cd(r.PAR), ref.r_par), 0.01);
        }
    }
}

TEST_F(SolidWallTest, ThickLossySlabReflectsLikeTheHalfSpace) {
    // The loss term is about 18 at 1000 MHz, so sqrt(eps) is about 3.44 - 2.61j. Over 1 m and back
    // the wave falls by exp(-2 * 20.96 * 2.61), roughly exp(-110), so nothing from the rear face
    // can be seen and the slab must act as a half-space.
    const float epsr = 5.0f, sigma = 1.0f;
    const cd eps = reference_eps(epsr, sigma);

    // Normal incidence: one factor (1 - sqrt(eps)) / (1 + sqrt(eps)) for the whole
    // transverse field; the component along the ray is dropped.
    const cd gamma = (1.0 - std::sqrt(eps)) / (1.0 + std::sqrt(eps));
    struct Case {
        int axis;
        Vec3 dir;
    };
    for (const Case& c : {Case{0, {1, 0, 0}}, Case{1, {0, -1, 0}}, Case{2, {0, 0, -1}}}) {
        const SOLID_WALL_RECORD w = slab(c.axis, epsr, sigma, 1.0f);
        CVec3 e{{0.7f, 0.2f}, {1.0f, 2.0f}, {0.0f, -0.5f}};
        // Expected input to the factor gamma: the incident field without its component along the
        // ray, which at normal incidence is the component along the wall's axis.
        CVec3 transverse = e;
        if (c.axis == 0) transverse.x = 0;
        if (c.axis == 1) transverse.y = 0;
        if (c.axis == 2) transverse.z = 0;
        THE_SOLID_WALLS::SOLID_REFLECTION_COEFF(w, c.dir, e);
        for (auto [got, in] : {std::pair{e.x, transverse.x}, std::pair{e.y, transverse.y},
                               std::pair{e.z, transverse.z}}) {
            EXPECT_LT(std::abs(cd(got) - gamma * cd(in)), 1e-5) << "axis " << c.axis;
        }
    }

    // Oblique incidence: the half-space Fresnel coefficients.
    const SOLID_WALL_RECORD w = slab(1, epsr, sigma, 1.0f);
    for (double deg : {10.0, 35.0, 60.0, 80.0}) {
        const auto r = reflect(w, wall_probe::direction(1, deg * kDeg, 0.3));
        EXPECT_LT(std::abs(r.perp - slab_reference::fresnel_perp(eps, deg * kDeg)), 2e-5) << deg;
        EXPECT_LT(std::abs(r.par - slab_reference::fresnel_par(eps, deg * kDeg)), 2e-5) << deg;
    }
}

TEST_F(SolidWallTest, ParallelReflectionOfALosslessSlabVanishesAtTheBrewsterAngle) {
    const float epsr = 4.0f;
    // For eps 4 the angle is about 63.4 degrees, where cos is 0.447 and sin^2 is 0.8. Then eps cos
    // and sqrt(eps - sin^2) are both 1.789, so the parallel Fresnel coefficient is zero at each
    // face, whatever the thickness.
    const double brewster = std::atan(std::sqrt(double(epsr)));
    for (float thickness : {0.12f, 0.6f}) {
        const SOLID_WALL_RECORD w = slab(0, epsr, 0.0f, thickness);
        const auto r = reflect(w, wall_probe::direction(0, brewster, 1.0));
        EXPECT_LT(std::abs(r.par), 1e-4) << thickness;
        // Shows that the zero belongs to the parallel field alone. A lossless slab also reflects
        // nothing when its one-way phase is a multiple of pi; here the phases are about 1.43 pi
        // and 7.16 pi, so new thicknesses must keep clear of such values.
        EXPECT_GT(std::abs(r.perp), 0.1) << thickness;
    }
}

// Walls that do nothing to a field: reflection leaves zero, transmission leaves the
// transverse part of the field (the component along the ray is dropped).
TEST_F(SolidWallTest, TransparentWallsReflectNothingAndPassTheTransverseField) {
    struct Case {
        const char* what;
        float epsr, sigma, thickness;
    };
    // The two cases cancel for different reasons. With zero thickness the waves from the two faces
    // cancel although the material is lossy; with free-space material each face has a Fresnel
    // coefficient of zero.
    for (const Case& c : {Case{"zero thickness", 5.0f, 0.1f, 0.0f},
                          Case{"free-space material", 1.0f, 0.0f, 0.3f}}) {
        const SOLID_WALL_RECORD w = slab(2, c.epsr, c.sigma, c.thickness);
        const Vec3 dir = wall_probe::direction(2, 40 * kDeg, 0.5, -1);
        const auto b = wall_probe::basis(w.GEOMETRY.NORMAL, dir, false);
        const CVec3 transverse = wall_probe::field_along(b.p, cd(1, -2)) +
                                 wall_probe::field_along(b.q_in, cd(0.5, 0.25));
        // Adds a part of size 3 along the ray, which both routines have to remove. If transmission
        // kept it, the comparison with `transverse` below would fail by far more than its
        // tolerance.
        const CVec3 incident = transverse + wall_probe::field_along(wall_probe::to_d3(dir), 3.0);

        CVec3 reflected = incident;
        THE_SOLID_WALLS::SOLID_REFLECTION_COEFF(w, dir, reflected);
        CVec3 transmitted = incident;
        THE_SOLID_WALLS::SOLID_TRANSMISSION_COEFF(w, dir, transmitted);
        for (auto [r, t, expect] : {std::tuple{reflected.x, transmitted.x, transverse.x},
                                    std::tuple{reflected.y, transmitted.y, transverse.y},
                                    std::tuple{reflected.z, transmitted.z, transverse.z}}) {
            EXPECT_LT(std::abs(r), 1e-6) << c.what;
            EXPECT_LT(std::abs(t - expect), 2e-6) << c.what;
        }
    }
}

TEST_F(SolidWallTest, GrazingRaysAreNotReflectedButAreTransmitted) {
    const SOLID_WALL_RECORD w = slab(0, 5.0f, 0.01f, 0.2f);
    const CVec3 incident{{0, 0}, {0, 0}, {1, 0}};
    // Unit ray in the x-y plane whose cosine to the wall normal x is c. The incident field along z
    // is therefore purely perpendicular.
    auto ray = [](float c) { return Vec3{c, std::sqrt(1.0f - c * c), 0}; };

    CVec3 e = incident;
    THE_SOLID_WALLS::SOLID_REFLECTION_COEFF(w, ray(0.0000999f), e);
    // Exact equality is right here: below the cosine limit of 0.0001 the routine leaves the
    // caller's field as it was and does not set it to zero.
    EXPECT_EQ(e, incident);

    // Just above the limit the Fresnel value (close to -1 for the perpendicular field)
    // applies.
    e = incident;
    THE_SOLID_WALLS::SOLID_REFLECTION_COEFF(w, ray(0.00011f), e);
    EXPECT_LT(std::abs(e.z + 1.0f), 0.01f);

    e = incident;
    THE_SOLID_WALLS::SOLID_TRANSMISSION_COEFF(w, ray(0.0000999f), e);
    // Transmission has no such limit. The coefficient goes to zero with the cosine, so a small
    // result shows that it was really applied; a field left alone would still have size 1.
    EXPECT_LT(std::abs(e.z), 0.01f);
}

// ---- Deck lines and wall-type texts ------------------------------------------------

TEST_F(SolidWallTest, WallLineReadsCornersInEitherOrderThicknessInCentimetresAndMaterial) {
    // The second wall names the same corners in reverse, and both must be stored with the smaller
    // coordinates first: (1,5,0) and (1,2,3) become (1,2,0) and (1,5,3). The conductivity 10 on
    // the material line is stored as 0.01 S/m and the thickness 20 as 0.2 m.
    deck({"MATERIAL BRICK 4.4 10 1.5", "POINT A 1 5 0", "POINT B 1 2 3", "SOLID_WALL A B BRICK 20",
          "SOLID_WALL B A BRICK 20"});
    const auto& walls = THE_FLOOR_PLAN::state().SOLID_WALLS;
    // Stops the test on a wrong count, since the loop below would pass without checking anything
    // if no wall had been stored.
    ASSERT_EQ(walls.size(), 2u);
    for (const SOLID_WALL_RECORD& w : walls) {
        EXPECT_EQ(w.GEOMETRY.POINT1, (Vec3{1, 2, 0}));
        EXPECT_EQ(w.GEOMETRY.POINT2, (Vec3{1, 5, 3}));
        EXPECT_FLOAT_EQ(w.GEOMETRY.THICKNESS, 0.2f);
        EXPECT_EQ(w.EPSR, 4.4f);
        EXPECT_EQ(w.SIGMA, 0.01f);
        EXPECT_EQ(w.MUR, 1.5f);
    }
}

TEST_F(SolidWallTest, WallTypeTextGivesMaterialAndUnscaledThickness) {
    struct Case {
        const char* text;
        const char* material;
        float thickness;
    };
    // The cases cover leading blanks, text after the thickness, and a name longer than ten
    // characters, which is cut. The thickness stays as written, 20 and not 0.2, unlike that of a
    // deck line.
    for (const Case& c : {Case{"BRICKMAT 20", "BRICKMAT", 20.0f},
                          Case{"   GLASS    1.25  trailing", "GLASS", 1.25f},
                          Case{"PLASTERBOARD 7", "PLASTERBOA", 7.0f}}) {
        Name10 material;
        // Starts at a value none of the cases expects, so a thickness that was never written
        // cannot pass.
        REAL thickness = -1;
        THE_SOLID_WALLS::GET_SOLID_WALL_INFO(Text80(c.text), material, thickness);
        EXPECT_EQ(material, Name10(c.material)) << c.text;
        EXPECT_EQ(thickness, c.thickness) << c.text;
    }
}

TEST_F(SolidWallTest, UnreadableWallTypeTextStopsWithTheTextShown) {
    // No word at all, no thickness, a thickness that is not a number, and a material word
    // that fills the text to its last column.
    for (const std::string& text :
         {std::string(""), std::string("BRICK"), std::string("BRICK abc"), std::string(80, 'M')}) {
        Name10 material;
        REAL thickness = 0;
        expect_fatal(
            [&] { THE_SOLID_WALLS::GET_SOLID_WALL_INFO(Text80(text), material, thickness); },
            {" Fatal error reading a wall definition.", echo<80>(text)});
    }
}

TEST_F(SolidWallTest, UnreadableWallFloorAndCeilingLinesStopWithTheLineShown) {
    deck({"MATERIAL CONC 5 1 1", "POINT A 0 0 0", "POINT B 0 4 3"});
    // In each of these lines the last number is either absent or replaced by a word.
    for (const std::string& line :
         {std::string("SOLID_WALL A B CONC"), std::string("SOLID_WALL A B CONC thick"),
          std::string("FLOOR CONC"), std::string("CEILING CONC 20"),
          std::string("CEILING CONC 20 high")}) {
        THE_FLOOR_PLAN::reset();  // one floor and one ceiling per deck
        expect_fatal([&] { deck({line}); }, {" Fatal error! Cannot read input line:", echo(line)});
    }
}

}  // namespace

TEST_F(SolidWallTest, FieldsMatchTheLibraryComplexArithmetic) {
    // Lossy and lossless slabs, thin and thick, a transparent one and one of no thickness.
    for (const auto& [epsr, sigma, thickness] :
         {std::tuple{6.0f, 0.05f, 0.25f}, {2.8f, 0.005f, 0.0125f}, {6.3f, 0.0f, 0.01f},
          {1.0f, 0.0f, 0.1f}, {15.0f, 2.0f, 0.4f}, {4.4f, 0.01f, 0.0f}}) {
        // worst_deviation finds the wall's axis by looking for a normal component equal to 1 and
        // otherwise assumes z, so the slab must be normal to a coordinate axis.
        const SOLID_WALL_RECORD w = slab(1, epsr, sigma, thickness);
        const double worst = library_arithmetic::worst_deviation(
            w.GEOMETRY,
            [&](const Vec3& d, CVec3& e, bool reflected) {
                reflected ? THE_SOLID_WALLS::SOLID_REFLECTION_COEFF(w, d, e)
                          : THE_SOLID_WALLS::SOLID_TRANSMISSION_COEFF(w, d, e);
            },
            [&](const Vec3& d, CVec3& e, bool reflected) {
                library_arithmetic::solid(w, d, e, reflected);
            });
        // The deviation is relative to each field component, or absolute where the library result
        // is zero, as for reflection from the transparent slabs. The limit 1e-6 is about eight
        // times the float epsilon, which leaves room for a different order of rounding but not for
        // a different formula.
        EXPECT_LE(worst, 1e-6) << epsr << " " << sigma << " " << thickness;
    }
}

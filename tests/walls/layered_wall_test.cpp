// Layered walls: the interface coefficients, the stack recursions against the
// characteristic-matrix solution in double, the deck line and the wall-type text.
#include "walls/layered_wall.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/basic_problem_data.h"
#include "scene/floor_plan.h"
#include "support/wavix_test.h"
#include "walls/library_arithmetic.h"
#include "walls/slab_reference.h"
#include "walls/solid_wall.h"
#include "walls/wall_probe.h"
#include "walls/wall_records.h"

namespace {

using cd = std::complex<double>;
constexpr double kDeg = std::numbers::pi / 180.0;

template <std::size_t N = 120>
std::string echo(const std::string& text) {
    return " " + FixedText<N>(text).str();
}

using wall_records::Material;

class LayeredWallTest : public WavixTest {
  protected:
    void SetUp() override {
        WavixTest::SetUp();
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        BASIC_PROBLEM_DATA::state().FREQ_MHZ = 1800.0f;
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
    }

    static double k0() { return BASIC_PROBLEM_DATA::state().BETA0; }

    // exp(+j k0 d cos theta): the free-space phase over a stack of total thickness d, which a
    // transmission coefficient referenced to the straight air path takes back.
    static cd air_path(const std::vector<Material>& layers, double theta) {
        double d = 0;
        for (const Material& m : layers) d += m.thickness;
        return std::polar(1.0, k0() * d * std::cos(theta));
    }

    // A square panel normal to the axis.
    static WALL_GEOMETRY placed(int axis) {
        WALL_GEOMETRY g;
        g.POINT1 = {0, 0, 0};
        g.POINT2 = {4, 4, 4};
        g.POINT2[axis] = 0;
        return g;
    }

    static LAYERED_WALL_RECORD stack(int axis, const std::vector<Material>& layers) {
        return wall_records::stack(layers, placed(axis));
    }

    static SOLID_WALL_RECORD solid(int axis, const Material& m) {
        return wall_records::solid(m, placed(axis));
    }

    static std::vector<slab_reference::Layer> reference(const std::vector<Material>& layers) {
        std::vector<slab_reference::Layer> out;
        const double mhz = BASIC_PROBLEM_DATA::state().FREQ_MHZ;
        for (const Material& m : layers) {
            out.push_back(
                {cd(m.epsr, -slab_reference::loss_term(m.sigma, mhz)), m.mur, m.thickness});
        }
        return out;
    }

    static wall_probe::Probe reflect(const LAYERED_WALL_RECORD& w, const Vec3& dir) {
        return wall_probe::probe(
            [&w](const Vec3& d, CVec3& e) { THE_LAYERED_WALLS::LAYERED_REFLECTION_COEFF(w, d, e); },
            w.GEOMETRY.NORMAL, dir, true);
    }

    static wall_probe::Probe transmit(const LAYERED_WALL_RECORD& w, const Vec3& dir) {
        return wall_probe::probe(
            [&w](const Vec3& d, CVec3& e) {
                THE_LAYERED_WALLS::LAYERED_TRANSMISSION_COEFF(w, d, e);
            },
            w.GEOMETRY.NORMAL, dir, false);
    }
};

// An asymmetric lossy stack with a magnetic middle layer.
const std::vector<Material> kPlasterBrickTile = {
    {2.8f, 0.01f, 1.0f, 0.013f}, {4.4f, 0.05f, 1.8f, 0.09f}, {6.5f, 0.2f, 1.0f, 0.02f}};

// ---- One interface -------------------------------------------------------------------

// A stack thick and lossy enough that nothing comes back from inside it reflects as its
// first face alone: a half-space of the first layer's medium.
TEST_F(LayeredWallTest, ThickLossyStackReflectsAsItsFirstInterface) {
    // 1800 MHz: 2.5 m layers damp the round trip through the stack by about e^-60.
    const std::vector<Material> halfspace = {{5.0f, 0.08f, 1.0f, 2.5f}, {5.0f, 0.08f, 1.0f, 2.5f}};
    const LAYERED_WALL_RECORD w = stack(0, halfspace);
    const cd eps = reference(halfspace)[0].eps;
    // Non-magnetic: the Fresnel coefficients of the half-space.
    for (double deg : {1.0, 25.0, 70.0}) {
        const auto r = reflect(w, wall_probe::direction(0, deg * kDeg, 0.4));
        EXPECT_LT(std::abs(r.perp - slab_reference::fresnel_perp(eps, deg * kDeg)), 1e-5) << deg;
        EXPECT_LT(std::abs(r.par - slab_reference::fresnel_par(eps, deg * kDeg)), 1e-5) << deg;
    }
    // Near-normal incidence on a magnetic medium: r = (eta - 1) / (eta + 1) with the
    // relative wave impedance eta = sqrt(mu / eps), for the perpendicular field.
    const std::vector<Material> magnetic = {{4.0f, 0.08f, 2.0f, 2.5f}, {4.0f, 0.08f, 2.0f, 2.5f}};
    const cd eta = std::sqrt(2.0 / reference(magnetic)[0].eps);
    const auto r = reflect(stack(0, magnetic), wall_probe::direction(0, 1e-3, 0.4));
    EXPECT_LT(std::abs(r.perp - (eta - 1.0) / (eta + 1.0)), 1e-5);
    EXPECT_LT(std::abs(r.par + (eta - 1.0) / (eta + 1.0)), 1e-5);
}

// ---- Stacks --------------------------------------------------------------------------

TEST_F(LayeredWallTest, StackFollowsTheCharacteristicMatrixSolution) {
    const std::vector<std::vector<Material>> stacks = {kPlasterBrickTile,
                                                       {{3.0f, 0.0f, 1.0f, 0.01f},
                                                        {5.0f, 0.02f, 1.0f, 0.03f},
                                                        {2.2f, 0.0f, 1.3f, 0.005f},
                                                        {7.0f, 0.1f, 1.0f, 0.04f},
                                                        {4.0f, 0.01f, 1.0f, 0.02f},
                                                        {1.5f, 0.0f, 1.0f, 0.06f},
                                                        {9.0f, 0.3f, 1.0f, 0.015f}}};
    for (const auto& layers : stacks) {
        for (int axis : {0, 1, 2}) {
            const LAYERED_WALL_RECORD w = stack(axis, layers);
            for (double deg : {2.0, 15.0, 50.0, 75.0}) {
                const auto ref = slab_reference::stack(reference(layers), k0(), deg * kDeg);
                const cd air = air_path(layers, deg * kDeg);
                for (int side : {1, -1}) {
                    const Vec3 dir = wall_probe::direction(axis, deg * kDeg, -0.9, side);
                    const auto r = reflect(w, dir);
                    const auto t = transmit(w, dir);
                    SCOPED_TRACE(testing::Message() << layers.size() << " layers, axis " << axis
                                                    << ", " << deg << " deg, side " << side);
                    EXPECT_LT(std::abs(r.perp - ref.r_perp), 1e-4);
                    EXPECT_LT(std::abs(r.par - ref.r_par), 1e-4);
                    EXPECT_LT(std::abs(t.perp - ref.t_perp * air), 1e-4);
                    EXPECT_LT(std::abs(t.par - ref.t_par * air), 1e-4);
                    EXPECT_LT(r.crosstalk, 1e-6);
                    EXPECT_LT(t.crosstalk, 1e-6);
                }
            }
        }
    }
}

TEST_F(LayeredWallTest, NormalIncidenceScalesTheWholeTransverseField) {
    const LAYERED_WALL_RECORD w = stack(1, kPlasterBrickTile);
    const auto ref = slab_reference::stack(reference(kPlasterBrickTile), k0(), 0.0);
    const CVec3 incident{{1.0f, 0.5f}, {9.0f, 0.0f}, {-0.25f, 2.0f}};  // y is along the ray
    CVec3 r = incident, t = incident;
    THE_LAYERED_WALLS::LAYERED_REFLECTION_COEFF(w, {0, 1, 0}, r);
    THE_LAYERED_WALLS::LAYERED_TRANSMISSION_COEFF(w, {0, 1, 0}, t);
    EXPECT_LT(std::abs(cd(r.x) - ref.r_perp * cd(incident.x)), 1e-4);
    EXPECT_LT(std::abs(cd(r.z) - ref.r_perp * cd(incident.z)), 1e-4);
    EXPECT_EQ(r.y, COMPLEX(0));
    const cd t_perp = ref.t_perp * air_path(kPlasterBrickTile, 0.0);
    EXPECT_LT(std::abs(cd(t.x) - t_perp * cd(incident.x)), 1e-4);
    EXPECT_LT(std::abs(cd(t.z) - t_perp * cd(incident.z)), 1e-4);
    EXPECT_EQ(t.y, COMPLEX(0));
}

TEST_F(LayeredWallTest, LosslessStackConservesEnergy) {
    const std::vector<Material> layers = {
        {2.5f, 0, 1, 0.02f}, {6.0f, 0, 1.4f, 0.07f}, {3.5f, 0, 1, 0.033f}};
    const LAYERED_WALL_RECORD w = stack(2, layers);
    for (double deg : {5.0, 30.0, 60.0, 85.0}) {
        const Vec3 dir = wall_probe::direction(2, deg * kDeg, 0.4, -1);
        const auto r = reflect(w, dir);
        const auto t = transmit(w, dir);
        EXPECT_NEAR(std::norm(r.perp) + std::norm(t.perp), 1.0, 2e-5) << deg;
        EXPECT_NEAR(std::norm(r.par) + std::norm(t.par), 1.0, 2e-5) << deg;
    }
}

// Two layers of one material are one slab: no interface between them reflects, and both
// walls reference their transmission to the same straight air path, so the complex
// coefficients agree, not only their magnitudes.
TEST_F(LayeredWallTest, TwoLayersOfOneMaterialActAsOneSolidWall) {
    struct Case {
        const char* name;
        float epsr, sigma;
    };
    for (const Case& c : {Case{"lossy", 4.5f, 0.05f}, Case{"lossless", 2.9f, 0.0f}}) {
        const Material a{c.epsr, c.sigma, 1.0f, 0.07f}, b{c.epsr, c.sigma, 1.0f, 0.11f};
        const LAYERED_WALL_RECORD layered = stack(0, {a, b});
        SOLID_WALL_RECORD slab = solid(0, {c.epsr, c.sigma, 1.0f, 0.0f});
        slab.GEOMETRY.THICKNESS = layered.GEOMETRY.THICKNESS;  // 0.07 + 0.11 as the stack adds it
        for (double deg : {0.01, 0.5, 20.0, 45.0, 70.0, 80.0, 89.0}) {
            const Vec3 dir = wall_probe::direction(0, deg * kDeg, 1.3);
            auto solid_probe = [&](bool reflected) {
                return wall_probe::probe(
                    [&](const Vec3& d, CVec3& e) {
                        if (reflected) {
                            THE_SOLID_WALLS::SOLID_REFLECTION_COEFF(slab, d, e);
                        } else {
                            THE_SOLID_WALLS::SOLID_TRANSMISSION_COEFF(slab, d, e);
                        }
                    },
                    slab.GEOMETRY.NORMAL, dir, reflected);
            };
            const auto rs = solid_probe(true), ts = solid_probe(false);
            const auto rl = reflect(layered, dir), tl = transmit(layered, dir);
            SCOPED_TRACE(testing::Message() << c.name << ", " << deg << " deg");
            // Coefficients are at most 1: 2e-5 is a few single-precision roundings.
            EXPECT_LT(std::abs(rl.perp - rs.perp), 2e-5);
            EXPECT_LT(std::abs(rl.par - rs.par), 2e-5);
            EXPECT_LT(std::abs(tl.perp - ts.perp), 2e-5);
            EXPECT_LT(std::abs(tl.par - ts.par), 2e-5);
        }
    }
}

// An air layer beside free space is no interface: the stack transmits as the rest of it
// does alone, up to grazing incidence, where both wavenumbers are the cosine itself
// (they once rounded to 0 together, and 0/0 gave a NaN field).
TEST_F(LayeredWallTest, AnAirLayerOnTheOutsideIsNoInterfaceUpToGrazingIncidence) {
    const Material air{1.0f, 0.0f, 1.0f, 0.05f}, gypsum{2.8f, 0.005f, 1.0f, 0.07f};
    const LAYERED_WALL_RECORD layered = stack(0, {air, gypsum});
    const SOLID_WALL_RECORD slab = solid(0, gypsum);
    for (double deg : {0.01, 45.0, 80.0, 89.0, 89.99, 89.995, 89.999, 90.0}) {
        const Vec3 dir = wall_probe::direction(0, deg * kDeg, 0.7);
        const auto tl = transmit(layered, dir);
        const auto ts = wall_probe::probe(
            [&](const Vec3& d, CVec3& e) { THE_SOLID_WALLS::SOLID_TRANSMISSION_COEFF(slab, d, e); },
            slab.GEOMETRY.NORMAL, dir, false);
        // Relative: near grazing both are small (about 4 cos theta).
        EXPECT_LE(std::abs(tl.perp - ts.perp), 2e-5 * std::abs(ts.perp)) << deg;
        EXPECT_LE(std::abs(tl.par - ts.par), 2e-5 * std::abs(ts.par)) << deg;
        const auto rl = reflect(layered, dir);
        EXPECT_TRUE(std::isfinite(std::abs(rl.perp)) && std::isfinite(std::abs(rl.par))) << deg;
    }
}

// Near grazing incidence an air layer's wavenumber K = sqrt(1 - sin^2) = cos theta is far
// below the rounding of 1 - cos^2 in single precision (below cos 1.7e-4 it rounded to
// 0 and the recursion to 0/0). A foil with an air gap, and drywall (lossy), against the
// characteristic matrix in double: every coefficient within 1 %. The transmission is
// about 10 cos theta here, so a wavenumber off by its rounding shows at once.
TEST_F(LayeredWallTest, AirGapStacksStayAccurateDownToGrazingIncidence) {
    const Material glass{6.3f, 0.0f, 1.0f, 0.0005f}, gap{1.0f, 0.0f, 1.0f, 0.001f};
    const Material gypsum{2.8f, 0.005f, 1.0f, 0.0125f}, cavity{1.0f, 0.0f, 1.0f, 0.09f};
    for (const auto& layers : {std::vector<Material>{glass, gap, glass},
                               std::vector<Material>{gypsum, cavity, gypsum}}) {
        const LAYERED_WALL_RECORD w = stack(0, layers);
        for (double wanted : {1e-5, 3e-5, 1e-4, 1.67e-4, 2e-4, 5e-4, 1e-3, 0.0078, 0.0079}) {
            const float c = float(wanted);  // the cosine the routines see
            const double theta = std::acos(double(c));
            const auto ref = slab_reference::stack(reference(layers), k0(), theta);
            const cd air = air_path(layers, theta);
            const auto t = THE_LAYERED_WALLS::transmission_coefficients(w, c);
            const auto r = THE_LAYERED_WALLS::reflection_coefficients(w, c);
            // The field routine, for a ray in a general plane of incidence.
            const auto field = transmit(w, wall_probe::direction(0, theta, 0.6));
            SCOPED_TRACE(testing::Message() << layers.size() << " layers at cos " << c);
            auto relative = [](cd value, cd expected) {
                return std::abs(value - expected) / std::abs(expected);
            };
            EXPECT_LT(relative(cd(t.PERP), ref.t_perp * air), 0.01);
            EXPECT_LT(relative(cd(t.PAR), ref.t_par * air), 0.01);
            EXPECT_LT(relative(cd(r.PERP), ref.r_perp), 0.01);
            EXPECT_LT(relative(cd(r.PAR), ref.r_par), 0.01);
            EXPECT_LT(relative(field.perp, ref.t_perp * air), 0.01);
            EXPECT_LT(relative(field.par, ref.t_par * air), 0.01);
        }
    }
}

TEST_F(LayeredWallTest, ReversedLayersChangeTheReflectionButNotTheTransmission) {
    std::vector<Material> reversed(kPlasterBrickTile.rbegin(), kPlasterBrickTile.rend());
    const LAYERED_WALL_RECORD forward = stack(0, kPlasterBrickTile);
    const LAYERED_WALL_RECORD backward = stack(0, reversed);
    for (double deg : {10.0, 40.0, 70.0}) {
        const Vec3 dir = wall_probe::direction(0, deg * kDeg, 0.2);
        const auto tf = transmit(forward, dir), tb = transmit(backward, dir);
        EXPECT_LT(std::abs(tf.perp - tb.perp), 2e-5) << deg;
        EXPECT_LT(std::abs(tf.par - tb.par), 2e-5) << deg;
        const auto rf = reflect(forward, dir), rb = reflect(backward, dir);
        EXPECT_GT(std::abs(rf.perp - rb.perp), 0.01) << deg;
    }
}

TEST_F(LayeredWallTest, PermeabilityEntersLayeredWallsButNotSolidWalls) {
    const Material plain{4.0f, 0.02f, 1.0f, 0.1f}, magnetic{4.0f, 0.02f, 2.0f, 0.1f};
    const Vec3 dir = wall_probe::direction(0, 30 * kDeg, 0.0);
    const CVec3 incident{{0, 0}, {0, 0}, {1, 0}};

    CVec3 e1 = incident, e2 = incident;
    THE_SOLID_WALLS::SOLID_REFLECTION_COEFF(solid(0, plain), dir, e1);
    THE_SOLID_WALLS::SOLID_REFLECTION_COEFF(solid(0, magnetic), dir, e2);
    EXPECT_EQ(e1, e2);

    e1 = incident, e2 = incident;
    THE_LAYERED_WALLS::LAYERED_REFLECTION_COEFF(stack(0, {plain, plain}), dir, e1);
    THE_LAYERED_WALLS::LAYERED_REFLECTION_COEFF(stack(0, {plain, magnetic}), dir, e2);
    EXPECT_GT(std::abs(e1.z - e2.z), 0.01f);
}

TEST_F(LayeredWallTest, GrazingRaysAreNotReflectedButAreTransmitted) {
    const LAYERED_WALL_RECORD w = stack(0, kPlasterBrickTile);
    const CVec3 incident{{0, 0}, {0, 0}, {1, 0}};
    const Vec3 dir{0.0000999f, std::sqrt(1.0f - 0.0000999f * 0.0000999f), 0};
    CVec3 e = incident;
    THE_LAYERED_WALLS::LAYERED_REFLECTION_COEFF(w, dir, e);
    EXPECT_EQ(e, incident);
    THE_LAYERED_WALLS::LAYERED_TRANSMISSION_COEFF(w, dir, e);
    EXPECT_LT(std::abs(e.z), 0.01f);
}

// ---- Deck line ---------------------------------------------------------------------

TEST_F(LayeredWallTest, WallLineReadsCornersLayersAndTotalThickness) {
    deck({"MATERIAL GLASS 6 0 1", "MATERIAL CONC 5 20 1.2", "POINT A 3 8 3", "POINT B 3 1 0",
          "LAYERED_WALL A B 2 GLASS 12.5 CONC 20",
          "LAYERED_WALL A B 7 GLASS 1 CONC 2 GLASS 3 CONC 4 GLASS 5 CONC 6 GLASS 7"});
    const auto& plan = THE_FLOOR_PLAN::state();
    ASSERT_EQ(plan.NUM_LAYERED_WALLS, 2);
    const LAYERED_WALL_RECORD& w = plan.LAYERED_WALLS[0];
    EXPECT_EQ(w.GEOMETRY.POINT1, (Vec3{3, 1, 0}));
    EXPECT_EQ(w.GEOMETRY.POINT2, (Vec3{3, 8, 3}));
    EXPECT_EQ(w.NUM_LAYERS, 2);
    EXPECT_EQ(w.LAYER_THICKNESS[0], 0.125f);
    EXPECT_FLOAT_EQ(w.LAYER_THICKNESS[1], 0.2f);
    EXPECT_FLOAT_EQ(w.GEOMETRY.THICKNESS, 0.325f);
    EXPECT_EQ(w.LAYER_EPSR[1], 5.0f);
    EXPECT_EQ(w.LAYER_SIGMA[1], 0.02f);
    EXPECT_EQ(w.LAYER_MUR[1], 1.2f);
    EXPECT_EQ(plan.LAYERED_WALLS[1].NUM_LAYERS, 7);
    EXPECT_FLOAT_EQ(plan.LAYERED_WALLS[1].GEOMETRY.THICKNESS, 0.28f);
    ASSERT_EQ(plan.NUM_WALLS, 2);
    EXPECT_EQ(plan.WALLS[1].KIND, 'L');
    EXPECT_EQ(plan.WALLS[1].INDEX, 2);
}

TEST_F(LayeredWallTest, BadWallLinesStopWithTheirMessages) {
    deck({"MATERIAL GLASS 6 0 1", "POINT A 0 0 0", "POINT B 0 4 3"});
    struct Case {
        std::string line;
        std::vector<std::string> tail;
    };
    const std::string nine =
        "LAYERED_WALL A B 8 GLASS 1 GLASS 1 GLASS 1 GLASS 1 GLASS 1 GLASS 1 "
        "GLASS 1 GLASS 1";
    const std::vector<Case> cases = {
        {"LAYERED_WALL A B",
         {" Fatal error! Cannot read layered wall line:", echo("LAYERED_WALL A B")}},
        {"LAYERED_WALL A B 2 GLASS 12.5",
         {" Fatal error! Cannot read layered wall line:", echo("LAYERED_WALL A B 2 GLASS 12.5")}},
        {"LAYERED_WALL A B 2 GLASS 1 GLASS x",
         {" Fatal error! Cannot read layered wall line:",
          echo("LAYERED_WALL A B 2 GLASS 1 GLASS x")}},
        {"LAYERED_WALL A B 1 GLASS 10",
         {" Fatal error: layered wall with only one layer.",
          " Use SOLID_WALL for a wall with one layer."}},
        {nine, {" Fatal Error: a layered wall has too many layers!"}},
        {"LAYERED_WALL A B 0",
         {" Fatal error: layered wall with no layers.", echo("LAYERED_WALL A B 0")}},
        {"LAYERED_WALL A B -2 GLASS 1 GLASS 1",
         {" Fatal error: layered wall with no layers.",
          echo("LAYERED_WALL A B -2 GLASS 1 GLASS 1")}},
    };
    for (const Case& c : cases) expect_fatal([&] { deck({c.line}); }, c.tail);
}

// ---- Wall-type text -------------------------------------------------------------------

TEST_F(LayeredWallTest, WallTypeTextGivesLayersWithUnscaledThicknesses) {
    int n = 0;
    std::array<Name10, MAX_LAYERS> names;
    std::array<REAL, MAX_LAYERS> thicknesses{};
    THE_LAYERED_WALLS::GET_LAYERED_WALL_INFO(Text80("  3 PLASTER 1.3 BRICKWORK_A 9 TILE 12.5"), n,
                                             names, thicknesses);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(names[0], Name10("PLASTER"));
    EXPECT_EQ(names[1], Name10("BRICKWORK_"));
    EXPECT_EQ(names[2], Name10("TILE"));
    EXPECT_EQ(thicknesses[0], 1.3f);
    EXPECT_EQ(thicknesses[1], 9.0f);
    EXPECT_EQ(thicknesses[2], 12.5f);

    // One layer is allowed here (a wall type may be tabulated on its own).
    THE_LAYERED_WALLS::GET_LAYERED_WALL_INFO(Text80("1 GLASS 0.6"), n, names, thicknesses);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(names[0], Name10("GLASS"));
    EXPECT_EQ(thicknesses[0], 0.6f);
}

TEST_F(LayeredWallTest, BadWallTypeTextsStopWithTheTextShown) {
    const std::string unreadable = " Fatal error! Cannot read layered wall definition:";
    const std::string short_list =
        " Fatal error! Layered wall definition lists fewer layers than its count:";
    struct Case {
        std::string text, message;
    };
    const std::vector<Case> cases = {
        {"", unreadable},
        {"two A 10 B 5", unreadable},
        {"2 A ten B 5", unreadable},
        {"8 A 1 B 1 C 1 D 1 E 1 F 1 G 1 H 1", " Fatal Error: a layered wall has too many layers!"},
        {"0", " Fatal error: layered wall with no layers."},
        {"-1 A 1", " Fatal error: layered wall with no layers."},
        {"3 A 10 B 12.5", short_list},
        {"2 A 10 B", short_list},
        // The last name runs to column 80: nothing is read beyond the text.
        {"2 A 10 " + std::string(73, 'B'), short_list},
    };
    for (const Case& c : cases) {
        int n = 0;
        std::array<Name10, MAX_LAYERS> names;
        std::array<REAL, MAX_LAYERS> thicknesses{};
        expect_fatal(
            [&] {
                THE_LAYERED_WALLS::GET_LAYERED_WALL_INFO(Text80(c.text), n, names, thicknesses);
            },
            {c.message, echo<80>(c.text)});
    }
}

}  // namespace

TEST_F(LayeredWallTest, StacksWithRepeatedLayersMatchTheLibraryComplexArithmetic) {
    const Material gypsum{2.8f, 0.005f, 1.0f, 0.0125f}, air{1.0f, 0.0f, 1.0f, 0.09f},
        thick_gypsum{2.8f, 0.005f, 1.0f, 0.02f}, brick{4.4f, 0.05f, 1.8f, 0.09f};
    // Drywall (one material on both sides of air), a material repeated at another
    // thickness, a material next to itself, and stacks with nothing or much repeated: the
    // shared roots, phases and interfaces must give what the full computation gives.
    for (const std::vector<Material>& layers : {std::vector<Material>{gypsum, air, gypsum},
                                                {gypsum, air, thick_gypsum, air, gypsum},
                                                {brick, brick},
                                                {gypsum, brick, air},
                                                {air, gypsum, air, gypsum, air, gypsum, air},
                                                kPlasterBrickTile}) {
        const LAYERED_WALL_RECORD w = stack(0, layers);
        const double worst = library_arithmetic::worst_deviation(
            w.GEOMETRY,
            [&](const Vec3& d, CVec3& e, bool reflected) {
                reflected ? THE_LAYERED_WALLS::LAYERED_REFLECTION_COEFF(w, d, e)
                          : THE_LAYERED_WALLS::LAYERED_TRANSMISSION_COEFF(w, d, e);
            },
            [&](const Vec3& d, CVec3& e, bool reflected) {
                library_arithmetic::layered(w, d, e, reflected);
            });
        EXPECT_LE(worst, 1e-6) << layers.size() << " layers";
    }
}

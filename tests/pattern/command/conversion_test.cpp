// The converter's solution files read back by the program's own imported source, against
// closed forms computed here in double.
#include <array>
#include <cmath>
#include <complex>
#include <string>

#include "core/basic_problem_data.h"
#include "pattern/pattern_support.h"
#include "sources/sources.h"
#include "support/wavix_test.h"

using namespace pattern_test;

namespace {

struct Field {
    std::complex<double> x, y, z;
    double magnitude() const { return std::sqrt(std::norm(x) + std::norm(y) + std::norm(z)); }
};

// Direction of polar angle t from +z and azimuth p from +x towards +y, degrees.
std::array<double, 3> direction(double t, double p) {
    t *= DEG;
    p *= DEG;
    return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}

// A pattern file with the given cuts (functions of the angle in degrees), 1 degree steps.
template <class H, class V>
std::string msi(const std::string& gain_line, H horizontal, V vertical) {
    std::string text = "NAME test\nFREQUENCY 2400\n" + gain_line + "\nHORIZONTAL 360\n";
    for (int a = 0; a < 360; ++a)
        text += std::to_string(a) + " " + std::to_string(horizontal(a)) + "\n";
    text += "VERTICAL 360\n";
    for (int a = 0; a < 360; ++a)
        text += std::to_string(a) + " " + std::to_string(vertical(a)) + "\n";
    return text;
}

// cos^1.6 beam about boresight, nothing below -20 dB: the example patch's shape.
double patch(int a) {
    const double c = std::cos(a * DEG);
    return c <= 0 ? 20.0 : std::min(20.0, -16 * std::log10(c));
}

class ReadBack : public WavixTest {
  protected:
    void SetUp() override {
        WavixTest::SetUp();
        fresh_run();
    }

    // Every module as at the start of a run, with the constants of 2400 MHz.
    static void fresh_run() {
        WAVIX::RESET_ALL_MODULES();
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        BASIC_PROBLEM_DATA::state().FREQ_MHZ = 2400.0f;
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
    }

    // Converts the pattern text with the options and reads the file through the deck's
    // IMPORT line, at 1 W.
    void import(const std::string& msi_text, std::vector<std::string> options) {
        std::ofstream("in.msi") << msi_text;
        options.insert(options.begin(), {"in.msi", "-o", "p.sol"});
        const pattern_test::Conversion c = convert(options);
        ASSERT_EQ(c.status, 0) << c.err;
        deck(
            {"POINT TX 0 0 0", "SOURCE_LOCATION TX", "SOURCE_POWER 1000", "IMPORT          p.sol"});
        ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
    }

    // r*E towards the direction (t, p), as the program computes it.
    static Field field(double t, double p) {
        const auto d = direction(t, p);
        CVec3 e;
        REAL r = 0;
        IMPORTED_SOURCE_CLASS::FIND_NORMED_IMPORTED_SOURCE_FIELD(
            Vec3{float(10 * d[0]), float(10 * d[1]), float(10 * d[2])}, e, r);
        return {e.x, e.y, e.z};
    }
    static double db(double ratio) { return 20 * std::log10(ratio); }
};

}  // namespace

// The dipole file mounted on a wall (axis vertical) is the half-wave dipole: |r*E| =
// sqrt(eta0 G / 2 pi) * A(t) / A(90) with G = 2.15 dBi, along theta-hat, on the grid's
// directions (to the written digits) and between them (to the program's interpolation).
TEST_F(ReadBack, WallDipoleIsTheHalfWaveDipole) {
    import(read_text(example("antennas/dipole.msi")), {"--mount", "wall"});
    const double peak = field_at_gain(2.15);
    struct Case {
        double t, p, tolerance_db;
    };
    const std::vector<Case> cases = {
        {90, 0, 0.06},   {90, 45, 0.06}, {90, 270, 0.06}, {60, 0, 0.06},    {120, 135, 0.06},
        {37, 200, 0.06}, {25, 5, 0.06},  {155, 90, 0.06}, {143, 355, 0.06}, {75, 33, 0.1},
        {100, 212, 0.1}, {31, 77, 0.5},  {170, 10, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.t) + " " + std::to_string(c.p));
        const Field e = field(c.t, c.p);
        const double expected = peak * dipole_pattern(c.t * DEG);
        EXPECT_NEAR(db(e.magnitude() / expected), 0.0, c.tolerance_db);
        // Along theta-hat, which has no part along phi-hat and points down at the horizon.
        const double phi_part = std::abs(-std::sin(c.p * DEG) * e.x + std::cos(c.p * DEG) * e.y);
        EXPECT_LT(phi_part, 1e-3 * e.magnitude());
    }
    // Straight up and down the dipole radiates nothing.
    EXPECT_LT(field(0, 0).magnitude(), 1e-4 * peak);
    EXPECT_LT(field(180, 0).magnitude(), 1e-4 * peak);
}

// GAIN in dBd is 2.15 dB more in dBi: the peak of the ceiling patch, straight down.
TEST_F(ReadBack, GainInDbdIsReadAsDbiPlus215) {
    import(msi("GAIN 4.85 dBd", patch, patch), {"--frame", "boresight"});
    EXPECT_NEAR(db(field(180, 0).magnitude() / field_at_gain(7.0)), 0.0, 0.05);
    // Straight up, behind the antenna: the front-to-back ratio, once.
    EXPECT_NEAR(db(field(0, 0).magnitude() / field_at_gain(7.0)), -20.0, 0.05);
}

// Where the boresight (the cuts' 0) lands for each mounting and frame, and the gain there
// and opposite it.
TEST_F(ReadBack, MountingsPutTheBoresightWhereTheyShould) {
    struct Case {
        std::vector<std::string> options;
        double t, p;  // the boresight in the building
        double back_t, back_p;
    };
    const std::vector<Case> cases = {
        {{"--frame", "boresight"}, 180, 0, 0, 0},
        {{"--mount", "ceiling", "--frame", "boresight", "--azimuth", "30"}, 180, 0, 0, 0},
        {{}, 90, 0, 90, 180},
        {{"--mount", "ceiling", "--azimuth", "90"}, 90, 90, 90, 270},
        {{"--mount", "ceiling", "--frame", "ceiling", "--azimuth", "-45"}, 90, 315, 90, 135},
        {{"--mount", "wall", "--frame", "boresight"}, 90, 0, 90, 180},
        {{"--mount", "wall"}, 90, 0, 90, 180},
        {{"--mount", "wall", "--azimuth", "90"}, 90, 90, 90, 270},
        {{"--mount", "wall", "--azimuth", "-45"}, 90, 315, 90, 135},
        {{"--mount", "wall", "--downtilt", "30"}, 120, 0, 60, 180},
        {{"--mount", "wall", "--azimuth", "180", "--downtilt", "-30"}, 60, 180, 120, 0},
        {{"--mount", "wall", "--downtilt", "90"}, 180, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        fresh_run();
        import(msi("GAIN 7 dBi", patch, patch), c.options);
        EXPECT_NEAR(db(field(c.t, c.p).magnitude() / field_at_gain(7.0)), 0.0, 0.05);
        EXPECT_NEAR(db(field(c.back_t, c.back_p).magnitude() / field_at_gain(7.0)), -20, 0.05);
        // Off the boresight on the grid, the cos^1.6 beam: 16 log10(cos) of the angle
        // between the two, which the sum of the two cuts' attenuations gives exactly.
        const double off_t = c.t == 180 ? 135 : c.t, off_p = c.t == 180 ? 0 : c.p + 45;
        const auto b = direction(c.t, c.p), o = direction(off_t, off_p);
        const double cos_off = b[0] * o[0] + b[1] * o[1] + b[2] * o[2];
        EXPECT_NEAR(db(field(off_t, off_p).magnitude() / field_at_gain(7.0)),
                    16 * std::log10(cos_off), 0.05);
    }
}

// On the ceiling in the boresight frame the antenna's own up axis lies along the azimuth: its
// horizontal cut spans the building's y-z plane at azimuth 0 and the x-z plane at azimuth 90, and
// the vertical polarisation at the boresight is along -x (along -y when turned by 90).
TEST_F(ReadBack, CeilingAzimuthTurnsTheCutsAndThePolarisation) {
    // Narrow in the horizontal cut (-0.5 dB a degree), wide in the vertical cut.
    const auto narrow = [](int a) { return std::min(30.0, 0.5 * std::min(a, 360 - a)); };
    const auto wide = [](int a) { return std::min(30.0, 0.1 * std::min(a, 360 - a)); };
    struct Case {
        std::string azimuth;
        double narrow_p, wide_p;
        std::array<double, 3> polarisation;
    };
    for (const Case& c : {Case{"0", 90, 0, {1, 0, 0}}, Case{"90", 0, 90, {0, 1, 0}}}) {
        SCOPED_TRACE(c.azimuth);
        fresh_run();
        import(msi("GAIN 7 dBi", narrow, wide), {"--frame", "boresight", "--azimuth", c.azimuth});
        // 25 degrees off the nadir.
        EXPECT_NEAR(db(field(155, c.narrow_p).magnitude() / field_at_gain(7.0)), -12.5, 0.05);
        EXPECT_NEAR(db(field(155, c.wide_p).magnitude() / field_at_gain(7.0)), -2.5, 0.05);
        const Field e = field(180, 0);
        const double along =
            std::abs(e.x * c.polarisation[0] + e.y * c.polarisation[1] + e.z * c.polarisation[2]);
        EXPECT_NEAR(along / e.magnitude(), 1.0, 1e-3);
    }
}

// Horizontal polarisation: E along the antenna's phi-hat, horizontal for a wall mount.
TEST_F(ReadBack, HorizontalPolarisationIsAlongPhi) {
    import(msi("GAIN 7 dBi", patch, patch), {"--mount", "wall", "--polarisation", "horizontal"});
    for (double p : {0.0, 30.0, 60.0, 300.0}) {
        const Field e = field(90, p);
        const double along_phi = std::abs(-std::sin(p * DEG) * e.x + std::cos(p * DEG) * e.y);
        EXPECT_NEAR(along_phi / e.magnitude(), 1.0, 1e-3) << p;
    }
}

// --normalise power writes the power of the fields, so the deck's power is radiated: for
// the dipole, whose cuts give the whole pattern, both choices agree to 0.05 dB.
TEST_F(ReadBack, NormalisingThePowerKeepsTheDipolesGain) {
    import(read_text(example("antennas/dipole.msi")), {"--mount", "wall", "--normalise", "power"});
    EXPECT_NEAR(db(field(90, 0).magnitude() / field_at_gain(2.15)), 0.0, 0.05);
}

// The frames as the program sees the converted file, on the grid's directions: an omni
// ceiling access point's file is omni in the room under --mount ceiling and lopsided when
// read by a boresight; a sector turned by 90 degrees on a wall points its beam to +y.
TEST_F(ReadBack, FramesPlaceTheCutsWhereTheFileMeansThem) {
    const auto beam = [](double width, double deepest) {
        return [=](int a) {
            const double off = std::min(a, 360 - a) / width;
            return std::min(deepest, 12 * off * off);
        };
    };
    const std::string sector = msi("GAIN 15 dBi", beam(65, 25), beam(15, 25));
    struct Case {
        std::string file;
        std::vector<std::string> options;
        // Closed forms of the gain (dBi) east, north, west and south at the horizon, down, up.
        std::vector<double> dbi;
        bool warned;  // an omni horizontal cut lopsided at the horizon
    };
    const double below45 = 2 - omni_ceiling_vertical(45);  // 45 degrees down: -1 dBi
    const std::vector<Case> cases = {
        {omni_ceiling_msi(), {}, {2, 2, 2, 2, -4, -28}, false},
        {omni_ceiling_msi(),
         {"--mount", "ceiling", "--azimuth", "30"},
         {2, 2, 2, 2, -4, -28},
         false},
        // Boresight down, up axis east: the zenith's null lies east, the nadir west.
        {omni_ceiling_msi(), {"--frame", "boresight"}, {-28, 2, -4, 2, 2, 2}, true},
        // The sector's beam north; east and west 90 degrees off (12 (90/65)^2 dB), south
        // behind it, down and up 90 degrees off in its vertical cut (25 dB).
        {sector,
         {"--frame", "boresight", "--mount", "wall", "--azimuth", "90"},
         {15 - 12 * (90 / 65.0) * (90 / 65.0), 15, 15 - 12 * (90 / 65.0) * (90 / 65.0), -10, -10,
          -10},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        fresh_run();
        std::ofstream("in.msi") << c.file;
        std::vector<std::string> options = c.options;
        options.insert(options.begin(), {"in.msi", "-o", "p.sol"});
        const Conversion conversion = convert(options);
        ASSERT_EQ(conversion.status, 0) << conversion.err;
        std::vector<double> written;
        for (double g : c.dbi) written.push_back(as_written(g));
        // The report first; a warning after it only where the omni file comes out lopsided.
        const std::string report = compass_report("p.sol", written);
        EXPECT_EQ(conversion.err.substr(0, report.size()), report);
        EXPECT_EQ(conversion.err.size() > report.size(), c.warned);
        import(c.file, c.options);
        const std::array<std::array<double, 2>, 6> directions = {
            {{90, 0}, {90, 90}, {90, 180}, {90, 270}, {180, 0}, {0, 0}}};
        for (std::size_t i = 0; i < directions.size(); ++i) {
            const double got =
                db(field(directions[i][0], directions[i][1]).magnitude() / field_at_gain(0));
            EXPECT_NEAR(got, c.dbi[i], 0.05) << i;
        }
        if (c.options.empty()) {
            // Omni all round at the horizon and 45 degrees down, to the file's digits.
            for (double p = 0; p < 360; p += 15) {
                EXPECT_NEAR(db(field(90, p).magnitude() / field_at_gain(2)), 0, 0.05) << p;
                EXPECT_NEAR(db(field(135, p).magnitude() / field_at_gain(below45)), 0, 0.05) << p;
            }
        }
    }
}

// A horizontal cut omni within 3 dB that comes out more than 6 dB lopsided at the horizon
// is warned about with the likely frame and the option that reads the file the other way;
// an omni file read in its frame is not.
TEST_F(ReadBack, LopsidedOmniFileIsWarnedWithTheFix) {
    // A flat horizontal cut with a vertical cut 20 dB weaker behind (v = 180) than in front:
    // read in the ceiling frame, west is 20 dB below east.
    const std::string front_heavy = msi(
        "GAIN 2 dBi", [](int) { return 0.0; },
        [](int v) { return 20 * std::pow(std::sin(v * DEG / 2), 2); });
    const std::string omni_ceiling = omni_ceiling_msi();
    const std::string boresight_cause =
        "the file probably describes the antenna by its boresight, not in the ceiling frame; "
        "convert it with --frame boresight";
    const std::string ceiling_cause =
        "the file is probably in the ceiling frame (horizontal cut in the ceiling plane, 90 in "
        "the vertical cut straight down), not described by its boresight; convert it with ";
    struct Case {
        const std::string& file;
        std::vector<std::string> options;
        std::string spread;  // the horizon's spread and range as the report gives them
        std::string cause;
    };
    const std::vector<Case> cases = {
        {omni_ceiling,
         {"--frame", "boresight"},
         "30.01 dB (-28.01 to 2.00 dBi)",
         ceiling_cause + "--frame ceiling"},
        {omni_ceiling,
         {"--mount", "wall", "--downtilt", "90"},
         "30.01 dB (-28.01 to 2.00 dBi)",
         ceiling_cause + "--mount ceiling"},
        {front_heavy, {}, "20.00 dB (-18.00 to 2.00 dBi)", boresight_cause},
        {omni_ceiling, {}, "", ""},
        {omni_ceiling, {"--mount", "wall"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::ofstream("in.msi") << c.file;
        std::vector<std::string> options = c.options;
        options.insert(options.begin(), {"in.msi", "-o", "p.sol"});
        const Conversion conversion = convert(options);
        ASSERT_EQ(conversion.status, 0) << conversion.err;
        const std::string last_line =
            conversion.err.substr(conversion.err.rfind('\n', conversion.err.size() - 2) + 1);
        if (c.cause.empty()) {
            EXPECT_EQ(conversion.err.find("warning"), std::string::npos) << conversion.err;
        } else {
            EXPECT_EQ(last_line,
                      "wavix-pattern: warning: the horizontal cut is omni within 3 dB, yet the "
                      "gain at the horizon spans " +
                          c.spread + ": " + c.cause + "\n");
        }
    }
}

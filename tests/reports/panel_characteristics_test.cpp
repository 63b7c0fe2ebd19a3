/*
 * Checks the tables of reflection and transmission coefficients that are written for each wall
 * type, against frequency in FREQnn.DAT and against angle of incidence in ANGLEnn.DAT. The
 * expected values are computed here in double precision: permittivity feeds fresnel for a single
 * interface, and slab builds on fresnel for a plate of finite thickness. A test feeds deck lines,
 * sets the derived quantities, runs a report and turns the table back into numbers with
 * numbers_after. Constants must be set before the deck is read, and derived quantities after it.
 * Further tests cover the REFFREQ and REFANGLE lines, the console output and the errors that stop
 * the run.
 */
#include "reports/panel_characteristics.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/basic_problem_data.h"
#include "scene/wall.h"
#include "support/wavix_test.h"

namespace {

using cdouble = std::complex<double>;
using PANEL_CHARACTERISTICS::state;

constexpr double PI = 3.14159265358979323846;
constexpr double C0 = 299792458.0;         // m/s
constexpr double EPS0 = 8.8541878128e-12;  // F/m

// Complex relative permittivity of a lossy material, time factor e^{+jwt}.
cdouble permittivity(double epsr, double sigma, double f_mhz) {
    // With the time factor e^{+jwt} a loss is a negative imaginary part. Sigma is in S/m: 1 S/m at
    // 900 MHz adds about -19.97j.
    return {epsr, -sigma / (2 * PI * f_mhz * 1e6 * EPS0)};
}

// Reflection and transmission magnitudes of one polarisation.
struct Coefficients {
    // These are magnitudes, as in the tables; the phase is dropped.
    double r;
    double t;
};

// Fresnel coefficient of the air/material interface at incidence angle theta:
// perpendicular (C - S)/(C + S), parallel (eps C - S)/(eps C + S), S = sqrt(eps - sin^2).
cdouble fresnel(cdouble eps, double theta, bool parallel) {
    const double c = std::cos(theta);
    // The principal root is the right one: for a negative imaginary part of eps it also has a
    // negative imaginary part, so exp(-j k0 d S) in slab decays with depth instead of growing.
    const cdouble s = std::sqrt(eps - std::sin(theta) * std::sin(theta));
    // At normal incidence the two forms differ only in sign: for eps = 6 they give +0.42 and
    // -0.42. Their magnitudes agree, so the frequency tests may use either polarisation.
    return parallel ? (eps * c - s) / (eps * c + s) : (c - s) / (c + s);
}

// A homogeneous slab of thickness d in air, summing all the internal reflections:
// R = G(1 - P)/(1 - G^2 P), T = Q(1 - G^2)/(1 - G^2 Q^2), Q = exp(-j k0 d S), P = Q^2.
Coefficients slab(cdouble eps, double d, double theta, double f_mhz, bool parallel) {
    // The wave number is in radians per metre, so d must be in metres, while the deck gives
    // centimetres.
    const double k0 = 2 * PI * f_mhz * 1e6 / C0;
    const cdouble s = std::sqrt(eps - std::sin(theta) * std::sin(theta));
    const cdouble g = fresnel(eps, theta, parallel);
    const cdouble q = std::exp(cdouble(0, -1) * k0 * d * s);
    // One round trip through the slab, there and back.
    const cdouble p = q * q;
    return {std::abs(g * (1.0 - p) / (1.0 - g * g * p)),
            std::abs(q * (1.0 - g * g) / (1.0 - g * g * p))};
}

// Reads the table rows that follow the first "header" lines. Each line gives one row, even one
// without numbers, so row j always belongs to line header + j. Reading a row stops at the first
// text that is not a number. A file no longer than its header gives an empty result.
std::vector<std::vector<double>> numbers_after(const std::vector<std::string>& lines,
                                               std::size_t header) {
    std::vector<std::vector<double>> rows;
    for (std::size_t i = header; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::vector<double> row;
        for (double x; in >> x;) row.push_back(x);
        rows.push_back(row);
    }
    return rows;
}

// Base of the report tests: it prepares a run from deck lines and holds the exact header lines of
// both kinds of table.
class PanelCharacteristicsTest : public WavixTest {
  protected:
    // The deck's lines, then the derived quantities as the run sets them after the deck.
    void setup(std::initializer_list<std::string> lines) {
        // The order matters: the constants come first, then the deck with its frequency, and last
        // the quantities derived from that frequency.
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        deck(lines);
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
    }

    // The name must come padded with blanks to 20 characters, as the file shows it. These nine
    // lines are why the angle rows start at index 9. The blank after "parallel" in two of them
    // belongs to the text, since the lines are compared exactly.
    static std::vector<std::string> angle_header(const std::string& name20) {
        return {"CM Wall type: " + name20,
                "YTITLE  Coefficient",
                "COLUMN1 Angle of incidence (degrees)",
                "COLUMN2 Reflection coefficient, parallel ",
                "COLUMN3 Reflection coefficient, perpendicular",
                "COLUMN4 Transmission coefficient, parallel ",
                "COLUMN5 Transmission coefficient, perpendicular",
                "TITLE Wall type: " + name20,
                "Angle       Ref Par         Ref Perp       Trans Par      Trans Perp"};
    }
    // This header has seven lines, so the frequency rows start at index 7.
    static std::vector<std::string> frequency_header(const std::string& name20) {
        return {"CM Wall type: " + name20,
                "YTITLE  Coefficient for Normal Incidence",
                "COLUMN1 Frequency (MHz)",
                "COLUMN2 Reflection coefficient",
                "COLUMN3 Transmission coefficient",
                "TITLE  Normal Incidence for: " + name20,
                "Frequency           Reflection     Transmission"};
    }
};

// ---- The commands ---------------------------------------------------------------------

TEST_F(PanelCharacteristicsTest, ReffreqReadsItsRangeAndDefaultsAroundTheFrequencyAbove) {
    struct Case {
        std::vector<std::string> lines;
        float start, stop;
    };
    // A zero stands for the default at that end of the range, 500 MHz below or above the operating
    // frequency: 2400 gives 1900 and 2900. The slash ends the input early and leaves the stop at
    // its default, 900 + 500 = 1400.
    const std::vector<Case> cases = {
        {{"FREQUENCY 900", "REFFREQ 100 1100"}, 100, 1100},
        {{"FREQUENCY 2400", "REFFREQ 0 0"}, 1900, 2900},
        {{"FREQUENCY 2400", "REFFREQ 0, 3000"}, 1900, 3000},
        {{"FREQUENCY 900", "REFFREQ 300 /"}, 300, 1400},
        // The default sees the frequency of the lines above only.
        {{"FREQUENCY 900", "REFFREQ 0 0", "FREQUENCY 2400"}, 400, 1400},
    };
    for (const Case& c : cases) {
        WAVIX::RESET_ALL_MODULES();
        // The lines go in one by one and in order, because a REFFREQ line uses the frequency known
        // at that moment.
        for (const std::string& l : c.lines) deck({l});
        EXPECT_EQ(state().IREFFREQFLAG, 1);
        EXPECT_EQ(state().FREQ_START, c.start) << c.lines[1];
        EXPECT_EQ(state().FREQ_STOP, c.stop) << c.lines[1];
        // The two reports are requested separately: REFFREQ must not switch on the angle report.
        EXPECT_EQ(state().IREFANGLEFLAG, 0);
    }
    // The text after REFANGLE is not read as a number, so any word is accepted.
    deck({"REFANGLE anything"});
    EXPECT_EQ(state().IREFANGLEFLAG, 1);
}

TEST_F(PanelCharacteristicsTest, UnreadableReffreqLineStops) {
    // A single number without a closing slash is an incomplete line and stops the run, unlike "300
    // /" in the test above.
    for (const std::string line : {"REFFREQ 100 ABC", "REFFREQ 100", "REFFREQ"}) {
        // The message repeats the refused line after one blank, filled up to 120 characters.
        expect_fatal([&] { deck({line}); }, {" Fatal error! Cannot read input line:",
                                             " " + line + std::string(120 - line.size(), ' ')});
    }
}

// ---- Frequency report -------------------------------------------------------------------

TEST_F(PanelCharacteristicsTest, SweepReachingZeroOrNegativeFrequencyStopsBeforeAnyFile) {
    struct Case {
        std::vector<std::string> lines;
        std::string range;
    };
    // One bad end is enough, whichever it is: 300 - 500 = -200 at the start, or a downward sweep
    // from 500 that passes zero on its way to -1000.
    const std::vector<Case> cases = {
        // Default band about 300 MHz starts at -200 MHz.
        {{"FREQUENCY 300", "REFFREQ 0 0"}, "  -200.0000       800.0000    "},
        {{"FREQUENCY 900", "REFFREQ 500 -1000"}, "   500.0000      -1000.000    "},
        {{"FREQUENCY 900", "REFFREQ -10 1000"}, "  -10.00000       1000.000    "},
    };
    for (const Case& c : cases) {
        WAVIX::RESET_ALL_MODULES();
        // A wall type must be defined, or the absence of a table file below would prove nothing.
        setup({"MATERIAL GLASS 6 0 1", "WALL_TYPE WINDOW SOLID GLASS 1"});
        for (const std::string& l : c.lines) deck({l});
        expect_fatal([] { PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_FREQ(); },
                     {" Fatal error: the REFFREQ sweep reaches zero or negative frequencies.",
                      " Start and stop frequencies (MHz): " + c.range});
        // Exactly the two error lines: the run stops before the report prints its heading.
        EXPECT_EQ(console_lines().size(), 2u) << console_text();
        EXPECT_FALSE(std::filesystem::exists("FREQ01.DAT"));
    }
}

TEST_F(PanelCharacteristicsTest, FrequencyTableFollowsTheSlabAndRestoresTheOperatingFrequency) {
    // Window glass (lossless, 1 cm) and a lossy brick (20 cm).
    setup({"FREQUENCY 900", "MATERIAL GLASS 6 0 1", "MATERIAL BRICK 4.4 10 1",
           "WALL_TYPE WINDOW SOLID GLASS 1", "WALL_TYPE BRICKWALL SOLID BRICK 20",
           "REFFREQ 100 1100"});
    // A copy, not a reference: the sweep changes the state that it is compared with afterwards.
    const BASIC_PROBLEM_DATA::State before = BASIC_PROBLEM_DATA::state();
    // Answers the pause, shown as " ?", at the end of the report.
    console_input("\n");
    PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_FREQ();

    const std::vector<std::string> console = {
        "",
        "",
        " Output the ref coeff vs. freq...",
        "    100.0000       1100.000    ",
        " Create file FREQ01.DAT     for wall type WINDOW              ",
        " Create file FREQ02.DAT     for wall type BRICKWALL           ",
        " ?"};
    EXPECT_EQ(console_lines(), console);

    struct Type {
        const char* file;
        const char* name;
        double epsr, sigma, d;
    };
    // The values repeat the deck's in SI units: a conductivity of 10 in the MATERIAL line is 0.01
    // S/m, and 20 cm is 0.2 m.
    for (const Type& type : {Type{"FREQ01.DAT", "WINDOW              ", 6, 0, 0.01},
                             Type{"FREQ02.DAT", "BRICKWALL           ", 4.4, 0.01, 0.2}}) {
        const std::vector<std::string> lines = file_lines(type.file);
        // Seven header lines and 1000 rows. The rows are indexed below, so a wrong count must end
        // the test here.
        ASSERT_EQ(lines.size(), 7u + 1000) << type.file;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
                  frequency_header(type.name));
        const auto rows = numbers_after(lines, 7);
        for (int j = 0; j < 1000; ++j) {
            ASSERT_EQ(lines[7 + j].size(), 48u);
            EXPECT_EQ(lines[7 + j].back(), ' ');
            // The step is (1100 - 100) / 1000 = 1 MHz, so row j lies at 100 + j and the last row
            // at 1099.
            const double f = 100.0 + j;
            ASSERT_EQ(rows[j].size(), 3u);
            EXPECT_NEAR(rows[j][0], f, 1e-4) << type.file << " row " << j;
            // The permittivity is computed again for each row, since its imaginary part falls with
            // frequency at a fixed conductivity.
            const Coefficients c =
                slab(permittivity(type.epsr, type.sigma, f), type.d, 0, f, false);
            EXPECT_NEAR(rows[j][1], c.r, 1e-4) << type.file << " at " << f << " MHz";
            EXPECT_NEAR(rows[j][2], c.t, 1e-4) << type.file << " at " << f << " MHz";
            if (type.sigma == 0) {
                // Without loss the reflected and transmitted power add up to the incident power.
                // This check does not depend on the slab formula.
                EXPECT_NEAR(rows[j][1] * rows[j][1] + rows[j][2] * rows[j][2], 1, 2e-5);
            }
        }
    }

    const BASIC_PROBLEM_DATA::State& after = BASIC_PROBLEM_DATA::state();
    // The sweep sets its own frequency for each row. The values must come back exactly, because an
    // angle report may follow and uses the operating frequency.
    EXPECT_EQ(after.FREQ_MHZ, before.FREQ_MHZ);
    EXPECT_EQ(after.WAVE, before.WAVE);
    EXPECT_EQ(after.BETA0, before.BETA0);
    EXPECT_EQ(after.TOLERANCE, before.TOLERANCE);
}

TEST_F(PanelCharacteristicsTest, SweepRowsRunFromStartTowardsStopWithoutIt) {
    struct Case {
        std::vector<std::string> lines;
        double first, second, last;
    };
    // Row j lies at start + j * (stop - start) / 1000, so the stop itself is not reached: 1900 +
    // 999 = 2899. With the ends swapped the step is -1 and the last row is 1100 - 999 = 101.
    const std::vector<Case> cases = {
        {{"FREQUENCY 2400", "REFFREQ 0 0"}, 1900, 1901, 2899},
        {{"FREQUENCY 900", "REFFREQ 1100 100"}, 1100, 1099, 101},
    };
    for (const Case& c : cases) {
        WAVIX::RESET_ALL_MODULES();
        std::vector<std::string> lines = {"MATERIAL GLASS 6 0 1", "WALL_TYPE WINDOW SOLID GLASS 1"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        // The same steps as in setup, written out because setup takes a fixed list and these lines
        // are put together at run time.
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        for (const std::string& l : lines) deck({l});
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
        PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_FREQ();
        const auto rows = numbers_after(file_lines("FREQ01.DAT"), 7);
        // The last check reads row 999, so the count is asserted first.
        ASSERT_EQ(rows.size(), 1000u);
        EXPECT_NEAR(rows[0][0], c.first, 1e-3);
        EXPECT_NEAR(rows[1][0], c.second, 1e-3);
        EXPECT_NEAR(rows[999][0], c.last, 1e-3);
    }
}

// ---- Angle report -----------------------------------------------------------------------

TEST_F(PanelCharacteristicsTest, LosslessTypesConserveEnergyAtEveryAngle) {
    // None of the three materials has any conductivity, so nothing is absorbed in a single plate,
    // in a stack with an air gap or in two different layers in contact.
    setup({"FREQUENCY 2400", "MATERIAL GLASS 6 0 1", "MATERIAL GYPSUM 2.8 0 1",
           "MATERIAL AIR 1 0 1", "WALL_TYPE WINDOW SOLID GLASS 1",
           "WALL_TYPE DRYWALL LAYERED 3 GYPSUM 1.25 AIR 9 GYPSUM 1.25",
           "WALL_TYPE PANE LAYERED 2 GLASS 0.6 GYPSUM 2"});
    console_input("\n");
    PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_ANGLE();
    for (const char* file : {"ANGLE01.DAT", "ANGLE02.DAT", "ANGLE03.DAT"}) {
        const std::vector<std::string> lines = file_lines(file);
        // Nine header lines, then 181 rows from 0 to 90 degrees in steps of 0.5.
        ASSERT_EQ(lines.size(), 9u + 181) << file;
        const auto rows = numbers_after(lines, 9);
        for (int n = 0; n <= 180; ++n) {
            ASSERT_EQ(lines[9 + n].size(), 69u);
            ASSERT_EQ(rows[n].size(), 5u);
            // Halves are exact both in the one printed decimal and in binary, so no tolerance is
            // needed.
            EXPECT_DOUBLE_EQ(rows[n][0], 0.5 * n);
            // The columns list both reflections before both transmissions, so the parallel pair is
            // 1 and 3, the perpendicular pair 2 and 4.
            const double par = rows[n][1] * rows[n][1] + rows[n][3] * rows[n][3];
            const double perp = rows[n][2] * rows[n][2] + rows[n][4] * rows[n][4];
            EXPECT_NEAR(par, 1, 2e-5) << file << " at " << rows[n][0];
            EXPECT_NEAR(perp, 1, 2e-5) << file << " at " << rows[n][0];
        }
        // At 90 degrees the wave only grazes the wall: the row must show full reflection and no
        // transmission, to the last digit.
        EXPECT_EQ(lines.back(),
                  " 90.0   0.1000000E+01   0.1000000E+01   0.0000000E+00   0.0000000E+00");
    }
}

TEST_F(PanelCharacteristicsTest, ThickLossyTypesReflectLikeTheHalfSpace) {
    // 1 S/m through 1 m: the wave inside dies out, only the front face reflects. The
    // layered stack's first layer is the same material.
    setup({"FREQUENCY 900", "MATERIAL WET 5 1000 1", "MATERIAL GLASS 6 0 1",
           "WALL_TYPE SLAB SOLID WET 100", "WALL_TYPE STACK LAYERED 2 WET 100 GLASS 5"});
    PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_ANGLE();
    // The deck's 1000 is 1 S/m here. At normal incidence the wave decays by a factor of about
    // e^-53 over the 1 m, so the back face, or the glass behind it, cannot be noticed.
    const cdouble eps = permittivity(5, 1, 900);
    for (const char* file : {"ANGLE01.DAT", "ANGLE02.DAT"}) {
        const auto rows = numbers_after(file_lines(file), 9);
        ASSERT_EQ(rows.size(), 181u);
        // The loop ends at 89.5 degrees; the row for 90 degrees is left out of this comparison.
        for (int n = 0; n < 180; ++n) {
            const double theta = 0.5 * n * PI / 180;
            EXPECT_NEAR(rows[n][1], std::abs(fresnel(eps, theta, true)), 1e-5)
                << file << " at " << rows[n][0];
            EXPECT_NEAR(rows[n][2], std::abs(fresnel(eps, theta, false)), 1e-5)
                << file << " at " << rows[n][0];
            // What is left behind the wall is far below this limit in both polarisations.
            EXPECT_LT(rows[n][3], 1e-6);
            EXPECT_LT(rows[n][4], 1e-6);
        }
    }
}

TEST_F(PanelCharacteristicsTest, LayersOfOneMaterialActAsOneSlabOfTheirTotalThickness) {
    // 10 cm and 2.5 cm of concrete: a test panel 12.5 cm thick.
    setup({"FREQUENCY 900", "MATERIAL CONCRETE 6.5 50 1",
           "WALL_TYPE SPLIT LAYERED 2 CONCRETE 10 CONCRETE 2.5"});
    PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_ANGLE();
    // The deck's 50 becomes 0.05 S/m.
    const cdouble eps = permittivity(6.5, 0.05, 900);
    const auto rows = numbers_after(file_lines("ANGLE01.DAT"), 9);
    ASSERT_EQ(rows.size(), 181u);
    for (int n = 0; n < 180; ++n) {
        const double theta = 0.5 * n * PI / 180;
        // The boundary between two layers of the same material reflects nothing, so 10 cm and 2.5
        // cm must give the coefficients of a single slab of 0.125 m.
        const Coefficients par = slab(eps, 0.125, theta, 900, true);
        const Coefficients perp = slab(eps, 0.125, theta, 900, false);
        EXPECT_NEAR(rows[n][1], par.r, 1e-4) << rows[n][0];
        EXPECT_NEAR(rows[n][2], perp.r, 1e-4) << rows[n][0];
        EXPECT_NEAR(rows[n][3], par.t, 1e-4) << rows[n][0];
        EXPECT_NEAR(rows[n][4], perp.t, 1e-4) << rows[n][0];
    }
}

TEST_F(PanelCharacteristicsTest, EachWallTypeGetsItsNumberedFiles) {
    std::vector<std::string> lines = {"FREQUENCY 900", "MATERIAL GLASS 6 0 1", "REFFREQ 800 1000"};
    // Twelve types make the file numbers pass from one digit to two: 01 to 09 need a leading zero,
    // 10 to 12 do not.
    for (int i = 1; i <= 12; ++i) {
        lines.push_back("WALL_TYPE TYPE" + std::to_string(i) + " SOLID GLASS " + std::to_string(i));
    }
    BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
    for (const std::string& l : lines) deck({l});
    BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
    // One line for each of the two reports' pauses.
    console_input("\n\n");
    PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_FREQ();
    PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_ANGLE();

    for (int i = 1; i <= 12; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        const std::string name = "TYPE" + std::to_string(i);
        // The header shows the name filled with blanks to 20 characters: TYPE1 gets 15 of them,
        // TYPE10 gets 14.
        const std::string name20 = name + std::string(20 - name.size(), ' ');
        EXPECT_EQ(file_lines("ANGLE" + number + ".DAT").front(), "CM Wall type: " + name20);
        EXPECT_EQ(file_lines("FREQ" + number + ".DAT").front(), "CM Wall type: " + name20);
    }
    const std::vector<std::string> console = console_lines();
    // Each report pauses once at its end, not once for each wall type.
    EXPECT_EQ(std::count(console.begin(), console.end(), " ?"), 2);
    // The file name is filled with blanks to 15 characters, so "for wall type" starts in the same
    // column for the longer ANGLE names and the shorter FREQ names.
    EXPECT_NE(std::find(console.begin(), console.end(),
                        " Create file ANGLE07.DAT    for wall type TYPE7               "),
              console.end());
    EXPECT_NE(std::find(console.begin(), console.end(),
                        " Create file FREQ12.DAT     for wall type TYPE12              "),
              console.end());
}

TEST_F(PanelCharacteristicsTest, TableThatCannotBeWrittenStopsTheRun) {
    setup({"FREQUENCY 900", "MATERIAL GLASS 6 0 1", "WALL_TYPE WINDOW SOLID GLASS 1"});
    // A directory in the place of the first table makes its creation fail. The heading has already
    // been printed by then, so it comes before the error.
    std::filesystem::create_directory("ANGLE01.DAT");
    expect_fatal(
        [] { PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_ANGLE(); },
        {" Output the ref coeff vs. angle...", " Fatal error: cannot create the file ANGLE01.DAT"});
}

TEST_F(PanelCharacteristicsTest, WithoutWallTypesOnlyTheConsoleLinesAndPause) {
    setup({"FREQUENCY 900"});
    // No console input is given, and the report must still return from its pause.
    PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_ANGLE();
    EXPECT_EQ(console_lines(),
              (std::vector<std::string>{"", "", " Output the ref coeff vs. angle...", " ?"}));
    EXPECT_FALSE(std::filesystem::exists("ANGLE01.DAT"));
}

TEST_F(PanelCharacteristicsTest, UnknownKindStopsTheAngleReportButIsSkippedInTheSweep) {
    setup({"FREQUENCY 900", "MATERIAL GLASS 6 0 1", "WALL_TYPE ODD SOLID GLASS 1",
           "WALL_TYPE WINDOW SOLID GLASS 1", "REFFREQ 800 1000"});
    // The kind is overwritten after the deck has been read. Index 0 is ODD, the first type
    // defined, so its tables carry the number 01.
    WALL_TYPE_DEFINITIONS::state().DEFINED_WALLS[0].KIND = 'X';

    PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_FREQ();
    // The sweep still creates the file and its header for the unknown type, writes no rows and
    // goes on to the next type.
    EXPECT_EQ(file_lines("FREQ01.DAT"), frequency_header("ODD                 "));
    EXPECT_EQ(file_lines("FREQ02.DAT").size(), 7u + 1000);

    expect_fatal([] { PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_ANGLE(); },
                 {" Create file ANGLE01.DAT    for wall type ODD                 ",
                  " Fatal error in sub. OUTPUT_PANEL_REF_ANGLE", " Wall type not recognised."});
    // The error comes after the header was written, and the header must be in the file although
    // the run stopped.
    EXPECT_EQ(file_lines("ANGLE01.DAT"), angle_header("ODD                 "));
}

}  // namespace

// ---- ITU materials ----------------------------------------------------------------------

// An ITU material's permittivity and conductivity follow the frequency of each row, where
// a MATERIAL line's stay as written.
TEST_F(PanelCharacteristicsTest, FrequencyTableReevaluatesAnItuMaterialAtEveryRow) {
    // Both walls are 20 cm thick with a relative permittivity of 5.24. They differ in
    // conductivity: the FIXED line gives 100, which is 0.1 S/m at all frequencies.
    setup({"FREQUENCY 2400", "ITU_MATERIAL C concrete", "MATERIAL FIXED 5.24 100 1",
           "WALL_TYPE WALL SOLID C 20", "WALL_TYPE FIXEDWALL SOLID FIXED 20",
           "REFFREQ 1000 6000"});
    console_input("\n");
    PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_FREQ();
    const auto itu = numbers_after(file_lines("FREQ01.DAT"), 7);
    const auto fixed = numbers_after(file_lines("FREQ02.DAT"), 7);
    ASSERT_EQ(itu.size(), 1000u);
    // Every 37th row is enough as a sample, and since 27 * 37 = 999 it includes both the first and
    // the last row.
    for (int j = 0; j < 1000; j += 37) {
        // The step is (6000 - 1000) / 1000 = 5 MHz.
        const double f = 1000.0 + 5 * j;
        // The formula takes the frequency in GHz. The conductivity rises from 0.0462 S/m at 1 GHz
        // to about 0.19 S/m in the last row, at 5995 MHz.
        const double sigma = 0.0462 * std::pow(f / 1000, 0.7822);
        const Coefficients c = slab(permittivity(5.24, sigma, f), 0.2, 0, f, false);
        EXPECT_NEAR(itu[j][1], c.r, 1e-4) << f << " MHz";
        // The transmission becomes small towards the top of the band, so the tolerance is mostly
        // relative, 0.1 percent; a fixed 1e-4 would say little there.
        EXPECT_NEAR(itu[j][2], c.t, 1e-6 + 1e-3 * c.t) << f << " MHz";
        const Coefficients k = slab(permittivity(5.24, 0.1, f), 0.2, 0, f, false);
        EXPECT_NEAR(fixed[j][1], k.r, 1e-4) << f << " MHz";
    }
    // The conductivity grows with frequency: the 20 cm wall lets less through at the top.
    EXPECT_GT(itu[0][2], 10 * itu[999][2]);
}

// Metal (sigma = 1e7 S/m) as a slab and as a layer: finite coefficients, total reflection.
TEST_F(PanelCharacteristicsTest, MetalReflectsEverythingWithFiniteCoefficients) {
    // The metal is 1 mm thick, some 300 skin depths at 2400 MHz. A growing exponential of that
    // size is beyond single precision, so the coefficients must be formed without overflow.
    setup({"FREQUENCY 2400", "ITU_MATERIAL M metal", "ITU_MATERIAL V vacuum",
           "WALL_TYPE SHEET SOLID M 0.1", "WALL_TYPE CLAD LAYERED 2 V 1 M 0.1",
           "REFFREQ 0 0"});
    // Both reports run, and each pauses once.
    console_input("\n\n");
    PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_FREQ();
    PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_ANGLE();
    for (const char* file : {"FREQ01.DAT", "FREQ02.DAT"}) {
        for (const std::vector<double>& row : numbers_after(file_lines(file), 7)) {
            ASSERT_EQ(row.size(), 3u) << file;
            // An overflow in the calculation would show here as an infinity or as NaN.
            EXPECT_TRUE(std::isfinite(row[1]) && std::isfinite(row[2])) << file;
            EXPECT_NEAR(row[1], 1, 1e-3) << file << " at " << row[0];
            EXPECT_LT(row[2], 1e-6) << file << " at " << row[0];
        }
    }
    for (const char* file : {"ANGLE01.DAT", "ANGLE02.DAT"}) {
        for (const std::vector<double>& row : numbers_after(file_lines(file), 9)) {
            ASSERT_EQ(row.size(), 5u) << file;
            for (double v : row) EXPECT_TRUE(std::isfinite(v)) << file;
            // A good conductor, not a perfect one: the parallel reflection dips towards
            // grazing incidence as the half-space's does (the vacuum layer changes no
            // magnitude).
            const double theta = row[0] * PI / 180;
            const cdouble eps = permittivity(1, 1e7, 2400);
            // The metal is so thick for the wave that its front face alone decides the reflection,
            // so fresnel is enough and the slab formula is not needed.
            EXPECT_NEAR(row[1], std::abs(fresnel(eps, theta, true)), 1e-4) << file << row[0];
            EXPECT_NEAR(row[2], std::abs(fresnel(eps, theta, false)), 1e-4) << file << row[0];
            // The lowest value among these angles is about 0.98, at 89.5 degrees, so the limit
            // leaves room for the dip but not for a wrong result.
            EXPECT_GT(row[1], 0.9) << file << " at " << row[0];
            // Both transmissions are magnitudes and cannot cancel, so one limit on their sum
            // covers both.
            EXPECT_LT(row[3] + row[4], 1e-6) << file << " at " << row[0];
        }
    }
}

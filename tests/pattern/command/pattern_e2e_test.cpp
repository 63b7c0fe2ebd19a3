// The converter and the program run as a user runs them, in a temporary directory.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pattern/pattern_support.h"
#include "support/run_wavix.h"

using namespace pattern_test;

namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

ToolRun run_pattern(const TemporaryDirectory& dir, const std::string& arguments) {
    const std::string command = "cd '" + dir.path.string() + "' && '" + WAVIX_PATTERN_EXE + "' " +
                                arguments + " > tool.out 2> tool.err";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("tool.out"), dir.read("tool.err")};
}

// A brick room of 6 m x 5 m x 3 m with a partition and a concrete floor and ceiling; the
// source at 2.4 m near a corner, receivers every 40 cm at 1.2 m.
std::string room_deck(const std::string& source_line) {
    return "Dipole against its imported pattern\n"
           "FREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 15\n"
           "MATERIAL CONCRETE  6.0 50.0 1.0\nMATERIAL BRICK 4.4 10.0 1.0\n"
           "MATERIAL GYPSUM 2.8 5.0 1.0\n"
           "POINT A1 0 0 0\nPOINT A2 6 0 3\nPOINT B1 0 5 0\nPOINT B2 6 5 3\n"
           "POINT C1 0 0 0\nPOINT C2 0 5 3\nPOINT D1 6 0 0\nPOINT D2 6 5 3\n"
           "POINT P1 3.5 0 0\nPOINT P2 3.5 3 3\n"
           "SOLID_WALL A1 A2 BRICK 24\nSOLID_WALL B1 B2 BRICK 24\n"
           "SOLID_WALL C1 C2 BRICK 24\nSOLID_WALL D1 D2 BRICK 24\n"
           "SOLID_WALL P1 P2 GYPSUM 10\n"
           "FLOOR CONCRETE 20\nCEILING CONCRETE 20 3.0\n"
           "POINT TX 1.5 3.7 2.4\nSOURCE_LOCATION TX\n" +
           source_line + "\nPOINT G1 0.2 0.2 1.2\nPOINT G2 5.8 4.8 1.2\nRCVRGRID G1 G2 40\n";
}

// The largest gain (dBi) of a solution file's point records against its RADIATED POWER:
// 2 pi |r*E|^2 / (eta0 P), |r*E| from the magnitudes in columns 1-9 and 10-19.
double largest_gain_written(const std::string& solution) {
    std::istringstream in(solution);
    double power = 0, largest = -1e300;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 26, "            RADIATED POWER") == 0) {
            power = std::stod(line.substr(27));
        } else if (power > 0 && line.size() >= 31 && line.compare(0, 2, "RP") != 0) {
            const double field =
                std::hypot(std::stod(line.substr(0, 9)), std::stod(line.substr(9, 10)));
            largest = std::max(largest, 10 * std::log10(2 * PI * field * field / (ETA0 * power)));
        }
    }
    return largest;
}

}  // namespace

// The dipole file mounted on a wall, imported, gives the DIPOLE run's receiver fields
// within 0.5 dB at 95 % of the receivers, and in fact within 0.1 dB at all of them.
TEST(PatternRun, ImportedWallDipoleMatchesTheDipole) {
    TemporaryDirectory dir;
    dir.write("dipole.msi", read_text(example("antennas/dipole.msi")));
    const ToolRun tool = run_pattern(dir, "dipole.msi --mount wall -o dipole.sol");
    ASSERT_EQ(tool.status, 0) << tool.err;
    // Omni at the horizon; the file's 100 dB straight up and down.
    const double horizon = as_written(2.15), axis = as_written(2.15 - 100);
    EXPECT_EQ(tool.err,
              compass_report("dipole.sol", {horizon, horizon, horizon, horizon, axis, axis}));

    dir.write("dipole.wvi", room_deck("DIPOLE        0 0 1"));
    ASSERT_EQ(run_wavix(dir.path, "", "--batch --quiet dipole.wvi").status, 0);
    const std::vector<double> dipole = receiver_fields(dir.read("RCVR.DAT"));
    dir.write("import.wvi", room_deck("IMPORT          dipole.sol"));
    ASSERT_EQ(run_wavix(dir.path, "", "--batch --quiet import.wvi").status, 0);
    const std::vector<double> imported = receiver_fields(dir.read("RCVR.DAT"));

    ASSERT_EQ(dipole.size(), 15u * 12u);
    EXPECT_GE(share_within(dipole, imported, 0.5), 0.95);
    // What the conversion achieves: the file's 3 digits and the grid's interpolation. A
    // field turned in phase near the poles of the grid costs a few receivers 0.5 dB or more.
    EXPECT_EQ(share_within(dipole, imported, 0.1), 1.0);
}

// An isotropic file (both cuts 0 dB, 0 dBi) imported in free space gives the isotropic
// level of the deck's power at every receiver, sqrt(eta0 P / 2 pi) / r, in every direction.
// On a wall the antenna's polar axis is the grid's, so its theta-hat field is the grid's
// theta component alone.
TEST(PatternRun, ImportedIsotropicFileGivesTheIsotropicLevel) {
    TemporaryDirectory dir;
    dir.write("iso.msi",
              "NAME isotropic\nFREQUENCY 2400\nGAIN 0 dBi\nHORIZONTAL 1\n0 0\n"
              "VERTICAL 1\n0 0\n");
    ASSERT_EQ(run_pattern(dir, "iso.msi --mount wall -o iso.sol").status, 0);
    dir.write("iso.wvi",
              "Free space\nFREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 20\n"
              "POINT TX 0 0 0\nSOURCE_LOCATION TX\nIMPORT          iso.sol\n"
              "POINT L1 1 -3 -2\nPOINT L2 1 3 2\nRCVRLINE L1 L2 50\n");
    ASSERT_EQ(run_wavix(dir.path, "", "--batch --quiet iso.wvi").status, 0);
    // Records d, |Ex|, |Ey|, |Ez|, Et along the line from L1 towards L2.
    std::istringstream in(dir.read("RCVR.DAT"));
    const double length = std::sqrt(6.0 * 6 + 4 * 4);
    int receivers = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream values(line);
        double d = 0, ex = 0, ey = 0, ez = 0, et = 0;
        if (!(values >> d >> ex >> ey >> ez >> et)) continue;
        const double x = 1, y = -3 + 6 * d / length, z = -2 + 4 * d / length;
        const double r = std::sqrt(x * x + y * y + z * z);
        EXPECT_NEAR(20 * std::log10(et * r / std::sqrt(ETA0 * 0.1 / (2 * PI))), 0.0, 0.01) << d;
        ++receivers;
    }
    EXPECT_EQ(receivers, 15);
}

// An omni ceiling access point's file converted for the ceiling, under the ceiling of an
// empty 20 m x 20 m room (floor and ceiling slabs, no walls), gives the same field at every
// pair of receivers that a quarter turn about the antenna maps onto each other; the same
// file read by a boresight pointed down is lopsided. The file records what it holds for
// the run's manifest, before FREQUENCY.
TEST(PatternRun, OmniCeilingFileGivesAFieldEvenAllRound) {
    TemporaryDirectory dir;
    dir.write("omni.msi", omni_ceiling_msi());
    const std::string deck =
        "Omni ceiling access point in an empty room\n"
        "FREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 10\n"
        "MATERIAL CONCRETE  6.0 50.0 1.0\n"
        "POINT A 0 0 0\nPOINT B 20 20 3\nFLOOR CONCRETE 20\nCEILING CONCRETE 20 3.0\n"
        "POINT TX 10 10 2.7\nSOURCE_LOCATION TX\nIMPORT          omni.sol\n"
        "POINT G1 1 1 1.2\nPOINT G2 19 19 1.2\nRCVRGRID G1 G2 200\n";
    dir.write("room.wvi", deck);
    // Largest difference (dB) between a receiver and its quarter turn about the antenna on
    // the 10 x 10 grid, receiver (c, r) at x = 2c + 1, y = 2r + 1, listed column by column.
    const auto largest_turn_difference = [&](const std::string& options) {
        const ToolRun tool = run_pattern(dir, "omni.msi " + options + " -o omni.sol");
        EXPECT_EQ(tool.status, 0) << tool.err;
        EXPECT_EQ(run_wavix(dir.path, "", "--batch --quiet room.wvi").status, 0);
        const std::vector<double> et = receiver_fields(dir.read("RCVR.DAT"));
        constexpr int N = 10;
        EXPECT_EQ(et.size(), std::size_t(N * N));
        double largest = 0;
        for (int c = 0; c < N && et.size() == N * N; ++c) {
            for (int r = 0; r < N; ++r) {
                const double here = et[std::size_t(c * N + r)];
                const double turned = et[std::size_t((N - 1 - r) * N + c)];  // (20 - y, x)
                EXPECT_GT(here, 0);
                largest = std::max(largest, std::fabs(20 * std::log10(here / turned)));
            }
        }
        return largest;
    };
    EXPECT_LE(largest_turn_difference("--mount ceiling"), 0.5);
    const std::string solution = dir.read("omni.sol");
    const std::string header =
        " wavix-pattern source: omni.msi\n"
        " wavix-pattern mounting: ceiling, frame ceiling, azimuth 0.0 deg, downtilt 0.0 deg\n"
        " wavix-pattern peak gain: 2.00 dBi\nFREQUENCY ";
    EXPECT_NE(solution.find(header), std::string::npos) << solution.substr(0, 600);
    EXPECT_GT(largest_turn_difference("--mount ceiling --frame boresight"), 6);
    EXPECT_NE(dir.read("omni.sol")
                  .find(" wavix-pattern mounting: ceiling, frame boresight, "
                        "azimuth 0.0 deg, downtilt 90.0 deg\n"),
              std::string::npos);
}

// The header lines name the file as given without its folders, the wall mounting with its
// turn and tilt, and the peak gain of a patch as the file holds it: 7 dBi written with 3
// digits in its components.
TEST(PatternRun, HeaderLinesNameSourceMountingAndPeak) {
    TemporaryDirectory dir;
    std::filesystem::create_directory(dir.path / "vendor");
    dir.write("vendor/patch.msi", read_text(example("antennas/patch.msi")));
    const ToolRun tool =
        run_pattern(dir, "vendor/patch.msi --mount wall --azimuth 90 --downtilt 12.5 -o patch.sol");
    ASSERT_EQ(tool.status, 0) << tool.err;
    const std::string solution = dir.read("patch.sol");
    const double peak = largest_gain_written(solution);
    EXPECT_NEAR(peak, 7.0, 0.05);
    char peak_line[64];
    std::snprintf(peak_line, sizeof peak_line, " wavix-pattern peak gain: %.2f dBi\n", peak);
    const std::string lines = solution.substr(0, solution.find("FREQUENCY"));
    EXPECT_EQ(lines.substr(lines.find(" wavix-pattern source: ")),
              " wavix-pattern source: patch.msi\n"
              " wavix-pattern mounting: wall, frame boresight, azimuth 90.0 deg, downtilt 12.5 "
              "deg\n" +
                  std::string(peak_line));
}

// The shipped solution files are what the converter writes from the shipped pattern files
// today, and the shipped deck that imports the ceiling patch runs without a warning.
TEST(PatternRun, ShippedExamplesAreCurrentAndRun) {
    struct Case {
        std::string msi, options, solution;
    };
    for (const Case& c :
         {Case{"antennas/dipole.msi", "--mount wall", "antennas/dipole.sol"},
          Case{"antennas/patch.msi", "--mount ceiling --frame boresight", "patch.sol"}}) {
        SCOPED_TRACE(c.solution);
        TemporaryDirectory dir;
        const std::string name = std::filesystem::path(c.msi).filename().string();
        dir.write(name, read_text(example(c.msi)));
        const ToolRun tool = run_pattern(dir, name + " " + c.options + " -o out.sol");
        ASSERT_EQ(tool.status, 0) << tool.err;
        EXPECT_EQ(dir.read("out.sol"), read_text(example(c.solution)));
    }
    TemporaryDirectory dir;
    dir.write("office_ap.wvi", read_text(example("office_ap.wvi")));
    dir.write("patch.sol", read_text(example("patch.sol")));
    const WavixRun run = run_wavix(dir.path, "", "--batch office_ap.wvi");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.read("console.err").find("warning"), std::string::npos)
        << dir.read("console.err");
    EXPECT_NE(run.output.find("Imported source radiated power:"), std::string::npos);
    EXPECT_FALSE(receiver_fields(dir.read("RCVR.DAT")).empty());
}

// The command line's answers: help and version on standard output; a malformed file, a
// missing output name and an unknown option refused with their exit statuses; a name
// that IMPORT cannot read warned about.
TEST(PatternRun, CommandLineAndRefusals) {
    TemporaryDirectory dir;
    ToolRun run = run_pattern(dir, "--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("usage: wavix-pattern", 0), 0u);
    EXPECT_NE(run.out.find("270 straight"), std::string::npos) << "the vertical convention";
    EXPECT_NE(run.out.find("--mount ceiling assumes the ceiling frame, --mount wall the boresight "
                           "frame.\n"),
              std::string::npos)
        << "the frame of each mounting";
    run = run_pattern(dir, "--version");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "wavix-pattern 1.0\n");

    dir.write("bad.msi", "NAME x\nGAIN 3 dBi\nHORIZONTAL 2\n0 0\n0 1\n");
    run = run_pattern(dir, "bad.msi -o bad.sol");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "bad.msi:5: error: line 2 of the HORIZONTAL block: angle 0 given twice "
              "(the angles increase)\n");
    EXPECT_FALSE(dir.exists("bad.sol"));

    struct Case {
        std::string arguments, error;
    };
    const std::vector<Case> refused = {
        {"x.msi", "no output file given (-o NAME)"},
        {"-o x.sol", "no pattern file given"},
        {"x.msi -o x.sol --frobnicate", "unknown option --frobnicate"},
        {"x.msi -o x.sol --mount floor", "--mount needs ceiling or wall, not 'floor'"},
        {"x.msi -o x.sol --downtilt 10",
         "--downtilt is for --mount wall (on the ceiling the file's --frame sets the tilt)"},
        {"x.msi -o x.sol --frame boresight --downtilt 10",
         "--downtilt is for --mount wall (on the ceiling the file's --frame sets the tilt)"},
        {"x.msi -o x.sol --frame sideways", "--frame needs ceiling or boresight, not 'sideways'"},
        {"x.msi -o x.sol --mount wall --frame ceiling",
         "--frame ceiling is for --mount ceiling (a wall antenna's file is read by its "
         "boresight)"},
        {"x.msi -o x.sol --mount wall --downtilt 95", "--downtilt needs -90 to 90 degrees"},
        {"x.msi -o x.sol --azimuth east", "--azimuth needs a number, not 'east'"},
        {"x.msi -o x.sol --frequency 0", "--frequency needs a frequency in MHz above 0"},
        {"x.msi -o x.sol --polarisation circular",
         "--polarisation needs vertical or horizontal, not 'circular'"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.arguments);
        run = run_pattern(dir, c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  "wavix-pattern: " + c.error + " (wavix-pattern --help lists the options)\n");
    }

    dir.write("dipole.msi", read_text(example("antennas/dipole.msi")));
    run = run_pattern(dir, "dipole.msi --frequency 2450 -o a_very_long_name.sol");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("'a_very_long_name.sol' cannot be named on an IMPORT line"),
              std::string::npos)
        << run.err;
    EXPECT_NE(dir.read("a_very_long_name.sol").find("FREQUENCY      2450.000 MHz"),
              std::string::npos);
}

// The converter and the program run as a user runs them, in a temporary directory.
#include <cstdlib>
#include <string>

#include "pattern_support.h"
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

}  // namespace

// The dipole file mounted on a wall, imported, gives the DIPOLE run's receiver fields
// within 0.5 dB at 95 % of the receivers, and in fact within 0.1 dB at all of them.
TEST(PatternRun, ImportedWallDipoleMatchesTheDipole) {
    TemporaryDirectory dir;
    dir.write("dipole.msi", read_text(example("antennas/dipole.msi")));
    const ToolRun tool = run_pattern(dir, "dipole.msi --mount wall -o dipole.sol");
    ASSERT_EQ(tool.status, 0) << tool.err;
    EXPECT_EQ(tool.err, "");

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

// The shipped solution files are what the converter writes from the shipped pattern files
// today, and the shipped deck that imports the ceiling patch runs without a warning.
TEST(PatternRun, ShippedExamplesAreCurrentAndRun) {
    struct Case {
        std::string msi, options, solution;
    };
    for (const Case& c : {Case{"antennas/dipole.msi", "--mount wall", "antennas/dipole.sol"},
                          Case{"antennas/patch.msi", "--mount ceiling", "patch.sol"}}) {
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
         "--downtilt is for --mount wall (a ceiling mount points "
         "straight down)"},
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

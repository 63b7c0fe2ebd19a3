// The run manifest: what it says about a run, how it ends, and the files it lists.
#include "results/run_manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "core/basic_problem_data.h"
#include "sources/solution_file.h"
#include "support/run_wavix.h"

namespace {

// One brick wall, 20 cm thick, along y = 0 and a dipole source. It names no receivers, so a test
// must append some for the run to end normally. The text edits further down rely on its exact
// words and on MATERIAL following the three settings.
const std::string ROOM =
    "a room\nFREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 20\n"
    "MATERIAL BRICK 4.4 10 1\nPOINT A 0 0 0\nPOINT B 6 0 3\nSOLID_WALL A B BRICK 20\n"
    "POINT TX 1 2 1.5\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n";
// Corners 5 m by 3 m apart with 100 cm steps give 6 columns and 4 rows, the count of 24 checked
// below.
const std::string GRID =
    "POINT G1 0.5 0.5 1.2\nPOINT G2 5.5 3.5 1.2\nRCVRGRID G1 G2 100\nTBLFILE\n";

// The names between the brackets of the "files" member.
std::set<std::string> listed_files(const std::string& manifest) {
    // The slice starts at the key itself, so the pattern also matches the word files, which is
    // dropped below. It ends at the first closing bracket, so a listed name may not hold one. When
    // the key is absent, substr throws and the test fails instead of seeing an empty list.
    const std::size_t open = manifest.find("\"files\": [");
    const std::size_t close = manifest.find(']', open);
    std::set<std::string> files;
    const std::string list = manifest.substr(open, close - open);
    const std::regex name("\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), name);
         it != std::sregex_iterator(); ++it) {
        if ((*it)[1] != "files") files.insert((*it)[1]);
    }
    return files;
}

std::set<std::string> files_in(const std::filesystem::path& dir) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        files.insert(entry.path().filename().string());
    }
    return files;
}

bool has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

}  // namespace

TEST(RunManifest, ReceiverGridRunListsExactlyTheFilesItWrote) {
    TemporaryDirectory dir;
    dir.write("room.wvi", ROOM + GRID);
    // Planted before the run: it lies in the directory but must stay out of the list, which shows
    // that the list holds files written, not files found.
    dir.write("RAYS.DAT", "left by an earlier run\n");
    const WavixRun run = run_wavix(dir.path, "", "room.wvi");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(has(run.output, "wavix-run.json"));  // the console is unchanged
    const std::string manifest = dir.read("wavix-run.json");

    std::set<std::string> expected = files_in(dir.path);
    // What remains after this is the run's own output. The manifest leaves itself out of its list,
    // and erasing an absent name does nothing.
    for (const char* not_written : {"room.wvi", "RAYS.DAT", "console.in", "console.out",
                                    "console.err", "wavix-run.json", ".wavix.lock"}) {
        expected.erase(not_written);
    }
    EXPECT_EQ(listed_files(manifest), expected);
    // Two empty sets would also compare equal, so two outputs are required by name.
    EXPECT_TRUE(expected.count("ET.TBL") && expected.count("PLAN.LAB"));

    // Lengths show single precision printed to nine digits: 1.2 becomes 1.20000005, and the 20 cm
    // wall 0.199999988, one float step below the float nearest 0.2. A change in how lengths are
    // converted or printed shows up here.
    for (const char* piece :
         {"\"status\": \"normal end\"", "\"deck\": \"room.wvi\"", "\"frequency_mhz\": 2400",
          "\"source_power_mw\": 100", "\"threshold_db\": 20", "\"source_kind\": \"dipole\"",
          "\"source_location_m\": [1, 2, 1.5]", "\"kind\": \"grid\"", "\"count\": 24",
          "\"plane\": \"xy\"", "\"fixed_axis\": \"z\"", "\"fixed_coordinate_m\": 1.20000005",
          "\"walls\": 1", "\"image_tree\": ", "\"receiver_loop\": ",
          "\"wall_list\": [{\"construction\": \"BRICK 20 cm\", \"point1_m\": [0, 0, 0], "
          "\"point2_m\": [6, 0, 3], \"thickness_m\": 0.199999988, \"normal\": [0, 1, 0]}]"}) {
        EXPECT_TRUE(has(manifest, piece)) << piece << "\n" << manifest;
    }
    EXPECT_FALSE(has(manifest, "\"images\": 0,"));
}

TEST(RunManifest, FatalStopIsToldAndTheFilesSoFarListed) {
    TemporaryDirectory dir;
    dir.write("room.wvi", ROOM);  // no receivers: the run stops after the plan
    const WavixRun run = run_wavix(dir.path, "", "room.wvi");
    // A fatal stop gives exit status 1, yet the manifest is still written, with the files produced
    // up to that point.
    ASSERT_EQ(run.status, 1) << run.output;
    const std::string manifest = dir.read("wavix-run.json");
    EXPECT_TRUE(has(manifest, "\"status\": \"fatal stop\"")) << manifest;
    EXPECT_EQ(listed_files(manifest), (std::set<std::string>{"PLAN.LAB", "AllWalls.dat"}));
    EXPECT_TRUE(has(manifest, "\"kind\": \"none\""));
}

TEST(RunManifest, TransmitterGridRunListsItsPositionsAndStatistics) {
    TemporaryDirectory dir;
    // From (2, 1) to (3, 2) by 1 m: two columns of two, listed with y running fastest.
    dir.write("room.wvi", ROOM + GRID + "POINT T1 2 1 2\nPOINT T2 3 2 2\nXMITGRID T1 T2 100\n");
    const WavixRun run = run_wavix(dir.path, "", "room.wvi");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string manifest = dir.read("wavix-run.json");
    EXPECT_TRUE(has(manifest, "\"positions_m\": [[2, 1, 2], [2, 2, 2], [3, 1, 2], [3, 2, 2]]"))
        << manifest;
    const std::set<std::string> files = listed_files(manifest);
    EXPECT_TRUE(files.count("MIF.TBL") && files.count("XMITSTATS.DAT") &&
                files.count("XMITFIELDS.npy") && files.count("UPDATE.DAT"));
    EXPECT_TRUE(has(manifest, "\"positions_inside_walls\": []")) << manifest;
    // A transmitter grid run writes no ET.TBL, and the source location is not reported although
    // ROOM still gives one.
    EXPECT_FALSE(files.count("ET.TBL"));
    EXPECT_FALSE(has(manifest, "source_location_m"));
}

// The number after "key": in the manifest (NaN when it is not there).
double manifest_number(const std::string& manifest, const std::string& key) {
    const std::string prefix = "\"" + key + "\": ";
    const std::size_t at = manifest.find(prefix);
    // NaN fails EXPECT_NEAR, so a missing key cannot pass. A null would be read by strtod as 0,
    // which is why nulls are checked as text.
    if (at == std::string::npos) return std::nan("");
    return std::strtod(manifest.c_str() + at + prefix.size(), nullptr);
}

// The power fed in dBm, and the cutoff as the power an isotropic antenna receives, against
// the closed form: at 1 m it receives P (lambda / 4 pi)^2, and the cutoff lies ETHRESHOLD
// dB below that.
TEST(RunManifest, PowersInDbmAreTheClosedForms) {
    struct Case {
        double mhz, mw, threshold_db;
    };
    // For 2400 MHz and 100 mW, lambda is 0.1249 m, the power fed 20 dBm and the loss to 1 m 40.05
    // dB: -20.05 dBm there, and a cutoff of -40.05 dBm with the threshold of 20 dB. The 0.5 mW
    // case gives a negative level, -3.01 dBm.
    for (const Case& c : {Case{2400, 100, 20}, Case{5500, 20, 37.5}, Case{915, 0.5, 12.25}}) {
        SCOPED_TRACE(c.mhz);
        TemporaryDirectory dir;
        char settings[128];
        std::snprintf(settings, sizeof settings, "FREQUENCY %g\nSOURCE_POWER %g\nETHRESHOLD %g\n",
                      c.mhz, c.mw, c.threshold_db);
        // The title and the new settings replace the start of ROOM, which is taken up again from
        // MATERIAL on, so no setting appears twice.
        dir.write("room.wvi", "a room\n" + std::string(settings) +
                                  ROOM.substr(ROOM.find("MATERIAL")) +
                                  "POINT RX 3 2 1.2\nRCVRPOINT RX\n");
        ASSERT_EQ(run_wavix(dir.path, "", "--batch room.wvi").status, 0);
        const std::string manifest = dir.read("wavix-run.json");
        const double pi = 3.14159265358979323846;
        const double lambda = 299792458.0 / (c.mhz * 1e6);
        const double fed_dbm = 10 * std::log10(c.mw);
        const double at_one_metre_dbm = fed_dbm + 20 * std::log10(lambda / (4 * pi));
        EXPECT_NEAR(manifest_number(manifest, "source_power_dbm"), fed_dbm, 1e-6) << manifest;
        EXPECT_NEAR(manifest_number(manifest, "cutoff_dbm"), at_one_metre_dbm - c.threshold_db,
                    1e-4)
            << manifest;
        EXPECT_TRUE(has(manifest, "\"antenna\": {\"kind\": \"dipole\", \"peak_gain_dbi\": 2.15}"))
            << manifest;
    }
    // No power: neither power has a level in dBm.
    TemporaryDirectory dir;
    // The logarithm of zero power is minus infinity, which JSON cannot express as a number. The
    // manifest has null in both places, and the run still ends normally.
    dir.write("room.wvi",
              std::regex_replace(ROOM, std::regex("SOURCE_POWER 100"), "SOURCE_POWER 0") +
                  "POINT RX 3 2 1.2\nRCVRPOINT RX\n");
    ASSERT_EQ(run_wavix(dir.path, "", "--batch room.wvi").status, 0);
    const std::string manifest = dir.read("wavix-run.json");
    EXPECT_TRUE(has(manifest, "\"source_power_dbm\": null")) << manifest;
    EXPECT_TRUE(has(manifest, "\"cutoff_dbm\": null")) << manifest;
}

// An imported pattern: its file, and what the converter's lines at the file's top say of
// the antenna, when it wrote them.
TEST(RunManifest, AntennaOfAnImportedPatternIsWhatItsFileSays) {
    const std::vector<std::string> pattern = source_test::solution_lines(2400, 1.0, [](int, int) {
        return source_test::PatternPoint{7.743, 0, 0, 0};  // isotropic, 1 W
    });
    // The pattern itself is isotropic, that is 0 dBi, so the expected gain of 7 can only come from
    // this text. It is printed as a number, without the zeros of 7.00.
    const std::vector<std::string> converter = {
        " wavix-pattern source: patch.msi",
        " wavix-pattern mounting: ceiling, frame ceiling, azimuth 0.0 deg, downtilt 90.0 deg",
        " wavix-pattern peak gain: 7.00 dBi"};
    struct Case {
        std::vector<std::string> header;
        std::string antenna;
    };
    const std::vector<Case> cases = {
        {converter,
         "\"antenna\": {\"kind\": \"imported pattern\", \"file\": \"ant.sol\", \"source\": "
         "\"patch.msi\", \"mounting\": \"ceiling, frame ceiling, azimuth 0.0 deg, downtilt "
         "90.0 deg\", \"peak_gain_dbi\": 7}"},
        {{}, "\"antenna\": {\"kind\": \"imported pattern\", \"file\": \"ant.sol\"}"},
    };
    for (const Case& c : cases) {
        TemporaryDirectory dir;
        std::vector<std::string> lines = pattern;
        // The first line of the solution file keeps its place and the header goes right below it;
        // an empty header leaves the pattern as it was.
        lines.insert(lines.begin() + 1, c.header.begin(), c.header.end());
        dir.write("ant.sol", source_test::join(lines));
        dir.write("room.wvi",
                  std::regex_replace(ROOM, std::regex("DIPOLE .*\n"), "IMPORT          ant.sol\n") +
                      "POINT RX 3 2 1.2\nRCVRPOINT RX\n");
        const WavixRun run = run_wavix(dir.path, "", "--batch room.wvi");
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string manifest = dir.read("wavix-run.json");
        EXPECT_TRUE(has(manifest, c.antenna)) << manifest;
        EXPECT_TRUE(has(manifest, "\"source_kind\": \"imported pattern\"")) << manifest;
    }
}

// A closed room (floor at z = -0.1 .. 0, ceiling from 3 m): receivers on the floor, a
// column of them outside; a second grid line, a straight line above the ceiling.
TEST(RunManifest, GridLinesAndMisplacedPositionsAndReceiversAreListed) {
    TemporaryDirectory dir;
    // Receivers run from x = -1 to 5 and y = 1 to 3 by 1 m: 7 columns of 3, 21 in all. The column
    // at x = -1 makes the 3 outside, and since z = 0 is the floor's upper face all 21 count as
    // inside the slab, so the two counts overlap.
    dir.write("room.wvi",
              "a closed room\nFREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 10\n"
              "MATERIAL BRICK 4.4 10 1\nPOINT A 0 0 0\nPOINT B 6 0 3\nPOINT C 0 4 0\n"
              "POINT D 6 4 3\nSOLID_WALL A B BRICK 20\nSOLID_WALL C D BRICK 20\n"
              "FLOOR BRICK 20\nCEILING BRICK 20 3.0\nDIPOLE        0 0 1\n"
              "POINT G1 -1 1 0\nPOINT G2 5 3 0\nRCVRGRID G1 G2 100\n"
              "POINT T1 1 1 1.5\nPOINT T2 2 2 1.5\nXMITGRID T1 T2 100\n"
              "POINT U1 1 1 3.5\nPOINT U2 1 3 3.5\nXMITGRID U1 U2 100\n");
    const WavixRun run = run_wavix(dir.path, "", "--batch room.wvi");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string manifest = dir.read("wavix-run.json");
    // Positions are numbered from 1 across both grid lines: 1 to 4 are the square, 5 to 7 the line
    // at z = 3.5. The plane, columns and rows ahead of the grids list are those of the last line.
    for (const char* piece :
         {"\"transmitter_grid\": {\"plane\": \"xy\", \"columns\": 1, \"rows\": 3, "
          "\"separation_m\": 1, \"grids\": [{\"plane\": \"xy\", \"columns\": 2, \"rows\": 2, "
          "\"separation_m\": 1, \"first\": 1, \"count\": 4}, {\"plane\": \"xy\", \"columns\": 1, "
          "\"rows\": 3, \"separation_m\": 1, \"first\": 5, \"count\": 3}], ",
          "\"positions_inside_walls\": [], \"positions_outside_building\": [5, 6, 7]}",
          "\"outside_building\": 3, \"inside_slab\": 21}"}) {
        EXPECT_TRUE(has(manifest, piece)) << piece << "\n" << manifest;
    }
}

TEST(RunManifest, TextEscapesTheDeckNameAndIsOneObject) {
    // Runs in this process with the module state set by hand. The reset comes before the checks,
    // so the odd name is gone whatever they find.
    BASIC_PROBLEM_DATA::state().INPUT_FILE = "a\"b\\c.wvi";
    const std::string text = RUN_MANIFEST::MANIFEST_TEXT(RUN_MANIFEST::STATUS::NORMAL_END);
    BASIC_PROBLEM_DATA::reset();
    EXPECT_TRUE(has(text, "\"deck\": \"a\\\"b\\\\c.wvi\"")) << text;
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), std::count(text.begin(), text.end(), ']'));
}

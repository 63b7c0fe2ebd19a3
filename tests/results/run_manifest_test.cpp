// The run manifest: what it says about a run, how it ends, and the files it lists.
#include "results/run_manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "core/basic_problem_data.h"
#include "support/run_wavix.h"

namespace {

const std::string ROOM =
    "a room\nFREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 20\n"
    "MATERIAL BRICK 4.4 10 1\nPOINT A 0 0 0\nPOINT B 6 0 3\nSOLID_WALL A B BRICK 20\n"
    "POINT TX 1 2 1.5\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n";
const std::string GRID =
    "POINT G1 0.5 0.5 1.2\nPOINT G2 5.5 3.5 1.2\nRCVRGRID G1 G2 100\nTBLFILE\n";

// The names between the brackets of the "files" member.
std::set<std::string> listed_files(const std::string& manifest) {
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
    dir.write("RAYS.DAT", "left by an earlier run\n");
    const WavixRun run = run_wavix(dir.path, "", "room.wvi");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(has(run.output, "wavix-run.json"));  // the console is unchanged
    const std::string manifest = dir.read("wavix-run.json");

    std::set<std::string> expected = files_in(dir.path);
    for (const char* not_written : {"room.wvi", "RAYS.DAT", "console.in", "console.out",
                                    "console.err", "wavix-run.json", ".wavix.lock"}) {
        expected.erase(not_written);
    }
    EXPECT_EQ(listed_files(manifest), expected);
    EXPECT_TRUE(expected.count("ET.TBL") && expected.count("PLAN.LAB"));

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
    ASSERT_EQ(run.status, 1) << run.output;
    const std::string manifest = dir.read("wavix-run.json");
    EXPECT_TRUE(has(manifest, "\"status\": \"fatal stop\"")) << manifest;
    EXPECT_EQ(listed_files(manifest), (std::set<std::string>{"PLAN.LAB", "AllWalls.dat"}));
    EXPECT_TRUE(has(manifest, "\"kind\": \"none\""));
}

TEST(RunManifest, TransmitterGridRunListsItsPositionsAndStatistics) {
    TemporaryDirectory dir;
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
    EXPECT_FALSE(files.count("ET.TBL"));
    EXPECT_FALSE(has(manifest, "source_location_m"));
}

TEST(RunManifest, TextEscapesTheDeckNameAndIsOneObject) {
    BASIC_PROBLEM_DATA::state().INPUT_FILE = "a\"b\\c.wvi";
    const std::string text = RUN_MANIFEST::MANIFEST_TEXT(RUN_MANIFEST::STATUS::NORMAL_END);
    BASIC_PROBLEM_DATA::reset();
    EXPECT_TRUE(has(text, "\"deck\": \"a\\\"b\\\\c.wvi\"")) << text;
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), std::count(text.begin(), text.end(), ']'));
}

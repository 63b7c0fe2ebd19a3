// Culling receiver tiles by the beams of the images is a shortcut that must never show:
// runs with culling off on one thread, and with culling on (in its check mode, which
// also traces every culled receiver-image pair) on two threads, write the same files
// byte for byte, and the check finds no path among the culled pairs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/run_wavix.h"

namespace {

// The deck with its threshold and receiver grid replaced (when given).
std::string with(std::string deck, const std::string& threshold, const std::string& grid = "") {
    deck = std::regex_replace(deck, std::regex("\nETHRESHOLD[^\n]*"), "\nETHRESHOLD " + threshold);
    if (!grid.empty()) deck = std::regex_replace(deck, std::regex("\nRCVRGRID[^\n]*"), "\n" + grid);
    return deck;
}

// Runs the deck both ways and compares every file and the console; returns the number of
// culled candidates the check traced.
long expect_culling_invisible(const std::string& deck) {
    TemporaryDirectory plain, culled;
    plain.write("deck.wvi", deck);
    culled.write("deck.wvi", deck);
    const WavixRun a = run_wavix(plain.path, "\n\n\n\n", "deck.wvi",
                                 "WAVIX_CULLING=off WAVIX_THREADS=1");
    const WavixRun b = run_wavix(culled.path, "\n\n\n\n", "deck.wvi",
                                 "WAVIX_CULLING=check WAVIX_THREADS=2");
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.output, b.output);
    const auto expected = run_files(plain.path);
    EXPECT_EQ(run_files(culled.path), expected);
    EXPECT_GE(expected.size(), 3u);
    // A run stopped in the receiver loop writes no summary of the check.
    if (a.status != 0) return 0;
    const std::string check = culled.read("console.err");
    std::smatch m;
    const bool found =
        std::regex_search(check, m, std::regex("culling check: ([0-9]+) culled candidates traced, "
                                               "([0-9]+) paths among them"));
    EXPECT_TRUE(found) << check;
    if (!found) return 0;
    EXPECT_EQ(m[2].str(), "0") << check;
    return std::stol(m[1].str());
}

const std::filesystem::path SOURCE_DIR = WAVIX_SOURCE_DIR;

// A furnished room: brick outer walls, a layered partition that ends short of one wall, a
// glass pane, a cabinet (a box of six walls), floor and ceiling, a tilted dipole.
const std::string FURNISHED_ROOM =
    "furnished room\nFREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 12\n"
    "MATERIAL BRICK 4.4 10 1\nMATERIAL CONCRETE 6 50 1\nMATERIAL GYPSUM 2.8 5 1\n"
    "MATERIAL AIR 1 0 1\nMATERIAL GLASS 6.3 0 1\nMATERIAL WOOD 2 2 1\n"
    "POINT P1 0 0 0\nPOINT P2 8 0 3\nPOINT P3 0 6 0\nPOINT P4 8 6 3\n"
    "POINT P5 0 0 0\nPOINT P6 0 6 3\nPOINT P7 8 0 0\nPOINT P8 8 6 3\n"
    "POINT Q1 3 0 0\nPOINT Q2 3 4 3\nPOINT W1 5 6 0.8\nPOINT W2 7 6 2.2\n"
    "POINT K1 6 1 0\nPOINT K2 7.5 1.6 1.8\n"
    "SOLID_WALL P1 P2 BRICK 24\nSOLID_WALL P3 P4 BRICK 24\n"
    "SOLID_WALL P5 P6 BRICK 24\nSOLID_WALL P7 P8 BRICK 24\n"
    "LAYERED_WALL Q1 Q2 3 GYPSUM 1.25 AIR 9 GYPSUM 1.25\n"
    "SOLID_WALL W1 W2 GLASS 1\nSOLID_BOX K1 K2 WOOD 2\n"
    "FLOOR CONCRETE 20\nCEILING CONCRETE 20 3.0\n"
    "POINT TX 1.5 2.2 2.4\nSOURCE_LOCATION TX\nDIPOLE        0 0.3 1\n"
    "POINT G1 0.2 0.2 1.1\nPOINT G2 7.8 5.8 1.1\nRCVRGRID G1 G2 20\nTBLFILE\n";

}  // namespace

TEST(Culling, ExamplesWriteTheSameFilesWithAndWithoutCulling) {
    for (const char* name :
         {"office.wvi", "corridor.wvi", "onepoint.wvi", "walltypes.wvi", "xmitgrid.wvi"}) {
        SCOPED_TRACE(name);
        expect_culling_invisible(read_file(SOURCE_DIR / "examples" / name));
    }
}

TEST(Culling, FurnishedRoomAtTwoThresholdsCullsMostCandidatesAndNoPath) {
    for (const char* threshold : {"12", "18"}) {
        SCOPED_TRACE(threshold);
        EXPECT_GT(expect_culling_invisible(with(FURNISHED_ROOM, threshold)), 100000);
    }
}

TEST(Culling, ReferenceOfficeAtTwoThresholdsCullsMostCandidatesAndNoPath) {
    const std::string office = read_file(SOURCE_DIR / "bench" / "decks" / "reference_office.wvi");
    for (const char* threshold : {"10", "15"}) {
        SCOPED_TRACE(threshold);
        // Receivers 40 cm apart keep the run short; the tiles still span 2.8 m.
        EXPECT_GT(expect_culling_invisible(with(office, threshold, "RCVRGRID G1 G2 40")), 100000);
    }
}

TEST(Culling, RayListsAndAStopInTheLoopAreTheSameWithAndWithoutCulling) {
    // Receivers in a line (tiles of 64 along it), ray lists, and one receiver standing
    // on the floor's image of the source: the stop comes after the same receivers.
    expect_culling_invisible(
        "image hit\nFREQUENCY 900\nSOURCE_POWER 10\nMATERIAL CONCRETE 6 50 1\n"
        "POINT F1 -5 -5 0\nPOINT F2 5 5 0\nFLOOR CONCRETE 20\n"
        "POINT TX 1 1 2\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n"
        "POINT L1 -30 1 -2\nPOINT L2 3 1 -2\nRCVRLINE L1 L2 50\nRAYLIST\n");
    expect_culling_invisible(with(FURNISHED_ROOM, "10", "RCVRGRID G1 G2 60") + "RAYLIST\n");
}

// The receiver loop runs on several threads; the files it writes must not show it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_wavix.h"

namespace {

const std::string ROOM =
    "FREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 12\n"
    "MATERIAL BRICK 4.4 10 1\nMATERIAL CONCRETE 6 50 1\nMATERIAL GYPSUM 2.8 5 1\n"
    "POINT P1 0 0 0\nPOINT P2 6 0 3\nPOINT P3 0 5 0\nPOINT P4 6 5 3\n"
    "POINT P5 0 0 0\nPOINT P6 0 5 3\nPOINT P7 6 0 0\nPOINT P8 6 5 3\n"
    "POINT Q1 3 0 0\nPOINT Q2 3 3 3\n"
    "SOLID_WALL P1 P2 BRICK 24\nSOLID_WALL P3 P4 BRICK 24\n"
    "SOLID_WALL P5 P6 BRICK 24\nSOLID_WALL P7 P8 BRICK 24\n"
    "LAYERED_WALL Q1 Q2 3 GYPSUM 1.25 BRICK 10 GYPSUM 1.25\n"
    "FLOOR CONCRETE 20\nCEILING CONCRETE 20 3.0\n"
    "POINT TX 1 1 2.5\nSOURCE_LOCATION TX\nDIPOLE        0 0.3 1\n";

// Runs the deck once on one thread and once on four (the shell's settings for that run:
// many), and compares every file written.
void expect_same_files(const std::string& deck, const std::string& many_env = "WAVIX_THREADS=4") {
    TemporaryDirectory one, many;
    one.write("room.wvi", deck);
    many.write("room.wvi", deck);
    const WavixRun a = run_wavix(one.path, "room\n\n", "", "WAVIX_THREADS=1");
    const WavixRun b = run_wavix(many.path, "room\n\n", "", many_env);
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_EQ(a.output, b.output);
    const auto expected = run_files(one.path);
    EXPECT_EQ(run_files(many.path), expected);
    EXPECT_GE(expected.size(), 4u);
}

}  // namespace

TEST(Threads, GridWithRayListsIsTheSameOnOneAndOnFourThreads) {
    expect_same_files("grid\n" + ROOM +
                      "POINT G1 0.3 0.3 1.2\nPOINT G2 5.7 4.7 1.2\nRCVRGRID G1 G2 40\n"
                      "TBLFILE\nRAYLIST\n");
}

// Threads take their stacks from the stack limit; what a thread of the receiver loop keeps
// (paths of up to 400 reflections) must not need a large one. The sanitizers' own frames
// need more than this limit gives (GCC names the address sanitizer by a macro, clang by a
// feature).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WAVIX_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define WAVIX_ADDRESS_SANITIZER
#endif
#if !defined(WAVIX_ADDRESS_SANITIZER)
TEST(Threads, AGridRunsOnFourThreadsWithSmallStacks) {
    expect_same_files(
        "grid\n" + ROOM +
            "POINT G1 0.3 0.3 1.2\nPOINT G2 5.7 4.7 1.2\nRCVRGRID G1 G2 40\nTBLFILE\n",
        "ulimit -s 192 && WAVIX_THREADS=4");
}
#endif

TEST(Threads, SingleReceiverIsTheSameOnOneAndOnFourThreads) {
    expect_same_files("point\n" + ROOM + "POINT RX 4.5 3.5 1.2\nRCVRPOINT RX\nRAYLIST\nRPLFILE\n");
}

// The image tree and the loop's tables are made on the threads too: a deep tree (many
// levels of thousands of parents, pruned below the cutoff) and its image list come out
// the same, and so do the fields of a grid it culls.
TEST(Threads, ADeepTreeAndItsImageListAreTheSameOnOneAndOnFourThreads) {
    std::string room = ROOM;
    room.replace(room.find("ETHRESHOLD 12"), 13, "ETHRESHOLD 42");
    expect_same_files("deep point\n" + room +
                      "PRUNE_BELOW_CUTOFF 12\nPOINT RX 4.5 3.5 1.2\nRCVRPOINT RX\n");
    expect_same_files("deep grid\n" + room +
                      "PRUNE_BELOW_CUTOFF 12\n"
                      "POINT G1 0.3 0.3 1.2\nPOINT G2 5.7 4.7 1.2\nRCVRGRID G1 G2 40\nTBLFILE\n");
}

TEST(Threads, AFatalStopInTheReceiverLoopComesAfterTheReceiversBeforeIt) {
    // One receiver stands on the floor's image of the source: the fifth of nine 0.5 m
    // apart, or the 17th of 33 0.125 m apart, where it shares its tile with others.
    const struct {
        const char* spacing;
        const char* stopped_at;
    } cases[] = {{"50", " Receiver #            5 of            9\n"},
                 {"12.5", " Receiver #           17 of           33\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spacing);
        const std::string deck =
            "image hit\nFREQUENCY 900\nSOURCE_POWER 10\nMATERIAL CONCRETE 6 50 1\n"
            "POINT F1 -5 -5 0\nPOINT F2 5 5 0\nFLOOR CONCRETE 20\n"
            "POINT TX 1 1 2\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n"
            "POINT L1 -1 1 -2\nPOINT L2 3 1 -2\nRCVRLINE L1 L2 " +
            std::string(c.spacing) + "\n";
        std::string outputs[2];
        const char* threads[2] = {"WAVIX_THREADS=1", "WAVIX_THREADS=4"};
        for (int k = 0; k < 2; ++k) {
            TemporaryDirectory dir;
            dir.write("hit.wvi", deck);
            const WavixRun run = run_wavix(dir.path, "hit\n\n", "", threads[k]);
            EXPECT_EQ(run.status, 1);
            outputs[k] = run.output;
        }
        EXPECT_EQ(outputs[0], outputs[1]);
        const std::string tail = std::string(c.stopped_at) +
                                 " Fatal error in sub. FIND_REFLECTION_POINT\n"
                                 " LENGTH is zero! \n"
                                 " TARGET =   0.1000000E+01  0.1000000E+01 -0.2000000E+01\n"
                                 " image  =   0.1000000E+01  0.1000000E+01 -0.2000000E+01\n"
                                 " Stop - Program terminated.\n";
        ASSERT_GE(outputs[0].size(), tail.size());
        EXPECT_EQ(outputs[0].substr(outputs[0].size() - tail.size()), tail) << outputs[0];
    }
}

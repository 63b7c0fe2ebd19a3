// wavix --check tells the size of every result file the run would write, and warns when they
// would be large or more than the output directory has free.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <string>

#include "support/run_wavix.h"

namespace {

const std::string ROOM =
    "a room\nFREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 20\n"
    "MATERIAL BRICK 4.4 10 1\nPOINT A 0 0 0\nPOINT B 6 0 3\nSOLID_WALL A B BRICK 20\n"
    "POINT TX 1 2 1.5\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n";

// A planner's grid: 316 x 316 candidate positions x 1000 x 1000 receivers. The check builds
// one tree, so it is quick; the run would write about 400 GB.
TEST(CheckSizes, ManyPositionsAndReceiversAreWarnedOf) {
    TemporaryDirectory dir;
    dir.write("deck.wvi", ROOM +
                              "POINT G1 0 0 1.2\nPOINT G2 999 999 1.2\nRCVRGRID G1 G2 100\n"
                              "POINT T1 0 0 2\nPOINT T2 315 315 2\nXMITGRID T1 T2 100\n");
    const WavixRun run = run_wavix(dir.path, "", "--check deck.wvi");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string err = dir.read("console.err");
    // XMITFIELDS.npy: its 128-byte header and a float for each of 99,856 positions x
    // 1,000,000 receivers; MIF.TBL and XMITSTATS.DAT by their records, about.
    const std::string total = "about 399,435,189,322 bytes (372 GB)";
    EXPECT_NE(err.find("wavix: check: result file MIF.TBL        about 2,301,510 bytes\n"
                       "wavix: check: result file XMITSTATS.DAT  about 8,887,684 bytes\n"
                       "wavix: check: result file XMITFIELDS.npy 399,424,000,128 bytes\n"
                       "wavix: check: result files in all: " +
                       total +
                       "\n"
                       "wavix: check: warning: the result files would take " +
                       total + ", more than 10 GB\n"),
              std::string::npos)
        << err;
    struct statvfs space {};
    ASSERT_EQ(statvfs(dir.path.c_str(), &space), 0);
    const bool too_large = double(space.f_bavail) * double(space.f_frsize) < 399435189322.0;
    EXPECT_EQ(err.find("wavix: check: warning: the result files would take " + total +
                       ", more than the ") != std::string::npos,
              too_large)
        << err;
    EXPECT_FALSE(dir.exists("XMITFIELDS.npy"));
}

// A receiver grid with its tables: RCVR.DAT to the byte, the tables about; no warning.
TEST(CheckSizes, SmallRunListsItsFilesWithoutWarning) {
    TemporaryDirectory dir;
    dir.write("deck.wvi",
              ROOM + "POINT G1 0.5 0.5 1.2\nPOINT G2 5.5 3.5 1.2\nRCVRGRID G1 G2 100\nTBLFILE\n");
    const WavixRun run = run_wavix(dir.path, "", "--check deck.wvi");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string err = dir.read("console.err");
    EXPECT_NE(err.find("wavix: check: result file RCVR.DAT       1,920 bytes\n"
                       "wavix: check: result file EX.TBL         about 1,384 bytes\n"
                       "wavix: check: result file EY.TBL         about 1,384 bytes\n"
                       "wavix: check: result file EZ.TBL         about 1,384 bytes\n"
                       "wavix: check: result file ET.TBL         about 1,384 bytes\n"
                       "wavix: check: result files in all: about 7,456 bytes (0.00711 MB)\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("warning: the result files"), std::string::npos);
    // The run itself writes RCVR.DAT of the size the check gave.
    ASSERT_EQ(run_wavix(dir.path, "", "--batch deck.wvi").status, 0);
    EXPECT_EQ(dir.read("RCVR.DAT").size(), 1920u);
}

}  // namespace

// Result files edited in place (sizes unchanged, the manifest telling a normal end): a value
// beyond its physical range is refused where it is read, naming the file, line and columns,
// before it can size a picture; and XMITFIELDS.npy, read row by row, is bound by its header
// and the manifest, not by the limit of the files read whole.
#include <gtest/gtest.h>

#include <sstream>

#include "plot/readers/npy_reader.h"
#include "plot/readers/text_file.h"
#include "plot/run/plot_run.h"
#include "support/run_fixtures.h"

namespace {

using namespace plot_test;
namespace fs = std::filesystem;

// `text` written over columns [first, first + text's length) of line `number` (from 1).
void overwrite(const fs::path& path, int number, std::size_t first, const std::string& text) {
    std::string content = read_file(path);
    std::size_t at = 0;
    for (int line = 1; line < number; ++line) at = content.find('\n', at) + 1;
    content.replace(at + first - 1, text.size(), text);
    write_file(path, content);
}

// No file of the folder is larger than a picture of a few cells.
void expect_no_large_file(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_LT(entry.file_size(), 200000u) << entry.path();
}

TEST(ForgedValues, PlacementPowersBeyondTheirRangeAreRefusedBeforeAnythingIsDrawn) {
    // XMITSTATS.DAT is (I8,3F10.3,5F10.2): P90 in columns 49-58, right-justified.
    const struct {
        const char* p90;
        const char* columns;
    } cases[] = {{"999999.99", "50-58"}, {"3.0E+07", "52-58"}, {"3.0E+08", "52-58"},
                 {"2.1E+09", "52-58"},   {"1.0E30", "53-58"},  {"-1000.00", "51-58"}};
    for (const auto& c : cases) {
        ScratchDirectory dir;
        write_three_rooms_run(dir.path());
        const std::string field = std::string(10 - std::string(c.p90).size(), ' ') + c.p90;
        const auto size = fs::file_size(dir / "XMITSTATS.DAT");
        overwrite(dir / "XMITSTATS.DAT", 3, 49, field);
        ASSERT_EQ(fs::file_size(dir / "XMITSTATS.DAT"), size);
        const ToolRun run = plot(dir.path(), {"--level", "-67"});
        EXPECT_EQ(run.status, 1) << c.p90;
        EXPECT_NE(run.err.find(std::string("wavix-plot: XMITSTATS.DAT line 3: the P90 power ") +
                               c.p90 + " dBm in columns " + c.columns +
                               " is out of range (-999.99 to 200 dBm); no placement.svg "
                               "written.\n"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(dir / "placement.svg")) << c.p90;
        expect_no_large_file(dir.path());
    }
}

TEST(ForgedValues, PositionNumbersAndCoordinatesOfPlacementAreChecked) {
    const struct {
        int line;
        std::size_t first;
        const char* text;
        const char* message;
    } cases[] = {
        {2, 1, "   1.0E30",
         "line 2: the position number 1.0E30 in columns 4-9 is out of range "
         "(1 to 1e+08)"},
        {2, 1, "     1.5", "line 2: the position number \"1.5\" is not a whole number"},
        {3, 9, "   2.0E+07",
         "line 3: the coordinate x 2.0E+07 m in columns 12-18 is out of "
         "range (-1e+06 to 1e+06 m)"},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        write_three_rooms_run(dir.path());
        overwrite(dir / "XMITSTATS.DAT", c.line, c.first, c.text);
        const ToolRun run = plot(dir.path());
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_NE(run.err.find(std::string("XMITSTATS.DAT ") + c.message), std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(dir / "placement.svg")) << c.text;
    }
}

TEST(ForgedValues, TableAndReceiverListValuesBeyondTheirRangeAreRefused) {
    ScratchDirectory dir;
    write_sample_run_with_manifest(dir.path());
    // ET.TBL: 35 header records, then a column record and point records of 2E11.4.
    overwrite(dir / "ET.TBL", 38, 12, " 0.1000E+31");
    overwrite(dir / "EX.TBL", 37, 1, "-0.2000E+08");
    // RCVR.DAT: 5E15.7, Et of the first receiver in columns 61-75.
    overwrite(dir / "RCVR.DAT", 2, 61, "  0.1000000E+31");
    const ToolRun run = plot(dir.path(), {"--export"});
    EXPECT_EQ(run.status, 1);
    for (const char* message :
         {"wavix-plot: ET.TBL line 38: the field 0.1000E+31 V/m in columns 13-22 is out of "
          "range (0 to 1e+09 V/m); no et.svg written.\n",
          "wavix-plot: EX.TBL line 37: the coordinate -0.2000E+08 m in columns 1-11 is out of "
          "range (-1e+06 to 1e+06 m); no ex.svg written.\n",
          "wavix-plot: RCVR.DAT line 2: the field Et 0.1000000E+31 V/m in columns 63-75 is out "
          "of range (0 to 1e+09 V/m); no receivers.csv written.\n"})
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "et.svg"));
    EXPECT_TRUE(fs::exists(dir / "ey.svg"));  // the untouched files are still drawn
}

TEST(ForgedValues, TheFieldArrayIsReadRowByRowBeyondTheLimitOfFilesReadWhole) {
    ScratchDirectory dir;
    write_three_rooms_run(dir.path());
    ASSERT_EQ(plot(dir.path(), {"--aps", "3"}).status, 0);
    const std::string plan = read_file(dir / "aps.csv");
    // Every other file over the limit is refused unread; the array, larger than the limit
    // too, is still read, and gives the same plan.
    const auto array_bytes = fs::file_size(dir / "XMITFIELDS.npy");
    wavix_plot::PlotOptions options;
    options.directory = dir.path();
    options.access_points = 3;
    options.largest_result_file = array_bytes / 2;
    std::ostringstream out, err;
    EXPECT_EQ(wavix_plot::make_pictures(options, out, err), 1);
    EXPECT_NE(
        err.str().find("XMITSTATS.DAT: is " + std::to_string(fs::file_size(dir / "XMITSTATS.DAT")) +
                       " bytes, more than the " + std::to_string(array_bytes / 2) +
                       " bytes a result file can have: not read"),
        std::string::npos)
        << err.str();
    EXPECT_EQ(read_file(dir / "aps.csv"), plan);
    // The array's own limit, made small, refuses it by its size alone.
    try {
        wavix_plot::NpyFieldFile::open(dir / "XMITFIELDS.npy", "XMITFIELDS.npy", 100);
        FAIL() << "an array over its limit was opened";
    } catch (const wavix_plot::MalformedFile& problem) {
        EXPECT_EQ(std::string(problem.what()),
                  "XMITFIELDS.npy: is " + std::to_string(array_bytes) +
                      " bytes, more than the 100 bytes a result file can have: not read");
    }
}

TEST(ForgedValues, AnArrayHeaderClaimingMoreThanTheFileHoldsIsRefusedUnread) {
    // A header of 10^6 x 10^6 values (4 TB) over 24 bytes of data: refused by the size alone.
    const std::string bytes = npy_file(2, 3, {1, 2, 3, 4, 5, 6}, 1, "<f4", "(1000000, 1000000)");
    try {
        wavix_plot::NpyFieldFile::from_bytes(bytes, "XMITFIELDS.npy");
        FAIL() << "a header larger than its file passed";
    } catch (const wavix_plot::MalformedFile& problem) {
        EXPECT_STREQ(problem.what(),
                     "XMITFIELDS.npy: holds 24 bytes of data, but its 1000000 x 1000000 array "
                     "needs 4000000000000 bytes: the file is cut short or damaged");
    }
    ScratchDirectory dir;
    write_three_rooms_run(dir.path());
    write_file(dir / "XMITFIELDS.npy",
               npy_file(3, 10, std::vector<float>(30, 1e-3f), 1, "<f4", "(3, 100000000)"));
    const ToolRun run = plot(dir.path(), {"--aps", "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("array needs 1200000000 bytes: the file is cut short or damaged; no "
                           "aps.csv written."),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "aps.csv"));
}

TEST(ForgedValues, ARowIsReadWhenAskedForAndItsValuesChecked) {
    const wavix_plot::NpyFieldFile file =
        wavix_plot::NpyFieldFile::from_bytes(npy_file(3, 2, {1, 2, 3, 4, -5, 6}), "XMITFIELDS.npy");
    EXPECT_EQ(file.row_count(), 3u);
    EXPECT_EQ(file.column_count(), 2u);
    std::vector<float> row;
    file.read_row(1, row);
    EXPECT_EQ(row, (std::vector<float>{3, 4}));
    file.read_row(0, row);
    EXPECT_EQ(row, (std::vector<float>{1, 2}));
    EXPECT_THROW(file.read_row(2, row), wavix_plot::MalformedFile);  // -5 V/m
    EXPECT_THROW(file.check_every_row(), wavix_plot::MalformedFile);
}

}  // namespace

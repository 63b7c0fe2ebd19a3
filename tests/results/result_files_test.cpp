// RCVR.DAT, RCVR.RPL, the TBL contour tables and the rays file, record by record.
#include "results/result_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/basic_problem_data.h"
#include "images/image_tree.h"
#include "results/receivers.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"
#include "support/wavix_test.h"

namespace {

using THE_RECEIVERS::state;

// |Ex| = 5, |Ey| = 2, |Ez| = 1, Et = sqrt(30).
const CVec3 FIELD_5_2_1{{3, 4}, {0, -2}, {-1, 0}};

// Ends every line with a newline, the last one too, so the result can be compared with the text of
// a whole file. An empty list gives an empty string.
std::string join(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// True for a directory as well as a file; the name is taken relative to the current directory.
bool exists(const char* name) {
    return std::filesystem::exists(name);
}

// Gives the result file tests known values for everything the headers print. A test runs a deck to
// create the receivers, puts fields on them, calls the writer and reads the files back from the
// current directory. The fields come after the deck because the receiver list is empty until a
// receiver command has run.
class ResultFilesTest : public WavixTest {
  protected:
    void SetUp() override {
        WavixTest::SetUp();
        // The headers repeat these values: the date and input file name as text, the threshold as
        // 30.00 dB and the power as 100.00 milliWatts. Changing one here means changing the
        // expected headers below.
        BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
        basic.DAY = "17-Feb-2003";
        basic.INPUT_FILE = "office.wvi";
        basic.ETHRESHOLD = 30.0f;
        SOURCE_BASE_CLASS::state().SOURCE_POWER = 100.0f;
    }

    // Stands in for a field calculation. It changes only receivers already in the list, so calling
    // it before the deck does nothing.
    static void set_every_field(const CVec3& f) {
        for (RECEIVER_RECORD& r : state().RECEIVER_LIST) r.FIELD = f;
    }

    // The first `count` records of a file as one text, or the rest after them.
    static std::string head(const std::string& name, std::size_t count) {
        const std::vector<std::string> lines = file_lines(name);
        // The limit keeps the iterator inside a file that is too short, so the test fails with a
        // readable text difference.
        return join({lines.begin(), lines.begin() + std::min(count, lines.size())});
    }
    static std::vector<std::string> tail(const std::string& name, std::size_t skip) {
        const std::vector<std::string> lines = file_lines(name);
        // A file with no more than `skip` records gives an empty result instead of an iterator
        // past the end.
        if (skip >= lines.size()) return {};
        return {lines.begin() + skip, lines.end()};
    }
};

// Heads RCVR.DAT for a point or a line. A grid file has no such record and starts directly with
// its first column value.
const std::string RCVR_HEADER =
    "CM  location(m)       Ex             Ey             Ez             Et";

// ---- RCVR.DAT --------------------------------------------------------------------------

TEST_F(ResultFilesTest, PointWritesTheHeaderAndOneRecordAtDistanceZero) {
    deck({"POINT P 1 2 3", "RCVRPOINT P"});
    set_every_field(FIELD_5_2_1);
    THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
    // Each value takes 15 characters with seven digits after a leading zero, so sqrt(30) =
    // 5.477226 appears as 0.5477226E+01. The components are written as moduli, without their
    // phases. Comparing the raw text also checks the final newline.
    EXPECT_EQ(read_file("RCVR.DAT"),
              RCVR_HEADER + "\n" +
                  "  0.0000000E+00  0.5000000E+01  0.2000000E+01  0.1000000E+01  0.5477226E+01\n");
    EXPECT_EQ(console_lines(),
              (std::vector<std::string>{" Writing the field to the output file..."}));
}

// The first column is measured from the first receiver, so it starts at 0 although the line starts
// at x = 1, and ends at 2 for the receiver at x = 3.
TEST_F(ResultFilesTest, LineRecordsGiveTheDistanceFromTheFirstReceiver) {
    deck({"POINT A 1 2 1.5", "POINT B 3 2 1.5", "RCVRLINE A B 50"});
    set_every_field(FIELD_5_2_1);
    // The third receiver gets a purely imaginary Ex. Its modulus is 0.25 and must appear both as
    // Ex and as the total, in the record for distance 1.0 and no other.
    state().RECEIVER_LIST[2].FIELD = CVec3{{0, 0.25f}, {}, {}};
    THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
    const std::string m = "  0.5000000E+01  0.2000000E+01  0.1000000E+01  0.5477226E+01";
    EXPECT_EQ(read_file("RCVR.DAT"),
              join({RCVR_HEADER, "  0.0000000E+00" + m, "  0.5000000E+00" + m,
                    "  0.1000000E+01  0.2500000E+00  0.0000000E+00  0.0000000E+00  0.2500000E+00",
                    "  0.1500000E+01" + m, "  0.2000000E+01" + m}));
}

// Prepares one grid in the xy plane with table output switched on. Because the field value equals
// the receiver number, the values in a file show directly in which order the receivers were
// written.
class GridResultsTest : public ResultFilesTest {
  protected:
    // Three columns (x = 0, 0.5, 1) of four receivers (y = 0 ... 1.5); receiver k has
    // |Ex| = k and Et = k.
    void SetUp() override {
        ResultFilesTest::SetUp();
        deck({"POINT A 0 0 1.5", "POINT B 1 1.5 1.5", "RCVRGRID A B 50", "TBLFILE"});
        // A failure here ends SetUp, and the test body is then not run; the loop below needs all
        // twelve receivers.
        ASSERT_EQ(state().NUM_RECEIVERS, 12);
        for (int k = 1; k <= 12; ++k) state().RECEIVER_LIST[k - 1].FIELD = {{REAL(k), 0}, {}, {}};
    }
};

TEST_F(GridResultsTest, ReceiverListHasOneRecordPerColumnThenItsReceivers) {
    THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
    const std::vector<std::string> lines = file_lines("RCVR.DAT");
    // Three columns, each with one record for its x value and four receiver records: 3 * (1 + 4) =
    // 15. Column records therefore stand at indexes 0, 5 and 10.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "  0.0000000E+00");
    EXPECT_EQ(lines[5], "  0.5000000E+00");
    EXPECT_EQ(lines[10], "  0.1000000E+01");
    // The leading value of a receiver record in a grid is its y coordinate, not a distance from
    // the first receiver.
    EXPECT_EQ(lines[1],
              "  0.0000000E+00  0.1000000E+01  0.0000000E+00  0.0000000E+00  0.1000000E+01");
    EXPECT_EQ(lines[14],
              "  0.1500000E+01  0.1200000E+02  0.0000000E+00  0.0000000E+00  0.1200000E+02");
}

TEST_F(GridResultsTest, TablesHaveTheirHeaderBlockThenTheDataBlock) {
    THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
    // The header is put together from four parts because only two records differ between the
    // tables: the file name in front and the component code in the middle. They add up to 1 + 8 +
    // 1 + 25 = 35 records. Trailing blanks belong to the records and are compared too.
    const std::string header_after_name = join({
        "CM",
        "CM",
        "CM TBL FILE CREATED BY PROGRAM WAVIX",
        "CM",
        "CM Date: 17-Feb-2003",
        "CM",
        "CM Input File: office.wvi    ",
        "CM",
    });
    const std::string header_rest = join({
        "CM",
        "CM Source Antenna Radiated Power:     100.00 milliWatts.",
        "CM",
        "CM",
        "CM",
        "CM",
        "SQUARE    1",
        "COLOR HOT-SCALE SPECTRUM",
        "ZTITLE         Electric Field Strength (V/m)       ",
        "TITLE1 Electric Field Strengths Computed by Program WAVIX",
        "TITLE2 Using Input File: office.wvi    ",
        "TITLE3 Source Radiated Power:    100.00 milliWatts.",
        "TFLAG     0",
        "XLABEL    0.00000.5000             1         4",
        "YLABEL    0.00000.5000             1         4",
        "ZLABEL    0.00000.2000             1         3",
        "MODE      0",
        "CONDEL0.2000        0.0000         6",
        "BOXES   240  120",
        "YDIRN    UP",
        "CM  ",
        "CM ",
        "XTITLE         Distance in x",
        "YTITLE         Distance in y",
        "END  ",
    });
    for (const std::string code : {"EX", "EY", "EZ", "ET"}) {
        SCOPED_TRACE(code);
        const std::string name = code + ".TBL";
        EXPECT_EQ(head(name, 35), join({name + "        "}) + header_after_name +
                                      join({"CM Field Component: " + code}) + header_rest);
        // The data block repeats the layout of RCVR.DAT for a grid, 3 * (1 + 4) records, but with
        // a single field value for each receiver.
        EXPECT_EQ(tail(name, 35).size(), 15u);
    }
    // A record with one number opens a column and gives its x; the four after it give y and the
    // field. Values have four digits in 11 characters, so receiver 10 reads 0.1000E+02.
    const std::vector<std::string> et = {
        " 0.0000E+00",
        " 0.0000E+00 0.1000E+01",
        " 0.5000E+00 0.2000E+01",
        " 0.1000E+01 0.3000E+01",
        " 0.1500E+01 0.4000E+01",
        " 0.5000E+00",
        " 0.0000E+00 0.5000E+01",
        " 0.5000E+00 0.6000E+01",
        " 0.1000E+01 0.7000E+01",
        " 0.1500E+01 0.8000E+01",
        " 0.1000E+01",
        " 0.0000E+00 0.9000E+01",
        " 0.5000E+00 0.1000E+02",
        " 0.1000E+01 0.1100E+02",
        " 0.1500E+01 0.1200E+02",
    };
    EXPECT_EQ(tail("ET.TBL", 35), et);
    // Only Ex was set, so Ey is zero. Index 1 is the first receiver, after the column record.
    EXPECT_EQ(tail("EY.TBL", 35)[1], " 0.0000E+00 0.0000E+00");
    // The file ends after its last data record.
    EXPECT_TRUE(read_file("EX.TBL").ends_with(" 0.1500E+01 0.1200E+02\n"));
}

TEST_F(GridResultsTest, TablePlaneLettersFollowTheGrid) {
    // The fixture has already defined a grid, and another receiver command without this reset
    // would stop the run.
    WAVIX::RESET_ALL_MODULES();
    // Both points share x = 2, so the grid lies in the yz plane and the axis titles must name y
    // and z instead of x and y.
    deck({"POINT A 2 0 0", "POINT B 2 1 1", "RCVRGRID A B 50", "TBLFILE"});
    THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
    const std::vector<std::string> lines = file_lines("EZ.TBL");
    // Makes sure the title records at indexes 32 and 33, near the end of the 35-record header,
    // exist before they are read.
    ASSERT_GE(lines.size(), 35u);
    EXPECT_EQ(lines[32], "XTITLE         Distance in y");
    EXPECT_EQ(lines[33], "YTITLE         Distance in z");
}

TEST_F(ResultFilesTest, ReceiverInsideAWallIsWrittenWithZeroField) {
    THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    SOLID_WALL_RECORD floor;
    // The slab reaches from z = -0.05 to 0.05, so receivers at z = 0.05 lie on its upper face and
    // count as inside.
    floor.GEOMETRY = {{0, 0, 0}, {10, 10, 0}, 0.1f, {0, 0, 1}, 0.05f, -0.05f};
    plan.SOLID_WALLS.push_back(floor);
    plan.NUM_SOLID_WALLS = 1;
    deck({"POINT A 1 1 0.05", "POINT B 2 1 0.05", "RCVRLINE A B 100", "RPLFILE X"});
    // The fields are set to nonzero values and nothing in the test clears them: the zeros in both
    // files have to come from WRITE_RECEIVER_FIELDS itself, before it writes anything.
    set_every_field(FIELD_5_2_1);
    THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
    const std::string zeros = "  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00";
    EXPECT_EQ(file_lines("RCVR.DAT"),
              (std::vector<std::string>{RCVR_HEADER, "  0.0000000E+00" + zeros,
                                        "  0.1000000E+01" + zeros}));
    // The abscissas here are the x coordinates 1 and 2, while RCVR.DAT gives the distances 0 and 1
    // for the same two receivers.
    EXPECT_EQ(tail("RCVR.RPL", 40),
              (std::vector<std::string>{
                  "A0     0.100000E+01   0.000000E+00", "A1     0.100000E+01   0.000000E+00",
                  "A2     0.100000E+01   0.000000E+00", "A3     0.100000E+01   0.000000E+00",
                  "A0     0.200000E+01   0.000000E+00", "A1     0.200000E+01   0.000000E+00",
                  "A2     0.200000E+01   0.000000E+00", "A3     0.200000E+01   0.000000E+00"}));
}

// Tables need a grid and the RPL file needs a line or point set. Asking for the wrong one is no
// error: the request is passed over and RCVR.DAT is still written.
TEST_F(ResultFilesTest, OptionalFilesOnlyForTheirKindOfReceiverSet) {
    deck({"POINT A 0 0 1", "POINT B 1 0 1", "POINT C 1 1 1", "RCVRLINE A B 50", "TBLFILE"});
    THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
    EXPECT_TRUE(exists("RCVR.DAT"));
    EXPECT_FALSE(exists("EX.TBL") || exists("ET.TBL") || exists("RCVR.RPL"));

    // Removes the earlier result, or the next check for RCVR.DAT would succeed without a new file.
    std::filesystem::remove("RCVR.DAT");
    WAVIX::RESET_ALL_MODULES();
    deck({"POINT A 0 0 1", "POINT C 1 1 1", "RCVRGRID A C 50", "RPLFILE"});
    THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
    EXPECT_TRUE(exists("RCVR.DAT"));
    EXPECT_FALSE(exists("RCVR.RPL") || exists("EX.TBL"));

    std::filesystem::remove("RCVR.DAT");
    WAVIX::RESET_ALL_MODULES();
    clear_console();
    THE_RECEIVERS::WRITE_RECEIVER_FIELDS();  // no receiver command
    EXPECT_FALSE(exists("RCVR.DAT"));
    // The message is printed before the kind of receiver set matters, so it appears even when no
    // file is written.
    EXPECT_EQ(console_lines(),
              (std::vector<std::string>{" Writing the field to the output file..."}));
}

// ---- RCVR.RPL ----------------------------------------------------------------------------

TEST_F(ResultFilesTest, RplFileHasItsFortyHeaderRecordsThenFourCurvesPerReceiver) {
    // These two numbers are printed in the header as the image tree levels and the image tree
    // sources. No tree is built; the writer just reads the counters.
    THE_IMAGE_TREE::state().NLEVELS = 2;
    THE_IMAGE_TREE::state().NODE_SEQUENCE_NUMBER = 17;
    deck({"POINT A 1 2 1.5", "POINT B 2 2 1.5", "RCVRLINE A B 50", "RPLFILE X"});
    set_every_field(FIELD_5_2_1);
    THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
    EXPECT_EQ(console_lines(), (std::vector<std::string>{" Writing the field to the output file...",
                                                         " Writing the RPL file..."}));
    // The 40 records have fixed positions, and other tests read the axis title at index 29 and the
    // data from index 40. The four LEA records name curves A0 to A3 as Ex, Ey, Ez and total.
    EXPECT_EQ(head("RCVR.RPL", 40),
              join({
                  "RCVR.RPL      ",
                  "CM",
                  "CM",
                  "CM Program wavix",
                  "CM",
                  "CM Date: 17-Feb-2003",
                  "CM",
                  "CM Input File: office.wvi    ",
                  "CM",
                  "CM Source Antenna Radiated Power:     100.00 milliWatts.",
                  "CM",
                  "CM Field strengths in Volts/metre",
                  "CM",
                  "CM Threshold:      30.00 dB.",
                  "CM",
                  "CM Image tree levels:      2",
                  "CM",
                  "CM Image tree sources:         17",
                  "CM",
                  "CM",
                  "LEA0  Ex                                         1   1   0   0.0000000E+00",
                  "LEA1  Ey                                         2   2   0   0.0000000E+00",
                  "LEA2  Ez                                         3   4   0   0.0000000E+00",
                  "LEA3  Etotal                                     5   5   0   0.0000000E+00",
                  "TF 0",
                  "T1 Electric Field Strengths Computed by Program WAVIX",
                  "T2 Using Input File: office.wvi    ",
                  "T3 Source Radiated Power:    100.00 milliWatts.",
                  "YA         Electric Field Strength (V/m)       ",
                  "XA    Distance along the coordinate axis  ",
                  "CM",
                  "PI    3    1",
                  "ZA    0",
                  "GR    0",
                  "SC    0 0   0.2000000E+02",
                  "LF    1",
                  "AS      0.73529    ",
                  "NO    0",
                  "LO    0      1450.      1150.   200",
                  "EN",
              }));
    // Records are grouped by receiver, not by curve: A0 to A3 for x = 1, then for 1.5, then for 2.
    // Six digits are kept here, so sqrt(30) becomes 0.547723E+01 against 0.5477226E+01 in
    // RCVR.DAT.
    EXPECT_EQ(tail("RCVR.RPL", 40),
              (std::vector<std::string>{
                  "A0     0.100000E+01   0.500000E+01", "A1     0.100000E+01   0.200000E+01",
                  "A2     0.100000E+01   0.100000E+01", "A3     0.100000E+01   0.547723E+01",
                  "A0     0.150000E+01   0.500000E+01", "A1     0.150000E+01   0.200000E+01",
                  "A2     0.150000E+01   0.100000E+01", "A3     0.150000E+01   0.547723E+01",
                  "A0     0.200000E+01   0.500000E+01", "A1     0.200000E+01   0.200000E+01",
                  "A2     0.200000E+01   0.100000E+01", "A3     0.200000E+01   0.547723E+01"}));
}

TEST_F(ResultFilesTest, RplAxisTitleFollowsTheAbscissaChoice) {
    // X and Y share one choice and so one title; without a letter the title is that of the
    // distance along the line. The blanks at the end are part of the text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"RPLFILE", "XA    Distance along the receiver line    "},
        {"RPLFILE Y", "XA    Distance along the coordinate axis  "},
        {"RPLFILE R", "XA    Distance from the antenna  "},
    };
    for (const auto& [command, title] : cases) {
        SCOPED_TRACE(command);
        WAVIX::RESET_ALL_MODULES();
        deck({"POINT A 0 0 1", "POINT B 1 0 1", "RCVRLINE A B 50", command});
        THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
        const std::vector<std::string> lines = file_lines("RCVR.RPL");
        // A 1 m line at 50 cm has three receivers with four curve records each, after the 40
        // header records.
        ASSERT_EQ(lines.size(), 40u + 3 * 4);
        EXPECT_EQ(lines[29], title);
        EXPECT_EQ(lines[30], "CM");
    }
}

TEST_F(ResultFilesTest, RplAbscissaIsAlongTheLineAnAxisOrFromTheAntenna) {
    struct Case {
        std::string a, b, command;
        Vec3 source;
        std::vector<double> abscissas;
    };
    // For R the distance is taken in space from the source: from (1, 0, 1.5) to the receiver at
    // (2.5, 2, 1.5) it is sqrt(1.5 * 1.5 + 2 * 2) = 2.5. For X or Y the axis is the first
    // coordinate that changes. The 0.2 m lines hold one receiver only; (0, 3, 2) first differs
    // from the origin in y, giving 3, and a receiver at the origin gives 0.
    const std::vector<Case> cases = {
        {"1 2 1.5", "3 2 1.5", "RPLFILE X", {}, {1, 1.5, 2, 2.5, 3}},
        {"1 2 1.5", "3 2 1.5", "RPLFILE S", {}, {0, 0.5, 1, 1.5, 2}},
        {"1 2 1.5",
         "3 2 1.5",
         "RPLFILE R",
         {1, 0, 1.5},
         {2, std::sqrt(4.25), std::sqrt(5.0), 2.5, std::sqrt(8.0)}},
        // the axis comes from the receivers, not from the letter
        {"0.5 1 2", "0.5 2 2", "RPLFILE X", {}, {1, 1.5, 2}},
        {"1 1 0", "1 1 1", "RPLFILE Y", {}, {0, 0.5, 1}},
        // a single receiver is compared with the origin
        {"0 3 2", "0 3.2 2", "RPLFILE X", {}, {3}},
        {"0 0 0", "0 0 0.2", "RPLFILE X", {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " - " + c.b + " " + c.command);
        WAVIX::RESET_ALL_MODULES();
        SOURCE_BASE_CLASS::state().SOURCE_LOCATION = c.source;
        deck({"POINT A " + c.a, "POINT B " + c.b, "RCVRLINE A B 50", c.command});
        THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
        const std::vector<std::string> data = tail("RCVR.RPL", 40);
        // Four records per receiver; the index 4 * i + curve below depends on this.
        ASSERT_EQ(data.size(), 4 * c.abscissas.size());
        for (std::size_t i = 0; i < c.abscissas.size(); ++i) {
            for (int curve = 0; curve < 4; ++curve) {
                const std::string& record = data[4 * i + curve];
                // Two characters of curve name, 17 for the abscissa and 15 for the field make 34,
                // which fixes the substrings cut out below.
                ASSERT_EQ(record.size(), 34u);
                EXPECT_EQ(record.substr(0, 2), "A" + std::to_string(curve));
                // Only six digits are in the file, so sqrt(4.25) = 2.0615528 is read back as
                // 2.06155; the tolerance leaves room for that rounding.
                EXPECT_NEAR(std::stod(record.substr(2, 17)), c.abscissas[i], 1e-5) << record;
            }
        }
        // RCVR.DAT always gives the distance along the line.
        EXPECT_EQ(file_lines("RCVR.DAT")[1].substr(0, 15), "  0.0000000E+00");
    }
}

// ---- Rays file ------------------------------------------------------------------------------

TEST_F(ResultFilesTest, RaysDatHasThreeHeaderRecordsAndFreeFormatRays) {
    // Without RPLFLAG set, opening creates RAYS.DAT. Between opening and closing RAYS_FILE() is
    // not null, and that is the state in which WRITE_DISTANCE_AND_FIELD produces records.
    THE_RECEIVERS::OPEN_RAYS_FILE();
    ASSERT_NE(THE_RECEIVERS::RAYS_FILE(), nullptr);
    // The last argument picks the record layout: 0 for the plain columns of RAYS.DAT, 1 for the A0
    // curve records of RAYS.RPL.
    THE_RECEIVERS::WRITE_DISTANCE_AND_FIELD(12.5f, 0.001f, 0);
    THE_RECEIVERS::WRITE_DISTANCE_AND_FIELD(3.0f, 0.25f, 0);
    // The file is closed before it is read, so records still held in a buffer are on disk.
    THE_RECEIVERS::CLOSE_RAYS_FILE();
    EXPECT_EQ(THE_RECEIVERS::RAYS_FILE(), nullptr);
    // Seven digits are kept and the form follows the size of the value: 0.25 is written as
    // 0.2500000, while 0.001 needs the exponent form 0.1000000E-02.
    EXPECT_EQ(read_file("RAYS.DAT"),
              join({"CM Field strength as a function of ray path length.",
                    "CM Threshold:      30.00 dB below the isotropic level.",
                    "CM Path length(m)  Field strength(V/m)", "    12.50000      0.1000000E-02",
                    "    3.000000      0.2500000    "}));
    EXPECT_FALSE(exists("RAYS.RPL"));
}

TEST_F(ResultFilesTest, RaysRplHeaderCarriesTheCutoffOnlyWhenPositive) {
    // Setting the flag directly selects RAYS.RPL without an RPLFILE command or any receivers.
    state().RPLFLAG = 1;
    BASIC_PROBLEM_DATA::state().ECUTOFF = 0.001f;
    THE_RECEIVERS::OPEN_RAYS_FILE();
    THE_RECEIVERS::WRITE_DISTANCE_AND_FIELD(12.5f, 0.001f, 1);
    THE_RECEIVERS::CLOSE_RAYS_FILE();
    const std::string first = join({
        "rays.rpl",
        "CM Field strength as a function of ray path length",
        "CM Threshold:      30.00 dB below the isotropic level.",
        "CM Path length(m)  Field strength(V/m)",
    });
    // The second record is the first in decibels: 20 * log10(0.001) = -60. A cutoff of zero has no
    // logarithm, so both records are left out together.
    const std::string cutoff = join({
        "CM Cutoff field strength:   0.1000000E-02 V/m ",
        "CM Cutoff field in dB(1 V/m):     -60.00 dB.",
    });
    const std::string last = join({
        "LEA0       30.00 dB threshold                    0   1   5   0.0000000E+00",
        "TF 0",
        "XA             Path length (m)            ",
        "YA          Field strength (V/m)          ",
        "EN",
    });
    EXPECT_EQ(read_file("RAYS.RPL"),
              first + cutoff + last + "A0    0.1250000E+02  0.1000000E-02\n");

    BASIC_PROBLEM_DATA::state().ECUTOFF = 0;
    THE_RECEIVERS::OPEN_RAYS_FILE();
    THE_RECEIVERS::CLOSE_RAYS_FILE();
    // The curve record of the first run is gone: opening again starts a new file instead of
    // appending to the old one.
    EXPECT_EQ(read_file("RAYS.RPL"), first + last);
}

// Both layouts are tried, since the missing file has to be noticed before the layout is chosen.
// Nothing is created and nothing stops.
TEST_F(ResultFilesTest, RaysAreDroppedWhenNoRaysFileIsOpen) {
    // One receiver defined by a line or grid, or a grid run: the file was never opened.
    THE_RECEIVERS::WRITE_DISTANCE_AND_FIELD(1.0f, 2.0f, 0);
    THE_RECEIVERS::WRITE_DISTANCE_AND_FIELD(1.0f, 2.0f, 1);
    EXPECT_EQ(THE_RECEIVERS::RAYS_FILE(), nullptr);
    EXPECT_FALSE(exists("RAYS.DAT") || exists("RAYS.RPL"));
    THE_RECEIVERS::CLOSE_RAYS_FILE();  // harmless
}

// The test does not call CLOSE_RAYS_FILE, so the record can be read back only if reset closes the
// file and does not merely forget the handle.
TEST_F(ResultFilesTest, ResetClosesAnOpenRaysFileKeepingItsRecords) {
    THE_RECEIVERS::OPEN_RAYS_FILE();
    THE_RECEIVERS::WRITE_DISTANCE_AND_FIELD(2.0f, 0.5f, 0);
    THE_RECEIVERS::reset();
    EXPECT_EQ(file_lines("RAYS.DAT").back(), "    2.000000      0.5000000    ");
}

// A directory with the name of the result file makes creation fail. The directory inside it is
// needed as well, because an empty one could be removed by DELETE_RECEIVER_FILES, and the writer
// would then succeed.
TEST_F(ResultFilesTest, FileThatCannotBeCreatedStopsTheRun) {
    std::filesystem::create_directory("RCVR.DAT");
    std::filesystem::create_directory("RCVR.DAT/inside");  // not removable as a file
    deck({"POINT P 1 2 3", "RCVRPOINT P"});
    THE_RECEIVERS::DELETE_RECEIVER_FILES();  // a failed removal is no error either
    expect_fatal([] { THE_RECEIVERS::WRITE_RECEIVER_FIELDS(); },
                 {" Fatal error: cannot create the file RCVR.DAT"});
    std::filesystem::create_directory("RAYS.DAT");
    expect_fatal([] { THE_RECEIVERS::OPEN_RAYS_FILE(); },
                 {" Fatal error: cannot create the file RAYS.DAT"});
    // A failed open leaves no handle behind, so later ray records are dropped and not written to
    // an invalid file.
    EXPECT_EQ(THE_RECEIVERS::RAYS_FILE(), nullptr);
}

// ---- Deleting old results ----------------------------------------------------------------------

TEST_F(ResultFilesTest, DeleteRemovesOnlyTheReceiverResultFiles) {
    const std::vector<std::string> removed = {"RCVR.RPL", "RCVR.DAT", "EX.TBL",
                                              "EY.TBL",   "EZ.TBL",   "ET.TBL"};
    // The rays files and the other outputs are not touched by this call. The lower-case name shows
    // that names are matched exactly; it is a separate file only where the file system tells upper
    // from lower case.
    const std::vector<std::string> kept = {"RAYS.DAT", "RAYS.RPL", "PLAN.LAB", "MIF.TBL",
                                           "rcvr.dat"};
    for (const std::string& n : removed) write_file(n, "old\n");
    for (const std::string& n : kept) write_file(n, "old\n");
    // Leaves a gap in the middle of the set, so the files after it show that a missing one does
    // not end the deletion early.
    std::filesystem::remove("EY.TBL");  // a missing file is no error
    THE_RECEIVERS::DELETE_RECEIVER_FILES();
    for (const std::string& n : removed) EXPECT_FALSE(exists(n.c_str())) << n;
    for (const std::string& n : kept) EXPECT_TRUE(exists(n.c_str())) << n;
}

}  // namespace

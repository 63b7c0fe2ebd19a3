// A transmitter grid run against single-transmitter runs of the same scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "io/records.h"
#include "support/run_wavix.h"

namespace {

// A room of two concrete walls and a layered partition, with floor and ceiling; the
// receivers keep clear of every wall, so a single-transmitter run zeroes none of them
// and its largest field is the grid's maximum for the same position.
const std::string ROOM =
    "FREQUENCY 900\n"
    "SOURCE_POWER 100\n"
    "ETHRESHOLD 20\n"
    "MATERIAL CONCRETE 6.0 50.0 1.0\n"
    "MATERIAL GYPSUM 2.8 5.0 1.0\n"
    "MATERIAL WOOD 2.0 2.0 1.0\n"
    "WALL_TYPE PARTITION LAYERED 3 GYPSUM 1.25 WOOD 7.5 GYPSUM 1.25\n"
    "POINT A 0 0 0\n"
    "POINT B 6 0 3\n"
    "POINT C 0 4 0\n"
    "POINT D 6 4 3\n"
    "POINT E 3 0 0\n"
    "POINT F 3 2.5 3\n"
    "SOLID_WALL A B CONCRETE 20\n"
    "SOLID_WALL C D CONCRETE 20\n"
    "DEFINEWALL E F PARTITION\n"
    "FLOOR CONCRETE 20\n"
    "CEILING CONCRETE 20 3.0\n"
    "DIPOLE        0 0 1\n"
    "POINT R1 3.5 0.5 1.2\n"
    "POINT R2 5.5 3.5 1.2\n"
    "RCVRGRID R1 R2 50\n";

// The file's lines from the first one equal to marker on (marker excluded).
std::vector<std::string> lines_after(const std::string& text, const std::string& marker) {
    std::vector<std::string> result;
    std::istringstream in(text);
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        if (found) result.push_back(line);
        if (line == marker) found = true;
    }
    return result;
}

std::vector<std::string> all_lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The largest Et (fifth field) of the receiver records of a grid's RCVR.DAT.
double largest_et(const std::string& rcvr_dat) {
    double largest = -1;
    for (const std::string& line : all_lines(rcvr_dat)) {
        std::istringstream in(line);
        std::vector<double> fields;
        for (double x; in >> x;) fields.push_back(x);
        if (fields.size() == 5) largest = std::max(largest, fields[4]);
    }
    return largest;
}

struct GridRun {
    WavixRun run;
    std::string mif;
    std::string update;
    bool temporary_left;
};

GridRun run_grid(const std::string& transmitter_lines) {
    TemporaryDirectory dir;
    dir.write("grid.wvi", "A transmitter grid\n" + ROOM + transmitter_lines);
    GridRun g{run_wavix(dir.path, "grid\n\n\n\n"), dir.read("MIF.TBL"), dir.read("UPDATE.DAT"),
              dir.exists("UPDATE.DAT.tmp")};
    return g;
}

double single_run_largest_et(const std::string& point) {
    TemporaryDirectory dir;
    dir.write("single.wvi",
              "One transmitter\n" + ROOM + "POINT T1 " + point + "\nSOURCE_LOCATION T1\n");
    const WavixRun run = run_wavix(dir.path, "single\n\n\n\n");
    EXPECT_EQ(run.status, 0) << run.output;
    return largest_et(dir.read("RCVR.DAT"));
}

// A value of a (2E11.4) field and the half unit of its last digit.
void read_e11(const std::string& field, double& value, double& half_unit) {
    value = std::stod(field);
    const int exponent = std::stoi(field.substr(field.find('E') + 1));
    half_unit = 0.5e-4 * std::pow(10.0, exponent);
}

}  // namespace

TEST(XmitGridEndToEnd, GridOfOnePositionGivesTheSingleRunsLargestField) {
    // One position: the second corner lies closer than the separation.
    const GridRun grid = run_grid("POINT T1 1.5 2 1.8\nPOINT T2 1.8 2.3 1.8\nXMITGRID T1 T2 50\n");
    ASSERT_EQ(grid.run.status, 0) << grid.run.output;

    const std::vector<std::string> data = lines_after(grid.mif, "END  ");
    ASSERT_EQ(data.size(), 2u) << grid.mif;
    EXPECT_EQ(data[0], " 0.1500E+01");
    ASSERT_EQ(data[1].size(), 22u);
    EXPECT_EQ(data[1].substr(0, 11), " 0.2000E+01");
    double mif = 0, half_unit = 0;
    read_e11(data[1].substr(11), mif, half_unit);

    const double single = single_run_largest_et("1.5 2 1.8");
    ASSERT_GT(single, 0);
    EXPECT_NEAR(mif, single, half_unit * 1.01);
}

// Corners that share two coordinates: a line of positions, computed as a grid of one row;
// MIF.TBL holds a column record and one point record per position, each the largest field
// of a single run there.
TEST(XmitGridEndToEnd, LineOfPositionsIsComputedAsOneRow) {
    const GridRun grid = run_grid("POINT T1 1 2 1.8\nPOINT T2 2 2 1.8\nXMITGRID T1 T2 50\n");
    ASSERT_EQ(grid.run.status, 0) << grid.run.output;
    const std::vector<std::string> data = lines_after(grid.mif, "END  ");
    ASSERT_EQ(data.size(), 6u) << grid.mif;
    const char* columns[] = {" 0.1000E+01", " 0.1500E+01", " 0.2000E+01"};
    const char* points[] = {"1 2 1.8", "1.5 2 1.8", "2 2 1.8"};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(points[c]);
        EXPECT_EQ(data[2 * c], columns[c]);
        ASSERT_EQ(data[2 * c + 1].size(), 22u);
        EXPECT_EQ(data[2 * c + 1].substr(0, 11), " 0.2000E+01");
        double mif = 0, half_unit = 0;
        read_e11(data[2 * c + 1].substr(11), mif, half_unit);
        EXPECT_NEAR(mif, single_run_largest_et(points[c]), half_unit * 1.01);
    }
}

TEST(XmitGridEndToEnd, ProgressFileHoldsTheLastPositionAndNoTemporaryIsLeft) {
    const GridRun grid =
        run_grid("POINT T1 1 1 1.5\nPOINT T2 1 2 2\nXMIT_GRID T1 T2 50\n");  // 3 x 2
    ASSERT_EQ(grid.run.status, 0) << grid.run.output;
    EXPECT_EQ(grid.update,
              " Transmitter #            6 of            6\n"
              "    1.000000       2.000000       2.000000    \n"
              " Computing the field at           35 receiver locations...\n");
    EXPECT_FALSE(grid.temporary_left);
    EXPECT_NE(grid.run.output.find(" File UPDATE.DAT is updated for each transmitter\n"),
              std::string::npos);

    // Six maxima on the yz grid: y = 1, 1.5, 2 and z = 1.5, 2.
    const std::vector<std::string> data = lines_after(grid.mif, "END  ");
    ASSERT_EQ(data.size(), 3u + 6) << grid.mif;
    EXPECT_EQ(data[0], " 0.1000E+01");
    EXPECT_EQ(data[3], " 0.1500E+01");
    EXPECT_EQ(data[8].substr(0, 11), " 0.2000E+01");
    for (int i : {1, 2, 4, 5, 7, 8}) {
        double value = 0, half_unit = 0;
        read_e11(data[i].substr(11), value, half_unit);
        EXPECT_GT(value, 0) << data[i];
    }
    const std::vector<std::string> mif = all_lines(grid.mif);
    EXPECT_EQ(mif[36], "XTITLE         Distance in y");
    EXPECT_EQ(mif[37], "YTITLE         Distance in z");
}

// ---- Fields of every position (XMITFIELDS.npy) ------------------------------------------

namespace {

// A room whose receiver grid runs through a wall (y = 0, 20 cm thick: the receivers at
// y = 0 lie inside it) and beyond it, and whose transmitter grid has a row inside that
// wall. Every coordinate is a binary fraction, so that a single run placed at a grid
// position stands exactly where the grid put it.
const std::string FIELDS_ROOM =
    "A transmitter grid through a wall\n"
    "FREQUENCY 900\n"
    "SOURCE_POWER 100\n"
    "ETHRESHOLD 15\n"
    "MATERIAL CONCRETE 6.0 50.0 1.0\n"
    "POINT A 0 0 0\n"
    "POINT B 6 0 3\n"
    "POINT C 0 4 0\n"
    "POINT D 6 4 3\n"
    "SOLID_WALL A B CONCRETE 20\n"
    "SOLID_WALL C D CONCRETE 20\n"
    "FLOOR CONCRETE 20\n"
    "DIPOLE        0 0 1\n"
    "POINT R1 0.5 -0.5 1.2\n"
    "POINT R2 2.5 1 1.2\n"
    "RCVRGRID R1 R2 50\n";  // 5 columns of 4: 20 receivers

// Positions 1, 3 and 5 (y = -0.0625) lie inside the wall; line 19 is the grid's.
const std::string FIELDS_GRID =
    "POINT T1 1 -0.0625 1.5\n"
    "POINT T2 2 0.5 1.5\n"
    "XMITGRID T1 T2 50\n";  // x = 1, 1.5, 2; y = -0.0625, 0.4375

// The Et field (the fifth E15.7 value) of each receiver record of a receiver grid's
// RCVR.DAT, in receiver order, as printed.
std::vector<std::string> printed_et(const std::string& rcvr_dat) {
    std::vector<std::string> et;
    for (const std::string& line : all_lines(rcvr_dat)) {
        if (line.size() == 75) et.push_back(line.substr(60, 15));
    }
    return et;
}

std::vector<std::string> single_run_et(const std::string& point) {
    TemporaryDirectory dir;
    dir.write("single.wvi",
              FIELDS_ROOM + "POINT T1 " + point + "\nSOURCE_LOCATION T1\n");
    const WavixRun run = run_wavix(dir.path, "", "--batch single.wvi");
    EXPECT_EQ(run.status, 0) << run.output;
    return printed_et(dir.read("RCVR.DAT"));
}

bool numpy_available() {
    return std::system("/usr/bin/python3 -c 'import numpy' > /dev/null 2>&1") == 0;
}

}  // namespace

// numpy reads the file as it is; each row holds, bit for bit, the Et that a single run at
// that position writes into RCVR.DAT (compared as RCVR.DAT prints it, E15.7, since no
// result file prints every digit), with 0 for the receivers inside the wall.
TEST(XmitGridEndToEnd, FieldsFileHoldsEachPositionsRcvrDatFields) {
    if (!numpy_available()) GTEST_SKIP() << "needs /usr/bin/python3 with numpy";
    TemporaryDirectory dir;
    dir.write("grid.wvi", FIELDS_ROOM + FIELDS_GRID);
    const WavixRun run = run_wavix(dir.path, "", "--batch grid.wvi");
    ASSERT_EQ(run.status, 0) << run.output;

    // The dtype and shape as numpy reads them, then each row as the bits of its floats.
    const std::string command =
        "cd '" + dir.path.string() +
        "' && /usr/bin/python3 -c 'import numpy; a = numpy.load(\"XMITFIELDS.npy\"); "
        "print(a.dtype.str, *a.shape); [print(*row) for row in a.view(\"<u4\")]' > numpy.out";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::istringstream numpy_out(dir.read("numpy.out"));
    std::string dtype;
    int rows = 0, columns = 0;
    numpy_out >> dtype >> rows >> columns;
    ASSERT_EQ(dtype, "<f4");
    ASSERT_EQ(rows, 6);
    ASSERT_EQ(columns, 20);
    std::vector<std::vector<float>> fields(6, std::vector<float>(20));
    for (std::vector<float>& row : fields) {
        for (float& value : row) {
            std::uint32_t bits = 0;
            ASSERT_TRUE(numpy_out >> bits);
            value = std::bit_cast<float>(bits);
        }
    }

    // Position 1 inside the wall, position 4 in the room.
    const std::vector<std::pair<int, std::string>> positions = {{1, "1 -0.0625 1.5"},
                                                                {4, "1.5 0.4375 1.5"}};
    for (const auto& [position, point] : positions) {
        SCOPED_TRACE(point);
        const std::vector<std::string> et = single_run_et(point);
        ASSERT_EQ(et.size(), 20u);
        int zeros = 0;
        for (int j = 0; j < 20; ++j) {
            const float value = fields[position - 1][j];
            EXPECT_EQ(RECORDS::FMT_E(value, 15, 7), et[j]) << "receiver " << j + 1;
            if (et[j] == "  0.0000000E+00") {
                EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0u) << "receiver " << j + 1;
                ++zeros;
            }
        }
        EXPECT_EQ(zeros, 5);  // the receivers at y = 0, inside the wall
    }

    // The file is one of the run's files, of its full size.
    const std::string manifest = dir.read("wavix-run.json");
    EXPECT_NE(manifest.find("\"XMITFIELDS.npy\": " + std::to_string(128 + 6 * 20 * 4)),
              std::string::npos)
        << manifest;
}

// The positions inside walls are computed all the same, warned about once for their grid
// line, and listed by number in the manifest.
TEST(XmitGridEndToEnd, PositionsInsideWallsAreWarnedAndListed) {
    TemporaryDirectory dir;
    dir.write("grid.wvi", FIELDS_ROOM + FIELDS_GRID);
    const WavixRun run = run_wavix(dir.path, "", "--batch grid.wvi");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string err = dir.read("console.err");
    EXPECT_NE(err.find("grid.wvi:19: warning: 3 of the 6 transmitter positions lie inside "
                       "walls\n"),
              std::string::npos)
        << err;
    const std::string manifest = dir.read("wavix-run.json");
    EXPECT_NE(manifest.find("\"positions_inside_walls\": [1, 3, 5]"), std::string::npos)
        << manifest;
    // The warning goes to standard error only; the console carries the usual warning
    // blocks of a source too close to a wall.
    EXPECT_EQ(run.output.find("lie inside walls"), std::string::npos);
    EXPECT_NE(run.output.find("Warning: source too close to a wall panel!"), std::string::npos);
}

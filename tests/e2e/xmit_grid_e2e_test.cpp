// A transmitter grid run against single-transmitter runs of the same scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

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

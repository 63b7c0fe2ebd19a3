// A building beyond the small tables of old runs from start to end: more than a thousand
// walls of both kinds, thousands of points, a hundred wall types and more materials than
// the old ten. Every file is written whole: wall numbers beyond 999 in image.dat, the
// hundredth wall type's tables under three-digit names, no field of asterisks anywhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/run_wavix.h"

namespace {

// "POINT name x y z".
std::string point_line(const std::string& name, double x, double y, double z) {
    char text[96];
    std::snprintf(text, sizeof text, "POINT %s %.2f %.2f %.2f\n", name.c_str(), x, y, z);
    return text;
}

// An office floor of `offices` offices each side of a corridor (4 m x 5 m rooms, drywall
// partitions and corridor walls with a door each, concrete outer walls), preceded by a
// fence of `posts` small concrete posts 60 m away from it; floor and ceiling come last.
// 100 wall types, 33 materials.
std::string large_building(int offices, int posts) {
    std::string deck = "A building beyond the old capacities\nFREQUENCY 2400\nSOURCE_POWER 100\n"
                       "ETHRESHOLD 10\nREFANGLE\nREFFREQ 2300 2500\n";
    for (int m = 1; m <= 30; ++m) {
        deck += "MATERIAL M" + std::to_string(m) + " " + std::to_string(2 + m) + " " +
                std::to_string(m) + " 1\n";
    }
    deck += "MATERIAL CONCRETE 6 50 1\nMATERIAL GYPSUM 2.8 5 1\nMATERIAL AIR 1 0 1\n";
    deck += "WALL_TYPE OUTER    SOLID   CONCRETE 25\n"
            "WALL_TYPE DRYWALL  LAYERED 3 GYPSUM 1.25 AIR 9 GYPSUM 1.25\n";
    for (int t = 3; t <= 100; ++t) {
        deck += "WALL_TYPE T" + std::to_string(t) + " SOLID M" + std::to_string(t % 30 + 1) +
                " " + std::to_string(t) + "\n";
    }
    int points = 0;
    const auto wall = [&](double x1, double y1, double z1, double x2, double y2, double z2,
                          const std::string& type) {
        // Appended rather than "P" + ..., which GCC 12 warns of falsely (-Wrestrict).
        const std::string a = std::string("P").append(std::to_string(++points));
        const std::string b = std::string("P").append(std::to_string(++points));
        deck += point_line(a, x1, y1, z1);
        deck += point_line(b, x2, y2, z2);
        deck += "DEFINEWALL " + a + " " + b + " " + type + "\n";
    };
    for (int i = 0; i < posts; ++i) wall(-60, i * 0.5, 0, -60, i * 0.5 + 0.2, 1, "OUTER");
    const double length = 4.0 * offices;
    wall(0, 0, 0, length, 0, 3, "OUTER");
    wall(0, 12, 0, length, 12, 3, "OUTER");
    wall(0, 0, 0, 0, 12, 3, "OUTER");
    wall(length, 0, 0, length, 12, 3, "OUTER");
    for (int i = 1; i < offices; ++i) {
        wall(4 * i, 0, 0, 4 * i, 5, 3, "DRYWALL");
        wall(4 * i, 7, 0, 4 * i, 12, 3, "DRYWALL");
    }
    for (int i = 0; i < offices; ++i) {
        for (const double y : {5.0, 7.0}) {
            wall(4 * i, y, 0, 4 * i + 0.5, y, 3, "DRYWALL");
            wall(4 * i + 1.5, y, 0, 4 * i + 4, y, 3, "DRYWALL");
        }
    }
    deck += "FLOOR CONCRETE 20\nCEILING CONCRETE 20 3.0\n";
    deck += point_line("TX", length / 2 + 0.3, 6.0, 2.5);
    deck += "SOURCE_LOCATION TX\nDIPOLE        0 0 1\n";
    deck += point_line("RX", length / 2 - 3.1, 3.0, 1.2);
    deck += "RCVRPOINT RX\n";
    return deck;
}

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(Capacity, ABuildingBeyondTheOldTablesRunsAndWritesEveryFileWhole) {
    // 40 offices: 242 panels of which 238 drywall stacks, after 800 posts; floor and ceiling
    // are walls 1043 and 1044.
    TemporaryDirectory dir;
    dir.write("large.wvi", large_building(40, 800));
    const WavixRun run = run_wavix(dir.path, "", "--batch large.wvi");
    ASSERT_EQ(run.status, 0) << dir.read("console.err");
    const std::string stop = " Stop - Program terminated.\n";
    ASSERT_GE(run.output.size(), stop.size());
    EXPECT_EQ(run.output.substr(run.output.size() - stop.size()), stop);

    // The wall numbers of image.dat: three columns up to 999, the floor's and the
    // ceiling's written whole.
    const std::string images = dir.read("image.dat");
    EXPECT_GT(count_of(images, " in wall number:   1\n"), 0);
    EXPECT_GT(count_of(images, " in wall number: 1043\n"), 0);
    EXPECT_GT(count_of(images, " in wall number: 1044\n"), 0);

    EXPECT_TRUE(dir.exists("ANGLE99.DAT"));
    EXPECT_TRUE(dir.exists("FREQ99.DAT"));
    EXPECT_EQ(dir.read("ANGLE100.DAT").substr(0, 34), "CM Wall type: T100                ");
    EXPECT_EQ(dir.read("FREQ100.DAT").substr(0, 34), "CM Wall type: T100                ");

    // Two boxes of four lines for every wall, after the transmitter's two circles.
    const std::string plan = dir.read("PLAN.LAB");
    EXPECT_GE(count_of(plan, "\nLI"), 8 * 1044);
    EXPECT_EQ(count_of(dir.read("AllWalls.dat"), " wall:\n"), 1044);
    EXPECT_EQ(count_of(dir.read("wavix-run.json"), "\"construction\""), 1044);
    for (const auto& [name, text] : run_files(dir.path)) {
        EXPECT_EQ(text.find("****"), std::string::npos) << name;
    }
}

}  // namespace

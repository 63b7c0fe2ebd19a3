// The walls listing: geometry blocks of solid and layered walls, and the rectangle each wall
// covers seen from above.
#include "plot/readers/walls_reader.h"

#include <gtest/gtest.h>

#include "plot/readers/text_file.h"
#include "support/run_fixtures.h"

namespace {

using namespace plot_test;
using wavix_plot::MalformedFile;
using wavix_plot::PlanRectangle;
using wavix_plot::read_walls_file;
using wavix_plot::WallPanel;

std::vector<WallPanel> read_walls_text(const std::string& content) {
    ScratchDirectory dir;
    write_file(dir / "AllWalls.dat", content);
    return read_walls_file(dir / "AllWalls.dat", "AllWalls.dat");
}

TEST(WallsReader, ReadsEveryWallOfTheListing) {
    // The tests index the result by the order of office_walls(), which the listing and the reader
    // must keep: 4 is the layered wall, 5 the floor, 6 the ceiling.
    const std::vector<Wall> office = office_walls();
    const std::vector<WallPanel> walls = read_walls_text(walls_listing(office));
    ASSERT_EQ(walls.size(), office.size());
    const WallPanel& inner = walls[4];  // the layered wall x = 4
    EXPECT_DOUBLE_EQ(inner.point1[0], 4.0);
    EXPECT_DOUBLE_EQ(inner.point2[1], 3.5);
    EXPECT_DOUBLE_EQ(inner.point2[2], 3.0);
    EXPECT_FLOAT_EQ(inner.thickness, 0.1f);
    EXPECT_EQ(inner.normal, (std::array<double, 3>{1, 0, 0}));
    EXPECT_EQ(walls[6].normal, (std::array<double, 3>{0, 0, 1}));  // the ceiling
}

TEST(WallsReader, AnEmptyListingHasNoWall) {
    EXPECT_TRUE(read_walls_text("").empty());
}

// The rectangle reaches half the thickness to each side of the wall's plane: 4 - 0.05 = 3.95 and 4
// + 0.05 = 4.05. Along the wall it is not widened.
TEST(WallsReader, PlanRectangleWidensAVerticalWallByItsThickness) {
    const std::vector<WallPanel> walls = read_walls_text(walls_listing(office_walls()));
    // One box is filled by the calls in turn; its sides are read only after plan_rectangle
    // returned true, hence the ASSERT before them.
    PlanRectangle box;
    ASSERT_TRUE(plan_rectangle(walls[4], box));  // x = 4, 0.1 m thick, y from 0 to 3.5
    EXPECT_NEAR(box.x1, 3.95, 1e-6);
    EXPECT_NEAR(box.x2, 4.05, 1e-6);
    EXPECT_DOUBLE_EQ(box.y1, 0.0);
    EXPECT_DOUBLE_EQ(box.y2, 3.5);
    ASSERT_TRUE(plan_rectangle(walls[2], box));  // y = 0, 0.2 m thick, x from 0 to 10
    EXPECT_NEAR(box.y1, -0.1, 1e-6);
    EXPECT_NEAR(box.y2, 0.1, 1e-6);
    EXPECT_DOUBLE_EQ(box.x2, 10.0);
    EXPECT_FALSE(plan_rectangle(walls[5], box));  // the floor covers everything
}

TEST(WallsReader, RefusesMalformedListingsNamingFileAndLine) {
    const std::string good = walls_listing({office_walls()[0]});
    // Leaves out one line, so the lines after it move up by one and the reader meets the next
    // record under the number of the missing one.
    const auto without_line = [&](int number) {
        std::string out;
        std::size_t at = 0;
        // Every line of good must end in a newline, the last one too: at then lands on good.size()
        // and the loop ends. The + 1 in substr keeps the newline with its line.
        for (int n = 1; at < good.size(); ++n) {
            const std::size_t end = good.find('\n', at);
            if (n != number) out += good.substr(at, end - at + 1);
            at = end + 1;
        }
        return out;
    };
    const struct {
        std::string content;
        std::string message;
    } cases[] = {
        {without_line(5),
         "AllWalls.dat line 5: expected the THICKNESS record, found \"NORMAL   0.1000000E+01  "
         "0.0000000E+00  0...\""},
        {without_line(1),
         "AllWalls.dat line 1: expected the empty record that opens a wall, found \"Solid wall:\""},
        {good.substr(0, good.find("THICKNESS")),
         "AllWalls.dat line 5: expected the THICKNESS record, found \"\""},
        {good.substr(0, good.find("NORMAL") - 20),
         "AllWalls.dat line 5: the file ends inside a wall's geometry"},
        {"\n Solid wall:\n           POINT1   0.1E+01  0.2E+01\n",
         "AllWalls.dat line 3: POINT1 needs 3 value(s), found 2"},
        {"\n Solid wall:\n           POINT1   0.1E+01  nan 0.3E+01\n",
         "AllWalls.dat line 3: the value \"nan\" is not a valid number"},
        {"\n Brick wall:\n",
         "AllWalls.dat line 2: expected \" Solid wall:\" or \" Layered wall:\""},
    };
    for (const auto& c : cases) {
        try {
            read_walls_text(c.content);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const MalformedFile& problem) {
            EXPECT_EQ(std::string(problem.what()), c.message);
        }
    }
}

}  // namespace

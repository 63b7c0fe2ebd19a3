// Wall panels: corner checks, normal and faces.
#include "walls/wall_geometry.h"

#include <string>
#include <vector>

#include "support/wavix_test.h"

namespace {

// Builds the last line expected from a failed corner check: the deck line's text behind one
// leading blank.
std::string echo(const std::string& line) {
    return " " + DeckLine(line).str();
}

using WallGeometryTest = WavixTest;

// Sets only the two opposite corners and the thickness; NORMAL, FRONT and BACK are not filled
// here, so INITIALIZE_WALL_GEOMETRY has to run before a test reads them.
WALL_GEOMETRY panel(Vec3 a, Vec3 b, REAL thickness = 0) {
    WALL_GEOMETRY g;
    g.POINT1 = a;
    g.POINT2 = b;
    g.THICKNESS = thickness;
    return g;
}

TEST_F(WallGeometryTest, NormalAndFacesFollowTheSharedCoordinate) {
    struct Case {
        Vec3 a, b;
        REAL thickness;
        Vec3 normal;
        REAL front, back;
    };
    // The faces lie half a thickness either side of the shared coordinate: x = 3 with 0.2 gives
    // 3.1 and 2.9, and zero thickness puts both on the plane. In the last case -0.15 + 0.15 must
    // cancel to 0, since EXPECT_FLOAT_EQ leaves practically no tolerance around zero.
    for (const Case& c : {Case{{3, 0, 0}, {3, 5, 2}, 0.2f, {1, 0, 0}, 3.1f, 2.9f},
                          Case{{0, 0, 0}, {5, 0, 3}, 0.0f, {0, 1, 0}, 0.0f, 0.0f},
                          Case{{0, 0, -0.15f}, {9, 7, -0.15f}, 0.3f, {0, 0, 1}, 0.0f, -0.3f}}) {
        WALL_GEOMETRY g = panel(c.a, c.b, c.thickness);
        WALL::CHECK_WALL_PLANE(g, DeckLine("SOLID_WALL A B M 10"));
        WALL::INITIALIZE_WALL_GEOMETRY(g);
        EXPECT_EQ(g.NORMAL, c.normal);
        EXPECT_FLOAT_EQ(g.FRONT, c.front);
        EXPECT_FLOAT_EQ(g.BACK, c.back);
        EXPECT_EQ(g.POINT1, c.a);  // the corners are left as they are
        EXPECT_EQ(g.POINT2, c.b);
    }
}

TEST_F(WallGeometryTest, CornersThatSpanNoPanelStopWithTheDeckLine) {
    const std::string line = "SOLID_WALL P Q BRICK 20";
    const std::vector<std::string> yz = {" Fatal error: A wall in the yz plane must have",
                                         " distinct y and z coords to define its corners.",
                                         echo(line)};
    struct Case {
        Vec3 a, b;
        std::vector<std::string> tail;
    };
    // A panel needs one shared coordinate and two that differ. The last case shares y and z and
    // expects the xz message, so y is tested before z. No case names the xy plane: once x and y
    // both differ, a shared z already spans a panel.
    const std::vector<Case> cases = {
        {{1, 2, 3},
         {1, 2, 3},
         {" Fatal error: the two points defining a wall", " are identical.", echo(line)}},
        {{0, 0, 0}, {0, 5, 0}, yz},
        // A vertical line shares x and y; x is tested first.
        {{2, 3, 0}, {2, 3, 5}, yz},
        {{0, 0, 0},
         {5, 0, 0},
         {" Fatal error: A wall in the xz plane must have",
          " distinct x and z coords to define its corners.", echo(line)}},
    };
    for (const Case& c : cases) {
        expect_fatal([&] { WALL::CHECK_WALL_PLANE(panel(c.a, c.b), DeckLine(line)); }, c.tail);
    }
}

// With no shared coordinate there is no plane to take a normal from, and only the initialisation
// reports that.
TEST_F(WallGeometryTest, CornersDifferingInEveryCoordinatePassTheCheckButStopTheInitialisation) {
    WALL_GEOMETRY g = panel({1, 2, 3}, {4, 5, 6});
    WALL::CHECK_WALL_PLANE(g, DeckLine("SOLID_WALL A B M 10"));
    // POINT1 is printed before POINT2, and the trailing blanks are part of the expected text.
    expect_fatal(
        [&] { WALL::INITIALIZE_WALL_GEOMETRY(g); },
        {" Fatal error in INITIALIZE_WALL_GEOMETRY", " Walls must be xy, xz or yz planes...",
         "    1.000000       2.000000       3.000000    ",
         "    4.000000       5.000000       6.000000    "});
}

}  // namespace

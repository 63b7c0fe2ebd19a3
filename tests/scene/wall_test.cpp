// Wall panels (corner checks, normal and faces) and the table of named wall types.
#include "scene/wall.h"

#include <string>
#include <vector>

#include "support/wavix_test.h"

namespace {

std::string echo(const std::string& line) {
    return " " + DeckLine(line).str();
}

using WallTest = WavixTest;

WALL_GEOMETRY panel(Vec3 a, Vec3 b, REAL thickness = 0) {
    WALL_GEOMETRY g;
    g.POINT1 = a;
    g.POINT2 = b;
    g.THICKNESS = thickness;
    return g;
}

// ---- Panels ----------------------------------------------------------------------------

TEST_F(WallTest, NormalAndFacesFollowTheSharedCoordinate) {
    struct Case {
        Vec3 a, b;
        REAL thickness;
        Vec3 normal;
        REAL front, back;
    };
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

TEST_F(WallTest, CornersThatSpanNoPanelStopWithTheDeckLine) {
    const std::string line = "SOLID_WALL P Q BRICK 20";
    const std::vector<std::string> yz = {" Fatal error: A wall in the yz plane must have",
                                         " distinct y and z coords to define its corners.",
                                         echo(line)};
    struct Case {
        Vec3 a, b;
        std::vector<std::string> tail;
    };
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

TEST_F(WallTest, CornersDifferingInEveryCoordinatePassTheCheckButStopTheInitialisation) {
    WALL_GEOMETRY g = panel({1, 2, 3}, {4, 5, 6});
    WALL::CHECK_WALL_PLANE(g, DeckLine("SOLID_WALL A B M 10"));
    expect_fatal(
        [&] { WALL::INITIALIZE_WALL_GEOMETRY(g); },
        {" Fatal error in INITIALIZE_WALL_GEOMETRY", " Walls must be xy, xz or yz planes...",
         "    1.000000       2.000000       3.000000    ",
         "    4.000000       5.000000       6.000000    "});
}

// ---- Wall types ------------------------------------------------------------------------

TEST_F(WallTest, WallTypeLinesGiveNameKindAndDefinitionText) {
    const std::string long_text(90, 'x');
    deck({"WALL_TYPE BRICK SOLID BRICKMAT 20", "WALLTYPE  OFFICE LAYERED 2 PLASTER 1.5 BRICK 10",
          // A single blank after WALLTYPE: the name is read from column 11, the kind is
          // still found by the scan; only the first letter of the kind word counts.
          "WALLTYPE GLASS SLAB PANE 0.6", "WALL_TYPE LONG L " + long_text, "WALL_TYPE EMPTY S",
          "WALL_TYPE BRICK L 2 A 1 B 1"});
    const auto& s = WALL_TYPE_DEFINITIONS::state();
    ASSERT_EQ(s.NUM_WALL_DEFINITIONS, 6);
    struct Expect {
        const char* name;
        char kind;
        std::string definition;
    };
    const std::vector<Expect> expected = {{"BRICK", 'S', "BRICKMAT 20"},
                                          {"OFFICE", 'L', "2 PLASTER 1.5 BRICK 10"},
                                          {"LASS", 'S', "PANE 0.6"},
                                          {"LONG", 'L', std::string(80, 'x')},
                                          {"EMPTY", 'S', ""},
                                          {"BRICK", 'L', "2 A 1 B 1"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(s.DEFINED_WALLS[i].NAME, Name20(expected[i].name)) << i;
        EXPECT_EQ(s.DEFINED_WALLS[i].KIND, expected[i].kind) << i;
        EXPECT_EQ(s.DEFINED_WALLS[i].DEFINITION, Text80(expected[i].definition)) << i;
    }

    // A lookup returns the first type of the name.
    char kind = ' ';
    Text80 definition;
    WALL_TYPE_DEFINITIONS::LOOK_UP_WALL_TYPE(Name20("BRICK"), kind, definition);
    EXPECT_EQ(kind, 'S');
    EXPECT_EQ(definition, Text80("BRICKMAT 20"));
}

TEST_F(WallTest, BadWallTypeLinesStopWithTheirMessages) {
    const std::vector<std::string> not_a_kind = {" Fatal Error: a WALLTYPE must be either",
                                                 " \"SOLID\" or \"LAYERED\"."};
    struct Case {
        std::string line;
        std::vector<std::string> tail;
    };
    const std::vector<Case> cases = {
        {"WALL_TYPE", {" Fatal error reading input line:", echo("WALL_TYPE")}},
        {"WALL_TYPE BRICK solid M 20", not_a_kind},
        {"WALL_TYPE BRICK", not_a_kind},
        {"WALL_TYPE BRICK Xtra M 20", not_a_kind},
    };
    for (const Case& c : cases) expect_fatal([&] { deck({c.line}); }, c.tail);
}

TEST_F(WallTest, TheTwentyFirstWallTypeStopsAndIsCounted) {
    for (int i = 1; i <= 20; ++i) deck({"WALL_TYPE T" + std::to_string(i) + " S M 10"});
    expect_fatal(
        [] { deck({"WALL_TYPE T21 S M 10"}); },
        {" Fatal error: too many wall definitions.", " Increase dimension MAX_WALL_DEFINITIONS"});
    EXPECT_EQ(WALL_TYPE_DEFINITIONS::state().NUM_WALL_DEFINITIONS, 21);
}

TEST_F(WallTest, LookingUpAnUndefinedTypeListsEveryDefinedType) {
    deck({"WALL_TYPE BRICK SOLID BRICKMAT 20", "WALL_TYPE OFFICE LAYERED 2 A 1 B 1"});
    char kind;
    Text80 definition;
    expect_fatal(
        [&] { WALL_TYPE_DEFINITIONS::LOOK_UP_WALL_TYPE(Name20("brick"), kind, definition); },
        {" Fatal Error: Wall type has not been defined!", " Wall type=brick               ",
         " Defined wall types:", " BRICK               ", " OFFICE              "});
}

}  // namespace

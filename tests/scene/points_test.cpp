// Named points and materials: reading, lookups, generated names, capacities and errors.
#include "scene/points.h"

#include <string>
#include <vector>

#include "support/wavix_test.h"

namespace {

// The form in which an error message repeats a deck line: one blank, then the text as DeckLine
// holds it.
std::string echo(const std::string& line) {
    return " " + DeckLine(line).str();
}

using PointsTest = WavixTest;

// Looks a point up by name and returns its coordinates by value. An unknown name ends in the fatal
// error of RETURN_COORDS, so call it only for defined points.
Vec3 coords(const char* name) {
    Vec3 v;
    THE_POINTS::RETURN_COORDS(Name10(name), v);
    return v;
}

TEST_F(PointsTest, PointLinesDefineCaseSensitiveNamesCutToTenCharacters) {
    // a1 and A1 are two points, the second with commas between its numbers. The last name has
    // eleven characters and loses its K, so it is found below as ABCDEFGHIJ.
    deck({"POINT a1 1 2 3", "POINT A1 -4.5,0.25,7", "POINT ABCDEFGHIJK 9 8 7"});
    EXPECT_EQ(THE_POINTS::state().NUM_POINTS, 3);
    EXPECT_EQ(coords("a1"), (Vec3{1, 2, 3}));
    EXPECT_EQ(coords("A1"), (Vec3{-4.5f, 0.25f, 7}));
    EXPECT_EQ(coords("ABCDEFGHIJ"), (Vec3{9, 8, 7}));
    REAL x, y, z;
    // The second lookup routine hands back three separate numbers and must agree with
    // RETURN_COORDS.
    THE_POINTS::LOOK_UP_COORDS(Name10("A1"), x, y, z);
    EXPECT_EQ((Vec3{x, y, z}), (Vec3{-4.5f, 0.25f, 7}));
}

TEST_F(PointsTest, GeneratedPointsAreNumberedAndRoundedToSevenDigits) {
    Name10 first, second;
    // Seven significant digits are kept, not seven decimals: 1.23456789 becomes 1.234568 and
    // -0.000123456789 becomes -0.0001234568.
    THE_POINTS::ADD_POINT_WITH_NEW_NAME(1.23456789f, -0.000123456789f, 3.0f, first);
    THE_POINTS::ADD_POINT_WITH_NEW_NAME(0, 0, 0, second);
    // XYZ and a seven-digit number fill the ten characters of a name exactly.
    EXPECT_EQ(first, Name10("XYZ0000001"));
    EXPECT_EQ(second, Name10("XYZ0000002"));
    // The state keeps the name generated last.
    EXPECT_EQ(THE_POINTS::state().INTERNAL_NAME, Name10("XYZ0000002"));
    EXPECT_EQ(coords("XYZ0000001"), (Vec3{1.234568f, -0.0001234568f, 3.0f}));
    EXPECT_EQ(THE_POINTS::state().NUM_POINTS, 2);
}

TEST_F(PointsTest, AUserPointWithAGeneratedNameClashesWithTheFirstGeneratedPoint) {
    deck({"POINT XYZ0000001 0 0 0"});
    Name10 name;
    // The generator does not skip a name that is taken: its first one is XYZ0000001, which the
    // deck has already used, so the run stops.
    expect_fatal([&] { THE_POINTS::ADD_POINT_WITH_NEW_NAME(1, 1, 1, name); },
                 {" Fatal error: all the points must have unique names!"});
}

// The user's points and the generated ones share the table (the capacity of every table is
// tested with the deck reader).
TEST_F(PointsTest, AGeneratedPointBeyondTheCapacityStopsLikeAUsersPoint) {
    // Fills the table to its last place through the deck. The names P1, P2 and so on are distinct
    // and short enough not to be cut, so no duplicate error can come before the capacity error.
    for (int i = 1; i <= THE_POINTS::MAX_POINTS; ++i) {
        deck({"POINT P" + std::to_string(i) + " 0 0 0"});
    }
    Name10 name;
    expect_fatal([&] { THE_POINTS::ADD_POINT_WITH_NEW_NAME(0, 0, 0, name); },
                 {" Fatal error: too many point definitions!",
                  " The maximum number of points that can be ", " defined is:        20000"});
}

// Names are found by a hashed index; a duplicate that stops the run stays in the table but
// leaves its name to the first entry, and an unknown name is still refused.
TEST_F(PointsTest, LookUpsFindTheFirstEntryOfEachName) {
    deck({"POINT A 1 2 3", "POINT a 4 5 6"});
    expect_fatal([] { deck({"POINT A 7 8 9"}); },
                 {" Fatal error: all the points must have unique names!"});
    // The refused duplicate is counted: A, a and the second A make three entries.
    EXPECT_EQ(THE_POINTS::state().NUM_POINTS, 3);
    // The index must still lead to the first A, not to the 7 8 9 of the refused line.
    EXPECT_EQ(coords("A"), (Vec3{1, 2, 3}));
    EXPECT_EQ(coords("a"), (Vec3{4, 5, 6}));
    Vec3 p;
    // The message pads the missing name with blanks to ten characters.
    expect_fatal([&] { THE_POINTS::RETURN_COORDS(Name10("B"), p); },
                 {" Fatal error: cannot find a named point!", " Cannot find: B         "});
}

TEST_F(PointsTest, XYExtentCoversEveryPointAndIgnoresZ) {
    REAL xmin, xmax, ymin, ymax;
    // With no points the extent comes back inverted, each minimum at 1.0E+38 and each maximum at
    // -1.0E+38, so a caller can recognise an empty table by xmin > xmax.
    THE_POINTS::FIND_XY_SIZE(xmin, xmax, ymin, ymax);
    EXPECT_EQ(xmin, 1.0E+38f);
    EXPECT_EQ(xmax, -1.0E+38f);
    EXPECT_EQ(ymin, 1.0E+38f);
    EXPECT_EQ(ymax, -1.0E+38f);

    deck({"POINT A -5 3 100", "POINT B 20 0 -100", "POINT C 7 12 0"});
    THE_POINTS::FIND_XY_SIZE(xmin, xmax, ymin, ymax);
    // The limits come from different points: x from A and B, y from B and C. The z values of 100
    // and -100 would show up here if they were mixed in.
    EXPECT_EQ(xmin, -5.0f);
    EXPECT_EQ(xmax, 20.0f);
    EXPECT_EQ(ymin, 0.0f);
    EXPECT_EQ(ymax, 12.0f);
}

TEST_F(PointsTest, MaterialLinesStoreConductivityInSiemensPerMetre) {
    // The second number of the line is divided by 1000 on reading, so 10 is stored as 0.01. The
    // two names differ only in case and stay separate materials.
    deck({"MATERIAL BRICK 4.4 10 1", "MATERIAL brick 2 0 1.5"});
    REAL epsr, sigma, mur;
    THE_MATERIALS::FIND_MATERIAL_PARAMETERS(Name10("BRICK"), epsr, sigma, mur);
    EXPECT_EQ(epsr, 4.4f);
    EXPECT_EQ(sigma, 0.01f);
    EXPECT_EQ(mur, 1.0f);
    THE_MATERIALS::FIND_MATERIAL_PARAMETERS(Name10("brick"), epsr, sigma, mur);
    EXPECT_EQ(mur, 1.5f);
}

// Every malformed line of the two commands, each after the lines that set it up.
TEST_F(PointsTest, BadPointAndMaterialLinesStopWithTheirMessages) {
    // The lines in before must be accepted; line must then stop the run with the messages in tail.
    struct Case {
        std::vector<std::string> before;
        std::string line;
        std::vector<std::string> tail;
    };
    const std::string unreadable = " Fatal error! Cannot read input line:";
    // In the column 80 case the text before the gap has 11 characters and the gap 70, which puts
    // the 3 in column 82; the line then reads as if z were missing.
    const std::vector<Case> cases = {
        {{}, "POINT A 1 2", {unreadable, echo("POINT A 1 2")}},
        {{}, "POINT A 1 two 3", {unreadable, echo("POINT A 1 two 3")}},
        {{}, "POINT", {unreadable, echo("POINT")}},
        // Values beyond column 80 are not seen.
        {{},
         "POINT A 1 2" + std::string(70, ' ') + "3",
         {unreadable, echo("POINT A 1 2" + std::string(70, ' ') + "3")}},
        {{"POINT A 0 0 0"},
         "POINT A 1 1 1",
         {" Fatal error: all the points must have unique names!"}},
        {{}, "MATERIAL M 4 10", {unreadable, echo("MATERIAL M 4 10")}},
        {{}, "MATERIAL M 4 x 1", {unreadable, echo("MATERIAL M 4 x 1")}},
        {{"MATERIAL M 4 1 1"},
         "MATERIAL M 5 1 1",
         {" Fatal error: all the materials must have unique names!"}},
    };
    for (const Case& c : cases) {
        // Each case starts from empty tables. Without this, the point A of one case would make a
        // later POINT A a duplicate.
        WAVIX::RESET_ALL_MODULES();
        for (const std::string& line : c.before) deck({line});
        expect_fatal([&] { deck({c.line}); }, c.tail);
    }
}

TEST_F(PointsTest, UnknownNamesStopNamingTheMissingName) {
    deck({"POINT A 0 0 0", "MATERIAL M 4 1 1"});
    REAL a, b, c;
    expect_fatal([&] { THE_POINTS::LOOK_UP_COORDS(Name10("B"), a, b, c); },
                 {" Fatal error: cannot find a named point!", " Cannot find: B         "});
    Vec3 v;
    // Only A is defined, so looking up a shows that case counts in lookups as well as in
    // definitions.
    expect_fatal([&] { THE_POINTS::RETURN_COORDS(Name10("a"), v); },
                 {" Fatal error: cannot find a named point!", " Cannot find: a         "});
    expect_fatal([&] { THE_MATERIALS::FIND_MATERIAL_PARAMETERS(Name10("N"), a, b, c); },
                 {" Fatal error: cannot find a named material!", " Cannot find: N         "});
}

}  // namespace

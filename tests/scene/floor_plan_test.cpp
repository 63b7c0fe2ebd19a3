// The floor plan: wall commands, boxes, wall types placed by DEFINEWALL, floor and ceiling
// completion, initialisation, checks against floor and ceiling, and AllWalls.dat.
#include "scene/floor_plan.h"

#include <numbers>
#include <string>
#include <vector>

#include "core/basic_problem_data.h"
#include "io/records.h"
#include "scene/points.h"
#include "support/wavix_test.h"

namespace {

// Expected text passes through DeckLine, so any form DeckLine gives a line appears in the
// expectation too. The blank in front matches the console messages, which start in column 2.
std::string echo(const std::string& line) {
    return " " + DeckLine(line).str();
}

// The tests feed commands through deck() and then read the module state directly. A test that
// needs finished walls calls complete_the_plan() after its last deck line.
class FloorPlanTest : public WavixTest {
  protected:
    // The frequency is set between the constants and BASIC_INITIALIZATION, and the same three
    // steps are repeated wherever a test resets the modules and then completes a plan. The 900 MHz
    // chosen here reappears in the expected loss of the permittivity test.
    void SetUp() override {
        WavixTest::SetUp();
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        BASIC_PROBLEM_DATA::state().FREQ_MHZ = 900.0f;
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
    }

    // The run's steps after the deck, up to the checks.
    static void complete_the_plan() {
        // The floor and ceiling take their extent from the points known at this moment, so every
        // deck line must be in before this runs. It precedes the parameter step, so that the walls
        // it completes get their normals and faces along with the others.
        THE_FLOOR_PLAN::DEFINE_FLOOR_AND_CEILING();
        THE_FLOOR_PLAN::INITIALIZE_ALL_WALL_PARAMETERS();
    }

    // This is a reference to the live state, not a snapshot, so each call sees what the commands
    // so far have left.
    static const THE_FLOOR_PLAN::State& plan() { return THE_FLOOR_PLAN::state(); }

    static Vec3 point(const char* name) {
        Vec3 v;
        THE_POINTS::RETURN_COORDS(Name10(name), v);
        return v;
    }
};

// Used where coordinates come out of arithmetic, such as 5 - 0.15, and exact equality would be too
// strict. EXPECT rather than ASSERT lets all three components report in one failure.
void expect_near(const Vec3& got, const Vec3& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

// A and B share x = 0 and C and D share y = 2, so walls between them have normals along x and y
// respectively. CONC has a non-zero second value and GLASS a zero one, which gives a lossy and a
// lossless material.
const std::initializer_list<std::string> kScene = {"MATERIAL CONC 5 20 1", "MATERIAL GLASS 6 0 1",
                                                   "POINT A 0 0 0",        "POINT B 0 4 3",
                                                   "POINT C 0 2 0",        "POINT D 5 2 2.5"};

// ---- Wall commands -----------------------------------------------------------------------

TEST_F(FloorPlanTest, WallsAreNumberedInDeckOrderAcrossBothTables) {
    deck(kScene);
    deck({"SOLID_WALL A B CONC 20", "LAYERED_WALL C D 2 GLASS 1 CONC 4", "SOLID_WALL C D GLASS 1"});
    ASSERT_EQ(plan().NUM_WALLS, 3);
    EXPECT_EQ(plan().NUM_SOLID_WALLS, 2);
    EXPECT_EQ(plan().NUM_LAYERED_WALLS, 1);
    // Each entry pairs the table letter with a one-based position in that table. The third wall of
    // the deck is the second solid one, hence {'S', 2}, stored at SOLID_WALLS[1].
    const std::vector<std::pair<char, int>> entries = {{'S', 1}, {'L', 1}, {'S', 2}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(plan().WALLS[i].KIND, entries[i].first);
        EXPECT_EQ(plan().WALLS[i].INDEX, entries[i].second);
    }

    // GEOM hands out the stored geometry itself; GET_GEOM a copy of it.
    EXPECT_EQ(&THE_FLOOR_PLAN::GEOM(2), &plan().LAYERED_WALLS[0].GEOMETRY);
    EXPECT_EQ(&THE_FLOOR_PLAN::GEOM(3), &plan().SOLID_WALLS[1].GEOMETRY);
    WALL_GEOMETRY g;
    THE_FLOOR_PLAN::GET_GEOM(1, g);
    EXPECT_EQ(g.POINT1, (Vec3{0, 0, 0}));
    EXPECT_EQ(g.POINT2, (Vec3{0, 4, 3}));
    // Deck thicknesses are in centimetres and stored ones in metres: 20 becomes 0.2.
    EXPECT_FLOAT_EQ(g.THICKNESS, 0.2f);
}

TEST_F(FloorPlanTest, InitialisationGivesEveryWallItsFacesAndPermittivity) {
    deck(kScene);
    deck({"SOLID_WALL A B CONC 20", "LAYERED_WALL C D 2 GLASS 1 CONC 4"});
    complete_the_plan();
    const SOLID_WALL_RECORD& s = plan().SOLID_WALLS[0];
    // The wall lies in the plane x = 0, so its normal is along x and its faces sit half the
    // thickness to either side: 0 + 0.1 and 0 - 0.1.
    EXPECT_EQ(s.GEOMETRY.NORMAL, (Vec3{1, 0, 0}));
    EXPECT_FLOAT_EQ(s.GEOMETRY.FRONT, 0.1f);
    EXPECT_FLOAT_EQ(s.GEOMETRY.BACK, -0.1f);
    // The deck's 20 for CONC enters as 0.02 S/m. At 900 MHz the loss is 0.02 / 0.05007, about
    // 0.399, and it is expected as a negative imaginary part.
    const double loss = 0.02 / (2 * std::numbers::pi * 900e6 * 8.854187817e-12);  // sigma/(w eps0)
    EXPECT_NEAR(s.EPSC.imag(), -loss, 1e-5);
    const LAYERED_WALL_RECORD& l = plan().LAYERED_WALLS[0];
    EXPECT_EQ(l.GEOMETRY.NORMAL, (Vec3{0, 1, 0}));
    // GLASS has zero conductivity, so its permittivity stays exactly real and can be compared
    // without a tolerance.
    EXPECT_EQ(l.LAYER_EPSC[0], COMPLEX(6.0f, 0.0f));
    EXPECT_NEAR(l.LAYER_EPSC[1].imag(), -loss, 1e-5);
}

// The extremes come from different points: x = -5 from W1 and W2, x = 20 and y = 0 from E, y = 12
// from N. E and N belong to no wall, which shows that named points count even when unused.
TEST_F(FloorPlanTest, FloorAndCeilingSpanEveryPointAndFaceTheRoom) {
    deck({"MATERIAL CONC 5 20 1", "POINT W1 -5 3 0", "POINT W2 -5 9 2.5", "POINT E 20 0 1",
          "POINT N 7 12 0", "SOLID_WALL W1 W2 CONC 10", "FLOOR CONC 30", "CEILING CONC 20 3.0"});
    // The floor and ceiling take their wall numbers as soon as their commands are read, before
    // they have an extent.
    EXPECT_EQ(plan().IFLOOR, 2);
    EXPECT_EQ(plan().ICEILING, 3);
    EXPECT_EQ(plan().CEILING_HEIGHT, 3.0f);
    complete_the_plan();
    EXPECT_EQ(plan().IFLOOR_INDEX, 2);
    EXPECT_EQ(plan().ICEILING_INDEX, 3);

    const WALL_GEOMETRY& floor = THE_FLOOR_PLAN::GEOM(2);
    // The stored points lie on the slab's centre plane. With 0.3 m of thickness that is z = -0.15,
    // which puts the top face at 0.
    expect_near(floor.POINT1, {-5, 0, -0.15f});
    expect_near(floor.POINT2, {20, 12, -0.15f});
    EXPECT_EQ(floor.NORMAL, (Vec3{0, 0, 1}));
    EXPECT_FLOAT_EQ(floor.FRONT, 0.0f);
    EXPECT_FLOAT_EQ(floor.BACK, -0.3f);

    const WALL_GEOMETRY& ceiling = THE_FLOOR_PLAN::GEOM(3);
    // The ceiling's height of 3.0 is its underside, so the centre plane is 3.0 + 0.2 / 2 = 3.1.
    expect_near(ceiling.POINT1, {-5, 0, 3.1f});
    expect_near(ceiling.POINT2, {20, 12, 3.1f});
    // FRONT is the face with the larger z for both slabs. The room therefore meets the FRONT of
    // the floor but the BACK of the ceiling.
    EXPECT_FLOAT_EQ(ceiling.BACK, 3.0f);
    EXPECT_FLOAT_EQ(ceiling.FRONT, 3.2f);
}

TEST_F(FloorPlanTest, GeneratedBoxCornersWidenTheFloor) {
    deck({"MATERIAL CONC 5 20 1", "POINT A -5 0 0", "POINT B -5 4 3", "SOLID_BOX  A B CONC 20",
          "FLOOR CONC 30"});
    complete_the_plan();
    // Both named points have x = -5, so the width in x comes only from the box's generated corners
    // at -5 - 0.1 and -5 + 0.1. The box takes wall numbers 1 and 2, which makes the floor wall 3.
    expect_near(THE_FLOOR_PLAN::GEOM(3).POINT1, {-5.1f, 0, -0.15f});
    expect_near(THE_FLOOR_PLAN::GEOM(3).POINT2, {-4.9f, 4, -0.15f});
}

// ---- Boxes -------------------------------------------------------------------------------

TEST_F(FloorPlanTest, BoxIsTwoCrossingSolidWallsThroughItsMiddle) {
    struct Case {
        const char* p;
        const char* q;
    };
    // Points in either order give the same box.
    for (const Case& c : {Case{"P", "Q"}, Case{"Q", "P"}}) {
        // Without the reset the second pass would add to the first one's walls and points, and the
        // counts below would no longer be 2 and 4.
        WAVIX::RESET_ALL_MODULES();
        deck({"MATERIAL CONC 5 20 1", "POINT P 2 0 0", "POINT Q 2 4 3",
              std::string("SOLID_BOX  ") + c.p + " " + c.q + " CONC 20"});
        ASSERT_EQ(plan().NUM_SOLID_WALLS, 2);
        ASSERT_EQ(plan().NUM_WALLS, 2);
        const WALL_GEOMETRY& named = THE_FLOOR_PLAN::GEOM(1);
        EXPECT_EQ(named.POINT1, (Vec3{2, 0, 0}));
        EXPECT_EQ(named.POINT2, (Vec3{2, 4, 3}));
        EXPECT_FLOAT_EQ(named.THICKNESS, 0.2f);
        const WALL_GEOMETRY& across = THE_FLOOR_PLAN::GEOM(2);
        // The crossing wall stands at the panel's middle, y = (0 + 4) / 2 = 2, and runs across its
        // 0.2 m thickness from x = 1.9 to 2.1. Its own thickness is the panel's 4 m width, so both
        // walls fill the same block.
        EXPECT_EQ(across.POINT1, (Vec3{1.9f, 2, 0}));
        EXPECT_EQ(across.POINT2, (Vec3{2.1f, 2, 3}));
        EXPECT_FLOAT_EQ(across.THICKNESS, 4.0f);
        EXPECT_EQ(plan().SOLID_WALLS[1].EPSR, 5.0f);
        // Two named points plus the two corners generated for the crossing wall, which are stored
        // under numbered names and can be looked up like any other point.
        EXPECT_EQ(THE_POINTS::state().NUM_POINTS, 4);
        EXPECT_EQ(point("XYZ0000001"), (Vec3{1.9f, 2, 0}));
        EXPECT_EQ(point("XYZ0000002"), (Vec3{2.1f, 2, 3}));
    }
}

TEST_F(FloorPlanTest, BoxOnAnXzPanelCrossesItAlongX) {
    deck({"MATERIAL CONC 5 20 1", "POINT P 6 5 2.5", "POINT Q 0 5 0", "SOLID_BOX  P Q CONC 30"});
    const WALL_GEOMETRY& across = THE_FLOOR_PLAN::GEOM(2);
    // P is the upper, far corner, yet the result runs from low z to high z. The middle is x = (6 +
    // 0) / 2 = 3, and half of 30 cm gives y = 5 - 0.15 and 5 + 0.15.
    expect_near(across.POINT1, {3, 4.85f, 0});
    expect_near(across.POINT2, {3, 5.15f, 2.5f});
    EXPECT_FLOAT_EQ(across.THICKNESS, 6.0f);
}

TEST_F(FloorPlanTest, BoxOffTheVerticalPlanesStopsAfterItsFirstWall) {
    // These points differ in both x and y, so their panel lies in neither an xz nor a yz plane.
    deck({"MATERIAL CONC 5 20 1", "POINT P 0 0 0", "POINT Q 3 4 0"});
    const std::string line = "SOLID_BOX  P Q CONC 20";
    expect_fatal([&] { deck({line}); },
                 {" Fatal error in defining a SOLID_BOX:",
                  " The plane of the box must be an xz or a yz plane.", echo(line)});
    // The box's first wall is stored before the plane is checked, so it remains after the fatal
    // error.
    EXPECT_EQ(plan().NUM_SOLID_WALLS, 1);
}

// ---- Wall types placed by DEFINEWALL ------------------------------------------------------

TEST_F(FloorPlanTest, DefineWallAddsSolidOrLayeredWalls) {
    deck(kScene);
    deck({"WALL_TYPE OUTER SOLID CONC 20", "WALL_TYPE OFFICE LAYERED 2 GLASS 1 CONC 4",
          "DEFINEWALL A B OUTER", "DEFINE_WALL D C OFFICE"});
    ASSERT_EQ(plan().NUM_WALLS, 2);
    EXPECT_EQ(plan().WALLS[0].KIND, 'S');
    EXPECT_EQ(plan().WALLS[1].KIND, 'L');
    const SOLID_WALL_RECORD& s = plan().SOLID_WALLS[0];
    EXPECT_EQ(s.GEOMETRY.POINT2, (Vec3{0, 4, 3}));
    EXPECT_FLOAT_EQ(s.GEOMETRY.THICKNESS, 0.2f);
    EXPECT_EQ(s.EPSR, 5.0f);
    const LAYERED_WALL_RECORD& l = plan().LAYERED_WALLS[0];
    // The command names D first, but POINT1 is C: the stored corners are ordered by coordinate,
    // not by the order in the deck.
    EXPECT_EQ(l.GEOMETRY.POINT1, (Vec3{0, 2, 0}));
    EXPECT_EQ(l.NUM_LAYERS, 2);
    EXPECT_EQ(l.LAYER_EPSR[0], 6.0f);
    // The layers add up to the wall's thickness: 1 cm + 4 cm = 0.05 m.
    EXPECT_FLOAT_EQ(l.GEOMETRY.THICKNESS, 0.05f);
}

// ---- Capacities and malformed commands ----------------------------------------------------

TEST_F(FloorPlanTest, MalformedFloorPlanCommandsStopWithTheirMessages) {
    // The lines in before must be accepted and set up the state that makes line fail; tail is the
    // text expected on the console.
    struct Case {
        std::vector<std::string> before;
        std::string line;
        std::vector<std::string> tail;
    };
    const std::string unreadable = " Fatal error! Cannot read input line:";
    std::string box_col80 = "SOLID_BOX  A B CONC";
    // Padding to 78 characters puts the 2 in column 79 and the x in column 80. The first wall's
    // read therefore finds a thickness of 2, while the box's own read meets "2x" and fails,
    // echoing the box line instead.
    box_col80 += std::string(78 - box_col80.size(), ' ') + "2x";
    const std::vector<Case> cases = {
        // The box's first wall is read before the box itself, from the box's columns
        // 11 to 79; only a value in column 80 is seen by the box's own read.
        {{}, "SOLID_BOX  A B CONC", {unreadable, echo("SOLID_WALL  A B CONC")}},
        {{}, box_col80, {unreadable, echo(box_col80)}},
        {{}, "DEFINEWALL A B", {" Fatal error reading a DEFINEWALL command."}},
        {{"WALL_TYPE OUTER SOLID CONC 20"},
         "DEFINEWALL A B INNER",
         {" Fatal Error: Wall type has not been defined!", " Wall type=INNER               ",
          " Defined wall types:", " OUTER               "}},
        {{"FLOOR CONC 30"},
         "FLOOR GLASS 10",
         {" Fatal error: only one FLOOR line is allowed; this one is a second:",
          echo("FLOOR GLASS 10")}},
        {{"CEILING CONC 20 3"},
         "CEILING CONC 20 4",
         {" Fatal error: only one CEILING line is allowed; this one is a second:",
          echo("CEILING CONC 20 4")}},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so a FLOOR or CEILING left from one case would make a later
        // first one count as a second.
        WAVIX::RESET_ALL_MODULES();
        deck(kScene);
        for (const std::string& line : c.before) deck({line});
        expect_fatal([&] { deck({c.line}); }, c.tail);
    }
}

// ---- Checks against floor and ceiling -----------------------------------------------------

TEST_F(FloorPlanTest, WallsMayTouchButNotPierceTheFloorOrCeiling) {
    // The limits are the room-side faces, z = 0 and z = 3.0. These sets miss them by 1 cm on
    // either side or meet them exactly.
    const std::vector<std::string> low = {"POINT L1 1 0 -0.01", "POINT L2 1 4 2"};
    const std::vector<std::string> high = {"POINT H1 1 0 0", "POINT H2 1 4 3.01"};
    const std::vector<std::string> touch = {"POINT T1 1 0 0", "POINT T2 1 4 3.0"};
    // Each call builds a fresh plan, repeating the basic initialisation after the reset because
    // completing the walls needs the frequency. The flags choose which slabs exist, so the same
    // wall can be tried with and without the slab it would pierce.
    auto run = [&](const std::vector<std::string>& points, const char* a, const char* b, bool floor,
                   bool ceiling) {
        WAVIX::RESET_ALL_MODULES();
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        BASIC_PROBLEM_DATA::state().FREQ_MHZ = 900.0f;
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
        // The wall between Z1 and Z2 stays between z = 1 and 2 and is acceptable in every run. It
        // makes the wall under test number 2, the number the messages must name.
        deck({"MATERIAL CONC 5 20 1", "POINT Z1 0 0 1", "POINT Z2 0 4 2"});
        for (const std::string& p : points) deck({p});
        deck({"SOLID_WALL Z1 Z2 CONC 10", std::string("SOLID_WALL ") + a + " " + b + " CONC 10"});
        if (floor) deck({"FLOOR CONC 30"});
        if (ceiling) deck({"CEILING CONC 20 3.0"});
        complete_the_plan();
        // Output from building the plan is dropped, so that only the check's own lines are
        // compared.
        clear_console();
        THE_FLOOR_PLAN::WALL_ERROR_CHECKING();
    };

    expect_fatal([&] { run(low, "L1", "L2", true, false); },
                 {" Do some error-checking on the wall geometry...",
                  " Fatal error: wall #            2 extends into the floor."});
    expect_fatal([&] { run(high, "H1", "H2", false, true); },
                 {" Fatal error: wall #            2 extends into the ceiling.",
                  " This wall is defined by points:",
                  " " + std::string("   1.000000    ") + "  0.0000000E+00" + "  0.0000000E+00",
                  "    1.000000       4.000000       3.010000    "});

    // Accepted: below the floor with no floor, above the ceiling with no ceiling, and
    // touching both faces.
    run(low, "L1", "L2", false, true);
    run(high, "H1", "H2", true, false);
    run(touch, "T1", "T2", true, true);
    // Every run clears the console before its check, so this sees the touching wall's run alone:
    // the heading with no message after it.
    EXPECT_EQ(console_lines(),
              std::vector<std::string>{" Do some error-checking on the wall geometry..."});
}

// ---- The walls listing --------------------------------------------------------------------

TEST_F(FloorPlanTest, AllWallsListsEveryWallInOrder) {
    deck(kScene);
    // The solid wall is given as B A, but the listing below has A's coordinates as POINT1, because
    // the corners are stored in order.
    deck({"SOLID_WALL B A CONC 25", "LAYERED_WALL C D 2 GLASS 1 CONC 4"});
    complete_the_plan();
    THE_FLOOR_PLAN::WRITE_ALL_WALLS();

    const std::string tab(10, ' ');
    const std::string zero = "  0.0000000E+00";
    // Every wall opens with an empty line. FRONT and BACK are positions along the normal, not
    // offsets from the wall: the layered wall at y = 2 with 0.05 m of thickness gives 2.025 and
    // 1.975.
    const std::vector<std::string> expected = {
        "",
        " Solid wall:",
        tab + " POINT1 " + zero + zero + zero,
        tab + " POINT2 " + zero + "  0.4000000E+01  0.3000000E+01",
        tab + " THICKNESS   0.2500000E+00",
        tab + " NORMAL   0.1000000E+01" + zero + zero,
        tab + " FRONT   0.1250000E+00",
        tab + " BACK  " + " -0.1250000E+00",
        "",
        " Layered wall:",
        tab + " POINT1 " + zero + "  0.2000000E+01" + zero,
        tab + " POINT2   0.5000000E+01  0.2000000E+01  0.2500000E+01",
        tab + " THICKNESS   0.5000000E-01",
        tab + " NORMAL " + zero + "  0.1000000E+01" + zero,
        tab + " FRONT   0.2025000E+01",
        tab + " BACK  " + "  0.1975000E+01",
    };
    EXPECT_EQ(file_lines("AllWalls.dat"), expected);
    // The last line must be terminated too, which a comparison of split lines may not reveal.
    EXPECT_EQ(read_file("AllWalls.dat").back(), '\n');
}

TEST_F(FloorPlanTest, AllWallsOfAnEmptyPlanIsAnEmptyFile) {
    // The old content proves that the file is rewritten even when there are no walls to list, so a
    // stale listing cannot survive.
    write_file("AllWalls.dat", "from an earlier run\n");
    THE_FLOOR_PLAN::WRITE_ALL_WALLS();
    EXPECT_EQ(read_file("AllWalls.dat"), "");
}

// ---- A whole run ----------------------------------------------------------------------------

// A malformed scene line ends the run: its message, then the stop line, exit status 1.
TEST_F(FloorPlanTest, MalformedSceneLinesEndTheRunWithTheStopLine) {
    struct Case {
        std::string line;
        std::vector<std::string> tail;
    };
    const std::vector<Case> cases = {
        {"POINT C 1 2", {" Fatal error! Cannot read input line:", echo("POINT C 1 2")}},
        {"WALL_TYPE X Y",
         {" Fatal Error: a WALLTYPE must be either", " \"SOLID\" or \"LAYERED\"."}},
        {"SOLID_WALL A A CONC 10",
         {" Fatal error: the two points defining a wall", " are identical.",
          echo("SOLID_WALL A A CONC 10")}},
        {"LAYERED_WALL A B 0",
         {" Fatal error: layered wall with no layers.", echo("LAYERED_WALL A B 0")}},
    };
    for (const Case& c : cases) {
        // The deck defines CONC, A and B before the bad line, so the failure comes from that line
        // itself and not from an unknown name.
        write_file("bad.wvi",
                   "A deck with one bad line\nFREQUENCY 900\nMATERIAL CONC 5 20 1\n"
                   "POINT A 0 0 0\nPOINT B 0 4 3\n" +
                       c.line + "\n");
        std::istringstream in;
        std::ostringstream out;
        // The run talks to string streams, with nothing to read as input, so its whole console
        // output can be examined afterwards.
        CONSOLE::Console console(in, out);
        WAVIX::RESET_ALL_MODULES();
        // A fatal error must come back as a return value here; the test process carries on to the
        // next case.
        EXPECT_EQ(WAVIX::RUN(console, "bad.wvi"), 1) << c.line;
        std::vector<std::string> lines;
        std::istringstream text(out.str());
        for (std::string l; std::getline(text, l);) lines.push_back(l);
        std::vector<std::string> tail = c.tail;
        tail.push_back(" Stop - Program terminated.");
        // This has to be an ASSERT: with fewer lines than expected, lines.end() - tail.size()
        // below would point before the start of the vector.
        ASSERT_GE(lines.size(), tail.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - tail.size(), lines.end()), tail)
            << out.str();
    }
}

}  // namespace

// Receiver points, lines and grids; the output choices; receivers inside walls.
#include "results/receivers.h"

#include <cmath>
#include <string>
#include <vector>

#include "scene/floor_plan.h"
#include "support/wavix_test.h"

namespace {

using THE_RECEIVERS::state;

// Feeds deck commands through deck() and checks the receiver state they leave: count, locations,
// plane, separation and output flags. That state belongs to the module, not to a test object, so
// cases run in one loop call WAVIX::RESET_ALL_MODULES() before the next deck; a second receiver
// command would otherwise stop the run. Failing commands go through expect_fatal, which is given
// the message lines to compare. A derived fixture skips the commands, places walls and receivers
// directly and looks at which fields are set to zero.
class ReceiversTest : public WavixTest {
  protected:
    // The whole 120-character deck line as the console repeats it.
    static std::string echoed(const std::string& line) { return " " + DeckLine(line).str(); }

    // Walks by NUM_RECEIVERS, not by the size of the vector, so a comparison of the result checks
    // the stored count together with the coordinates.
    static std::vector<Vec3> locations() {
        std::vector<Vec3> v;
        for (int i = 0; i < state().NUM_RECEIVERS; ++i)
            v.push_back(state().RECEIVER_LIST[i].LOCATION);
        return v;
    }
};

// ---- Lines -------------------------------------------------------------------------

TEST_F(ReceiversTest, LineStepsAlongItsLengthAndKeepsTheEndOnlyWhenReachedExactly) {
    struct Case {
        std::string separation;
        std::vector<double> xs;
    };
    // The separation is in centimetres and the points are in metres. On this 1 m line, 30 gives 0,
    // 0.3, 0.6 and 0.9; the next step, 1.2, lies past the end and is dropped.
    const std::vector<Case> cases = {
        {"25", {0, 0.25, 0.5, 0.75, 1.0}},  // exact steps reach the end point
        {"30", {0, 0.3, 0.6, 0.9}},         // the end point is not added
        {"150", {0}},                       // longer than the line: the first point only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.separation);
        WAVIX::RESET_ALL_MODULES();
        deck({"POINT A 0 0 1", "POINT B 1 0 1", "RCVRLINE A B " + c.separation});
        EXPECT_EQ(state().IRCVR_SEMAPHORE, 1);
        EXPECT_FLOAT_EQ(state().SEPARATION, std::stod(c.separation) * 0.01);
        const std::vector<Vec3> got = locations();
        // Stops the test on a wrong count, since the loop below indexes both vectors by the same
        // i.
        ASSERT_EQ(got.size(), c.xs.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.xs[i], 1e-6) << i;
            // y and z do not change along this line, so they must match exactly; x is a product of
            // rounded steps and gets a tolerance.
            EXPECT_EQ(got[i].y, 0.0f);
            EXPECT_EQ(got[i].z, 1.0f);
        }
    }
}

// The line runs by (3, 4, 0), length 5, so one step of 1 m moves 0.6 in x and 0.8 in y. Steps 0 to
// 5 give six receivers, the last at point B (4, 5, 0). The command also shows that commas separate
// its values as blanks do.
TEST_F(ReceiversTest, DiagonalLineFollowsTheUnitDirection) {
    deck({"POINT A 1 1 0", "POINT B 4 5 0", "RCVRLINE A,B,100"});  // length 5 m
    const std::vector<Vec3> got = locations();
    ASSERT_EQ(got.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(got[k].x, 1 + 0.6 * k, 1e-6);
        EXPECT_NEAR(got[k].y, 1 + 0.8 * k, 1e-6);
        EXPECT_EQ(got[k].z, 0.0f);
    }
}

// ---- Grids -------------------------------------------------------------------------

TEST_F(ReceiversTest, GridRunsColumnByColumnFromTheSmallerCorner) {
    // The start is the minimum taken for x and y separately: A is (2, 1) and B is (0, 3), so the
    // grid starts at (0, 1), which is neither of the named points.
    deck({"POINT A 2 1 1.5", "POINT B 0 3 1.5", "RCVRGRID A B 100"});
    const THE_RECEIVERS::State& s = state();
    EXPECT_EQ(s.IRCVR_SEMAPHORE, 2);
    EXPECT_EQ(s.RCVR_PLANE, FixedText<2>("xy"));
    EXPECT_EQ(s.UST, 0.0f);
    EXPECT_EQ(s.VST, 1.0f);
    // An extent of 2 m at 1 m spacing gives 2 / 1 + 1 = 3 positions, both ends included.
    EXPECT_EQ(s.NUMU, 3);
    EXPECT_EQ(s.NUMV, 3);
    std::vector<Vec3> expected;
    // v is the inner loop: receivers of one column are adjacent in the list, and receiver (u, v)
    // sits at index u * NUMV + v when both count from zero. The result file writers depend on the
    // same order.
    for (int u = 0; u <= 2; ++u)
        for (int v = 1; v <= 3; ++v) expected.push_back({REAL(u), REAL(v), 1.5f});
    EXPECT_EQ(locations(), expected);
}

TEST_F(ReceiversTest, GridPlanesPutTheFixedCoordinateInItsPlace) {
    struct Case {
        std::string p1, p2;
        std::string plane;
        int numu, numv;
        // The second receiver shows that v advances first and by one separation; the last one
        // shows how far both directions reach.
        Vec3 second, last;  // receiver 2 and the last receiver
    };
    // Counts are the whole steps that fit, plus one. In the xy case 1.2 / 0.5 = 2.4 gives 3
    // columns and 0.7 / 0.5 = 1.4 gives 2 rows, so the last receiver is at (1, 0.5) and not at
    // (1.2, 0.7).
    const std::vector<Case> cases = {
        // x shared: u = y, v = z
        {"1 0 0", "1 2 3", "yz", 3, 4, {1, 0, 1}, {1, 2, 3}},
        // y shared: u = x, v = z
        {"0 5 0", "1 5 2", "xz", 3, 5, {0, 5, 0.5f}, {1, 5, 2}},
        // extents not a multiple of the separation stop short of the far corner
        {"0 0 2", "1.2 0.7 2", "xy", 3, 2, {0, 0.5f, 2}, {1, 0.5f, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        WAVIX::RESET_ALL_MODULES();
        deck({"POINT A " + c.p1, "POINT B " + c.p2,
              "RCVRGRID A B " + std::string(c.plane == "yz" ? "100" : "50")});
        EXPECT_EQ(state().RCVR_PLANE, FixedText<2>(c.plane));
        EXPECT_EQ(state().NUMU, c.numu);
        EXPECT_EQ(state().NUMV, c.numv);
        // Guards the two indexed reads below, which need at least two receivers and a count that
        // matches the grid.
        ASSERT_EQ(state().NUM_RECEIVERS, c.numu * c.numv);
        EXPECT_EQ(state().RECEIVER_LIST[1].LOCATION, c.second);
        EXPECT_EQ(state().RECEIVER_LIST[state().NUM_RECEIVERS - 1].LOCATION, c.last);
    }
}

TEST_F(ReceiversTest, GridCoordinatesComeFromCountsNotRunningSums) {
    // 10 cm is 0.099999994 m in single precision: twenty running additions pass 2 m,
    // twenty times the separation does not, so the grid has 21 columns of 21.
    deck({"POINT A 0 0 0", "POINT B 2 2 0", "RCVRGRID A B 10"});
    EXPECT_EQ(state().NUMU, 21);
    EXPECT_EQ(state().NUMV, 21);
    ASSERT_EQ(state().NUM_RECEIVERS, 441);
    const Vec3 last = state().RECEIVER_LIST.back().LOCATION;
    EXPECT_NEAR(last.x, 2.0, 1e-6);
    EXPECT_NEAR(last.y, 2.0, 1e-6);
    // The last coordinate may fall a rounding error short of the far corner, but must not pass it.
    EXPECT_LE(last.x, 2.0f);
}

TEST_F(ReceiversTest, GridThatIsNotAnAxisPlaneOrHasNoExtentStops) {
    struct Case {
        std::string p1, p2;
        std::vector<std::string> lines;
    };
    // The coordinates are compared in the order x, y, z and the first shared one fixes the plane.
    // From (0,0,0) to (1,0,0) both y and z are shared, so the message speaks of x or z; identical
    // points share x first and are reported as a yz grid.
    const std::vector<Case> cases = {
        {"0 0 0",
         "1 1 1",
         {" Fatal Error: The grid of receivers must lie on an", "  xy, xz or yz plane."}},
        // x is tested first: the plane is yz, and it has no extent in z
        {"1 0 0",
         "1 0 2",
         {" Fatal Error: the receiver grid cannot have ", " zero size in y or in z."}},
        {"0 0 0",
         "1 0 0",
         {" Fatal Error: the receiver grid cannot have ", " zero size in x or in z."}},
        {"0 1 0",
         "0 1 0",
         {" Fatal Error: the receiver grid cannot have ", " zero size in y or in z."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p1 + " / " + c.p2);
        WAVIX::RESET_ALL_MODULES();
        // The points are defined outside expect_fatal, so the stop can only come from the grid
        // command.
        deck({"POINT A " + c.p1, "POINT B " + c.p2});
        expect_fatal([] { deck({"RCVRGRID A B 50"}); }, c.lines);
    }
}

// ---- Errors of the commands ----------------------------------------------------------

TEST_F(ReceiversTest, SecondReceiverCommandAlwaysStops) {
    // All nine ordered pairs are tried, including a command followed by itself. The message
    // depends on the second command alone: a point has its own text, while a line and a grid share
    // one.
    const std::vector<std::string> commands = {"RCVRPOINT A", "RCVRLINE A B 10", "RCVRGRID A C 50"};
    const std::vector<std::string> point_message = {" Fatal error: receiver already defined!"};
    const std::vector<std::string> set_message = {" Fatal error: either a line of receivers or a ",
                                                  " grid of recievers can be used, but not both."};
    for (const std::string& first : commands) {
        for (const std::string& second : commands) {
            SCOPED_TRACE(first + " then " + second);
            WAVIX::RESET_ALL_MODULES();
            deck({"POINT A 0 0 0", "POINT B 1 0 0", "POINT C 1 1 0", first});
            expect_fatal([&] { deck({second}); },
                         second.starts_with("RCVRPOINT") ? point_message : set_message);
        }
    }
}

// Zero is refused as well as negative values, because the number of steps is an extent divided by
// the separation.
TEST_F(ReceiversTest, SeparationMustBePositive) {
    for (const std::string command : {"RCVRLINE A B 0", "RCVRLINE A B -2", "RCVRGRID A C 0"}) {
        SCOPED_TRACE(command);
        WAVIX::RESET_ALL_MODULES();
        deck({"POINT A 0 0 0", "POINT B 1 0 0", "POINT C 1 1 0"});
        expect_fatal([&] { deck({command}); }, {" Fatal error: the separation of the recievers",
                                                " cannot be negative or zero."});
    }
}

// Coinciding end points give a length of zero, from which no unit direction can be formed.
TEST_F(ReceiversTest, LineBetweenIdenticalPointsStops) {
    deck({"POINT A 1 2 3", "POINT B 1 2 3"});
    expect_fatal([] { deck({"RCVRLINE A B 10"}); }, {" Fatal error: the endpoints of the line of ",
                                                     " receivers must be distinct points."});
}

TEST_F(ReceiversTest, UnreadableValueRepeatsTheDeckLine) {
    // Covers a word in place of the number, a missing separation for a line and for a grid, a
    // malformed number and a missing point name. All of them end in the same message followed by
    // the deck line.
    for (const std::string command : {"RCVRLINE A B ten", "RCVRLINE A B", "RCVRGRID A C",
                                      "RCVRGRID 'A' C 1.0.0", "RCVRPOINT"}) {
        SCOPED_TRACE(command);
        WAVIX::RESET_ALL_MODULES();
        deck({"POINT A 0 0 0", "POINT B 1 0 0", "POINT C 1 1 0"});
        expect_fatal([&] { deck({command}); },
                     {" Fatal error! Cannot read input line:", echoed(command)});
    }
}

// The name is printed padded with blanks to ten characters: NOWHERE has seven letters and three
// blanks follow.
TEST_F(ReceiversTest, UnknownPointNameIsReportedByThePointTable) {
    deck({"POINT A 0 0 0"});
    expect_fatal([] { deck({"RCVRPOINT NOWHERE"}); },
                 {" Fatal error: cannot find a named point!", " Cannot find: NOWHERE   "});
}

// RCVR_TYPE hands the kind back through its argument. The kinds are 1 for a line, 2 for a grid and
// 3 for a single point.
TEST_F(ReceiversTest, PointCommandGivesOneReceiver) {
    deck({"POINT HERE 1.5 -2 3", "RCVRPOINT HERE"});
    int kind = 0;
    THE_RECEIVERS::RCVR_TYPE(kind);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(locations(), (std::vector<Vec3>{{1.5f, -2, 3}}));
}

// 20000 m at 1 cm asks for 2000001 receivers, so the list fills up and the next receiver stops the
// run with the count still at MAX_RECEIVERS.
TEST_F(ReceiversTest, LineBeyondTheCapacityStopsAtTheReceiverAfterTheLast) {
    deck({"POINT A 0 0 0", "POINT B 20000 0 0"});
    expect_fatal([] { deck({"RCVRLINE A B 1"}); },
                 {" Fatal error: too many receivers!",
                  " The maximum number of receivers that can be ", " defined is:      1000000"});
    EXPECT_EQ(state().NUM_RECEIVERS, MAX_RECEIVERS);
    // Bounds the memory taken, not just the count: a vector that doubles from one element would
    // reach room for 1048576 receivers before holding a million.
    EXPECT_LE(state().RECEIVER_LIST.capacity(), std::size_t(MAX_RECEIVERS));
}

// Each direction has 100001 positions, and their product does not fit in a 32-bit int. The limit
// has to be detected without relying on such a product and without first reserving the space.
TEST_F(ReceiversTest, HugeGridStopsWithoutTakingMoreRoomThanTheCapacity) {
    // 1 km by 1 km at 1 cm: ten billion receivers.
    deck({"POINT A 0 0 1", "POINT B 1000 1000 1"});
    expect_fatal([] { deck({"RCVRGRID A B 1"}); },
                 {" Fatal error: too many receivers!", " The maximum number of receivers that can ",
                  " be defined is:      1000000"});
    EXPECT_LE(state().RECEIVER_LIST.capacity(), std::size_t(MAX_RECEIVERS));
}

// 999 / 1 + 1 = 1000 positions each way make exactly 1000000 receivers, so the limit itself is
// allowed and only more than that is refused.
TEST_F(ReceiversTest, GridOfExactlyTheCapacityIsAccepted) {
    deck({"POINT A 0 0 1", "POINT B 999 999 1", "RCVRGRID A B 100"});
    EXPECT_EQ(state().NUM_RECEIVERS, MAX_RECEIVERS);
    EXPECT_EQ(state().NUMU, 1000);
    EXPECT_EQ(state().NUMV, 1000);
    EXPECT_EQ(state().RECEIVER_LIST.back().LOCATION, (Vec3{999, 999, 1}));
}

// ---- Output choices ------------------------------------------------------------------

TEST_F(ReceiversTest, RplFileTakesTheFirstOfSXYRAfterTheKeyword) {
    struct Case {
        std::string line;
        int variable;
    };
    // The scan is for capital letters and begins after the keyword; RPLFILE itself contains an R,
    // which would otherwise make each of these lines give 2. X and Y both give 1. DISTANCE meets
    // its S first and gives 0, a lower-case x is passed over, and the last case puts R in column
    // 120, the end of the deck line (7 + 112 + 1).
    const std::vector<Case> cases = {
        {"RPLFILE", 0},
        {"RPLFILE S", 0},
        {"RPLFILE X", 1},
        {"RPLFILE Y", 1},
        {"RPLFILE R", 2},
        {"RPLFILE DISTANCE", 0},
        {"RPLFILE RANGE", 2},
        {"RPLFILE x", 0},
        {"RPLFILE  along ax/Y", 1},
        {"RPLFILE 123 R S", 2},
        {"RPLFILE" + std::string(112, ' ') + "R", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WAVIX::RESET_ALL_MODULES();
        deck({c.line});
        EXPECT_EQ(state().RPLFLAG, 1);
        EXPECT_EQ(state().RPLVARIABLE, c.variable);
    }
}

// A later RPLFILE without a letter goes back to 0 instead of keeping the 2 set by R. Neither
// output command counts as defining receivers, so IRCVR_SEMAPHORE stays 0.
TEST_F(ReceiversTest, OnlyTheLastRplFileLineCountsAndTablesAreIndependent) {
    deck({"RPLFILE R", "TBLFILE whatever", "RPLFILE"});
    EXPECT_EQ(state().RPLVARIABLE, 0);
    EXPECT_EQ(state().TBLFLAG, 1);
    EXPECT_EQ(state().IRCVR_SEMAPHORE, 0);
}

// ---- Receivers inside walls ------------------------------------------------------------

class ReceiversInsideWallsTest : public ReceiversTest {
  protected:
    // The record goes into the vector and the separate count is brought into step with it. The
    // geometry is listed as first corner, far corner, thickness, normal, then upper and lower face
    // along the normal.
    static void add_solid(const WALL_GEOMETRY& g) {
        THE_FLOOR_PLAN::State& p = THE_FLOOR_PLAN::state();
        SOLID_WALL_RECORD r;
        r.GEOMETRY = g;
        p.SOLID_WALLS.push_back(r);
        p.NUM_SOLID_WALLS = int(p.SOLID_WALLS.size());
    }
    static void add_layered(const WALL_GEOMETRY& g) {
        THE_FLOOR_PLAN::State& p = THE_FLOOR_PLAN::state();
        LAYERED_WALL_RECORD r;
        r.GEOMETRY = g;
        p.LAYERED_WALLS.push_back(r);
        p.NUM_LAYERED_WALLS = int(p.LAYERED_WALLS.size());
    }
    // Replaces the receiver list directly, marked as a line, so locations can be chosen freely.
    // Every receiver starts with a field that is not zero; without that, zeroed() could not tell a
    // cleared receiver from an untouched one.
    static void place(const std::vector<Vec3>& where) {
        THE_RECEIVERS::State& s = state();
        s.IRCVR_SEMAPHORE = 1;
        s.RECEIVER_LIST.clear();
        for (const Vec3& p : where) {
            s.RECEIVER_LIST.push_back({p, CVec3{{1, 2}, {3, 4}, {5, 6}}});
        }
        s.NUM_RECEIVERS = int(where.size());
    }
    // Gives one flag per receiver in list order, true when the whole field vector equals zero.
    static std::vector<bool> zeroed() {
        std::vector<bool> z;
        for (const RECEIVER_RECORD& r : state().RECEIVER_LIST) z.push_back(r.FIELD == CVec3{});
        return z;
    }
};

TEST_F(ReceiversInsideWallsTest, FacesAndEdgesCountAsInside) {
    // A floor slab 0.1 m thick, centred on z = 0, over 0..10 by 0..10.
    add_solid({{0, 0, 0}, {10, 10, 0}, 0.1f, {0, 0, 1}, 0.05f, -0.05f});
    // The comparisons include the limits and have no tolerance: 0.05f is inside, while the very
    // next larger float is outside.
    place({
        {5, 5, 0.05f},                        // on the upper face
        {5, 5, std::nextafter(0.05f, 1.0f)},  // just above it
        {5, 5, -0.05f},                       // on the lower face
        {0, 0, 0},                            // corner
        {10, 10, 0},                          // far corner
        {10.001f, 5, 0},                      // beyond the edge
        {5, -0.001f, 0},                      // before the edge
    });
    THE_RECEIVERS::ZERO_RECEIVERS_INSIDE_WALLS();
    EXPECT_EQ(zeroed(), (std::vector<bool>{true, false, true, true, true, false, false}));
    // The locations are not touched.
    EXPECT_EQ(state().RECEIVER_LIST[0].LOCATION, (Vec3{5, 5, 0.05f}));
}

TEST_F(ReceiversInsideWallsTest, LayeredWallsAndEveryNormalAreTested) {
    // A wall in the plane x = 2 (in-plane axes y, z) and a layered wall in y = 4 (x, z).
    add_solid({{2, 0, 0}, {2, 3, 2.5f}, 0.5f, {1, 0, 0}, 2.25f, 1.75f});
    add_layered({{0, 4, 0}, {6, 4, 3}, 0.5f, {0, 1, 0}, 4.25f, 3.75f});
    // In order: on a face and a corner of the solid wall; past its y edge of 3; on the lower face
    // (3.75) and top edge of the layered wall; just below that face; before its x edge of 0. The
    // two walls use different in-plane axes, so a mix-up of axes would change the flags.
    place({{2.25f, 3, 2.5f}, {2.0f, 3.1f, 1}, {3, 3.75f, 3}, {3, 3.7f, 1}, {-0.1f, 4, 1}});
    THE_RECEIVERS::ZERO_RECEIVERS_INSIDE_WALLS();
    EXPECT_EQ(zeroed(), (std::vector<bool>{true, false, true, false, false}));
}

// A point is inside when it lies between the first and the far corner in that order. With 10 first
// and 0 last, 5 would have to be at least 10 and at most 0, so nothing matches, not even the
// corners themselves.
TEST_F(ReceiversInsideWallsTest, PanelWithCornersInReverseOrderZeroesNothing) {
    add_solid({{10, 10, 0}, {0, 0, 0}, 0.1f, {0, 0, 1}, 0.05f, -0.05f});
    place({{5, 5, 0}, {10, 10, 0}, {0, 0, 0}});
    THE_RECEIVERS::ZERO_RECEIVERS_INSIDE_WALLS();
    EXPECT_EQ(zeroed(), (std::vector<bool>{false, false, false}));
}

// No wall is defined here, so the clearing does not depend on location.
TEST_F(ReceiversInsideWallsTest, ZeroReceiverFieldsClearsEveryReceiver) {
    place({{1, 1, 1}, {2, 2, 2}});
    THE_RECEIVERS::ZERO_RECEIVER_FIELDS();
    EXPECT_EQ(zeroed(), (std::vector<bool>{true, true}));
}

// ---- The receiver check ----------------------------------------------------------------

TEST_F(ReceiversTest, RunWithoutReceiversStops) {
    expect_fatal([] { THE_RECEIVERS::CHECK_FOR_RECEIVERS(); },
                 {"", " Error: please define some \"receivers\" where ",
                  "        WAVIX will calculate the field.", ""});
    deck({"POINT A 0 0 0", "RCVRPOINT A"});
    // Drops what the deck may have printed, so the empty text below speaks for CHECK_FOR_RECEIVERS
    // alone.
    clear_console();
    EXPECT_NO_THROW(THE_RECEIVERS::CHECK_FOR_RECEIVERS());
    EXPECT_EQ(console_text(), "");
}

TEST_F(ReceiversTest, TotalFieldIsTheRootSumOfTheComponentModuli) {
    // The component moduli are 5, 2 and 1, so the total is sqrt(25 + 4 + 1) = sqrt(30), and not
    // their plain sum of 8.
    const CVec3 f{{3, 4}, {0, -2}, {-1, 0}};
    EXPECT_EQ(THE_RECEIVERS::MODULUS(f.x), 5.0f);
    EXPECT_FLOAT_EQ(THE_RECEIVERS::TOTAL_FIELD(f), REAL(std::sqrt(30.0)));
    EXPECT_EQ(THE_RECEIVERS::TOTAL_FIELD(CVec3{}), 0.0f);
}

}  // namespace

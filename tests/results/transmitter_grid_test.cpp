/*
 * Checks transmitter grids from the deck command that lays out the positions, through the
 * wall-distance warnings and the maximum field saved for a position, to the tables and the plan
 * outline. The steps share module state: the command fills the position list, SAVE_MAX_FIELD adds
 * results from the current receivers, and WRITE_XMIT_LOCATION_FIELDS turns them into files in the
 * working directory. Tests either run deck lines or fill that state by hand. Grids and panels
 * append, so the expected counts need empty state at the start, and loops over several decks reset
 * it in between.
 */
#include "results/transmitter_grid.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/basic_problem_data.h"
#include "reports/graphics.h"
#include "results/receivers.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"
#include "support/wavix_test.h"

namespace {

using TRANSMITTER_GRID::state;

// Fixture with direct access to the position list and the floor plan, so that a test can place
// panels without the deck commands that would derive their geometry.
class TransmitterGridTest : public WavixTest {
  protected:
    static std::vector<Vec3> locations() {
        std::vector<Vec3> result;
        // Bounded by the counter, not by the vector's size, so a counter that disagrees with the
        // expected number shows up in the comparison.
        for (int i = 0; i < state().NUM_GRID_XMITTERS; ++i) {
            result.push_back(state().GRID_XMITTER_LIST[i].LOCATION);
        }
        return result;
    }

    // A solid panel whose geometry is given directly (normal, faces and all).
    static void add_panel(const Vec3& p1, const Vec3& p2, REAL thickness, const Vec3& normal,
                          bool layered = false) {
        WALL_GEOMETRY g;
        g.POINT1 = p1;
        g.POINT2 = p2;
        g.THICKNESS = thickness;
        g.NORMAL = normal;
        // The plan keeps a counter beside each vector of walls. Both are updated here so that they
        // agree; the other fields of the record stay at their defaults.
        THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
        if (layered) {
            LAYERED_WALL_RECORD w;
            w.GEOMETRY = g;
            plan.LAYERED_WALLS.push_back(w);
            ++plan.NUM_LAYERED_WALLS;
        } else {
            SOLID_WALL_RECORD w;
            w.GEOMETRY = g;
            plan.SOLID_WALLS.push_back(w);
            ++plan.NUM_SOLID_WALLS;
        }
    }

    static int count_lines(const std::vector<std::string>& lines, const std::string& text) {
        int n = 0;
        // Whole lines are compared, blanks included, and each match adds 1.
        for (const std::string& l : lines) n += l == text;
        return n;
    }
};

// ---- The grid command ------------------------------------------------------------

TEST_F(TransmitterGridTest, GridOfFifteenPositionsIsStoredColumnByColumn) {
    // The separation is in centimetres. Along x, 1 m / 0.5 m is 2 steps and so 3 columns; along y,
    // 2 m / 0.5 m is 4 steps and so 5 rows.
    deck({"POINT A 0 0 1.5", "POINT B 1 2 1.5", "XMITGRID A B 50"});
    const TRANSMITTER_GRID::State& s = state();
    EXPECT_EQ(s.XMIT_GRID_FLAG, 1);
    EXPECT_EQ(s.XMIT_PLANE, FixedText<2>("xy"));
    EXPECT_EQ(s.NUMU, 3);
    EXPECT_EQ(s.NUMV, 5);
    ASSERT_EQ(s.NUM_GRID_XMITTERS, 15);
    EXPECT_FLOAT_EQ(s.SEPARATION, 0.5f);
    std::vector<Vec3> expected;
    // The row index runs fastest: position (c, r) sits at index 5c + r, so (1, 2) is entry 7.
    // Multiples of 0.5 are exact in single precision, which allows the comparison with ==.
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 5; ++r) expected.push_back({0.5f * c, 0.5f * r, 1.5f});
    }
    EXPECT_EQ(locations(), expected);
}

TEST_F(TransmitterGridTest, BothSpellingsAndEitherCornerOrderGiveTheSameGrid) {
    deck({"POINT A 0 0 1.5", "POINT B 1 2 1.5"});
    std::vector<std::vector<Vec3>> grids;
    for (const char* line :
         {"XMITGRID A B 50", "XMIT_GRID A B 50", "XMITGRID B,A,50", "XMIT_GRID B A 50"}) {
        // Clears the grid but not the named points, so A and B from the first deck still serve.
        // Without it each line would append to the grid before it.
        TRANSMITTER_GRID::reset();
        deck({line});
        grids.push_back(locations());
    }
    for (const auto& g : grids) EXPECT_EQ(g, grids.front());
}

TEST_F(TransmitterGridTest, VerticalPlanesKeepTheSharedCoordinate) {
    struct Case {
        const char* p1;
        const char* p2;
        const char* plane;
        std::vector<Vec3> expected;
    };
    // The first case names the corner with the larger x first, yet the positions start at x = 0.
    // In the second, 2.5 m holds two whole steps and 1.5 m one, which makes 3 columns of 2 rows.
    const std::vector<Case> cases = {
        // "xz": u = x, v = z, y fixed.
        {"POINT A 1 4 0", "POINT B 0 4 1", "xz", {{0, 4, 0}, {0, 4, 1}, {1, 4, 0}, {1, 4, 1}}},
        // "yz": u = y, v = z, x fixed; the end is not reached exactly (2.5 m, step 1 m).
        {"POINT A 3 0 0",
         "POINT B 3 2.5 1.5",
         "yz",
         {{3, 0, 0}, {3, 0, 1}, {3, 1, 0}, {3, 1, 1}, {3, 2, 0}, {3, 2, 1}}},
    };
    for (const Case& c : cases) {
        // The cases give A and B new coordinates, so the named points have to go as well as the
        // grid.
        WAVIX::RESET_ALL_MODULES();
        deck({c.p1, c.p2, "XMITGRID A B 100"});
        EXPECT_EQ(state().XMIT_PLANE, FixedText<2>(c.plane)) << c.plane;
        EXPECT_EQ(locations(), c.expected) << c.plane;
    }
}

TEST_F(TransmitterGridTest, SecondGridAppendsAndDescribesItselfOnly) {
    // The first grid is 2 by 2 in the xy plane. C and D share x = 5, so the second lies in "yz": y
    // from 5 to 7 gives 3 columns, z from 2 to 3 gives 2 rows.
    deck({"POINT A 0 0 1", "POINT B 1 1 1", "POINT C 5 5 2", "POINT D 5 7 3", "XMITGRID A B 100",
          "XMITGRID C D 100"});
    // Plane, shape and start values in the state are those of the latest command, while the
    // position list holds both grids: entries 0 to 3 from the first, 4 to 9 from the second.
    const TRANSMITTER_GRID::State& s = state();
    EXPECT_EQ(s.NUM_GRID_XMITTERS, 4 + 6);
    EXPECT_EQ(s.XMIT_PLANE, FixedText<2>("yz"));
    EXPECT_EQ(s.NUMU, 3);
    EXPECT_EQ(s.NUMV, 2);
    EXPECT_FLOAT_EQ(s.UST, 5);
    EXPECT_FLOAT_EQ(s.VST, 2);
    EXPECT_EQ(s.GRID_XMITTER_LIST[3].LOCATION, (Vec3{1, 1, 1}));
    EXPECT_EQ(s.GRID_XMITTER_LIST[4].LOCATION, (Vec3{5, 5, 2}));
}

TEST_F(TransmitterGridTest, CommandErrorsStopWithTheirMessages) {
    // A and C differ in all three coordinates, so no plane holds both. A and B share z and are a
    // valid pair, which leaves the separation as the cause in the first two cases.
    deck({"POINT A 0 0 1.5", "POINT B 1 2 1.5", "POINT C 1 2 3", "POINT D 1 0 0", "POINT E 1 0 2"});
    struct Case {
        std::string line;
        std::vector<std::string> messages;
    };
    // A line that cannot be read is echoed after one blank and filled up to 120 characters.
    // "XMITGRID A B FIFTY" has 18, so 102 blanks follow; the line without a separation has 12, so
    // 108 follow.
    const std::vector<Case> cases = {
        {"XMITGRID A B 0",
         {" Fatal error: the separation of the transmitter",
          " locations in the XMITGRID cannot be negative ", " or zero."}},
        {"XMITGRID A B -10",
         {" Fatal error: the separation of the transmitter",
          " locations in the XMITGRID cannot be negative ", " or zero."}},
        {"XMITGRID A C 50",
         {" Fatal Error: The grid of transmit locations must", " lie on an xy, xz or yz plane."}},
        // One corner twice: x is shared, so the plane is "yz", and y and z are shared too.
        {"XMITGRID D D 50",
         {" Fatal Error: the transmit grid cannot have ", " zero size in y or in z."}},
        {"XMITGRID A B FIFTY",
         {" Fatal error! Cannot read input line:",
          " XMITGRID A B FIFTY" + std::string(120 - 18, ' ')}},
        {"XMITGRID A B",
         {" Fatal error! Cannot read input line:", " XMITGRID A B" + std::string(120 - 12, ' ')}},
    };
    for (const Case& c : cases) {
        TRANSMITTER_GRID::reset();
        expect_fatal([&] { deck({c.line}); }, c.messages);
        // The flag is 1 after the reset and the failed command, so it is set before the stop: a
        // rejected command still marks the run as a grid run.
        EXPECT_EQ(state().XMIT_GRID_FLAG, 1) << c.line;
    }
}

// Corners that share two coordinates: the positions on the line between them, as a grid
// of one row or one column, horizontal lines in the xy plane (where the plan shows them).
TEST_F(TransmitterGridTest, StraightLineOfPositionsIsAGridOfOneRowOrColumn) {
    struct Case {
        std::string p1, p2;
        std::string plane;
        int columns, rows, axis;
        std::vector<Vec3> expected;
    };
    // Both horizontal lines also share a second coordinate with another plane, but "xy" has to
    // win. The vertical one shares x and y and falls to "yz", with its single column in y and
    // three rows in z. The axis is 0, 1 or 2 for x, y or z.
    const std::vector<Case> cases = {
        {"POINT A 2 0 1.5",
         "POINT B 0 0 1.5",
         "xy",
         3,
         1,
         0,
         {{0, 0, 1.5f}, {1, 0, 1.5f}, {2, 0, 1.5f}}},
        {"POINT A 1 0 1.5",
         "POINT B 1 2.5 1.5",
         "xy",
         1,
         3,
         1,
         {{1, 0, 1.5f}, {1, 1, 1.5f}, {1, 2, 1.5f}}},
        {"POINT A 1 0 0", "POINT B 1 0 2", "yz", 1, 3, 2, {{1, 0, 0}, {1, 0, 1}, {1, 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p1 + " " + c.p2);
        WAVIX::RESET_ALL_MODULES();
        deck({c.p1, c.p2, "XMITGRID A B 100"});
        const TRANSMITTER_GRID::State& s = state();
        EXPECT_EQ(s.XMIT_PLANE, FixedText<2>(c.plane));
        EXPECT_EQ(s.NUMU, c.columns);
        EXPECT_EQ(s.NUMV, c.rows);
        EXPECT_EQ(locations(), c.expected);
        ASSERT_EQ(s.GRID_LINES.size(), 1u);
        EXPECT_EQ(s.GRID_LINES[0].LINE_AXIS, c.axis);
        // Three in each case: 2 m holds two steps of 1 m, and so does 2.5 m, whose last half metre
        // gets no position.
        EXPECT_EQ(s.GRID_LINES[0].COUNT, 3);
    }
}

// A line of positions writes MIF.TBL as a table of one row: a column record and one point
// record per position.
TEST_F(TransmitterGridTest, MifTableOfALineHasOnePointPerColumn) {
    deck({"POINT A 0 0 1.5", "POINT B 2 0 1.5", "XMITGRID A B 100"});
    for (int k = 0; k < 3; ++k) state().GRID_XMITTER_LIST[k].MAX_FIELD = REAL(k + 1);
    TRANSMITTER_GRID::WRITE_XMIT_LOCATION_FIELDS();
    const std::vector<std::string> lines = file_lines("MIF.TBL");
    // After the 39 header lines come 3 columns, each with one column record and one point record:
    // 6 lines.
    ASSERT_EQ(lines.size(), 39u + 6);
    EXPECT_EQ(lines[36], "XTITLE         Distance in x");
    EXPECT_EQ(lines[37], "YTITLE         Distance in y");
    const std::vector<std::string> data(lines.begin() + 39, lines.end());
    // A column record holds x alone; a point record holds y, here 0, and then the field.
    const std::vector<std::string> expected = {" 0.0000E+00", " 0.0000E+00 0.1000E+01",
                                               " 0.1000E+01", " 0.0000E+00 0.2000E+01",
                                               " 0.2000E+01", " 0.0000E+00 0.3000E+01"};
    EXPECT_EQ(data, expected);
}

TEST_F(TransmitterGridTest, EachGridLineKeepsItsShapeAndItsPositions) {
    deck({"POINT A 0 0 1", "POINT B 1 1 1", "POINT C 5 5 2", "POINT D 5 7 3", "XMITGRID A B 100",
          "XMITGRID C D 100"});
    const std::vector<TRANSMITTER_GRID::GRID_LINE>& grids = state().GRID_LINES;
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(grids[0].PLANE, FixedText<2>("xy"));
    // Columns and rows in one number: 22 is 2 by 2, and 32 below is 3 by 2.
    EXPECT_EQ(grids[0].NUMU * 10 + grids[0].NUMV, 22);
    EXPECT_EQ(grids[0].FIRST, 1);
    EXPECT_EQ(grids[0].COUNT, 4);
    EXPECT_EQ(grids[1].PLANE, FixedText<2>("yz"));
    EXPECT_EQ(grids[1].NUMU * 10 + grids[1].NUMV, 32);
    // FIRST counts from 1 over all grids: the first grid takes 1 to 4, so the second begins at 5,
    // which is index 4 in the list.
    EXPECT_EQ(grids[1].FIRST, 5);
    EXPECT_EQ(grids[1].COUNT, 6);
    EXPECT_FLOAT_EQ(grids[1].SEPARATION, 1);
    // A grid that extends in two directions has no line axis, marked by -1.
    EXPECT_EQ(grids[0].LINE_AXIS, -1);
}

// ---- Transmitters too close to a wall ----------------------------------------------

TEST_F(TransmitterGridTest, WarningBlockHasItsEightLines) {
    BASIC_PROBLEM_DATA::state().TOLERANCE = 0.125f;
    // The corners lie on the mid-plane x = 2. The source is 0.25 m from it, inside the limit of
    // (0.5 + 0.125) / 2 = 0.3125 m, so exactly one block is due. The last line prints TOLERANCE as
    // it is set here, not a value worked out from a wavelength.
    add_panel({2, 0, 0}, {2, 4, 3}, 0.5f, {1, 0, 0});
    SOURCE_BASE_CLASS::state().SOURCE_LOCATION = {2.25f, 1, 1.5f};
    TRANSMITTER_GRID::VERIFY_TRANSMITTER_POSITIONS();
    const std::vector<std::string> expected = {
        " Warning: source too close to a wall panel!",
        " Source location:    2.250000       1.000000       1.500000    ",
        " Panel corners: ",
        " Point 1:    2.000000      0.0000000E+00  0.0000000E+00",
        " Point 2:    2.000000       4.000000       3.000000    ",
        " Sources must be further than one-hundredth of a",
        " wavelength from the surface of wall panels.",
        " One hundredth wavlength =   0.1250000    ",
    };
    EXPECT_EQ(console_lines(), expected);
}

TEST_F(TransmitterGridTest, WarningBoundaryIsHalfOfThicknessPlusTolerance) {
    // Half of (0.5 + 0.125) is 0.3125 m from the mid-plane x = 2; the panel spans
    // y 0..4, z 0..3, edges included.
    BASIC_PROBLEM_DATA::state().TOLERANCE = 0.125f;
    add_panel({2, 0, 0}, {2, 4, 3}, 0.5f, {1, 0, 0});
    struct Case {
        Vec3 at;
        bool warned;
    };
    // The limit itself still warns, on either side of the panel, and the next float beyond it does
    // not; 2.3125 and 1.6875 are exact in binary, so rounding cannot blur the edge. The last three
    // points lie on the mid-plane but just past an edge in y or z, and get no warning.
    const std::vector<Case> cases = {
        {{2.3125f, 1, 1}, true},
        {{1.6875f, 1, 1}, true},
        {{std::nextafter(2.3125f, 3.0f), 1, 1}, false},
        {{std::nextafter(1.6875f, 1.0f), 1, 1}, false},
        {{2, 0, 0}, true},
        {{2, 4, 3}, true},
        {{2, -0.001f, 1}, false},
        {{2, 1, 3.001f}, false},
        {{2, 4.001f, 1}, false},
    };
    for (const Case& c : cases) {
        // The console gathers output over the loop, so it is emptied for the count to belong to
        // this point alone.
        clear_console();
        SOURCE_BASE_CLASS::state().SOURCE_LOCATION = c.at;
        TRANSMITTER_GRID::VERIFY_TRANSMITTER_POSITIONS();
        EXPECT_EQ(count_lines(console_lines(), " Warning: source too close to a wall panel!"),
                  c.warned ? 1 : 0)
            << c.at.x << " " << c.at.y << " " << c.at.z;
    }
}

TEST_F(TransmitterGridTest, OneBlockPerPanelSolidBeforeLayered) {
    BASIC_PROBLEM_DATA::state().TOLERANCE = 0.01f;
    // Added before the solid panel but reported after it, so the order of the blocks comes from
    // the kind of wall and not from the order of adding. The source at (0, 0, 1) lies on the
    // mid-plane of both; the third panel is 2 m above.
    add_panel({0, 0, 0}, {4, 0, 3}, 0.2f, {0, 1, 0}, /*layered=*/true);
    add_panel({0, -1, 0}, {0, 1, 3}, 0.2f, {1, 0, 0});
    add_panel({-5, -5, 3}, {5, 5, 3}, 0.2f, {0, 0, 1});  // far away
    SOURCE_BASE_CLASS::state().SOURCE_LOCATION = {0, 0, 1};
    TRANSMITTER_GRID::VERIFY_TRANSMITTER_POSITIONS();
    const std::vector<std::string> lines = console_lines();
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[3], " Point 1:   0.0000000E+00  -1.000000      0.0000000E+00");
    EXPECT_EQ(lines[11], " Point 1:   0.0000000E+00  0.0000000E+00  0.0000000E+00");
}

TEST_F(TransmitterGridTest, GridRunTestsEveryPositionButNotTheDeckSource) {
    BASIC_PROBLEM_DATA::state().TOLERANCE = 0.01f;
    add_panel({2, 0, 0}, {2, 4, 3}, 0.2f, {1, 0, 0});
    SOURCE_BASE_CLASS::state().SOURCE_LOCATION = {2, 1, 1};  // inside, but not tested
    TRANSMITTER_GRID::State& s = state();
    // With the flag set, the check goes through the position list instead of SOURCE_LOCATION,
    // which would otherwise give a third block.
    s.XMIT_GRID_FLAG = 1;
    // The limit is (0.2 + 0.01) / 2 = 0.105 m from x = 2. The first position is 0.05 m away and
    // the third on the plane, so both warn; the second is 1 m away and does not.
    for (Vec3 at : {Vec3{2.05f, 1, 1}, Vec3{1, 1, 1}, Vec3{2, 2, 2}}) {
        s.GRID_XMITTER_LIST.push_back({at, 0});
        ++s.NUM_GRID_XMITTERS;
    }
    TRANSMITTER_GRID::VERIFY_TRANSMITTER_POSITIONS();
    const std::vector<std::string> lines = console_lines();
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[1], " Source location:    2.050000       1.000000       1.000000    ");
    EXPECT_EQ(lines[9], " Source location:    2.000000       2.000000       2.000000    ");
}

// ---- Largest field per position ------------------------------------------------------

TEST_F(TransmitterGridTest, SaveMaxFieldKeepsTheLargestTotalField) {
    TRANSMITTER_GRID::State& s = state();
    s.GRID_XMITTER_LIST.resize(2);
    s.NUM_GRID_XMITTERS = 2;
    THE_RECEIVERS::State& r = THE_RECEIVERS::state();
    using C = COMPLEX;
    // The three complex components combine as the root of the sum of their squared magnitudes. The
    // second receiver gives 0.01 + 0.04 + 0.09 + 0.16 + 0.25 = 0.55, a total of 0.742, more than
    // its largest component of 0.64.
    const std::vector<CVec3> fields = {
        {C(0.3f, 0.4f), C(0, 0), C(0, 0)},             // 0.5
        {C(0.1f, -0.2f), C(0, 0.3f), C(-0.4f, 0.5f)},  // sqrt(0.55)
        {C(0, 0), C(0, 0), C(0, 0)},
    };
    for (const CVec3& f : fields) r.RECEIVER_LIST.push_back({Vec3{}, f});
    r.NUM_RECEIVERS = 3;
    // Positions are passed counting from 1, so 2 fills index 1 and must leave index 0 alone.
    TRANSMITTER_GRID::SAVE_MAX_FIELD(2);
    EXPECT_NEAR(s.GRID_XMITTER_LIST[1].MAX_FIELD, std::sqrt(0.55), 1e-7);
    EXPECT_EQ(s.GRID_XMITTER_LIST[0].MAX_FIELD, 0);

    for (RECEIVER_RECORD& rec : r.RECEIVER_LIST) rec.FIELD = {};
    // An old value larger than the new fields: the call has to replace it, not take the larger of
    // the two.
    s.GRID_XMITTER_LIST[0].MAX_FIELD = 7;
    TRANSMITTER_GRID::SAVE_MAX_FIELD(1);
    EXPECT_EQ(s.GRID_XMITTER_LIST[0].MAX_FIELD, 0);
}

TEST_F(TransmitterGridTest, ReceiverInsideAWallStillCountsButHasNoFieldInItsRow) {
    // The floor slab holds the receiver at z = 0; a grid run does not zero it for the
    // maximum, while its row of XMITFIELDS.npy gives it 0, as RCVR.DAT does.
    add_panel({0, 0, -0.1f}, {10, 10, -0.1f}, 0.2f, {0, 0, 1});
    TRANSMITTER_GRID::State& s = state();
    s.GRID_XMITTER_LIST.resize(1);
    s.NUM_GRID_XMITTERS = 1;
    THE_RECEIVERS::State& r = THE_RECEIVERS::state();
    r.RECEIVER_LIST.push_back({Vec3{1, 1, 0}, CVec3{COMPLEX(2, 0), {}, {}}});
    r.RECEIVER_LIST.push_back({Vec3{1, 1, 1}, CVec3{COMPLEX(1, 0), {}, {}}});
    r.NUM_RECEIVERS = 2;
    // The maximum takes the 2 V/m of the receiver on the slab's upper face, z = -0.1 + 0.2 / 2 =
    // 0, while the stored row has 0 in that place and keeps one entry per receiver.
    TRANSMITTER_GRID::SAVE_MAX_FIELD(1);
    EXPECT_EQ(s.GRID_XMITTER_LIST[0].MAX_FIELD, 2);
    EXPECT_EQ(s.POSITION_FIELDS, (std::vector<REAL>{0, 1}));
}

// ---- Received-power statistics (XMITSTATS.DAT) ------------------------------------------

TEST_F(TransmitterGridTest, ReceivedPowerOfTheFreeSpaceDipoleIsFriis) {
    // A half-wave dipole radiating Pt: I from Pt = 0.609 eta0 I^2 / (2 pi), broadside
    // |E| = eta0 I / (2 pi r). An isotropic antenna at r receives Pt (lambda/(4 pi r))^2 G
    // with the dipole's gain G = 1/0.609 = 1.64.
    const double pi = 3.14159265358979323846;
    BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    basic.WAVE = 0.125f;
    basic.ETA0 = 376.7303f;
    const double pt = 0.1, eta0 = basic.ETA0, wave = basic.WAVE;
    // The first relation above solved for I. At r = 3 m it leads to a field of 1.046 V/m and about
    // -27.44 dBm by both routes. They differ by some 0.005 dB, because 1 / 0.609 is 1.642 and not
    // 1.64, hence the tolerance of 0.01.
    const double current = std::sqrt(pt * 2 * pi / (0.609 * eta0));
    for (const double r : {0.5, 3.0, 40.0}) {
        const double e = eta0 * current / (2 * pi * r);
        const double friis = pt * std::pow(wave / (4 * pi * r), 2) * 1.64;
        EXPECT_NEAR(TRANSMITTER_GRID::RECEIVED_POWER_DBM(e), 10 * std::log10(friis * 1e3), 0.01)
            << "r = " << r;
    }
    // No field has no logarithm, so the marker value stands in for minus infinity.
    EXPECT_EQ(TRANSMITTER_GRID::RECEIVED_POWER_DBM(0), NO_FIELD_DBM);
}

TEST_F(TransmitterGridTest, PowerLevelsAreReachedByTheirShareOfReceivers) {
    const auto dbm = [](double milliwatts) { return 10 * std::log10(milliwatts); };
    // 20 receivers of 1 to 20 mW, in no order: 19 reach 2 mW, 18 reach 3 mW, 10 reach 11 mW.
    std::vector<double> watts;
    // Even values downwards, then odd ones upwards, so a function that relied on sorted input
    // would fail.
    for (int k = 20; k >= 1; k -= 2) watts.push_back(k * 1e-3);
    for (int k = 1; k <= 19; k += 2) watts.push_back(k * 1e-3);
    POWER_STATISTICS q = TRANSMITTER_GRID::POWER_STATISTICS_OF(watts);
    EXPECT_NEAR(q.P95, dbm(2), 1e-9);
    EXPECT_NEAR(q.P90, dbm(3), 1e-9);
    EXPECT_NEAR(q.P50, dbm(11), 1e-9);
    // The average is taken over the powers and only then turned into dBm: (1 + ... + 20) / 20 =
    // 10.5 mW. Averaging the levels in dBm would give less.
    EXPECT_NEAR(q.MEAN, dbm(10.5), 1e-9);
    EXPECT_NEAR(q.MAX, dbm(20), 1e-9);

    // One receiver: every level is its power. Receivers without field sit below all.
    q = TRANSMITTER_GRID::POWER_STATISTICS_OF({4e-3});
    EXPECT_NEAR(q.P95, dbm(4), 1e-9);
    EXPECT_NEAR(q.P50, dbm(4), 1e-9);
    // Half of four receivers is two, but only one has a field, so even P50 is the marker. The mean
    // still counts all four: 8 mW / 4 = 2 mW.
    q = TRANSMITTER_GRID::POWER_STATISTICS_OF({0, 0, 8e-3, 0});
    EXPECT_EQ(q.P90, NO_FIELD_DBM);
    EXPECT_EQ(q.P50, NO_FIELD_DBM);
    EXPECT_NEAR(q.MEAN, dbm(2), 1e-9);
    EXPECT_NEAR(q.MAX, dbm(8), 1e-9);
    EXPECT_EQ(TRANSMITTER_GRID::POWER_STATISTICS_OF({}).MAX, NO_FIELD_DBM);
}

TEST_F(TransmitterGridTest, StatisticsFileHasOneRecordPerPositionAndLeavesWallsOut) {
    // The receiver at z = 0 lies in the floor slab: its strong field is left out.
    add_panel({0, 0, -0.1f}, {10, 10, -0.1f}, 0.2f, {0, 0, 1});
    BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    basic.WAVE = 0.125f;
    basic.ETA0 = 376.7303f;
    basic.DAY = " 5-Mar-2003";
    basic.INPUT_FILE = "office.wvi";
    // B is only 0.5 m away in y, less than one step, so the grid has two columns and a single row.
    deck({"POINT A 0 0 2", "POINT B 1 0.5 2", "XMITGRID A B 100"});
    ASSERT_EQ(state().NUM_GRID_XMITTERS, 2);
    THE_RECEIVERS::State& r = THE_RECEIVERS::state();
    r.RECEIVER_LIST.push_back({Vec3{1, 1, 0}, CVec3{COMPLEX(50, 0), {}, {}}});
    r.RECEIVER_LIST.push_back({Vec3{1, 1, 1}, CVec3{COMPLEX(0, 1), {}, {}}});
    r.RECEIVER_LIST.push_back({Vec3{2, 1, 1}, CVec3{{}, COMPLEX(0.6f, 0.8f), {}}});
    r.NUM_RECEIVERS = 3;
    // Both receivers outside the slab have a magnitude of 1 V/m, the second from 0.6 and 0.8, so
    // all five figures of the first record are equal.
    TRANSMITTER_GRID::SAVE_MAX_FIELD(1);
    // The receivers are overwritten for the next position, so each call has to keep what the table
    // written at the end needs. Here 95 and 90 % both need two receivers, and one has no field, so
    // the marker appears; 50 % needs one, at -47.82 dBm. The mean is half that power, 3.01 dB
    // lower.
    r.RECEIVER_LIST[1].FIELD = CVec3{COMPLEX(0.1f, 0), {}, {}};
    r.RECEIVER_LIST[2].FIELD = CVec3{};
    TRANSMITTER_GRID::SAVE_MAX_FIELD(2);
    TRANSMITTER_GRID::WRITE_XMIT_LOCATION_FIELDS();

    // 1 V/m at 0.125 m: 1 * 0.125^2 / (8 pi 376.7303) W = -27.82 dBm; 0.1 V/m: -47.82.
    const std::vector<std::string> expected = {
        "CM XMITSTATS.DAT: received power over the receivers for each transmitter position",
        "CM Input File: office.wvi      Date:  5-Mar-2003",
        "CM Power in dBm for an isotropic receiving antenna: P = |E|**2 lambda**2/(8 pi eta0)",
        "CM P95, P90, P50: the power reached or exceeded by 95, 90 and 50 % of the receivers",
        "CM Mean: the mean power; Max: the largest. Receivers inside walls are left out.",
        "CM -999.99 stands for no field.",
        "CM   No.      x(m)      y(m)      z(m)  P95(dBm)  P90(dBm)  P50(dBm) Mean(dBm)  Max(dBm)",
        "       1     0.000     0.000     2.000    -27.82    -27.82    -27.82    -27.82    -27.82",
        "       2     1.000     0.000     2.000   -999.99   -999.99    -47.82    -50.83    -47.82",
    };
    EXPECT_EQ(file_lines("XMITSTATS.DAT"), expected);
}

// ---- MIF.TBL ---------------------------------------------------------------------------

std::vector<std::string> mif_header(const std::string& day, const std::string& input) {
    // The 39 header records for a grid in the xz plane; only the date and the input name vary.
    // Trailing blanks are part of the comparison. The axis titles stand at index 36 and 37 and the
    // data begins after END, at index 39, which other tests use.
    return {
        "MIF.TBL       ",
        "CM",
        "CM",
        "CM TBL FILE CREATED BY PROGRAM WAVIX",
        "CM",
        "CM Date: " + day,
        "CM",
        "CM Input File: " + input,
        "CM",
        "CM",
        "CM",
        "CM",
        "CM This file contains the maximum field over all the ",
        "CM receiver locations at each transmitter location over",
        "CM a grid of transmitter locations.  The coordinates in this",
        "CM file are the coordinates of each transmitter location.  ",
        "CM The field is the largest field found for all receiver",
        "CM positions when the transmitter is at the given location.",
        "CM",
        "CM",
        "SQUARE    1",
        "COLOR HOT-SCALE SPECTRUM",
        "ZTITLE         Electric Field Strength (V/m)       ",
        "TITLE1 Electric Field Strengths Computed by Program WAVIX",
        "TITLE2 Maximum receiver field over a transmitter grid.",
        "TITLE2 Using Input File: " + input,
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
        "YTITLE         Distance in z",
        "END  ",
    };
}

TEST_F(TransmitterGridTest, MifTableHasItsHeaderAndOneRecordPerColumnAndPosition) {
    // Filled by hand, with the locations left empty: the coordinates in the table must come from
    // the start values and the separation. Columns lie at 1 and 1.5, rows at -0.25, 0.25 and 0.75,
    // and the fields 0.001 to 0.006 follow column by column.
    TRANSMITTER_GRID::State& s = state();
    s.XMIT_PLANE = "xz";
    s.NUMU = 2;
    s.NUMV = 3;
    s.SEPARATION = 0.5f;
    s.UST = 1;
    s.VST = -0.25f;
    for (int k = 0; k < 6; ++k) s.GRID_XMITTER_LIST.push_back({Vec3{}, 0.001f * (k + 1)});
    s.NUM_GRID_XMITTERS = 6;
    BASIC_PROBLEM_DATA::state().DAY = " 5-Mar-2003";
    BASIC_PROBLEM_DATA::state().INPUT_FILE = "office.wvi";

    TRANSMITTER_GRID::WRITE_XMIT_LOCATION_FIELDS();
    // The input name appears filled with blanks to 14 characters.
    std::vector<std::string> expected = mif_header(" 5-Mar-2003", "office.wvi    ");
    for (const char* data : {" 0.1000E+01", "-0.2500E+00 0.1000E-02", " 0.2500E+00 0.2000E-02",
                             " 0.7500E+00 0.3000E-02", " 0.1500E+01", "-0.2500E+00 0.4000E-02",
                             " 0.2500E+00 0.5000E-02", " 0.7500E+00 0.6000E-02"}) {
        expected.push_back(data);
    }
    EXPECT_EQ(file_lines("MIF.TBL"), expected);
    // The last record must end its line too, which the list of lines alone might not show.
    EXPECT_EQ(read_file("MIF.TBL").back(), '\n');
}

TEST_F(TransmitterGridTest, TwoGridsLayTheFirstMaximaOnTheLastGrid) {
    // A to B makes 3 by 3 positions in xy; C and D share x = 5 and make 2 by 2 in yz, 13 in all.
    deck({"POINT A 0 0 1", "POINT B 2 2 1", "POINT C 5 0 0", "POINT D 5 1 1", "XMITGRID A B 100",
          "XMITGRID C D 100"});
    ASSERT_EQ(state().NUM_GRID_XMITTERS, 9 + 4);
    for (int k = 0; k < 13; ++k) state().GRID_XMITTER_LIST[k].MAX_FIELD = REAL(k + 1);
    TRANSMITTER_GRID::WRITE_XMIT_LOCATION_FIELDS();
    const std::vector<std::string> lines = file_lines("MIF.TBL");
    // The table has the shape and axis titles of the last grid: 2 column records and 4 point
    // records after the header. Its values 1 to 4 are the first four entries of the position list.
    ASSERT_EQ(lines.size(), 39u + 2 + 4);
    EXPECT_EQ(lines[36], "XTITLE         Distance in y");
    EXPECT_EQ(lines[37], "YTITLE         Distance in z");
    const std::vector<std::string> data(lines.begin() + 39, lines.end());
    const std::vector<std::string> expected = {
        " 0.0000E+00", " 0.0000E+00 0.1000E+01", " 0.1000E+01 0.2000E+01",
        " 0.1000E+01", " 0.0000E+00 0.3000E+01", " 0.1000E+01 0.4000E+01"};
    EXPECT_EQ(data, expected);
}

TEST_F(TransmitterGridTest, EmptyGridWritesTheHeaderOnly) {
    TRANSMITTER_GRID::WRITE_XMIT_LOCATION_FIELDS();
    EXPECT_EQ(file_lines("MIF.TBL").size(), 39u);
}

TEST_F(TransmitterGridTest, MifTableThatCannotBeWrittenStopsTheRun) {
    // A directory of that name makes opening the file for writing fail.
    std::filesystem::create_directory("MIF.TBL");
    expect_fatal([] { TRANSMITTER_GRID::WRITE_XMIT_LOCATION_FIELDS(); },
                 {" Fatal error: cannot create the file MIF.TBL"});
}

TEST_F(TransmitterGridTest, DeleteRemovesOnlyTheGridsTables) {
    TRANSMITTER_GRID::DELETE_XMIT_FILES();  // nothing there: no error
    // The first three names belong to the transmitter grid and must go. ET.TBL and UPDATE.DAT lie
    // beside them and must survive.
    write_file("MIF.TBL", "old\n");
    write_file("XMITSTATS.DAT", "old\n");
    write_file("XMITFIELDS.npy", "old\n");
    write_file("ET.TBL", "old\n");
    write_file("UPDATE.DAT", "old\n");
    TRANSMITTER_GRID::DELETE_XMIT_FILES();
    EXPECT_FALSE(std::filesystem::exists("MIF.TBL"));
    EXPECT_FALSE(std::filesystem::exists("XMITSTATS.DAT"));
    EXPECT_FALSE(std::filesystem::exists("XMITFIELDS.npy"));
    EXPECT_TRUE(std::filesystem::exists("ET.TBL"));
    EXPECT_TRUE(std::filesystem::exists("UPDATE.DAT"));
}

// ---- Drawing -------------------------------------------------------------------------

TEST_F(TransmitterGridTest, OutlineRunsBetweenTheNamedCornersNotTheLastPosition) {
    // With 2.5 m and a 1 m step the last position is at y = 2; the outline still
    // reaches the corner at y = 2.5.
    deck({"POINT A 0 0 1", "POINT B 3 2.5 1", "XMITGRID A B 100"});
    THE_GRAPHICS::State& g = THE_GRAPHICS::state();
    // The drawing depends on scale and shift, so both are set once and hold for the two files
    // compared.
    g.SCALE = 100;
    g.ZSHIFT = 4;
    g.PLAN.open("BOX.LAB");
    // The reference outline, drawn with the deck's corners. Both drawings go through the same PLAN
    // stream, which has to be closed before it is opened on the second file.
    THE_GRAPHICS::DRAW_DASHED_BOX({0, 0, 1}, {3, 2.5f, 1});
    g.PLAN.close();
    g.PLAN.open("GRID.LAB");
    OUTPUT_DRAWING::DRAW_XMIT_GRID_LOCATION();
    g.PLAN.close();
    // Two empty files would be equal as well, so the reference must contain something.
    EXPECT_FALSE(read_file("BOX.LAB").empty());
    EXPECT_EQ(read_file("GRID.LAB"), read_file("BOX.LAB"));
}

}  // namespace

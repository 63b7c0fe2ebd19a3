// The drawing file PLAN.LAB: scaling, primitives and the drawing of the scene.
#include "reports/graphics.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "results/receivers.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"
#include "support/wavix_test.h"

namespace {

using THE_GRAPHICS::state;

// The expected records, written here with the C library so that they do not depend on
// the records facility under test.
std::string li(int u1, int v1, int u2, int v2) {
    // The record is 32 characters long when the numbers fit their fields: 2 for LI, four fields of
    // 6, then a 0 right-aligned in 6.
    char buf[64];
    std::snprintf(buf, sizeof buf, "LI%6d%6d%6d%6d     0", u1, v1, u2, v2);
    return buf;
}

std::string ci(int u, int v, int r) {
    char buf[64];
    // After the centre, the record gives the point (u + r, v + r) twice. For ci(0, 0, 10) the
    // fields are 0, 0, 10, 10, 10, 10.
    std::snprintf(buf, sizeof buf, "CI%6d%6d%6d%6d%6d%6d", u, v, u + r, v + r, u + r, v + r);
    return buf;
}

// GRAPHICS_SETUP writes these four records before any drawing. The line counts below include them:
// 2004 is 4 + 2000, and 6 is 4 + 2.
const std::vector<std::string> SETUP_RECORDS = {"CM", "CM", "SC MODE BAR", "SC BAR   7"};

// Base of the drawing tests. A test prepares the state with GRAPHICS_SETUP or unit_drawing, draws,
// and then compares the file's lines through drawn().
class GraphicsTest : public WavixTest {
  protected:
    // A drawing in plain drawing units: one unit per metre, no offsets.
    static void unit_drawing(REAL zshift = 0) {
        // Opening the file directly bypasses GRAPHICS_SETUP, so the setup records are absent and a
        // test sees its own records alone.
        state().PLAN.open("PLAN.LAB");
        state().SCALE = 1;
        state().UOFFSET = 0;
        state().VOFFSET = 0;
        // The shift is added to z in the elevation. With 100, a height of 1 is drawn at V = 101,
        // well apart from the plan.
        state().ZSHIFT = zshift;
    }

    static std::vector<std::string> drawn() {
        // The file must be closed before it is read, so that records still held in a buffer reach
        // it. Anything drawn after this call is lost, so a test draws first and calls this once
        // per drawing.
        THE_GRAPHICS::CLOSE_PLAN();
        return file_lines("PLAN.LAB");
    }

    // The first list is taken by value: it is extended here, and the shared SETUP_RECORDS must
    // stay unchanged.
    static std::vector<std::string> concat(std::vector<std::string> a,
                                           const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

// ---- Scaling ------------------------------------------------------------------------------

TEST_F(GraphicsTest, SceneOfTenByFiveMetresFillsTheSheetAcross) {
    // The expected numbers follow from the extents 10 by 5: 3500 / 10 = 350 is smaller than 2500 /
    // 5 = 500 and becomes the scale. The offsets put the middle (5, 2.5) at the origin: -350 * 5 =
    // -1750 and -350 * 2.5 = -875. The shift is the largest y plus 1, here 6. Q lies inside the
    // plan, and its height of 7 changes none of these values.
    deck({"POINT O 0 0 0", "POINT P 10 5 0", "POINT Q 3 1 7"});
    THE_GRAPHICS::GRAPHICS_SETUP();
    EXPECT_EQ(state().SCALE, 350.0f);
    EXPECT_EQ(state().UOFFSET, -1750.0f);
    EXPECT_EQ(state().VOFFSET, -875.0f);
    EXPECT_EQ(state().ZSHIFT, 6.0f);

    // The elevation's z = 0 lies at V = 350 * 6 - 875; the plan's corner (10, 5) at
    // (1750, 875).
    THE_GRAPHICS::START_LINE(0, state().ZSHIFT + 0);
    THE_GRAPHICS::JOIN_WITH_SOLID_LINE(10, 5);
    EXPECT_EQ(state().UCURRENT, 1750.0f);
    EXPECT_EQ(state().VCURRENT, 875.0f);
    // A circle of 10 drawing units.
    THE_GRAPHICS::DRAW_CIRCLE(10, 5, 10 / state().SCALE);
    EXPECT_EQ(drawn(), concat(SETUP_RECORDS, {li(-1750, 1225, 1750, 875), ci(1750, 875, 10)}));
}

TEST_F(GraphicsTest, PointsWithoutExtentGetOneMetreOnThatAxis) {
    struct Case {
        std::string name;
        std::vector<std::string> points;
        REAL scale, uoffset, voffset, zshift;
    };
    // An axis without extent is widened by half a metre on both sides. For the single point (3, 7,
    // 1), y then runs from 6.5 to 7.5: the scale is 2500 / 1, the V offset -2500 * 7 = -17500, and
    // the shift 7.5 + 1 = 8.5. The row along x keeps 3500 / 10 = 350, and the row along y is
    // limited by 2500 / 5 = 500.
    const std::vector<Case> cases = {
        {"no points", {}, 2500, 0, 0, 1.5f},
        {"one point", {"POINT A 3 7 1"}, 2500, -7500, -17500, 8.5f},
        {"a row along x", {"POINT A 0 2 0", "POINT B 10 2 0"}, 350, -1750, -700, 3.5f},
        {"a row along y", {"POINT A 4 0 0", "POINT B 4 5 9"}, 500, -2000, -1250, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, the points of the previous case would still count in the extents.
        WAVIX::RESET_ALL_MODULES();
        // The points of separate deck calls add up, which the two-point rows rely on.
        for (const std::string& p : c.points) deck({p});
        THE_GRAPHICS::GRAPHICS_SETUP();
        EXPECT_EQ(state().SCALE, c.scale);
        EXPECT_EQ(state().UOFFSET, c.uoffset);
        EXPECT_EQ(state().VOFFSET, c.voffset);
        EXPECT_EQ(state().ZSHIFT, c.zshift);
        // Every point lands on the sheet: no field overflows.
        THE_GRAPHICS::DRAW_CROSS(c.points.empty() ? 0.0f : 3.0f, 2.0f);
        OUTPUT_DRAWING::DRAW_THE_FLOOR_PLAN();
        THE_GRAPHICS::CLOSE_PLAN();
        const std::string plan = read_file("PLAN.LAB");
        // A number too wide for its field is written as asterisks, so a single one anywhere in the
        // file shows an overflow.
        EXPECT_EQ(plan.find('*'), std::string::npos) << plan;
    }
}

TEST_F(GraphicsTest, SetupRewritesAnOldDrawingFromItsStart) {
    // The old file is much longer than the four new records, so anything left of it would show up
    // after them.
    write_file("PLAN.LAB", std::string(5000, 'x') + "\n");
    deck({"POINT O 0 0 0", "POINT P 10 5 0"});
    THE_GRAPHICS::GRAPHICS_SETUP();
    EXPECT_EQ(drawn(), SETUP_RECORDS);
}

// ---- Primitives --------------------------------------------------------------------------

TEST_F(GraphicsTest, LineRecordRoundsHalvesAwayFromZero) {
    unit_drawing();
    // Halves move away from zero on both signs: 12.5 gives 13 and -12.5 gives -13. The last value,
    // -0.49, must print as 0 and not as -0.
    THE_GRAPHICS::DRAW_UV_LINE(12.5f, -12.5f, 0.5f, -0.49f);
    // 999999 and -99999 are the widest values that a field of six holds, and they leave no blank
    // between the fields.
    THE_GRAPHICS::DRAW_UV_LINE(2.49f, -2.51f, 999999.4f, -99999.0f);
    // 1000000 and -100000 both need seven characters, so each field becomes six asterisks.
    THE_GRAPHICS::DRAW_UV_LINE(1e6f, -100000.0f, 0, 0);
    const std::vector<std::string> lines = drawn();
    EXPECT_EQ(lines, (std::vector<std::string>{"LI    13   -13     1     0     0",
                                               "LI     2    -3999999-99999     0",
                                               "LI************     0     0     0"}));
    // An overflow must not shift the columns after it: the length stays 2 + 4 * 6 + 6 = 32 in all
    // three records.
    for (const std::string& l : lines) EXPECT_EQ(l.size(), 32u);
}

TEST_F(GraphicsTest, BoxCrossAndCircleRecords) {
    unit_drawing();
    // The box is traced from its first corner along x, and its fourth side returns to that corner.
    THE_GRAPHICS::DRAW_BOX(1, 2, 5, 7);
    THE_GRAPHICS::DRAW_CROSS(0, 0);
    // The radius is rounded before it is added to the centre: 2.5 becomes 3, and -3 + 3 gives 0.
    // Rounding the sum -0.5 instead would give -1.
    THE_GRAPHICS::DRAW_CIRCLE(-3, 4, 2.5f);
    EXPECT_EQ(drawn(), (std::vector<std::string>{li(1, 2, 5, 2), li(5, 2, 5, 7), li(5, 7, 1, 7),
                                                 li(1, 7, 1, 2), li(-10, -10, 10, 10),
                                                 li(-10, 10, 10, -10), ci(-3, 4, 3)}));
}

TEST_F(GraphicsTest, DashedLinesAlternateDashAndGapOf25Units) {
    struct Case {
        std::string name;
        REAL x0, y0, x1, y1;
        std::vector<std::string> records;
    };
    // Dashes start at 0, 50, 100 and so on along the line, and the last one is cut at the line's
    // end: 120 units end with 100 to 120. At 30 units the rest after the first dash is drawn too,
    // so that the line reaches its end. An end exactly at 50 leaves a record without length. The
    // diagonal is 100 units long, so a dash advances by 25 * (0.6, 0.8) = (15, 20).
    const std::vector<Case> cases = {
        {"120 units", 0, 0, 120, 0, {li(0, 0, 25, 0), li(50, 0, 75, 0), li(100, 0, 120, 0)}},
        {"60 units: ends in a gap", 0, 0, 60, 0, {li(0, 0, 25, 0), li(50, 0, 60, 0)}},
        {"30 units: solid all the way", 0, 0, 30, 0, {li(0, 0, 25, 0), li(25, 0, 30, 0)}},
        {"shorter than a dash", 0, 0, 20, 0, {li(0, 0, 20, 0)}},
        {"ends where a gap ends", 0, 0, 50, 0, {li(0, 0, 25, 0), li(50, 0, 50, 0)}},
        {"backwards", 120, 0, 0, 0, {li(120, 0, 95, 0), li(70, 0, 45, 0), li(20, 0, 0, 0)}},
        {"downwards", 7, 0, 7, -60, {li(7, 0, 7, -25), li(7, -50, 7, -60)}},
        {"3-4-5 diagonal",
         0,
         0,
         60,
         80,
         {li(0, 0, 15, 20), li(30, 40, 45, 60), li(60, 80, 60, 80)}},
        {"no length", 4, 4, 4, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WAVIX::RESET_ALL_MODULES();
        // The reset also clears the scale, the offsets and the open file, so the drawing must be
        // set up again after it.
        unit_drawing();
        THE_GRAPHICS::START_LINE(c.x0, c.y0);
        THE_GRAPHICS::JOIN_WITH_DASHED_LINE(c.x1, c.y1);
        // The current point moves to the requested end in each case, even when no record was
        // written, so that a following line starts at the right place.
        EXPECT_EQ(state().UCURRENT, c.x1);
        EXPECT_EQ(state().VCURRENT, c.y1);
        EXPECT_EQ(drawn(), c.records);
    }
}

TEST_F(GraphicsTest, AbsurdlyLongDashedLineIsOneRecord) {
    // An elevation far outside the plan's scale: millions of dashes otherwise.
    unit_drawing();
    THE_GRAPHICS::START_LINE(0, 0);
    THE_GRAPHICS::JOIN_WITH_DASHED_LINE(0, 1e30f);
    // The whole line becomes a single solid record, and its end, too large for the field, shows as
    // asterisks.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"LI     0     0     0******     0"}));
}

TEST_F(GraphicsTest, DashedLineAndBoxAppearInPlanAndElevation) {
    unit_drawing(100);
    // In the elevation the dashes follow the slope from 101 to 102: at 25 units the height is
    // about 101.4 and rounds to 101, at 50 units about 101.8 and rounds to 102.
    THE_GRAPHICS::DRAW_DASHED_LINE({0, 0, 1}, {60, 0, 2});
    // The sides are 20, 10 and 5 units long, all shorter than one dash, so each side appears as
    // one full record.
    THE_GRAPHICS::DRAW_DASHED_BOX({0, 0, 0}, {20, 10, 5});
    EXPECT_EQ(
        drawn(),
        (std::vector<std::string>{
            // the line: plan, then elevation from z = 1 to z = 2
            li(0, 0, 25, 0), li(50, 0, 60, 0), li(0, 101, 25, 101), li(50, 102, 60, 102),
            // the box: plan, then the x-z rectangle
            li(0, 0, 20, 0), li(20, 0, 20, 10), li(20, 10, 0, 10), li(0, 10, 0, 0),
            li(0, 100, 20, 100), li(20, 100, 20, 105), li(20, 105, 0, 105), li(0, 105, 0, 100)}));
}

// ---- The scene -------------------------------------------------------------------------------

void add_solid_wall(const WALL_GEOMETRY& g) {
    // The wall is put straight into the floor plan's state, without a deck line. The lists and
    // their separate counts must be kept in step.
    THE_FLOOR_PLAN::State& p = THE_FLOOR_PLAN::state();
    SOLID_WALL_RECORD r;
    r.GEOMETRY = g;
    p.SOLID_WALLS.push_back(r);
    p.NUM_SOLID_WALLS = int(p.SOLID_WALLS.size());
    // The entry refers to the solid wall by its number counted from 1, so the count has to be
    // updated before this line.
    p.WALLS.push_back({'S', p.NUM_SOLID_WALLS});
    p.NUM_WALLS = int(p.WALLS.size());
}

TEST_F(GraphicsTest, FloorPlanDrawsSourceReceiversAndEveryWallInBothViews) {
    deck({"POINT O 0 0 0", "POINT P 10 5 0", "POINT R1 1 1 1", "POINT R2 1 1.5 1",
          "RCVRLINE R1 R2 50"});
    // The source stands in the middle of the plan, which is drawn at (0, 0). Its height gives V =
    // 350 * (6 + 1.5) - 875 = 1750.
    SOURCE_BASE_CLASS::state().SOURCE_LOCATION = {5, 2.5f, 1.5f};
    // The thickness is spread evenly about the wall's plane: x = 2 lies at U = 350 * 2 - 1750 =
    // -1050, and 0.1 m to either side is 35 units, hence -1085 and -1015.
    add_solid_wall({{2, 0, 0}, {2, 4, 3}, 0.2f, {1, 0, 0}, 0, 0});
    // Here the thickness lies along y: V = 350 * 3 - 875 = 175, with edges at 140 and 210. The
    // elevation has no y and shows the full face, up to 350 * (6 + 2.5) - 875 = 2100.
    add_solid_wall({{0, 3, 0}, {4, 3, 2.5f}, 0.2f, {0, 1, 0}, 0, 0});
    // A horizontal wall has its thickness along z, so the elevation shows it from 1225 - 35 = 1190
    // to 1225 + 35 = 1260.
    add_solid_wall({{0, 0, 0}, {10, 5, 0}, 0.2f, {0, 0, 1}, 0, 0});
    // The setup must follow the deck, whose points give the extents, and come before the drawing,
    // which uses the scale.
    THE_GRAPHICS::GRAPHICS_SETUP();
    OUTPUT_DRAWING::DRAW_THE_FLOOR_PLAN();
    EXPECT_EQ(drawn(), concat(SETUP_RECORDS,
                              {
                                  "ERASE",
                                  // transmitter at (5, 2.5, 1.5)
                                  ci(0, 0, 10),
                                  ci(0, 1750, 10),
                                  // receiver line, 175 units, dashed in the plan; a point in the
                                  // elevation draws nothing
                                  li(-1400, -525, -1400, -500),
                                  li(-1400, -475, -1400, -450),
                                  li(-1400, -425, -1400, -400),
                                  li(-1400, -375, -1400, -350),
                                  // wall in x = 2, 20 cm thick: its edge in the plan, its face
                                  // in the elevation
                                  li(-1085, -875, -1015, -875),
                                  li(-1015, -875, -1015, 525),
                                  li(-1015, 525, -1085, 525),
                                  li(-1085, 525, -1085, -875),
                                  li(-1085, 1225, -1015, 1225),
                                  li(-1015, 1225, -1015, 2275),
                                  li(-1015, 2275, -1085, 2275),
                                  li(-1085, 2275, -1085, 1225),
                                  // wall in y = 3: its edge in the plan, its face in the elevation
                                  li(-1750, 140, -350, 140),
                                  li(-350, 140, -350, 210),
                                  li(-350, 210, -1750, 210),
                                  li(-1750, 210, -1750, 140),
                                  li(-1750, 1225, -350, 1225),
                                  li(-350, 1225, -350, 2100),
                                  li(-350, 2100, -1750, 2100),
                                  li(-1750, 2100, -1750, 1225),
                                  // floor: fills the plan, its edge in the elevation
                                  li(-1750, -875, 1750, -875),
                                  li(1750, -875, 1750, 875),
                                  li(1750, 875, -1750, 875),
                                  li(-1750, 875, -1750, -875),
                                  li(-1750, 1190, 1750, 1190),
                                  li(1750, 1190, 1750, 1260),
                                  li(1750, 1260, -1750, 1260),
                                  li(-1750, 1260, -1750, 1190),
                              }));
}

TEST_F(GraphicsTest, GridIsOutlinedBetweenItsFirstAndLastReceiversAndAPointIsNotDrawn) {
    // The grid's far corner (25, 12) is not on the 10-unit lattice: the outline stops
    // at the last receiver (20, 10).
    deck({"POINT A 0 0 0", "POINT B 25 12 0", "RCVRGRID A B 1000"});
    unit_drawing(100);
    OUTPUT_DRAWING::DRAW_THE_FLOOR_PLAN();
    // The source was not placed, so its circles lie at the origin, in the elevation at V = 100.
    // The grid is flat: seen from the side, its two edges along y shrink to points and draw
    // nothing, which leaves the same line drawn there and back.
    EXPECT_EQ(drawn(),
              (std::vector<std::string>{"ERASE", ci(0, 0, 10), ci(0, 100, 10), li(0, 0, 20, 0),
                                        li(20, 0, 20, 10), li(20, 10, 0, 10), li(0, 10, 0, 0),
                                        li(0, 100, 20, 100), li(20, 100, 0, 100)}));

    WAVIX::RESET_ALL_MODULES();
    deck({"POINT A 3 3 0", "RCVRPOINT A"});
    // The reset has cleared the scale and the shift as well as the grid, so they are set again.
    unit_drawing(100);
    OUTPUT_DRAWING::DRAW_THE_FLOOR_PLAN();
    EXPECT_EQ(drawn(), (std::vector<std::string>{"ERASE", ci(0, 0, 10), ci(0, 100, 10)}));
}

// ---- The file's life ---------------------------------------------------------------------------

TEST_F(GraphicsTest, ClosingKeepsEveryRecordAndIsHarmlessWhenRepeated) {
    deck({"POINT O 0 0 0", "POINT P 10 5 0"});
    THE_GRAPHICS::GRAPHICS_SETUP();
    // 2000 records of 32 characters make some 66 KB with their line ends, so losing buffered
    // output at the close would be noticed.
    for (int i = 0; i < 2000; ++i) THE_GRAPHICS::DRAW_UV_LINE(REAL(i), 0, 0, 0);
    THE_GRAPHICS::CLOSE_PLAN();
    THE_GRAPHICS::CLOSE_PLAN();
    const std::vector<std::string> lines = file_lines("PLAN.LAB");
    ASSERT_EQ(lines.size(), 2004u);
    // The last record is the one most at risk at the close; the count alone would not show that it
    // is complete.
    EXPECT_EQ(lines.back(), li(1999, 0, 0, 0));
    // Drawing after the close goes nowhere and does not fail.
    THE_GRAPHICS::DRAW_CROSS(1, 1);
    EXPECT_EQ(file_lines("PLAN.LAB").size(), 2004u);
}

TEST_F(GraphicsTest, DrawingThatCannotBeCreatedStopsTheRun) {
    // A directory with the file's name makes opening it for writing fail.
    std::filesystem::create_directory("PLAN.LAB");
    expect_fatal([] { THE_GRAPHICS::GRAPHICS_SETUP(); },
                 {" Fatal error: cannot create the file PLAN.LAB"});
}

TEST_F(GraphicsTest, ResetAtTheEndOfARunClosesTheDrawing) {
    deck({"POINT O 0 0 0", "POINT P 10 5 0"});
    THE_GRAPHICS::GRAPHICS_SETUP();
    THE_GRAPHICS::DRAW_CROSS(0, 0);
    // There is no CLOSE_PLAN here: the reset itself must bring the four setup records and the
    // cross's two lines to the file.
    THE_GRAPHICS::reset();
    EXPECT_EQ(file_lines("PLAN.LAB").size(), 6u);
}

}  // namespace

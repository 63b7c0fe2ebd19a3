// The converter on small drawings: each case a drawing and the panels it must give.
#include <algorithm>
#include <regex>
#include <set>

#include "floorplan/floorplan_support.h"

using namespace floorplan_test;

namespace {

// One row of the table below. A row lists its members in this order and may stop early: one that
// ends after the panels keeps the default drawing unit, which only the $INSUNITS rows replace. An
// argument string that is empty runs the converter with its own defaults.
struct Case {
    const char* name;
    std::string entities;
    std::vector<Block> blocks;
    std::string arguments;
    std::vector<DeckPanel> panels;  // in any order
    std::optional<int> insunits = 6;
};

// Two panels are the same when the wall type is equal and the six coordinates agree one by one.
// Corners are not swapped to find a match, so a wanted panel must name its lower corner first, as
// the rows do.
bool same(const DeckPanel& a, const DeckPanel& b) {
    // 1.5 mm, written in metres. Deck points carry three decimals, so a value rounded to the next
    // millimetre still matches, while one that is 2 mm off does not.
    constexpr double mm = 0.0015;
    return a.type == b.type && std::fabs(a.x0 - b.x0) < mm && std::fabs(a.y0 - b.y0) < mm &&
           std::fabs(a.z0 - b.z0) < mm && std::fabs(a.x1 - b.x1) < mm &&
           std::fabs(a.y1 - b.y1) < mm && std::fabs(a.z1 - b.z1) < mm;
}

// Compares two lists without regard to order. Each wanted panel needs some panel in the result,
// and a result panel is not used up by a match, so the wanted panels of one case must differ by
// more than the tolerance for the equal counts to rule out extras.
void expect_panels(const std::vector<DeckPanel>& got, const std::vector<DeckPanel>& wanted,
                   const std::string& name) {
    bool match = got.size() == wanted.size();
    for (const DeckPanel& w : wanted) {
        match = match && std::any_of(got.begin(), got.end(), [&](const DeckPanel& g) { return same(g, w); });
    }
    // One expectation for the whole list, so a mismatch prints both lists in full, and the caller
    // goes on to the next case.
    EXPECT_TRUE(match) << name << ": got\n" << describe(got) << "wanted\n" << describe(wanted);
}

// Built on the first call and kept for the whole run, so the returned reference stays valid while
// the test loops over it.
const std::vector<Case>& cases() {
    // Expected numbers follow from the drawing. Faces at y = 0 and 0.2 give a wall at 0.1. The
    // inserted block's line from (0,0) to (2,0) is scaled to 4 m, turned to point along y and
    // moved to (1,1), so it ends at (1,5). A rise of 0.1 over 10 m is 0.57 degrees, so the wall
    // snaps to its mean, y = 0.05. The 2 m diagonal with step 1 gives a half run of 0.5, a rise of
    // 1, a run of 1, a rise of 1 and a last half run: five panels.
    static const std::vector<Case> table = {
        {"single centre line", line("WALL", 0, 0, 5, 0), {}, "",
         {{"OUTER", 0, 0, 0, 5, 0, 3}}},
        {"double lines become one wall at the centre", line("WALL", 0, 0, 5, 0) + line("WALL", 5, 0.2, 0, 0.2),
         {}, "", {{"OUTER", 0, 0.1, 0, 5, 0.1, 3}}},
        {"double-line room: the walls run to each other's centre lines",
         rectangle("WALL", 0, 0, 6, 4) + rectangle("WALL", 0.2, 0.2, 5.8, 3.8), {}, "",
         {{"OUTER", 0.1, 0.1, 0, 5.9, 0.1, 3}, {"OUTER", 0.1, 3.9, 0, 5.9, 3.9, 3},
          {"OUTER", 0.1, 0.1, 0, 0.1, 3.9, 3}, {"OUTER", 5.9, 0.1, 0, 5.9, 3.9, 3}}},
        {"corner of centre lines drawn to the corner",
         line("WALL", 0, 0, 5, 0) + line("WALL", 5, 0, 5, 4), {}, "",
         {{"OUTER", 0, 0, 0, 5, 0, 3}, {"OUTER", 5, 0, 0, 5, 4, 3}}},
        {"corner of centre lines drawn to a face and past the corner: both end on the corner",
         line("WALL", 0, 0, 5.1, 0) + line("WALL", 5, 0.1, 5, 4), {}, "",
         {{"OUTER", 0, 0, 0, 5, 0, 3}, {"OUTER", 5, 0, 0, 5, 4, 3}}},
        {"T joint drawn to the centre line",
         line("WALL", 0, 0, 10, 0) + line("PART", 5, 0, 5, 4), {}, "",
         {{"OUTER", 0, 0, 0, 10, 0, 3}, {"PART", 5, 0, 0, 5, 4, 3}}},
        {"T joint drawn to the face runs to the centre line of the wall met",
         line("WALL", 0, 0, 10, 0) + line("PART", 5, 0.1, 5, 4), {}, "",
         {{"OUTER", 0, 0, 0, 10, 0, 3}, {"PART", 5, 0, 0, 5, 4, 3}}},
        {"T joint of double lines with the face broken",
         line("WALL", 0, 0, 10, 0) + line("WALL", 0, 0.2, 4.95, 0.2) + line("WALL", 5.05, 0.2, 10, 0.2) +
             line("PART", 4.95, 0.2, 4.95, 4) + line("PART", 5.05, 0.2, 5.05, 4),
         {}, "", {{"OUTER", 0, 0.1, 0, 10, 0.1, 3}, {"PART", 5, 0.1, 0, 5, 4, 3}}},
        {"window: glass between sill and head, wall below and above",
         line("WALL", 0, 0, 10, 0) + line("WIN", 2, 0, 4, 0), {}, "",
         {{"OUTER", 0, 0, 0, 2, 0, 3}, {"OUTER", 4, 0, 0, 10, 0, 3}, {"OUTER", 2, 0, 0, 4, 0, 0.9},
          {"GLASS", 2, 0, 0.9, 4, 0, 2.1}, {"OUTER", 2, 0, 2.1, 4, 0, 3}}},
        {"door drawn as a rectangle in a double-line wall: open below the head",
         line("WALL", 0, 0, 10, 0) + line("WALL", 0, 0.2, 10, 0.2) + rectangle("DOOR", 2, 0, 3, 0.2), {},
         "", {{"OUTER", 0, 0.1, 0, 2, 0.1, 3}, {"OUTER", 3, 0.1, 0, 10, 0.1, 3},
              {"OUTER", 2, 0.1, 2, 3, 0.1, 3}}},
        {"door over a gap in the wall keeps the lintel; its swing is left out",
         line("WALL", 0, 0, 2, 0) + line("WALL", 3, 0, 10, 0) + line("DOOR", 2, 0, 3, 0) +
             arc("DOOR", 2, 0, 1, 0, 90),
         {}, "", {{"OUTER", 0, 0, 0, 2, 0, 3}, {"OUTER", 3, 0, 0, 10, 0, 3}, {"OUTER", 2, 0, 2, 3, 0, 3}}},
        {"collinear pieces merge, a piece under 1 cm is dropped",
         line("WALL", 0, 0, 3, 0) + line("WALL", 3, 0, 6, 0) + line("WALL", 2, 0, 4, 0) +
             line("WALL", 8, 0, 8.005, 0),
         {}, "", {{"OUTER", 0, 0, 0, 6, 0, 3}}},
        {"block reference: scale, rotation, translation; layer 0 takes the reference's",
         insert("WALL", "B", 1, 1, 2, 90), {{"B", line("0", 0, 0, 2, 0)}}, "",
         {{"OUTER", 1, 1, 0, 1, 5, 3}}},
        {"nested block references",
         insert("WALL", "C", 10, 0, 1, 0), {{"B", line("0", 0, 0, 2, 0)}, {"C", insert("0", "B", 1, 0, 1, 0)}},
         "", {{"OUTER", 11, 0, 0, 13, 0, 3}}},
        {"millimetres from $INSUNITS", line("WALL", 0, 0, 5000, 0), {}, "", {{"OUTER", 0, 0, 0, 5, 0, 3}}, 4},
        {"--units overrides $INSUNITS", line("WALL", 0, 0, 500, 0), {}, "--units cm",
         {{"OUTER", 0, 0, 0, 5, 0, 3}}, 4},
        {"--rotate turns about the origin", line("WALL", 0, 0, 5, 0), {}, "--rotate 90",
         {{"OUTER", 0, 0, 0, 0, 5, 3}}},
        {"within 1 degree of an axis: snapped", line("WALL", 0, 0, 10, 0.1), {}, "",
         {{"OUTER", 0, 0.05, 0, 10, 0.05, 3}}},
        {"a diagonal is left out", line("WALL", 0, 0, 10, 0) + line("PART", 0, 1, 3, 4), {}, "",
         {{"OUTER", 0, 0, 0, 10, 0, 3}}},
        {"a diagonal approximated by a staircase", line("PART", 0, 0, 2, 2), {}, "--diagonals 1",
         {{"PART", 0, 0, 0, 0.5, 0, 3}, {"PART", 0.5, 0, 0, 0.5, 1, 3}, {"PART", 0.5, 1, 0, 1.5, 1, 3},
          {"PART", 1.5, 1, 0, 1.5, 2, 3}, {"PART", 1.5, 2, 0, 2, 2, 3}}},
        {"a double-line diagonal is one wall", line("PART", 0, 0, 2, 2) + line("PART", 0.1, -0.1, 2.1, 1.9),
         {}, "--diagonals 2", {{"PART", 0.05, -0.05, 0, 1.05, -0.05, 3}, {"PART", 1.05, -0.05, 0, 1.05, 1.95, 3},
                               {"PART", 1.05, 1.95, 0, 2.05, 1.95, 3}}},
        {"an L-shaped slab and the elevation",
         polyline("SLAB", {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}}, true) + line("WALL", 0, 0, 6, 0), {},
         "--elevation 3.5",
         {{"CONC", 0, 0, 3.5, 6, 2, 3.5}, {"CONC", 0, 2, 3.5, 2, 5, 3.5}, {"OUTER", 0, 0, 3.5, 6, 0, 6.5}}},
    };
    return table;
}

}  // namespace

TEST(FloorplanConversion, CasesGiveTheirPanels) {
    for (const Case& c : cases()) {
        // A new directory for each case, so no case can read a drawing or deck left by the one
        // before.
        TemporaryDirectory dir;
        const Conversion run = convert(dir, dxf(c.entities, c.insunits, c.blocks), c.arguments);
        // A failed conversion ends the whole test here, since there is no deck worth comparing; a
        // wrong panel list only marks its case as failed.
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.err;
        expect_panels(panels_of(run.deck), c.panels, c.name);
    }
}

// At every corner and T joint of a drawing, drawn as architects draw them (double lines
// meeting face to face, centre lines to a face or past the corner), each joining panel ends
// on the plane of the panel it meets: no slit for a ray along the met wall, no panel out
// of the wall.
TEST(FloorplanConversion, JoiningPanelsEndOnThePlaneOfTheWallMet) {
    // In metres, by wall type. OUTER at 0.2 agrees with the 20.0 cm that the thickness warning
    // further down names, and the values have to follow the wall types the test decks use.
    const std::map<std::string, double> thickness = {
        {"OUTER", 0.2}, {"PART", 0.1}, {"GLASS", 0.01}, {"CONC", 0.2}};
    struct Fixture {
        const char* name;
        std::string entities;
        std::size_t joints;  // panel ends at a joint
    };
    // The joint counts are panel ends, not places. A room has four corners with two ends each,
    // which makes 8, and a partition across it adds its own two ends, 10. The centre-line drawing
    // has one corner, 2 ends, and one T, 1 end, since the wall that runs through a T does not end
    // there. The window and door keep clear of the corners, so that room still has 8.
    const Fixture fixtures[] = {
        {"double-line room and a double-line partition across it",
         rectangle("WALL", 0, 0, 6, 4) + rectangle("WALL", 0.2, 0.2, 5.8, 3.8) +
             line("PART", 2.95, 0.2, 2.95, 3.8) + line("PART", 3.05, 0.2, 3.05, 3.8),
         10},
        {"centre lines: a corner drawn past the corner, a T drawn to the face",
         line("WALL", 0, 0, 5.1, 0) + line("WALL", 5, 0.1, 5, 4) + line("PART", 2, 0.1, 2, 3), 3},
        {"double lines of two thicknesses at a corner",
         line("WALL", 0, 0, 6, 0) + line("WALL", 0, 0.2, 5.9, 0.2) +
             line("PART", 5.9, 0.2, 5.9, 4) + line("PART", 6, 0, 6, 4),
         2},
        {"T of double lines, the face broken where the partition joins",
         line("WALL", 0, 0, 10, 0) + line("WALL", 0, 0.2, 4.95, 0.2) +
             line("WALL", 5.05, 0.2, 10, 0.2) + line("PART", 4.95, 0.2, 4.95, 4) +
             line("PART", 5.05, 0.2, 5.05, 4),
         1},
        {"a room with a window and a door near its corners",
         rectangle("WALL", 0, 0, 6, 4) + rectangle("WALL", 0.2, 0.2, 5.8, 3.8) +
             line("WIN", 0.5, 0.1, 2, 0.1) + line("DOOR", 5.9, 0.4, 5.9, 1.4),
         8},
    };
    for (const Fixture& f : fixtures) {
        TemporaryDirectory dir;
        const Conversion run = convert(dir, dxf(f.entities));
        ASSERT_EQ(run.status, 0) << f.name << "\n" << run.err;
        const std::vector<DeckPanel> panels = panels_of(run.deck);
        const Joints joints = joints_of(panels, thickness);
        // Without the count, a drawing whose walls came out too far apart to be seen as joined
        // could pass with an empty list of faults.
        EXPECT_EQ(joints.found, f.joints) << f.name << "\n" << describe(panels);
        // Each joint off the plane is a failure of its own, and the loop goes on to the remaining
        // drawings.
        for (const std::string& off : joints.off_the_plane) ADD_FAILURE() << f.name << ": " << off;
    }
}

// A drawing turned by 17 degrees about the origin and turned back by --rotate auto gives
// the panels of the drawing as it was (within 1 cm).
TEST(FloorplanConversion, AutoRotationUndoesATurnedDrawing) {
    // Turns a point counter-clockwise about the origin: (8, 0) goes to about (7.650, 2.339). The
    // converter must therefore report the opposite sign, -17.
    auto turned = [](double x, double y) {
        const double a = 17 * 3.14159265358979323846 / 180;
        return std::pair{x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a)};
    };
    // Draws the same walls in the same order whether turned or not, so the two decks can be
    // compared panel by panel.
    auto plan = [&](bool turn) {
        std::string e;
        // The first two lines are the faces of one wall, 0.2 apart; the others are single centre
        // lines. This way the turned drawing also tests the pairing of faces that are off the axes
        // until they are turned back.
        const double walls[][4] = {{0, 0, 8, 0}, {0, 0.2, 8, 0.2}, {0, 0, 0, 5}, {8, 0, 8, 5}, {4, 0.2, 4, 5}};
        for (const auto& w : walls) {
            auto [x0, y0] = turn ? turned(w[0], w[1]) : std::pair{w[0], w[1]};
            auto [x1, y1] = turn ? turned(w[2], w[3]) : std::pair{w[2], w[3]};
            e += line("WALL", x0, y0, x1, y1);
        }
        return dxf(e);
    };
    TemporaryDirectory a, b;
    const Conversion straight = convert(a, plan(false));
    const Conversion rotated = convert(b, plan(true), "--rotate auto");
    ASSERT_EQ(rotated.status, 0) << rotated.err;
    // A turn of 73 degrees would also bring these walls onto the axes, but with x and y exchanged,
    // so the angle itself is checked.
    EXPECT_NE(rotated.err.find("turned -17.000 deg (auto)"), std::string::npos) << rotated.err;
    const auto p = panels_of(straight.deck), q = panels_of(rotated.deck);
    // Must stop the test on a difference, because the loop below indexes both lists up to the size
    // of the first.
    ASSERT_EQ(p.size(), q.size()) << describe(q);
    // Panels are compared by position in the deck, so both runs have to write them in the same
    // order. Turning about the origin leaves heights alone, and only the plan coordinates are
    // compared.
    for (std::size_t k = 0; k < p.size(); ++k) {
        EXPECT_NEAR(p[k].x0, q[k].x0, 0.01);
        EXPECT_NEAR(p[k].y0, q[k].y0, 0.01);
        EXPECT_NEAR(p[k].x1, q[k].x1, 0.01);
        EXPECT_NEAR(p[k].y1, q[k].y1, 0.01);
    }
}

TEST(FloorplanConversion, ReportsDiagonalsArcsUnmappedLayersAndThicknessMismatch) {
    TemporaryDirectory dir;
    // One drawing that sets off every message looked for: WALL faces 0.3 apart against a 0.2 wall
    // type, a PART diagonal of sqrt(9 + 9) = 4.24 m, an arc, two entities on an unmapped layer and
    // one on an ignored layer. Two of the messages give line numbers in the drawing, so adding or
    // moving an entity ahead of these changes the expected text.
    const std::string entities = line("WALL", 0, 0, 10, 0) + line("WALL", 0, 0.3, 10, 0.3) +
                                 line("PART", 0, 1, 3, 4) + arc("PART", 0, 10, 2, 0, 90) +
                                 line("TEXT", 0, 0, 1, 1) + line("TEXT", 0, 0, 1, 2) +
                                 line("FURN", 0, 0, 1, 1);
    const Conversion run = convert(dir, dxf(entities));
    ASSERT_EQ(run.status, 0) << run.err;
    // Warnings name the drawing by its full path, which differs from run to run, so the expected
    // text is put together here.
    const std::string file = (dir.path / "plan.dxf").string();
    // The plain literals are wrapped in std::string because all elements of a braced list in a
    // range-for must have one type, and the concatenated ones are strings already.
    for (const std::string& expected : {
             std::string("wavix-floorplan: layer TEXT is not in layers.txt: its 2 entities are ignored\n"),
             "wavix-floorplan: warning: " + file +
                 ":25: a wall on layer WALL is drawn 30.0 cm thick, its wall type OUTER is 20.0 cm\n",
             "wavix-floorplan: " + file + ":57: a wall off the axes on layer PART from (0.000, 1.000) to "
                 "(3.000, 4.000), 4.24 m: left out (--diagonals STEP approximates it)\n",
             std::string("wavix-floorplan: layer PART: 1 arc, circle or bulged polyline approximated "
                         "by straight pieces of at most 50 cm\n"),
             std::string("  layer WALL (wall OUTER): 1 wall, 10.00 m\n"),
             std::string("  layer FURN (ignore): 1 entity ignored\n"),
             std::string("  dropped: 0 segments under 1 cm, 0 lines inside double-line walls (ends, jambs)\n")}) {
        EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\nin\n" << run.err;
    }
    // The arc's pieces are at most 50 cm: a quarter circle of radius 2 m in 7 pieces.
    EXPECT_NE(run.err.find("walls off the axes: 8 left out"), std::string::npos) << run.err;
}

TEST(FloorplanConversion, SameInputSameBytesAndTheHeaderFirst) {
    // Two directories, so a deck that contained its own path would show up as a difference.
    TemporaryDirectory a, b;
    const std::string plan = dxf(rectangle("WALL", 0, 0, 6, 4) + line("WIN", 2, 0, 3, 0));
    const Conversion first = convert(a, plan), second = convert(b, plan);
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.deck, second.deck);
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the deck begins with the header.
    EXPECT_EQ(first.deck.rfind(kHeader, 0), 0u);
    EXPECT_NE(first.deck.find("\n  Floor plan converted by wavix-floorplan 1.0 from plan.dxf with the "
                              "layer map layers.txt\n"),
              std::string::npos);
    // The line breaks at both ends pin the whole line, including its column widths. The name is
    // the layer code, the panel number and A or B for the corner.
    EXPECT_NE(first.deck.find("\nPOINT WALL1A           0.000       0.000    0.000\n"), std::string::npos)
        << first.deck;
    EXPECT_NE(first.deck.find("\nDEFINEWALL WALL1A     WALL1B     OUTER\n"), std::string::npos);
}

namespace {

// The point names the converter wrote (a deck without a header).
std::vector<std::string> point_names(const std::string& deck) {
    // Keeps repeated names, which the caller needs in order to find duplicates.
    std::vector<std::string> names;
    std::istringstream in(deck);
    for (std::string l; std::getline(in, l);) {
        std::istringstream words(l);
        std::string command, name;
        // A blank line or one with a single word fails the extraction and is skipped, and the
        // first word must be exactly POINT.
        if (words >> command >> name && command == "POINT") names.push_back(name);
    }
    return names;
}

}  // namespace

// --prefix starts every point name, so that storeys converted with prefixes of their own
// join into one deck; names stay unique and within 10 characters, the layer code giving
// way to the prefix and the panel numbers when they need the room; the panels are those
// converted without it.
TEST(FloorplanConversion, PrefixStartsEveryNameAndNamesStayUniqueAndShort) {
    std::string long_wall;  // 21 walls on one layer, so that EXT21A exists
    // Each wall is 1 m long with a 1 m gap after it, so the pieces cannot merge and 21 panels
    // remain. Panel 21 of EXT and panel 1 of EXT2 would then both be called EXT21A if code and
    // number were simply joined.
    for (int k = 0; k < 21; ++k) long_wall += line("EXT", 2 * k, 0, 2 * k + 1, 0);
    struct Case {
        const char* name;
        std::string entities, layers, arguments;
        std::string first_point;  // the first POINT line
    };
    // In the staircase case, 10 m at a step of 0.05 gives 200 rises and 201 runs, 401 panels.
    // Prefix 3, code 3, number 3 and the corner letter fill the 10 characters, and WALL is cut to
    // WAL too, although it has one panel.
    const Case cases[] = {
        {"a room and a window, prefix S2", rectangle("WALL", 0, 0, 6, 4) + line("WIN", 2, 0, 3, 0),
         kLayers, "--prefix S2", "POINT S2WALL1A         0.000       0.000    0.000"},
        {"401 staircase panels on a layer: codes of 3 for a prefix of 3",
         line("WALL", 0, -1, 10, -1) + line("PART", 0, 0, 10, 10), kLayers,
         "--prefix ABC --diagonals 0.05", "POINT ABCWAL1A         0.000      -1.000    0.000"},
        {"layers EXT and EXT2: no name read twice (EXT21A)", long_wall + line("EXT2", 0, 5, 4, 5),
         "EXT wall OUTER 0 3\nEXT2 wall PART 0 3\n", "",
         "POINT EXT1A            0.000       0.000    0.000"},
    };
    for (const Case& c : cases) {
        TemporaryDirectory plain, prefixed;
        const std::string drawing = dxf(c.entities);
        // Removes only the prefix option, so "--prefix ABC --diagonals 0.05" keeps its step and
        // both runs build the same staircase. The case without a prefix runs twice with equal
        // arguments.
        const std::string without =
            std::regex_replace(c.arguments, std::regex("--prefix \\w+"), "");
        const Conversion first = convert(plain, drawing, without, c.layers, false);
        const Conversion run = convert(prefixed, drawing, c.arguments, c.layers, false);
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.err;
        EXPECT_NE(run.deck.find("\n" + c.first_point + "\n"), std::string::npos) << c.name << "\n"
                                                                                 << run.deck;
        const std::vector<std::string> names = point_names(run.deck);
        // The set drops repeats, so its size equals that of the list only when no name occurs
        // twice.
        const std::set<std::string> unique(names.begin(), names.end());
        EXPECT_EQ(unique.size(), names.size()) << c.name;
        // The option with its space is 9 characters long and the prefix is read as the next 3, or
        // fewer at the end of the string. A case must therefore put --prefix first, and a prefix
        // shorter than 3 must end the arguments, as S2 does.
        const std::string prefix =
            c.arguments.rfind("--prefix ", 0) == 0 ? c.arguments.substr(9, 3) : "";
        for (const std::string& n : names) {
            EXPECT_LE(n.size(), 10u) << c.name << ": " << n;
            // With an empty prefix this holds for any name, so the EXT case passes through the
            // same loop.
            EXPECT_EQ(n.rfind(std::string(prefix.c_str()), 0), 0u) << c.name << ": " << n;
        }
        EXPECT_EQ(describe(panels_of(run.deck)), describe(panels_of(first.deck))) << c.name;
    }
}

// Warnings of the deck diagnostics about the geometry: panels placed inside another's
// thickness, and transmitter-grid positions inside walls.
#include "driver/deck_diagnostics.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "results/receivers.h"
#include "results/run_manifest.h"
#include "results/transmitter_grid.h"
#include "support/room_deck.h"
#include "support/wavix_test.h"

namespace {

// Wall 1 of the room deck (line 10) lies in the plane y = 0, 24 cm thick (its faces at
// y = +-0.12), from x = 0 to 6 and z = 0 to 3; wall 2 in the plane x = 0; wall 3 is the
// floor. A material follows on line 18, and a test's lines start at line 19.
constexpr int FIRST_EXTRA_LINE = 19;

class GeometryWarnings : public WavixTest {
  protected:
    void TearDown() override {
        DECK_DIAGNOSTICS::set_stream(nullptr);
        WavixTest::TearDown();
    }
    // The warnings of wavix --check on the room deck with the extra lines (geometry only).
    std::string warnings_of(const std::string& extra) {
        return warnings_of_deck(room_deck("FREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 5\n",
                                          "MATERIAL GLASS 6.0 1.0 1.0\n" + extra +
                                              "GEOMETRY_ONLY\n"));
    }
    std::string warnings_of_deck(const std::string& text) {
        WAVIX::RESET_ALL_MODULES();
        write_file("deck.wvi", text);
        std::ostringstream err;
        DECK_DIAGNOSTICS::set_stream(&err);
        COMMAND_LINE::Options options;
        options.deck = "deck.wvi";
        options.check = true;
        options.quiet = true;
        std::istringstream in;
        std::ostringstream out;
        CONSOLE::Console console(in, out);
        EXPECT_EQ(WAVIX::RUN(console, options), 0) << out.str();
        return err.str();
    }
};

}  // namespace

TEST_F(GeometryWarnings, PanelInsideAnotherPanelsThicknessIsWarnedOnItsLine) {
    struct Case {
        std::string name;
        std::string panel;  // two POINT lines and the panel's line
        bool warned;
    };
    const std::vector<Case> cases = {
        // A 5 cm pane 5 cm off the 24 cm wall's plane, inside its slab: warned.
        {"window 5 cm off", "POINT W1 2 0.05 1\nPOINT W2 3 0.05 2\nSOLID_WALL W1 W2 GLASS 5\n",
         true},
        {"window 5 cm off on the other side",
         "POINT W1 2 -0.05 1\nPOINT W2 3 -0.05 2\nSOLID_WALL W1 W2 GLASS 5\n", true},
        // In the wall's own plane: the overlap warning's case, not this one.
        {"window in the plane", "POINT W1 2 0 1\nPOINT W2 3 0 2\nSOLID_WALL W1 W2 GLASS 5\n",
         false},
        // 15 cm off: beyond the half thickness of 12 cm.
        {"window 15 cm off", "POINT W1 2 0.15 1\nPOINT W2 3 0.15 2\nSOLID_WALL W1 W2 GLASS 5\n",
         false},
        // On the wall's face: not strictly inside the slab.
        {"window on the face", "POINT W1 2 0.12 1\nPOINT W2 3 0.12 2\nSOLID_WALL W1 W2 GLASS 5\n",
         false},
        // Inside the slab but beside the wall's rectangle, or only touching its edge.
        {"window beside the wall",
         "POINT W1 6.5 0.05 1\nPOINT W2 7 0.05 2\nSOLID_WALL W1 W2 GLASS 5\n", false},
        {"window touching the wall's edge",
         "POINT W1 6 0.05 1\nPOINT W2 7 0.05 2\nSOLID_WALL W1 W2 GLASS 5\n", false},
        // Perpendicular to the wall, through its slab.
        {"perpendicular panel",
         "POINT W1 2 0.05 1\nPOINT W2 2 1 2\nSOLID_WALL W1 W2 GLASS 5\n", false},
    };
    const std::string line = "deck.wvi:" + std::to_string(FIRST_EXTRA_LINE + 2) + ": warning: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string err = warnings_of(c.panel);
        const std::size_t at = err.find("cm off the plane");
        EXPECT_EQ(at != std::string::npos, c.warned) << err;
        if (!c.warned) continue;
        EXPECT_NE(err.find(line + "wall # 4 lies 5 cm off the plane y = 0 of wall # 1 (line 10), "
                                  "inside its 24 cm thickness"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("overlaps wall"), std::string::npos) << err;
    }
    // The same-plane case is the overlap warning.
    EXPECT_NE(warnings_of(cases[2].panel).find("overlaps wall # 1"), std::string::npos);
}

TEST_F(GeometryWarnings, PanelInsideThicknessIsFoundAmongManyPanelsOfOnePlane) {
    // Many collinear panels in two planes 5 cm apart: each panel of the second plane lies in
    // the slab of the first plane's panel that it overlaps, and of no other.
    std::string panels;
    for (int k = 0; k < 100; ++k) {
        const std::string x0 = std::to_string(10 + k), x1 = std::to_string(11 + k);
        panels += "POINT A" + std::to_string(k) + " " + x0 + " 10 0\nPOINT B" +
                  std::to_string(k) + " " + x1 + " 10 3\nSOLID_WALL A" + std::to_string(k) +
                  " B" + std::to_string(k) + " GLASS 20\n";
    }
    panels += "POINT W1 10.5 10.05 1\nPOINT W2 11.5 10.05 2\nSOLID_WALL W1 W2 GLASS 5\n";
    const std::string err = warnings_of(panels);
    // Walls 1, 2 (room), 3 (floor), then the 100 panels (walls 4 to 103), then the window.
    EXPECT_NE(err.find("wall # 104 lies 5 cm off the plane y = 10 of wall # 4 "), std::string::npos)
        << err.substr(0, 2000);
    EXPECT_EQ(err.find("cm off the plane"), err.rfind("cm off the plane")) << "one warning";
}

TEST_F(GeometryWarnings, GridPositionsInsideWallsAreWarnedForTheirOwnGridLine) {
    // The first grid (4 positions) keeps clear of the walls; the second (6 positions,
    // numbered 5 to 10) has its row y = -0.1 inside wall 1: positions 5, 7 and 9.
    const std::string err = warnings_of(
        "POINT T1 1 1 1.5\nPOINT T2 2 2 1.5\nXMITGRID T1 T2 100\n"
        "POINT U1 1 -0.1 1.5\nPOINT U2 2 0.4 1.5\nXMIT_GRID U1 U2 50\n");
    EXPECT_EQ(err.find("deck.wvi:" + std::to_string(FIRST_EXTRA_LINE + 2) + ":"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("deck.wvi:" + std::to_string(FIRST_EXTRA_LINE + 5) +
                       ": warning: 3 of the 6 transmitter positions lie inside walls\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(TRANSMITTER_GRID::state().POSITIONS_INSIDE_WALLS, (std::vector<int>{5, 7, 9}));
    const std::string manifest = RUN_MANIFEST::MANIFEST_TEXT(RUN_MANIFEST::STATUS::RUNNING);
    EXPECT_NE(manifest.find("\"positions_inside_walls\": [5, 7, 9]"), std::string::npos)
        << manifest;
}

TEST_F(GeometryWarnings, GridClearOfTheWallsIsNotWarnedAndListsNoPosition) {
    const std::string err =
        warnings_of("POINT T1 1 1 1.5\nPOINT T2 2 2 1.5\nXMITGRID T1 T2 100\n");
    EXPECT_EQ(err.find("lie inside walls"), std::string::npos) << err;
    const std::string manifest = RUN_MANIFEST::MANIFEST_TEXT(RUN_MANIFEST::STATUS::RUNNING);
    EXPECT_NE(manifest.find("\"positions_inside_walls\": []"), std::string::npos) << manifest;
}

// Each mistake that used to pass in silence, by its exact warning. The room spans x 0..6,
// y 0..5 (walls 1 and 2) and z -0.1..3 (the floor's mid-plane to the walls' top).
TEST_F(GeometryWarnings, SilentMistakesAreWarnedByTheirExactText) {
    struct Case {
        std::string extra;  // lines from line 19 on
        int line;
        std::string warning;
    };
    const std::string outside =
        " (beyond the walls, above the ceiling or below the floor: the building spans (0, 0, "
        "-0.1) to (6, 5, 3))";
    const std::vector<Case> cases = {
        {"ETHRESHOLD 15,5\n", 19,
         "ETHRESHOLD 15,5: the comma ends the number, so 15 is read; write 15.5"},
        {"PRUNE_BELOW_CUTOFF 1,5\n", 19,
         "PRUNE_BELOW_CUTOFF 1,5: the comma ends the number, so 1 is read; write 1.5"},
        {"FREQUENCY 2437,5\n", 19,
         "FREQUENCY 2437,5: the comma ends the number, so 2437 is read; write 2437.5"},
        {"SOURCE_POWER 1,000\n", 19,
         "SOURCE_POWER 1,000: the comma ends the number, so 1 is read; write 1.000, or 1000 if "
         "the comma separates thousands"},
        {"FREQUENCY 5.5\n", 19, "FREQUENCY 5.5: the frequency is in MHz; did you mean 5500?"},
        {"FREQUENCY 2.437\n", 19, "FREQUENCY 2.437: the frequency is in MHz; did you mean 2437?"},
        {"POINT T1 1 1 1.5\nPOINT T2 3 1 1.5\nXMITGRID T1 T2 50\n", 21,
         "the corners 'T1' and 'T2' share two coordinates: the 5 positions lie on a straight "
         "line along x, taken as a grid of 5 columns and 1 row in the xy plane"},
        {"POINT T1 1 1 0.5\nPOINT T2 1 1 2.5\nXMIT_GRID T1 T2 100\n", 21,
         "the corners 'T1' and 'T2' share two coordinates: the 3 positions lie on a straight "
         "line along z, taken as a grid of 1 column and 3 rows in the yz plane"},
        {"POINT T1 1 1 1.5\nPOINT T2 2 2 1.5\nXMITGRID T1 T2 100\n"
         "POINT U1 3 1 1.5\nPOINT U2 5 2 1.5\nXMITGRID U1 U2 100\n",
         24,
         "2 transmitter-grid lines: all 10 positions are computed and XMITSTATS.DAT and "
         "XMITFIELDS.npy hold every one, but MIF.TBL and mif.svg describe the last grid only: "
         "they lay out the largest fields of positions 1 to 6 on the last grid's 3 x 2 "
         "coordinates"},
        // x = -1 is beyond wall 2; z = 3.5 above the walls (there is no ceiling).
        {"POINT T1 -1 1 1.5\nPOINT T2 1 2 1.5\nXMITGRID T1 T2 100\n", 21,
         "2 of the 6 transmitter positions lie outside the building" + outside},
        {"POINT T1 1 1 3.5\nPOINT T2 2 1 3.5\nXMITGRID T1 T2 100\n", 21,
         "2 of the 2 transmitter positions lie outside the building" + outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        const std::string err = warnings_of(c.extra);
        const std::string expected =
            "deck.wvi:" + std::to_string(c.line) + ": warning: " + c.warning + "\n";
        EXPECT_NE(err.find(expected), std::string::npos) << expected << "\n" << err;
    }
}

TEST_F(GeometryWarnings, PositionsOutsideTheBuildingAreCountedPerGridLineAndListed) {
    const std::string err = warnings_of(
        "POINT T1 1 1 1.5\nPOINT T2 2 2 1.5\nXMITGRID T1 T2 100\n"
        "POINT U1 5 4 1.5\nPOINT U2 7 5 1.5\nXMIT_GRID U1 U2 100\n");
    EXPECT_EQ(err.find("deck.wvi:21:"), std::string::npos) << err;
    EXPECT_NE(err.find("deck.wvi:24: warning: 2 of the 6 transmitter positions lie outside "
                       "the building ("),
              std::string::npos)
        << err;
    // Positions 5 to 10: x = 5, 6, 7 by y = 4, 5; those at x = 7 are outside.
    EXPECT_EQ(TRANSMITTER_GRID::state().POSITIONS_OUTSIDE_BUILDING, (std::vector<int>{9, 10}));
    const std::string manifest = RUN_MANIFEST::MANIFEST_TEXT(RUN_MANIFEST::STATUS::RUNNING);
    EXPECT_NE(manifest.find("\"positions_outside_building\": [9, 10]"), std::string::npos)
        << manifest;
}

// Receivers on the floor (its upper face is part of its slab) get no field, and receivers
// beyond the walls are outside: both counted on the receiver line. The room deck's
// receiver point is moved, or replaced by a grid on the floor from x = -1.
TEST_F(GeometryWarnings, MisplacedReceiversAreCountedOnTheReceiverLine) {
    const std::string settings = "FREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 5\n";
    const std::string plain = room_deck(settings, "GEOMETRY_ONLY\n");
    const auto replaced = [&plain](const std::string& from, const std::string& to) {
        std::string deck = plain;
        deck.replace(deck.find(from), from.size(), to);
        return deck;
    };
    struct Case {
        std::string deck;
        std::vector<std::string> warnings;  // on line 17
        int outside, inside_slab;
    };
    const std::string building =
        " (beyond the walls, above the ceiling or below the floor: the building spans (0, 0, "
        "-0.1) to (6, 5, 3))";
    const std::string slab =
        " inside a floor, a ceiling or another horizontal panel (its faces included), so ";
    const std::string advice =
        " no field: put receivers between the floor's upper face and the ceiling, e.g. 1.2 m "
        "above the floor";
    const std::vector<Case> cases = {
        {plain, {}, 0, 0},
        {replaced("POINT RX 4 3 1.2", "POINT RX 4 3 0"),
         {"the receiver lies" + slab + "it gets" + advice}, 0, 1},
        {replaced("POINT RX 4 3 1.2", "POINT RX 4 8 1.2"),
         {"the receiver lies outside the building" + building}, 1, 0},
        {replaced("POINT RX 4 3 1.2\nRCVRPOINT RX", "POINT RX -1 1 0\nRCVRGRID RX P3 100"),
         {"5 of the 10 receivers lie outside the building" + building,
          "10 of the 10 receivers lie" + slab + "they get" + advice},
         5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck.substr(c.deck.find("POINT RX")));
        const std::string err = warnings_of_deck(c.deck);
        for (const std::string& warning : c.warnings) {
            EXPECT_NE(err.find("deck.wvi:17: warning: " + warning + "\n"), std::string::npos)
                << warning << "\n" << err;
        }
        if (c.warnings.empty()) {
            EXPECT_EQ(err.find("warning:"), std::string::npos) << err;
        }
        EXPECT_EQ(THE_RECEIVERS::state().RECEIVERS_OUTSIDE_BUILDING, c.outside);
        EXPECT_EQ(THE_RECEIVERS::state().RECEIVERS_INSIDE_SLAB, c.inside_slab);
    }
}

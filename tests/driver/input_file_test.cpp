/*
 * Tests the deck reader from the file name typed at the console down to the tables its commands
 * fill. Some tests call the name and keyword helpers directly, some pass lines through the
 * fixture's deck(), and some run READ_INPUT on a file with scripted console input. Results are
 * read from the state of the modules, which lasts from one deck() call to the next, so loops reset
 * what they check. A fatal error arrives as a FatalStop exception after its message is on the
 * console.
 */
#include "driver/input_file.h"

#include <functional>

#include "core/basic_problem_data.h"
#include "images/image_tree.h"
#include "results/receivers.h"
#include "results/transmitter_grid.h"
#include "scene/floor_plan.h"
#include "scene/points.h"
#include "scene/wall.h"
#include "support/wavix_test.h"

using namespace THE_INPUT_FILE;

class InputFile : public WavixTest {};

TEST(FileNameCompletion, StandardExtensionIsAddedOnlyWhenThereIsNone) {
    struct Case {
        const char* typed;
        const char* opened;
    };
    // A name has 14 columns, so ".wvi" fits after ten characters (10 + 4 = 14) but not after
    // twelve, which are only put in lower case. A name with an extension of its own keeps its
    // capitals, as Deck.DAT does; a dot with nothing after it counts as no extension.
    const Case cases[] = {
        {"deck", "deck.wvi"},
        {"  Deck", "deck.wvi"},
        {"deck.", "deck.wvi"},
        {"Deck.DAT", "Deck.DAT"},
        {"abcdefghij", "abcdefghij.wvi"},
        {"ABCDEFGHIJKL", "abcdefghijkl"},
        {"abcdefghijkl.x", "abcdefghijkl.x"},
        {"DECK.", "deck.wvi"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Name14 name(c.typed);
        AFFIX_STANDARD_EXTENSION(name, FixedText<3>("wvi"));
        EXPECT_EQ(name, Name14(c.opened)) << '"' << c.typed << '"';
    }
}

TEST(FileNameCompletion, Helpers) {
    FixedText<3> found;
    GET_EXTENSION(Name14("abc.de"), found);
    EXPECT_EQ(found, FixedText<3>("de "));
    // The dot stands in column 13, with room for one character after it, and this is not taken as
    // an extension.
    GET_EXTENSION(Name14("abcdefghijkl.x"), found);
    EXPECT_TRUE(found.is_blank());

    Name14 name("   ab");
    NAMELEFT(name);
    EXPECT_EQ(name, Name14("ab"));

    FixedText<3> ext("WVI");
    // In ASCII @ comes just before A and [ just after Z, so these two catch a range of letters
    // that is one too wide at either end.
    Name14 upper("MIXED@Z[");
    DNCASE14(upper);
    DNCASE3(ext);
    EXPECT_EQ(upper, Name14("mixed@z["));
    EXPECT_EQ(ext, FixedText<3>("wvi"));

    Name14 nul;
    // A name that starts with a NUL character becomes blank as a whole and gets no extension.
    nul[0] = '\0';
    FixedText<3> standard("wvi");
    ADD_EXTENSION(nul, standard);
    EXPECT_TRUE(nul.is_blank());
}

TEST_F(InputFile, KeywordsMatchTheirOwnColumnsExactly) {
    struct Case {
        const char* line;
        float frequency;  // FREQ_MHZ afterwards, from 100
    };
    const Case cases[] = {
        {"FREQUENCY 900", 900},
        {" FREQUENCY 900", 100},
        {"frequency 900", 100},
        {"FREQUENCYS900", 100},  // the value is read from column 10 on: "S900" is no number
    };
    for (const Case& c : cases) {
        // Set anew for each case, so a line that is not recognised shows as 100 and not as the
        // value of the case before.
        BASIC_PROBLEM_DATA::state().FREQ_MHZ = 100;
        // The last case stops the run on its bad number; the exception is caught here so that the
        // frequency can still be checked to be unchanged.
        try {
            deck({c.line});
        } catch (const CONSOLE::FatalStop&) {
        }
        EXPECT_EQ(BASIC_PROBLEM_DATA::state().FREQ_MHZ, c.frequency) << c.line;
    }
    // A blank in place of the underscore, or a missing last letter, makes the line no command, and
    // both flags keep their defaults.
    deck({"GEOMETRY ONLY", "RAYLIS"});
    EXPECT_EQ(BASIC_PROBLEM_DATA::state().GEOMETRY_FLAG, 'N');
    EXPECT_EQ(BASIC_PROBLEM_DATA::state().IRAYLIST_FLAG, 0);
    deck({"GEOMETRY_whatever", "RAYLISTS"});
    EXPECT_EQ(BASIC_PROBLEM_DATA::state().GEOMETRY_FLAG, 'Y');
    EXPECT_EQ(BASIC_PROBLEM_DATA::state().IRAYLIST_FLAG, 1);
}

TEST_F(InputFile, PruneBelowCutoffIsAKeywordOfItsOwn) {
    // No keyword begins with another, so the order of the tests decides nothing.
    for (int a = 0; a < NUM_KEYWORDS; ++a) {
        // Each pair is tried both ways round, since a short keyword could begin a longer one
        // whichever comes first in the table.
        for (int b = 0; b < NUM_KEYWORDS; ++b) {
            if (a != b) {
                EXPECT_FALSE(KEYWORD_CHARACTERS(b).starts_with(KEYWORD_CHARACTERS(a)))
                    << KEYWORD_CHARACTERS(a) << " / " << KEYWORD_CHARACTERS(b);
            }
        }
    }
    struct Case {
        const char* line;
        bool prunes;
    };
    const Case cases[] = {
        {"PRUNE_BELOW", false},           {" PRUNE_BELOW_CUTOFF", false},
        {"prune_below_cutoff", false},    {"PRUNE_BELOW_CUTOF", false},
        {"PRUNE_BELOW_CUTOFF", true},     {"PRUNE_BELOW_CUTOFF  of the far paths", true},
        {"PRUNE_BELOW_CUTOFFS", true},  // only the keyword's own characters are compared
    };
    for (const Case& c : cases) {
        // Without the reset, a flag set by one case would still be set for the next.
        THE_IMAGE_TREE::reset();
        clear_console();
        deck({c.line});
        EXPECT_EQ(THE_IMAGE_TREE::state().PRUNE_BELOW_CUTOFF, c.prunes) << c.line;
        EXPECT_TRUE(console_text().empty()) << c.line;
    }
    // The keyword counts only at the start of the line; as the name of a point it leaves the line
    // a POINT command.
    EXPECT_EQ(MATCHING_KEYWORD(DeckLine("POINT PRUNE_BELOW_CUTOFF 0 0 0")),
              MATCHING_KEYWORD(DeckLine("POINT A 0 0 0")));
}

TEST_F(InputFile, PruneBelowCutoffReadsAnOptionalMarginFromColumn19) {
    // Taken from the constant, so a new default needs no change in the table below.
    const REAL fallback = THE_IMAGE_TREE::DEFAULT_PRUNE_MARGIN_DB;
    struct Case {
        const char* line;
        REAL margin;
    };
    // A number where the margin stands is the margin, with or without a comment after
    // it; blank columns, a comment or a slash keep the default. A negative margin is
    // read as written: the deck's range check refuses it.
    const Case cases[] = {
        {"PRUNE_BELOW_CUTOFF", fallback},
        {"PRUNE_BELOW_CUTOFF 0", 0.0f},
        {"PRUNE_BELOW_CUTOFF 12.5", 12.5f},
        {"PRUNE_BELOW_CUTOFF        25 dB below the cutoff", 25.0f},
        {"PRUNE_BELOW_CUTOFF  of the far paths", fallback},
        {"PRUNE_BELOW_CUTOFF /", fallback},
        {"PRUNE_BELOW_CUTOFF -3", -3.0f},
    };
    for (const Case& c : cases) {
        THE_IMAGE_TREE::reset();
        clear_console();
        deck({c.line});
        EXPECT_TRUE(THE_IMAGE_TREE::state().PRUNE_BELOW_CUTOFF) << c.line;
        EXPECT_EQ(THE_IMAGE_TREE::state().PRUNE_MARGIN_DB, c.margin) << c.line;
        EXPECT_TRUE(console_text().empty()) << c.line;
    }
    // A deck without the line prunes nothing, whatever the margin would be.
    THE_IMAGE_TREE::reset();
    EXPECT_FALSE(THE_IMAGE_TREE::state().PRUNE_BELOW_CUTOFF);
}

TEST_F(InputFile, BlanksThatBelongToAKeywordMustStandInTheLine) {
    // "SOLID_BOX " with one blank is no keyword: skipped in silence. With two blanks it is
    // a box, whose unknown points stop the run.
    EXPECT_NO_THROW(deck({"SOLID_BOX A B C 20"}));
    // An empty console shows that the line was passed over without a message.
    EXPECT_TRUE(console_text().empty());
    EXPECT_THROW(deck({"SOLID_BOX  A B C 20"}), CONSOLE::FatalStop);
    // Removes the fatal message of the box, which would fail the next check for an empty console.
    clear_console();
    // The S stands in the column where the keyword needs its blank.
    EXPECT_NO_THROW(deck({"SOLID_WALLS A B C 20", "LAYERED_WALLS A B 2"}));
    EXPECT_TRUE(console_text().empty());
    // Column 11 of a line that ends with the keyword is supplied by the blank padding.
    EXPECT_THROW(deck({"SOLID_WALL"}), CONSOLE::FatalStop);
}

TEST_F(InputFile, BannerPromptEchoAndTheDeckAsTyped) {
    write_file("deck.wvi", "My office\nFREQUENCY 2400\n");
    // The leading blank and the capital are there on purpose: the name must be shifted, put in
    // lower case and completed before it matches the file.
    console_input(" Deck\n");
    BASIC_PROBLEM_DATA::state().MAINTITLE = FixedText<80>("TITLE");
    READ_INPUT();
    const std::vector<std::string> expected = {
        " WAVIX Program - WAVIX",
        "",
        " " + FixedText<80>("TITLE").str(),
        " Disclaimer:",
        " This software is provided \"as is\", without warranty of any kind.",
        " The author and Vestrune disclaim all liability for",
        " direct, incidental, or consequential damages resulting from your",
        " use of this program.",
        "",
        "",
        " What is the name of the input file?",
        " Reading the input file...",
        " " + DeckLine("My office").str(),
    };
    // The whole console is compared, which also shows that only the first line of the deck is
    // echoed: FREQUENCY 2400 does not appear.
    EXPECT_EQ(console_lines(), expected);
    EXPECT_EQ(BASIC_PROBLEM_DATA::state().INPUT_FILE, Name14("deck.wvi"));
    EXPECT_EQ(BASIC_PROBLEM_DATA::state().FREQ_MHZ, 2400.0f);
}

TEST_F(InputFile, TheFirstLineIsACommandTooAndLinesAreCutAtColumn120) {
    // 13 characters and 107 blanks make exactly 120 columns, so the words after them begin in
    // column 121 and must be missing from the echo.
    const std::string first = "FREQUENCY 900" + std::string(107, ' ') + "beyond column 120";
    write_file("d.wvi", first + "\nETHRESHOLD 40\n");
    console_input("d\n");
    READ_INPUT();
    EXPECT_EQ(console_lines().back(), " " + first.substr(0, 120));
    EXPECT_EQ(BASIC_PROBLEM_DATA::state().FREQ_MHZ, 900.0f);
    EXPECT_EQ(BASIC_PROBLEM_DATA::state().ETHRESHOLD, 40.0f);
}

TEST_F(InputFile, DeckThatCannotBeOpened) {
    console_input("missing\n");
    // The name is printed with its padding to 14 columns, hence the three blanks after
    // missing.wvi.
    expect_fatal([] { READ_INPUT(); },
                 {" Reading the input file...", " Fatal error: cannot open file: missing.wvi   "});
    // On Linux a directory can be opened for reading and fails only when it is read, so it needs a
    // case of its own.
    std::filesystem::create_directory("folder.wvi");
    console_input("folder\n");
    expect_fatal([] { READ_INPUT(); },
                 {" Reading the input file...", " Fatal error: cannot open file: folder.wvi    "});
}

TEST_F(InputFile, ConsoleInputThatEndsBeforeTheName) {
    // Empty input is the end of the input at once, not a blank line that names no file.
    console_input("");
    expect_fatal([] { READ_INPUT(); },
                 {" What is the name of the input file?",
                  " Fatal error: the console input ended before the name of the input file "
                  "was given."});
}

// Every table of the deck takes exactly its capacity, room for the floors of real buildings,
// and the command one beyond it stops the run with the message that names the capacity. The
// table keeps what it held (wall types count the refused one, as their test comes after).
TEST_F(InputFile, EveryTableStopsOneBeyondItsCapacityWithItsNumber) {
    struct Case {
        const char* table;
        std::function<void()> fill;  // deck lines up to the capacity
        std::string refused;
        std::vector<std::string> tail;
        std::function<int()> count;
        int full;
    };
    // The returned function runs after this call has ended, so it keeps copies of n and line;
    // references would dangle.
    const auto lines = [](int n, const std::function<std::string(int)>& line) {
        return [n, line] {
            for (int i = 1; i <= n; ++i) deck({line(i)});
        };
    };
    const auto corners = [] { deck({"MATERIAL CONC 5 10 1", "POINT A 0 0 0", "POINT B 0 4 3"}); };
    // The corners and the material come first because each wall line refers to them by name.
    const auto scene = [&](const std::string& wall_line, int n) {
        return [=] {
            corners();
            for (int i = 0; i < n; ++i) deck({wall_line});
        };
    };
    // The capacities are printed right-aligned in 13 columns, so the blanks in the messages vary
    // with the number. For the two grids the fill only places the corners and the refused line
    // itself fills the table: y from 0 to 9.995 m at 1 cm gives 1000 positions a column, the odd 5
    // mm keeping the last one clear of rounding. The transmitters thus reach 100000 after 100
    // columns, and the first of column 101 stops the run.
    const std::vector<Case> cases = {
        {"points", lines(20000, [](int i) { return "POINT P" + std::to_string(i) + " 1 2 3"; }),
         "POINT EXTRA 0 0 0",
         {" Fatal error: too many point definitions!",
          " The maximum number of points that can be ", " defined is:        20000"},
         [] { return THE_POINTS::state().NUM_POINTS; }, 20000},
        {"materials", lines(100, [](int i) { return "MATERIAL M" + std::to_string(i) + " 2 0 1"; }),
         "MATERIAL EXTRA 2 0 1",
         {" Fatal error: too many material definitions!",
          " The maximum number of materials that can be ", " defined is:          100"},
         [] { return THE_MATERIALS::state().NUM_MATERIALS; }, 100},
        {"wall types", lines(100, [](int i) { return "WALL_TYPE T" + std::to_string(i) + " S M 10"; }),
         "WALL_TYPE EXTRA S M 10",
         {" Fatal error: too many wall definitions.", " Increase dimension MAX_WALL_DEFINITIONS"},
         [] { return WALL_TYPE_DEFINITIONS::state().NUM_WALL_DEFINITIONS; }, 101},
        // The floor is a solid wall too.
        {"solid walls", scene("SOLID_WALL A B CONC 10", 5000), "FLOOR CONC 30",
         {" Fatal error: too many solid walls!",
          " The maximum number of solid walls that can be ", " defined is:         5000"},
         [] { return THE_FLOOR_PLAN::state().NUM_SOLID_WALLS; }, 5000},
        {"layered walls", scene("LAYERED_WALL A B 2 CONC 1 CONC 4", 5000),
         "LAYERED_WALL A B 2 CONC 1 CONC 4",
         {" Fatal error: too many layered walls!",
          " The maximum number of layered walls that can be ", " defined is:         5000"},
         [] { return THE_FLOOR_PLAN::state().NUM_LAYERED_WALLS; }, 5000},
        // Columns of 1000 receivers at 1 cm: the first receiver of column 1001 stops.
        {"receivers", [] { deck({"POINT G1 0 0 1", "POINT G2 20 9.995 1"}); }, "RCVRGRID G1 G2 1",
         {" Fatal error: too many receivers!", " The maximum number of receivers that can ",
          " be defined is:      1000000"},
         [] { return THE_RECEIVERS::state().NUM_RECEIVERS; }, 1000000},
        {"transmitter positions", [] { deck({"POINT T1 0 0 1", "POINT T2 2 9.995 1"}); },
         "XMITGRID T1 T2 1",
         {" Fatal error: too many transmitters!", " The maximum number of transmitters that ",
          " can be defined is:       100000"},
         [] { return TRANSMITTER_GRID::state().NUM_GRID_XMITTERS; }, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // The tables add up over deck() calls, so each case has to start from empty ones.
        WAVIX::RESET_ALL_MODULES();
        c.fill();
        expect_fatal([&] { deck({c.refused}); }, c.tail);
        // Checked after the stop, to show that the refused entry did not disturb the count.
        EXPECT_EQ(c.count(), c.full);
    }
    // Walls in all: both wall tables full.
    WAVIX::RESET_ALL_MODULES();
    // The second pair of parentheses runs the function that scene returns. It also defines A, B
    // and CONC, which the layered walls below use again.
    scene("SOLID_WALL A B CONC 10", 5000)();
    for (int i = 0; i < 5000; ++i) deck({"LAYERED_WALL A B 2 CONC 1 CONC 4"});
    // 5000 solid and 5000 layered walls: the common count has to hold the sum of both tables.
    EXPECT_EQ(THE_FLOOR_PLAN::state().NUM_WALLS, 10000);
}

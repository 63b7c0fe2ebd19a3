#include "driver/input_file.h"

#include "core/basic_problem_data.h"
#include "images/image_tree.h"
#include "support/wavix_test.h"

using namespace THE_INPUT_FILE;

class InputFile : public WavixTest {};

TEST(FileNameCompletion, StandardExtensionIsAddedOnlyWhenThereIsNone) {
    struct Case {
        const char* typed;
        const char* opened;
    };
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
    GET_EXTENSION(Name14("abcdefghijkl.x"), found);
    EXPECT_TRUE(found.is_blank());

    Name14 name("   ab");
    NAMELEFT(name);
    EXPECT_EQ(name, Name14("ab"));

    FixedText<3> ext("WVI");
    Name14 upper("MIXED@Z[");
    DNCASE14(upper);
    DNCASE3(ext);
    EXPECT_EQ(upper, Name14("mixed@z["));
    EXPECT_EQ(ext, FixedText<3>("wvi"));

    Name14 nul;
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
        BASIC_PROBLEM_DATA::state().FREQ_MHZ = 100;
        try {
            deck({c.line});
        } catch (const CONSOLE::FatalStop&) {
        }
        EXPECT_EQ(BASIC_PROBLEM_DATA::state().FREQ_MHZ, c.frequency) << c.line;
    }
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
        THE_IMAGE_TREE::reset();
        clear_console();
        deck({c.line});
        EXPECT_EQ(THE_IMAGE_TREE::state().PRUNE_BELOW_CUTOFF, c.prunes) << c.line;
        EXPECT_TRUE(console_text().empty()) << c.line;
    }
    EXPECT_EQ(MATCHING_KEYWORD(DeckLine("POINT PRUNE_BELOW_CUTOFF 0 0 0")),
              MATCHING_KEYWORD(DeckLine("POINT A 0 0 0")));
}

TEST_F(InputFile, BlanksThatBelongToAKeywordMustStandInTheLine) {
    // "SOLID_BOX " with one blank is no keyword: skipped in silence. With two blanks it is
    // a box, whose unknown points stop the run.
    EXPECT_NO_THROW(deck({"SOLID_BOX A B C 20"}));
    EXPECT_TRUE(console_text().empty());
    EXPECT_THROW(deck({"SOLID_BOX  A B C 20"}), CONSOLE::FatalStop);
    clear_console();
    EXPECT_NO_THROW(deck({"SOLID_WALLS A B C 20", "LAYERED_WALLS A B 2"}));
    EXPECT_TRUE(console_text().empty());
    // Column 11 of a line that ends with the keyword is supplied by the blank padding.
    EXPECT_THROW(deck({"SOLID_WALL"}), CONSOLE::FatalStop);
}

TEST_F(InputFile, BannerPromptEchoAndTheDeckAsTyped) {
    write_file("deck.wvi", "My office\nFREQUENCY 2400\n");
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
    EXPECT_EQ(console_lines(), expected);
    EXPECT_EQ(BASIC_PROBLEM_DATA::state().INPUT_FILE, Name14("deck.wvi"));
    EXPECT_EQ(BASIC_PROBLEM_DATA::state().FREQ_MHZ, 2400.0f);
}

TEST_F(InputFile, TheFirstLineIsACommandTooAndLinesAreCutAtColumn120) {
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
    expect_fatal([] { READ_INPUT(); },
                 {" Reading the input file...", " Fatal error: cannot open file: missing.wvi   "});
    std::filesystem::create_directory("folder.wvi");
    console_input("folder\n");
    expect_fatal([] { READ_INPUT(); },
                 {" Reading the input file...", " Fatal error: cannot open file: folder.wvi    "});
}

TEST_F(InputFile, ConsoleInputThatEndsBeforeTheName) {
    console_input("");
    expect_fatal([] { READ_INPUT(); },
                 {" What is the name of the input file?",
                  " Fatal error: the console input ended before the name of the input file "
                  "was given."});
}

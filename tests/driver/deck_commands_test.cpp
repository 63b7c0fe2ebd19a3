/*
 * Holds the command table of the diagnostics to the keywords of the deck reader, and tests the two
 * helpers that judge a doubtful line: whether its values fit a command, and how far a word is from
 * a keyword.
 */
#include "driver/deck_commands.h"

#include <gtest/gtest.h>

using namespace DECK_COMMANDS;

// Every command of the table is the keyword the deck reader compares, in its order.
TEST(DeckCommands, OneEntryPerKeywordInTheReadersOrder) {
    for (int k = 0; k < THE_INPUT_FILE::NUM_KEYWORDS; ++k) {
        const Command& c = COMMANDS[std::size_t(k)];
        // Blanks that end a keyword belong to what the reader compares but not to the word in the
        // table, so they are dropped before the comparison.
        std::string characters(THE_INPUT_FILE::KEYWORD_CHARACTERS(k));
        while (characters.back() == ' ') characters.pop_back();
        EXPECT_TRUE(c.word.starts_with(characters)) << c.word;
        // The usual spelling (with two blanks after it) is read as this command.
        EXPECT_EQ(THE_INPUT_FILE::MATCHING_KEYWORD(DeckLine(std::string(c.word) + "  x")), k)
            << c.word;
    }
}

TEST(DeckCommands, ValuesFitTellCommandsFromProse) {
    const Command& floor = COMMANDS[K_FLOOR];
    EXPECT_TRUE(values_fit(floor, "Floor CONCRETE 20"));
    EXPECT_FALSE(values_fit(floor, "Floor plan, 20 m x 12 m"));
    // The order counts: the same two values, swapped, do not fit.
    EXPECT_FALSE(values_fit(floor, "Floor 20 CONCRETE"));
    EXPECT_TRUE(values_fit(COMMANDS[K_LAYERED_WALL], "layered_wall A B 2 G 1 W 2"));
    // Rplfile may stand alone or with R.
    EXPECT_TRUE(values_fit(COMMANDS[K_RPLFILE], "Rplfile"));
    EXPECT_TRUE(values_fit(COMMANDS[K_RPLFILE], "Rplfile R"));
    EXPECT_FALSE(values_fit(COMMANDS[K_TBLFILE], "Tblfile of the grid"));
}

TEST(DeckCommands, EditDistanceCountsATranspositionAsOneEdit) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    };
    const Case cases[] = {{"CIELING", "CEILING", 1}, {"SOLIDWALL", "SOLID_WALL", 1},
                          {"POINT", "PRINT", 1},     {"FLOOR", "FLOOR", 0},
                          {"", "RAYLIST", 7},        {"ETHRESHOLD", "THRESHOLD", 1},
                          {"RCVRGIRD", "RCVRGRID", 1}, {"PAINT", "POINT", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(DECK_COMMANDS::edit_distance(c.a, c.b), c.distance) << c.a << " " << c.b;
    }
}

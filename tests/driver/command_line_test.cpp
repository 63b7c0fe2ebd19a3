/*
 * Feeds word lists to PARSE and looks at the Options it returns. A wrong command line is reported
 * through the error text of the result, so the tests read that field and expect no exception. The
 * first test covers accepted forms, the second refused ones, and the last the level with the exact
 * wording of its messages.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

using COMMAND_LINE::Options;
using COMMAND_LINE::PARSE;

TEST(CommandLine, OptionsAndDeckInAnyOrder) {
    const Options o = PARSE({"--quiet", "my decks/apartment_v2.wvi", "--output=out dir",
                             "--batch", "--check"});
    EXPECT_TRUE(o.error.empty()) << o.error;
    EXPECT_TRUE(o.quiet && o.batch && o.check);
    EXPECT_EQ(o.deck, "my decks/apartment_v2.wvi");
    EXPECT_EQ(o.output, "out dir");
    // The word after --output is used up as its value, so "deck" is not a second directory.
    EXPECT_EQ(PARSE({"--output", "dir", "deck"}).output, "dir");
    // After "--" a name that begins with a dash is a deck.
    EXPECT_EQ(PARSE({"--", "-odd.wvi"}).deck, "-odd.wvi");
    // A lone dash is a name, although "-x" is refused as an option.
    EXPECT_EQ(PARSE({"-"}).deck, "-");
}

TEST(CommandLine, WrongCommandLines) {
    const std::vector<std::vector<std::string>> wrong = {
        {"--bogus"}, {"-x"}, {"--output"}, {"--output="}, {"a.wvi", "b.wvi"}, {"--batch=1"},
        // An empty word names no deck, wherever it stands.
        {""}, {"", "a.wvi"}, {"a.wvi", ""}, {"--", ""}, {"-q", ""}};
    for (const auto& arguments : wrong) {
        EXPECT_FALSE(PARSE(arguments).error.empty()) << arguments[0];
    }
}

// --level X goes with --check: a planning level in dBm, so below 0; each wrong form has its
// message.
TEST(CommandLine, LevelIsANegativePowerInDbmForACheck) {
    EXPECT_EQ(PARSE({"--check", "--level", "-67", "deck"}).level, -67.0);
    // The level stands before --check here, so whether the two go together can be judged only once
    // all words are read.
    EXPECT_EQ(PARSE({"--level=-72.5", "--check"}).level, -72.5);
    EXPECT_FALSE(PARSE({"--check", "deck"}).level.has_value());
    // -1e300 is a number and gets the range message, while nan is refused like a word that is no
    // number.
    const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
        {{"--level", "-67", "deck"},
         "--level works with --check only: wavix --check --level X deck names the threshold a "
         "planning level of X dBm needs and sizes the tree at it"},
        {{"--check", "--level", "67"},
         "--level 67: a planning level is a received power in dBm, below 0 dBm (e.g. -67); was "
         "the minus sign dropped?"},
        {{"--check", "--level=minus67"},
         "--level needs a level in dBm, e.g. --level -67 (not 'minus67')"},
        {{"--check", "--level", "-1e300"},
         "--level -1e300: a planning level lies between -200 and 0 dBm"},
        {{"--check", "--level", "nan"},
         "--level needs a level in dBm, e.g. --level -67 (not 'nan')"},
        {{"--check", "--level"}, "--level needs a level in dBm"},
        {{"--check", "--level="}, "--level needs a level in dBm"},
    };
    for (const auto& [arguments, error] : wrong) {
        EXPECT_EQ(PARSE(arguments).error, error) << arguments.back();
    }
}

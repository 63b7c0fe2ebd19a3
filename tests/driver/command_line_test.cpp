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
    EXPECT_EQ(PARSE({"--output", "dir", "deck"}).output, "dir");
    // After "--" a name that begins with a dash is a deck.
    EXPECT_EQ(PARSE({"--", "-odd.wvi"}).deck, "-odd.wvi");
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

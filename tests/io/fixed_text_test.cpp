#include "io/fixed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FixedText, CutsLongTextsAndPadsShortOnesWithBlanks) {
    EXPECT_EQ(Name10("abc").view(), "abc       ");
    EXPECT_EQ(Name10("VeryLongName1").view(), "VeryLongNa");
    EXPECT_EQ(Name10("").view(), "          ");
    EXPECT_EQ(Name10().view(), "          ");
    EXPECT_EQ(Name14(std::string("RCVR.DAT")).str(), "RCVR.DAT      ");
    EXPECT_EQ(DeckLine("POINT a").str().size(), 120u);

    Name10 n("something long");
    n.assign("ab");  // a shorter text leaves no trace of the longer one
    EXPECT_EQ(n.view(), "ab        ");
}

TEST(FixedText, ComparesAllCharactersCaseIncluded) {
    EXPECT_EQ(Name10("wall"), Name10("wall      "));  // padding is the same blanks
    EXPECT_NE(Name10("wall"), Name10("Wall"));
    EXPECT_NE(Name10("wall"), Name10(" wall"));
    EXPECT_NE(Name10("wall a"), Name10("wall"));
    // Texts that differ only after the N-th character are the same N-character text.
    EXPECT_EQ(Name10("abcdefghij1"), Name10("abcdefghij2"));
}

TEST(FixedText, TrimmedAndBlank) {
    EXPECT_EQ(Name16("forest_root").trimmed(), "forest_root");
    EXPECT_EQ(Name16("  a b  ").trimmed(), "  a b");
    EXPECT_TRUE(Name10("").is_blank());
    EXPECT_TRUE(Name10("    ").is_blank());
    EXPECT_FALSE(Name10("   x").is_blank());
}

TEST(FixedText, ColumnsAreOneBasedInclusiveAndClipped) {
    const Name16 name("       3      12");
    EXPECT_EQ(name.columns(1, 8), "       3");
    EXPECT_EQ(name.columns(9, 16), "      12");
    EXPECT_EQ(name.columns(16, 16), "2");
    EXPECT_EQ(name.columns(0, 2), "  ");     // first clipped to 1
    EXPECT_EQ(name.columns(15, 200), "12");  // last clipped to N
    EXPECT_EQ(name.columns(9, 8), "");       // first > last
    EXPECT_EQ(name.columns(17, 20), "");     // beyond the text
}

TEST(FixedText, IndexesCharactersFromZero) {
    Name10 n("abc");
    EXPECT_EQ(n[0], 'a');
    EXPECT_EQ(n[9], ' ');
    n[9] = 'z';
    EXPECT_EQ(n.view(), "abc      z");
    EXPECT_EQ(Name10::size(), 10u);
}

}  // namespace

/*
 * Feeds deck lines to the source code and checks the stored power and location, the fatal messages
 * and the threshold report. SET_CUTOFF_FIELD_STRENGTH combines the power with the threshold,
 * stores EISO and ECUTOFF, writes seven console lines and pauses. State outlives a deck call
 * within a test, so later calls build on earlier ones.
 */
#include "io/console.h"
#include "source_fixture.h"

using namespace source_test;

namespace {

using SourceBase = SourceTest;

// The keyword fills columns 1-12 and a blank column 13, so the value field begins in 14; further
// numbers, such as the 100 after 1.5E3, are ignored.
TEST_F(SourceBase, PowerIsTheFirstRealFromColumn14AndALaterLineReplacesIt) {
    struct Case {
        std::string line;
        float power;
    };
    const Case cases[] = {
        {"SOURCE_POWER 250", 250.0f},
        {"SOURCE_POWER                 1.5E3  100", 1500.0f},
        {"SOURCE_POWER 0.001", 0.001f},
        {"SOURCE_POWER 42, 7", 42.0f},
    };
    for (const Case& c : cases) {
        deck({c.line});
        EXPECT_EQ(SOURCE_BASE_CLASS::state().SOURCE_POWER, c.power) << c.line;
    }
}

TEST_F(SourceBase, UnreadablePowerStopsWithTheDeckLine) {
    // No value, words instead of a number, and a lone x in column 123 (12 + 110 + 1) must all fail
    // alike.
    for (const std::string& line :
         std::vector<std::string>{"SOURCE_POWER", "SOURCE_POWER ten milliwatts",
                                  "SOURCE_POWER" + std::string(110, ' ') + "x"}) {
        expect_fatal([&] { deck({line}); },
                     {" Fatal error! Cannot read input line:", " " + DeckLine(line).str()});
    }
}

TEST_F(SourceBase, LocationIsTheNamedPointFromColumn16) {
    // RX starts in column 16 itself, TX in column 17 after a blank; the later line wins.
    deck({"POINT TX 1.5 -2 3.25", "POINT RX 0 0 0", "SOURCE_LOCATION TX", "SOURCE_LOCAT   RX"});
    EXPECT_EQ(SOURCE_BASE_CLASS::state().SOURCE_LOCATION, (Vec3{0, 0, 0}));
    // TX is defined only in the previous deck call, so named points must persist between calls.
    deck({"SOURCE_LOCATION TX"});
    EXPECT_EQ(SOURCE_BASE_CLASS::state().SOURCE_LOCATION, (Vec3{1.5f, -2, 3.25f}));
}

TEST_F(SourceBase, LocationErrors) {
    deck({"POINT TX 1 2 3"});
    // Columns 1-15 are not read: a name ending in column 15 is not seen.
    for (const std::string line : {"SOURCE_LOCATION", "SOURCE_LOCAT TX"}) {
        expect_fatal([&] { deck({line}); }, {" Fatal error: error reading the source location."});
    }
    // The message pads the 7-letter name to 10 columns.
    expect_fatal([] { deck({"SOURCE_LOCATION NOWHERE"}); },
                 {" Fatal error: cannot find a named point!", " Cannot find: NOWHERE   "});
}

// EISO = sqrt(eta0*P/(2 pi)) with P in W; ECUTOFF = EISO*10^(-ETHRESHOLD/20).
TEST_F(SourceBase, ThresholdReportGivesIsotropicLevelAndCutoffThenPauses) {
    deck({"SOURCE_POWER 1000", "ETHRESHOLD 20"});
    // The empty first line answers the pause; the second must remain unread.
    console_input("\nafter the pause\n");
    SOURCE_BASE_CLASS::SET_CUTOFF_FIELD_STRENGTH();

    // The deck gives milliwatts: 1000 is 1 W, so EISO is about 7.74 V/m and 20 dB below it is
    // about 0.774.
    const double eiso = std::sqrt(eta0() * 1.0 / (2 * PI));
    const double ecutoff = eiso / 10;
    EXPECT_NEAR(SOURCE_BASE_CLASS::state().EISO, eiso, 1e-6 * eiso);
    EXPECT_NEAR(BASIC_PROBLEM_DATA::state().ECUTOFF, ecutoff, 1e-6 * ecutoff);

    const std::vector<std::string> lines = console_lines();
    // Stops the test here on a wrong count, since the lines are indexed below.
    ASSERT_EQ(lines.size(), 7u) << console_text();
    EXPECT_EQ(lines[0], " Threshold Levels");
    EXPECT_EQ(lines[1], " Radiated Power:   1000.000    ");
    EXPECT_NEAR(number_after(lines[2], " Isotropic Level Field Strength: "), eiso, 1e-6 * eiso);
    EXPECT_EQ(lines[3], " User threshold    20.00000     dB below isotropic.");
    EXPECT_NEAR(number_after(lines[4], " Hence the cutoff field strength: "), ecutoff,
                1e-6 * ecutoff);
    EXPECT_NEAR(number_after(lines[5], " Cutoff in dB re: 1 V/m: "), 20 * std::log10(ecutoff),
                1e-5);
    EXPECT_EQ(lines[6], " ?");
    // The pause took exactly one line of console input.
    std::string next;
    ASSERT_TRUE(CONSOLE::console().read_line(next));
    EXPECT_EQ(next, "after the pause");
}

TEST_F(SourceBase, EachTwentyDecibelsOfThresholdDividesTheCutoffByTen) {
    deck({"SOURCE_POWER 250"});
    const double eiso = std::sqrt(eta0() * 0.25 / (2 * PI));
    // 13 dB checks a ratio that is no power of ten: 10^(-0.65) is about 0.224.
    for (const double db : {0.0, 20.0, 40.0, 60.0, 13.0}) {
        BASIC_PROBLEM_DATA::state().ETHRESHOLD = float(db);
        SOURCE_BASE_CLASS::SET_CUTOFF_FIELD_STRENGTH();
        const double expected = eiso * std::pow(10.0, -db / 20);
        EXPECT_NEAR(BASIC_PROBLEM_DATA::state().ECUTOFF, expected, 2e-6 * expected) << db;
    }
}

// Without power nothing is cut off; the level in dB is written in words, not as the
// logarithm of zero.
TEST_F(SourceBase, ZeroCutoffReportsMinusInfinityInWords) {
    // No deck is read, so power and threshold are still zero.
    SOURCE_BASE_CLASS::SET_CUTOFF_FIELD_STRENGTH();
    EXPECT_EQ(SOURCE_BASE_CLASS::state().EISO, 0.0f);
    EXPECT_EQ(BASIC_PROBLEM_DATA::state().ECUTOFF, 0.0f);
    const std::vector<std::string> expected = {
        " Threshold Levels",
        " Radiated Power:  0.0000000E+00",
        " Isotropic Level Field Strength:   0.0000000E+00",
        " User threshold   0.0000000E+00 dB below isotropic.",
        " Hence the cutoff field strength:   0.0000000E+00",
        " Cutoff in dB re: 1 V/m: -infinity (no cutoff)",
        " ?",
    };
    EXPECT_EQ(console_lines(), expected);
}

}  // namespace

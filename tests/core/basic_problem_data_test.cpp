/*
 * Checks the free-space constants, the quantities derived from the frequency, the reading of input
 * lines and the date format. The values live in one shared state: constants are set first, deck
 * then feeds input lines, and BASIC_INITIALIZATION derives wavelength, tolerance and wavenumber
 * from them.
 */
#include "core/basic_problem_data.h"

#include "support/wavix_test.h"

using namespace BASIC_PROBLEM_DATA;

class BasicProblemData : public WavixTest {};

TEST_F(BasicProblemData, ConstantsOfFreeSpace) {
    INITIALIZE_CONSTANTS();
    EXPECT_FLOAT_EQ(state().PI2, 1.5707964f);
    EXPECT_FLOAT_EQ(state().TPI, 6.2831855f);
    // Neighbouring floats near 3e8 are 32 apart, so this accepts a result one step off.
    EXPECT_NEAR(state().CLIGHT, 299792448.0f, 32.0f);
    EXPECT_FLOAT_EQ(state().ETA0, 376.73029f);
    EXPECT_FLOAT_EQ(state().ETA_OVER_FOUR_PI, 29.979242f);
}

TEST_F(BasicProblemData, WavelengthToleranceAndWavenumberAtWorkedFrequencies) {
    struct Case {
        const char* line;
        float wave, tolerance, beta0;
    };
    // At 900 MHz the wavelength is 299.792458 / 900 = 0.3331027 m, the tolerance a hundredth of
    // it, and BETA0 is 2 pi / 0.3331027 = 18.86261.
    const Case cases[] = {
        {"FREQUENCY 900", 0.3331027f, 0.003331027f, 18.86261f},
        {"FREQUENCY                                                                  2400",
         0.1249135f, 0.001249135f, 50.30028f},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left in the state, so the constants are set again
        // afterwards.
        reset();
        INITIALIZE_CONSTANTS();
        deck({c.line});
        BASIC_INITIALIZATION();
        EXPECT_FLOAT_EQ(state().WAVE, c.wave) << c.line;
        EXPECT_FLOAT_EQ(state().TOLERANCE, c.tolerance) << c.line;
        EXPECT_FLOAT_EQ(state().BETA0, c.beta0) << c.line;
    }
}

TEST_F(BasicProblemData, LaterFrequencyLineWinsAndThresholdDefaultsToZero) {
    // Of "2400, 3000" the first value is taken, and it replaces the earlier 900.
    deck({"FREQUENCY 900", "FREQUENCY 2400, 3000", "RAYLIST", "GEOMETRY_ONLY"});
    EXPECT_EQ(state().FREQ_MHZ, 2400.0f);
    EXPECT_EQ(state().ETHRESHOLD, 0.0f);
    EXPECT_EQ(state().IRAYLIST_FLAG, 1);
    EXPECT_EQ(state().GEOMETRY_FLAG, 'Y');
    deck({"ETHRESHOLD 60"});
    EXPECT_EQ(state().ETHRESHOLD, 60.0f);
}

TEST_F(BasicProblemData, UnreadableValuesStopWithTheWholeLine) {
    // 9 letters and 72 blanks put the number at column 82, beyond the columns that are read.
    const std::string beyond_80 = "FREQUENCY" + std::string(72, ' ') + "900";
    for (const std::string& line : {std::string("FREQUENCY"), std::string("FREQUENCY MHz"),
                                    beyond_80, std::string("ETHRESHOLD sixty")}) {
        expect_fatal([&] { deck({line}); },
                     {" Fatal error! Cannot read input line:", " " + DeckLine(line).str()});
    }
}

TEST_F(BasicProblemData, DateOfTheRun) {
    EXPECT_EQ(FORMAT_RT11DATE(2003, 2, 17).str(), "17-Feb-2003");
    // A one-digit day is padded with a blank, which keeps the hyphens at indices 2 and 6.
    EXPECT_EQ(FORMAT_RT11DATE(2003, 3, 5).str(), " 5-Mar-2003");
    EXPECT_EQ(FORMAT_RT11DATE(2026, 12, 31).str(), "31-Dec-2026");
    FixedText<11> today;
    RT11DATE(today);
    EXPECT_EQ(today[2], '-');
    EXPECT_EQ(today[6], '-');
}

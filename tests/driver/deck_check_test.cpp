// wavix --check on a deck whose image tree grows without bound: the build stops at the
// check's memory budget and the check reports what it found, quickly.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "driver/command_line.h"
#include "driver/deck_diagnostics.h"
#include "images/image_tree.h"
#include "support/wavix_test.h"

namespace {

// A closed box: between its parallel walls the images never run out at 500 dB.
const char* BOX_AT_500_DB =
    "A box at 500 dB\n"
    "FREQUENCY 2400\n"
    "SOURCE_POWER 100\n"
    "ETHRESHOLD 500\n"
    "MATERIAL BRICK     4.4  10.0  1.0\n"
    "POINT P1  0.0  0.0  0.0\n"
    "POINT P2  6.0  0.0  3.0\n"
    "POINT P3  0.0  5.0  0.0\n"
    "POINT P4  6.0  5.0  3.0\n"
    "POINT P6  0.0  5.0  3.0\n"
    "POINT P7  6.0  0.0  0.0\n"
    "SOLID_WALL P1 P2 BRICK 24\n"
    "SOLID_WALL P3 P4 BRICK 24\n"
    "SOLID_WALL P1 P6 BRICK 24\n"
    "SOLID_WALL P7 P4 BRICK 24\n"
    "FLOOR BRICK 20\n"
    "CEILING BRICK 20 3.0\n"
    "POINT TX  1.0  1.0  2.5\n"
    "SOURCE_LOCATION TX\n"
    "DIPOLE        0 0 1\n"
    "POINT RX  4.5  3.5  1.2\n"
    "RCVRPOINT RX\n";

class DeckCheck : public WavixTest {
  protected:
    void TearDown() override {
        DECK_DIAGNOSTICS::set_stream(nullptr);
        WavixTest::TearDown();
    }
    // wavix --check of the box deck with an 8 MB budget, with or without a planning level:
    // the exit status; the console in out, standard error in err.
    int check_box(std::optional<double> level = std::nullopt) {
        std::ofstream("box.wvi") << BOX_AT_500_DB;
        DECK_DIAGNOSTICS::set_stream(&err);
        THE_IMAGE_TREE::state().MEMORY_BUDGET = std::size_t(8) << 20;
        COMMAND_LINE::Options options;
        options.deck = "box.wvi";
        options.check = true;
        options.level = level;
        std::istringstream in;
        CONSOLE::Console console(in, out);
        return WAVIX::RUN(console, options);
    }
    std::ostringstream out, err;
};

}  // namespace

TEST_F(DeckCheck, TreeThatPassesTheBudgetStopsTheCheckWithAnEstimate) {
    const auto start = std::chrono::steady_clock::now();
    const int status = check_box();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(status, 1);
    EXPECT_LT(seconds, 30.0);  // without the budget the build goes on for minutes
    EXPECT_TRUE(out.str().ends_with(" Fatal error: the image tree passed the memory budget of "
                                    "the check.\n Stop - Program terminated.\n"))
        << out.str();
    const std::string text = err.str();
    for (const char* part :
         {"box.wvi:4: warning: a threshold of 500 dB lets rays travel 10^25 m: the image tree "
          "about doubles with every dB",
          "wavix: check: the image tree passed the check's memory budget of 8 MB while making "
          "level ",
          " images made; level ", "wavix: check: estimate: the whole tree is larger still, so a "
                                 "run would need more than 8 MB for it"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
    EXPECT_EQ(text.find("no fatal error"), std::string::npos) << text;
}

// A planning level is still sized when the deck's own tree passes the budget: the planner
// asked for the level's threshold, which is usually far smaller than a runaway deck's.
TEST_F(DeckCheck, LevelIsSizedEvenWhenTheDecksTreePassesTheBudget) {
    // 100 mW at 2400 MHz: -20.1 dBm at 1 m, so a level of -25 dBm needs 20 dB.
    EXPECT_EQ(check_box(-25.0), 1);
    EXPECT_TRUE(out.str().ends_with(" Fatal error: the image tree passed the memory budget of "
                                    "the check.\n Stop - Program terminated.\n"))
        << out.str();
    const std::string text = err.str();
    const std::size_t budget = text.find("wavix: check: the image tree passed the check's memory");
    const std::size_t needed = text.find("wavix: check: the level needs ETHRESHOLD 20 dB");
    const std::size_t exact = text.find("wavix: check: at ETHRESHOLD 20 dB, exact: ");
    const std::size_t pruned = text.find("wavix: check: at ETHRESHOLD 20 dB, pruned ");
    ASSERT_NE(budget, std::string::npos) << text;
    EXPECT_NE(needed, std::string::npos) << text;
    EXPECT_NE(exact, std::string::npos) << text;
    EXPECT_NE(pruned, std::string::npos) << text;
    EXPECT_LT(budget, needed) << text;
}

// Whole runs in one process, one after another, as a host that calls the program repeatedly
// does: each run follows its own options.
#include "support/wavix_test.h"

#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A dipole and one receiver in free space: the shortest whole run.
const std::string FREE_SPACE =
    "Free space\n"
    "FREQUENCY 900\n"
    "SOURCE_POWER 100\n"
    "ETHRESHOLD 10\n"
    "POINT TX 0.0 0.0 1.5\n"
    "SOURCE_LOCATION TX\n"
    "DIPOLE        0 0 1\n"
    "POINT RX 3.0 1.0 1.5\n"
    "RCVRPOINT RX\n";

class RepeatedRuns : public WavixTest {
  protected:
    int run(const std::string& output) {
        COMMAND_LINE::Options options;
        options.deck = "deck.wvi";
        options.batch = true;
        options.output = output;
        std::istringstream in;
        std::ostringstream out;
        CONSOLE::Console console(in, out);
        WAVIX::RESET_ALL_MODULES();
        return WAVIX::RUN(console, options);
    }
};

// The output directory of one run is not the default of the next.
TEST_F(RepeatedRuns, OutputDirectoryBelongsToOneRun) {
    write_file("deck.wvi", FREE_SPACE);
    ASSERT_EQ(run("out"), 0);
    EXPECT_TRUE(fs::exists("out/RCVR.DAT"));
    EXPECT_TRUE(fs::exists("out/wavix-run.json"));

    fs::remove_all("out");
    EXPECT_EQ(run(""), 0);
    EXPECT_TRUE(fs::exists("RCVR.DAT"));
    EXPECT_TRUE(fs::exists("wavix-run.json"));
    EXPECT_FALSE(fs::exists("out"));

    // A directory that cannot be made stops the run, and nothing lands in the earlier one.
    ASSERT_EQ(run("out"), 0);
    fs::remove_all("out");
    EXPECT_EQ(run("deck.wvi/sub"), 1);
    EXPECT_FALSE(fs::exists("out"));
}

}  // namespace

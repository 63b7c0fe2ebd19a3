// The program as a user meets it: console dialogue, stops and exit status.
#include <gtest/gtest.h>

#include "support/run_wavix.h"

namespace {

const std::string STOP = " Stop - Program terminated.\n";

// The size check must come first: with a tail longer than the text the unsigned subtraction would
// wrap, and compare would throw std::out_of_range instead of the test failing with its message.
bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The first line is the title, which the console echoes right after "Reading the input file...".
const std::string GEOMETRY_DECK =
    "Geometry of one room\n"
    "FREQUENCY 900\n"
    "POINT A 0 0 0\n"
    "POINT B 4 3 2.5\n"
    "GEOMETRY_ONLY\n";

}  // namespace

TEST(Spine, GeometryOnlyRunEndsNormally) {
    TemporaryDirectory dir;
    dir.write("room.wvi", GEOMETRY_DECK);
    // Old result files are removed at the start of every run.
    dir.write("RCVR.DAT", "old");
    dir.write("MIF.TBL", "old");
    // The first console line answers the prompt for the deck, named without its .wvi ending; the
    // empty second line answers a pause.
    const WavixRun run = run_wavix(dir.path, "room\n\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" What is the name of the input file?\n Reading the input file...\n"
                              " Geometry of one room"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(ends_with(run.output,
                          " The \"GEOMETRY_ONLY\" command was found.\n"
                          " See file PLAN.LAB for a drawing of the geometry.\n" +
                              STOP))
        << run.output;
    // Both were planted above, so their absence shows that the run removed them and wrote no new
    // ones.
    EXPECT_FALSE(dir.exists("RCVR.DAT"));
    EXPECT_FALSE(dir.exists("MIF.TBL"));
    EXPECT_TRUE(dir.exists("AllWalls.dat"));
    EXPECT_TRUE(dir.exists("PLAN.LAB"));
}

TEST(Spine, ConsoleInputThatEndsAtAPauseLetsTheRunGoOn) {
    TemporaryDirectory dir;
    dir.write("room.wvi", GEOMETRY_DECK);
    const WavixRun run = run_wavix(dir.path, "room.wvi");  // no end of line, no pause answer
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(ends_with(run.output, STOP));
}

TEST(Spine, DeckNamedOnTheCommandLine) {
    TemporaryDirectory dir;
    dir.write("room.wvi", GEOMETRY_DECK);
    // The console input is empty here, so the name can only come from the argument; the prompt is
    // still expected in the output.
    const WavixRun run = run_wavix(dir.path, "", "room");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" What is the name of the input file?\n"), std::string::npos);
    EXPECT_TRUE(ends_with(run.output, STOP));
}

TEST(Spine, FatalStopsEndWithTheStopLineAndStatusOne) {
    struct Case {
        const char* name;
        std::string deck;        // written as in.wvi unless empty
        std::string console;     // console input
        std::string last_lines;  // expected end of the console, before the stop line
    };
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and the E of ELF is one.
    const char binary_bytes[] =
        "\x7f"
        "ELF\0\0\x01\xff\xfe\n\x00\x00garbage\0\n";
    // The explicit length keeps the embedded zero bytes, where a plain C string would end after
    // ELF; the -1 drops the literal's own terminator.
    const std::string binary(binary_bytes, sizeof binary_bytes - 1);
    const Case cases[] = {
        {"no such file", "", "nothing\n", " Fatal error: cannot open file: nothing.wvi   \n"},
        {"console ends", "", "",
         " Fatal error: the console input ended before the name of the input file was "
         "given.\n"},
        {"unreadable frequency", "title\nFREQUENCY nine hundred\n", "in\n",
         " Fatal error! Cannot read input line:\n " + std::string("FREQUENCY nine hundred") +
             std::string(98, ' ') + "\n"},
        {"no frequency", "title\nRAYLIST\n", "in\n\n",
         " Fatal error: the operating frequency must be positive.\n"
         " Give it on a FREQUENCY line, in MHz:   0.0000000E+00\n"},
        {"empty deck", std::string(), "in\n\n",
         " Fatal error: the operating frequency must be positive.\n"
         " Give it on a FREQUENCY line, in MHz:   0.0000000E+00\n"},
        {"binary deck", binary, "in\n\n",
         " Fatal error: the input file is not a text file: in.wvi        \n"},
    };
    for (const Case& c : cases) {
        TemporaryDirectory dir;
        // The case name decides whether a deck is written, so renaming either of these two cases
        // changes its setup. The empty deck is still written, as a file of zero bytes.
        if (std::string(c.name) != "no such file" && std::string(c.name) != "console ends") {
            dir.write("in.wvi", c.deck);
        }
        const WavixRun run = run_wavix(dir.path, c.console);
        EXPECT_EQ(run.status, 1) << c.name << '\n' << run.output;
        EXPECT_TRUE(ends_with(run.output, c.last_lines + STOP)) << c.name << '\n' << run.output;
    }
}

TEST(Spine, EmptyDeckEchoesAnEmptyTitle) {
    TemporaryDirectory dir;
    dir.write("in.wvi", "");
    const WavixRun run = run_wavix(dir.path, "in\n\n");
    // The missing title appears as 120 blanks after the leading space, the same width as an echoed
    // input line.
    EXPECT_NE(run.output.find(" Reading the input file...\n " + std::string(120, ' ') + "\n"),
              std::string::npos)
        << run.output;
}

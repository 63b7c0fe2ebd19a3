// The command line and the deck diagnostics, as a user meets them: options, exit
// statuses, warnings and explanations on standard error, and standard output and files
// that do not change with any of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sources/solution_file.h"
#include "support/room_deck.h"
#include "support/run_wavix.h"

namespace {

namespace fs = std::filesystem;

// Compared with ends_with, so it covers the newline too: a run that prints anything after the stop
// line fails, even if the stop line itself is there.
const std::string STOP = " Stop - Program terminated.\n";

// Standard error of the latest run in this directory. A later run_wavix call there replaces
// console.err, so a test that runs the program twice must take the text it needs before the second
// run.
std::string errors(const TemporaryDirectory& dir) {
    return dir.read("console.err");
}

// The room deck, whole or without its power, threshold and source position (left as blank
// lines, so the line numbers stay: line 6 is the first POINT line).
std::string cli_room_deck(const std::string& extra = "", bool with_settings = true) {
    return room_deck(with_settings ? "FREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 10\n"
                                   : "FREQUENCY 2400\n\n\n",
                     extra, with_settings ? "SOURCE_LOCATION TX\n" : "\n");
}
// Number of lines room_deck writes before the extra ones, so the first added line is ROOM_LINES +
// 1 = 18. Expected warning and error positions are counted from here; a line added to or taken
// from the room deck must change this number and the "read 17 lines" of the check summary with it.
constexpr int ROOM_LINES = 17;

}  // namespace

// Fixes the exit statuses a script relies on: 0 for help and version, 2 for a command line that
// cannot be understood. Status 1 is kept for runs that stop on a fatal error.
TEST(CommandLine, HelpVersionAndUnknownOption) {
    TemporaryDirectory dir;
    for (const char* help : {"--help", "-h"}) {
        const WavixRun run = run_wavix(dir.path, "", help);
        EXPECT_EQ(run.status, 0);
        for (const char* part : {"Usage: wavix [options] [deck]", "--batch", "--output DIR",
                                 "--check", "--quiet", "Exit status", "docs/deck.md"}) {
            EXPECT_NE(run.output.find(part), std::string::npos) << part;
        }
    }
    WavixRun run = run_wavix(dir.path, "", "--version");
    EXPECT_EQ(run.status, 0);
    // rfind with start position 0 can match only at index 0, so this is a "begins with" test; the
    // text that follows the bracket may differ from build to build.
    EXPECT_EQ(run.output.rfind("wavix 1K(A) (", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("build)"), std::string::npos);

    // In order: an unknown long option, an unknown short one, an option without its value, and two
    // decks where one is taken. None of these decks exists, and a missing deck ends with status 1,
    // so status 2 shows that the command line was turned down before a deck was opened.
    for (const char* wrong : {"--frobnicate", "-x deck", "--output", "a.wvi b.wvi"}) {
        run = run_wavix(dir.path, "", wrong);
        EXPECT_EQ(run.status, 2) << wrong;
        EXPECT_EQ(run.output, "") << wrong;
        const std::string err = errors(dir);
        EXPECT_EQ(err.rfind("wavix: ", 0), 0u) << err;
        // One newline in all: the message is a single line, without the usage text after it.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// Every shipped example: no warning, and standard output and every file the same with
// the options (--batch, --quiet, --output, a deck path of any length with a blank).
TEST(CommandLine, ExamplesGiveNoWarningAndTheSameOutputWithEveryOption) {
    for (const char* example :
         {"office", "corridor", "onepoint", "walltypes", "xmitgrid", "apartment"}) {
        SCOPED_TRACE(example);
        const std::string deck = read_file(fs::path(WAVIX_SOURCE_DIR) / "examples" /
                                           (std::string(example) + ".wvi"));
        ASSERT_FALSE(deck.empty());
        TemporaryDirectory plain;
        plain.write(std::string(example) + ".wvi", deck);
        // The deck is named without its .wvi ending, though the file on disk has it, so this run
        // also needs the program to complete the name.
        const WavixRun a = run_wavix(plain.path, "", example);
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(errors(plain).find("warning:"), std::string::npos) << errors(plain);
        // Without --quiet the summary of what was read goes to standard error. The second run
        // below expects standard error to be empty, which would prove little if the summary were
        // missing here as well.
        EXPECT_NE(errors(plain).find("read "), std::string::npos) << "no summary";

        TemporaryDirectory other;
        fs::create_directory(other.path / "my decks");
        const fs::path path = other.path / "my decks" / (std::string(example) + ".wvi");
        // The stream is a temporary object: it is flushed and closed at the end of this statement,
        // so the deck is complete on disk before the program starts.
        std::ofstream(path, std::ios::binary) << deck;
        // The single quotes keep the path one argument, since "my decks" holds a blank.
        const WavixRun b = run_wavix(other.path, "", "--batch --quiet --output results '" +
                                                         path.string() + "'");
        EXPECT_EQ(b.status, 0);
        EXPECT_EQ(errors(other), "");
        EXPECT_EQ(a.output, b.output);
        const auto expected = run_files(plain.path);
        const auto written = run_files(other.path / "results");
        EXPECT_FALSE(expected.empty());
        // Equal counts together with the lookup of each expected name make the two sets of files
        // the same. The loop alone would not notice an additional file in the results directory.
        EXPECT_EQ(expected.size(), written.size());
        for (const auto& [name, text] : expected) {
            const auto it = written.find(name);
            // Must be an ASSERT: the next line dereferences the iterator, which is not allowed for
            // end().
            ASSERT_NE(it, written.end()) << name;
            EXPECT_EQ(it->second, text) << name;
        }
        // Zero is expected although results is full, because run_files does not go down into
        // subdirectories; a file counted here was written beside the results directory instead of
        // in it.
        EXPECT_EQ(run_files(other.path).size(), 0u) << "a file outside the output directory";
    }
}

// The name on the console and the path that is opened are separate things: the console keeps a
// name of at most 14 characters without its directories, while the file is opened by the full
// path, however long.
TEST(CommandLine, LongDeckNameOpensAndKeepsTheFourteenCharacterName) {
    TemporaryDirectory dir;
    fs::create_directory(dir.path / "a long directory name with blanks");
    std::ofstream(dir.path / "a long directory name with blanks" / "apartment_v2.wvi",
                  std::ios::binary)
        << cli_room_deck();
    const WavixRun run =
        run_wavix(dir.path, "", "'a long directory name with blanks/apartment_v2.wvi'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(" What is the name of the input file?\n"), std::string::npos);
    // apartment_v2.wvi has 16 characters, so the last two are cut and "apartment_v2.w" remains.
    // The run still succeeds, which shows that the cut name is not the one used to open the deck.
    EXPECT_NE(run.output.find(" The input file name is:apartment_v2.w\n"), std::string::npos)
        << run.output;
    // The result files go to the directory the program was started in.
    EXPECT_TRUE(dir.exists("RCVR.DAT"));

    // A deck that is not there: the prompt's message, and the path on standard error.
    const WavixRun missing = run_wavix(dir.path, "", "'no such dir/deck.wvi'");
    EXPECT_EQ(missing.status, 1);
    // The console message gives the file name alone; the directory, which is the wrong part here,
    // appears only on standard error.
    EXPECT_NE(missing.output.find(" Fatal error: cannot open file: deck.wvi"), std::string::npos);
    EXPECT_NE(errors(dir).find("'no such dir/deck.wvi'"), std::string::npos);
}

TEST(CommandLine, BatchDoesNotWaitAtPausesWhileTheInputStaysOpen) {
    TemporaryDirectory dir;
    dir.write("room.wvi", cli_room_deck());
    // A writer that keeps the input open (and never writes) for 30 s.
    const std::string command = "cd '" + dir.path.string() +
                                "' && mkfifo input && { sleep 30 > input & writer=$!; } && timeout 20 '" +
                                std::string(WAVIX_EXE) +
                                "' --batch room.wvi < input > console.out 2> console.err; "
                                "status=$?; kill $writer; exit $status";
    // The sleeping writer holds the fifo open without sending anything, so a read at a pause would
    // block instead of meeting the end of the input. It must run in the background, because
    // opening a fifo for writing waits for a reader. Its 30 s outlast the 20 s limit on the
    // program, and the status is saved before the kill so that the shell returns the program's
    // own.
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not an exit status; WEXITSTATUS has a meaning only after
    // WIFEXITED has held.
    ASSERT_TRUE(WIFEXITED(raw));
    // timeout(1) exits with 124 when the limit is reached, so a run that waits at a pause shows up
    // here as a status other than 0.
    EXPECT_EQ(WEXITSTATUS(raw), 0) << "the run waited at a pause";
    const std::string out = dir.read("console.out");
    EXPECT_NE(out.find("\n ?\n"), std::string::npos) << "the pause line is still written";
    EXPECT_TRUE(out.ends_with(STOP));
}

TEST(CommandLine, OutputDirectoryThatCannotBeCreatedIsAFatalStop) {
    TemporaryDirectory dir;
    dir.write("room.wvi", cli_room_deck());
    // A regular file where the output path needs a directory: creating afile/sub fails whatever
    // the permissions of the user who runs the tests.
    dir.write("afile", "x");
    const WavixRun run = run_wavix(dir.path, "", "--output afile/sub room.wvi");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Fatal error: cannot create the output directory: afile/sub"),
              std::string::npos);
    EXPECT_TRUE(run.output.ends_with(STOP));
    EXPECT_NE(errors(dir).find("afile/sub"), std::string::npos);
    // The stop comes before any walls are written, and the run does not fall back to the current
    // directory for its files.
    EXPECT_FALSE(dir.exists("AllWalls.dat"));
}

TEST(CommandLine, CheckSizesTheTreeAndStopsBeforeTheReceivers) {
    TemporaryDirectory dir;
    dir.write("room.wvi", cli_room_deck());
    WavixRun run = run_wavix(dir.path, "", "--check room.wvi");
    EXPECT_EQ(run.status, 0) << run.output;
    std::string err = errors(dir);
    EXPECT_NE(err.find("check: no fatal error, 0 warnings"), std::string::npos) << err;
    // The summary of what was read.
    for (const char* part : {"room.wvi: read 17 lines: 6 points, 1 materials, 0 wall types\n",
                             "  walls: 3 (2 solid, 0 layered, a floor)\n",
                             "  receivers: 1 (a point); transmitter: (1, 1, 2)\n",
                             "  frequency: 2400 MHz", "  threshold: 10 dB"}) {
        EXPECT_NE(err.find(part), std::string::npos) << part << "\n" << err;
    }
    EXPECT_NE(err.find("check: image tree: "), std::string::npos) << err;
    EXPECT_NE(err.find(" MB"), std::string::npos) << err;
    EXPECT_NE(err.find("check: receiver loop: 1 receivers x "), std::string::npos) << err;
    // The check counts the receivers and sizes the image tree but never starts the receiver loop,
    // so the file that loop fills must be absent.
    EXPECT_FALSE(dir.exists("RCVR.DAT"));
    EXPECT_TRUE(run.output.ends_with(STOP));

    // Warnings do not fail a check; a fatal error does.
    dir.write("warned.wvi", cli_room_deck("MATERIAL AIRY 0.5 10 1\n"));
    // A relative permittivity of 0.5 draws a warning and nothing worse. The expected text ends in
    // a newline right after "warning", which also fixes the singular form for a count of one.
    run = run_wavix(dir.path, "", "--check warned.wvi");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(errors(dir).find("check: no fatal error, 1 warning\n"), std::string::npos)
        << errors(dir);
    dir.write("broken.wvi", cli_room_deck("RCVRGRID P1 RX 50\n"));
    run = run_wavix(dir.path, "", "--check broken.wvi");
    EXPECT_EQ(run.status, 1);
    // The closing line of a good check must not appear after a fatal stop. The two checks before
    // this one did print it, so the test relies on console.err holding the latest run alone.
    EXPECT_EQ(errors(dir).find("check: no fatal error"), std::string::npos);
}

TEST(DeckDiagnostics, ByteOrderMarkIsRemovedWithAWarning) {
    TemporaryDirectory dir;
    // The first line is a command: with the mark in front of it, it would be lost.
    const std::string deck = "FREQUENCY 900\nPOINT A 0 0 0\nGEOMETRY_ONLY\n";
    dir.write("plain.wvi", deck);
    // The mark is a literal of its own, added to the deck at run time. Written in one literal with
    // the deck, the F of FREQUENCY would be taken as a further hex digit of the last escape.
    dir.write("marked.wvi", "\xEF\xBB\xBF" + deck);
    const WavixRun plain = run_wavix(dir.path, "", "plain.wvi");
    // The marked deck has to run last, because the warning is then read from the standard error of
    // the latest run.
    const WavixRun marked = run_wavix(dir.path, "", "marked.wvi");
    EXPECT_EQ(marked.status, 0);
    EXPECT_NE(errors(dir).find("marked.wvi:1: warning: the deck begins with a UTF-8 "
                               "byte-order mark"),
              std::string::npos)
        << errors(dir);
    EXPECT_EQ(marked.output, plain.output);
    // Two equal outputs could also both lack the command, so this checks that the first line was
    // really read.
    EXPECT_NE(marked.output.find(" FREQUENCY 900 "), std::string::npos);
}

// Each mistake gives its warning, on its line, and the run goes on as the deck says.
TEST(DeckDiagnostics, EachMistakeWarnsOnItsLine) {
    struct Case {
        std::string extra;     // lines added after the room deck
        std::string expected;  // part of the warning
        int line;              // 0: about the deck as a whole
    };
    // Line of the first added line, 18. Where a case adds helper lines first, the mistake comes
    // later: two POINT lines and then a SOLID_WALL put the warning on n + 2 = 20.
    const int n = ROOM_LINES + 1;
    // Each deck is wrong enough to warn but still valid enough to run. In the DIPOLE case the
    // first three values end in column 14 and go unread, while the second three, from column 21,
    // are the ones used; without them the line would be fatal. In the POINT case '1,5 2 3' holds
    // four values, so the point becomes (1, 5, 2). A new case must keep to this, since the loop
    // expects status 0.
    const std::vector<Case> cases = {
        {"Frequency 900\n", "commands are read in capitals only. Write FREQUENCY", n},
        {"Tblfile\n", "Write TBLFILE instead of Tblfile", n},
        {"CIELING BRICK 20 3.0\n", "Did you mean CEILING?", n},
        {"SOLIDWALL P3 P2 BRICK 24\n", "Did you mean SOLID_WALL?", n},
        {"SOLID_WALL\tP3 P2 BRICK 24\n", "it is followed by a tab", n},
        {"SOLID_BOX P1 P2 BRICK 24\n", "must be followed by two blanks", n},
        {"FREQUENCY\t900\n", "a tab follows the command word", n},
        {"DIPOLE 0 0 1.0      0 0 1\n", "DIPOLE reads its values from column 15", n},
        {"RAYLISTS\n", "the word 'RAYLISTS' is read as the command RAYLIST", n},
        {"POINT Q 1,5 2 3\n", "'1,5' is read as two values, 1 and 5", n},
        {"POINT ABCDEFGHIJKLM 1 2 3\n", "is read as 'ABCDEFGHIJ'", n},
        {"FREQUENCY 2.4\n", "FREQUENCY 2.4: the frequency is in MHz; did you mean 2400?", n},
        {"FREQUENCY 240000\n", "outside 30 MHz to 100 GHz", n},
        {"SOURCE_POWER 0\n", "the radiated power is 0 mW", n},
        {"POINT Z1 6 0 0\nPOINT Z2 6 5 3\nSOLID_WALL Z1 Z2 BRICK 0\n",
         "a wall must be thicker than 0", n + 2},
        {"MATERIAL AIRY 0.5 10 1\n", "relative permittivity of 0.5", n},
        {"MATERIAL AIRY 2 -10 1\n", "negative conductivity", n},
        {"MATERIAL AIRY 2 10 0\n", "relative permeability of 0", n},
        {"POINT FAR 50 50 2\nSOURCE_LOCATION FAR\n", "is outside the building", n + 1},
        {"POINT INWALL 0.05 2 2\nSOURCE_LOCATION INWALL\n", "is inside wall # 2", n + 1},
        {"POINT H1 3 0 0\nPOINT H2 8 0 3\nSOLID_WALL H1 H2 BRICK 10\n", "overlaps wall # 1",
         n + 2},
        // The plane y = -0 is the plane y = 0.
        {"POINT H1 3 -0 0\nPOINT H2 8 -0 3\nSOLID_WALL H1 H2 BRICK 10\n", "overlaps wall # 1",
         n + 2},
        {"WALLTYPE  INNER SOLID BRICK 10\nWALLTYPE  INNER SOLID BRICK 20\n",
         "is already defined on line " + std::to_string(n), n + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        TemporaryDirectory dir;
        dir.write("deck.wvi", cli_room_deck(c.extra));
        const WavixRun run = run_wavix(dir.path, "", "--check deck.wvi");
        EXPECT_EQ(run.status, 0) << run.output;
        const std::string err = errors(dir);
        const std::string where =
            c.line == 0 ? "deck.wvi: warning: " : "deck.wvi:" + std::to_string(c.line) + ": warning: ";
        // The text is looked for from the first warning on this line onwards, so the same words in
        // an earlier warning do not count.
        const std::size_t at = err.find(where);
        // An ASSERT leaves the whole test, so the cases after a failing one are not run; the trace
        // names the case that stopped it.
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_NE(err.find(c.expected, at), std::string::npos) << err;
    }

    // A computing deck without power, threshold or transmitter position.
    TemporaryDirectory dir;
    // Blank lines stand in for the settings. What is wrong is a line that is absent, so the three
    // warnings name the deck without a line number.
    dir.write("deck.wvi", cli_room_deck("", false));
    run_wavix(dir.path, "", "--check deck.wvi");
    const std::string err = errors(dir);
    for (const char* part : {"deck.wvi: warning: no SOURCE_POWER line",
                             "deck.wvi: warning: no ETHRESHOLD line",
                             "deck.wvi: warning: no SOURCE_LOCATION line"}) {
        EXPECT_NE(err.find(part), std::string::npos) << err;
    }
}

// A threshold above 40 dB is warned with the growth of the exact tree; a pruned tree, which
// a planning level's threshold (often 50-70 dB) needs, grows far slower and is not warned.
TEST(DeckDiagnostics, SteepThresholdIsWarnedForTheExactTreeOnly) {
    for (const bool pruned : {false, true}) {
        TemporaryDirectory dir;
        dir.write("deck.wvi", cli_room_deck(std::string("ETHRESHOLD 55\n") +
                                            (pruned ? "PRUNE_BELOW_CUTOFF\n" : "")));
        const WavixRun run = run_wavix(dir.path, "", "--check deck.wvi");
        EXPECT_EQ(run.status, 0) << run.output;
        const bool warned =
            errors(dir).find("deck.wvi:" + std::to_string(ROOM_LINES + 1) +
                             ": warning: a threshold of 55 dB lets rays travel") !=
            std::string::npos;
        // Checks both directions: the exact tree must warn and the pruned one must not.
        EXPECT_EQ(warned, !pruned) << errors(dir);
    }
}

// Ordinary comment lines that begin with words close to a command stay silent.
TEST(DeckDiagnostics, CommentsThatLookLikeCommandsDoNotWarn) {
    TemporaryDirectory dir;
    // The counterpart of the mistakes above: "Frequency 900" warns because a value follows the
    // word, "Frequency of the access point" does not. The last line is a real POINT whose comma
    // and tab come after its three coordinates, where they are only remarks.
    dir.write("deck.wvi",
              cli_room_deck("Floor plan of the ground floor, 20 m x 12 m\n"
                        "Point TX is the access point\n"
                        "Ceiling height 3 m\n"
                        "Import the pattern later\n"
                        "Paint the walls\n"
                        "Frequency of the access point is 2.4 GHz\n"
                        "Solid walls are brick\n"
                        "REFERENCE values follow\n"
                        "POINT Q 1 2 3   moved from 1,5 \t(see plan)\n"));
    const WavixRun run = run_wavix(dir.path, "", "--check deck.wvi");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(errors(dir).find("warning:"), std::string::npos) << errors(dir);
}

// A fatal stop caused by a deck line names the line and says why in plain words; the
// standard-output message stays as it is.
TEST(DeckDiagnostics, FatalStopsNameTheirLine) {
    struct Case {
        std::string extra;
        std::string stdout_part;
        std::string explanation;
        int line;
    };
    const int n = ROOM_LINES + 1;
    // Most cases fail on their only added line; the two that define a point Q first fail on n + 1.
    // 'SOURCE_LOCAT TX' is 15 characters long, so nothing is left for a name read from column 16.
    // 'DIPOLE 0 0 1' ends in column 12, before the values are read at all, which makes fatal what
    // was a warning when more values followed further right.
    const std::vector<Case> cases = {
        {"POINT Q 1 2\n", "Fatal error! Cannot read input line:",
         "the values of this POINT line cannot be read", n},
        {"SOLID_WALL P1 NOWHERE BRICK 24\n", "Fatal error: cannot find a named point!",
         "defines the point 'NOWHERE'", n},
        {"SOLID_WALL P1 P4 MARBLE 24\n", "Fatal error: cannot find a named material!",
         "defines the material 'MARBLE'", n},
        {"DEFINEWALL P1 P3 NOTYPE\n", "Fatal Error: Wall type has not been defined!",
         "defines the wall type 'NOTYPE'", n},
        {"POINT Q 6 5 3\nSOLID_WALL P1 Q BRICK 24\n", "Fatal error in INITIALIZE_WALL_GEOMETRY",
         "the two corners of this wall differ in all three coordinates", n + 1},
        {"POINT Q 6 5 -1\nSOLID_WALL P2 Q BRICK 24\n", "extends into the floor.",
         "reaches below z = 0", n + 1},
        {"SOURCE_LOCAT TX\n", "Fatal error: error reading the source location.",
         "SOURCE_LOCATION reads the name of a POINT from column 16", n},
        {"DIPOLE 0 0 1\n", "Fatal error! Cannot read input line:",
         "Here the values start in column 8, before column 15", n},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        TemporaryDirectory dir;
        dir.write("deck.wvi", cli_room_deck(c.extra));
        const WavixRun run = run_wavix(dir.path, "", "--batch deck.wvi");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.stdout_part), std::string::npos) << run.output;
        // The explanation goes to standard error only; standard output still closes with the stop
        // line.
        EXPECT_TRUE(run.output.ends_with(STOP));
        const std::string err = errors(dir);
        const std::string where = "deck.wvi:" + std::to_string(c.line) + ": error: ";
        const std::size_t at = err.find(where);
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_NE(err.find(c.explanation, at), std::string::npos) << err;
    }
}

// On a terminal the progress bar shows on standard error; standard output is the same.
TEST(CommandLine, ProgressBarOnlyOnATerminal) {
    // The shell's "command -v" returns a status other than 0 when script is not installed; the
    // test is then skipped, not failed.
    if (std::system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    TemporaryDirectory dir;
    // A receiver grid gives the bar a loop to show. With a spacing of 10 cm, 0.5 to 5.5 m by 0.5
    // to 4.5 m makes 51 x 41 = 2091 receivers.
    std::string deck = cli_room_deck("POINT G1 0.5 0.5 1.2\nPOINT G2 5.5 4.5 1.2\nRCVRGRID G1 G2 10\n");
    // Takes out the single receiver so that the grid stands alone; 13 is the length of "RCVRPOINT
    // RX" with its newline. If the room deck no longer held that line, find would return npos and
    // erase would throw, so the change cannot pass unnoticed.
    deck.erase(deck.find("RCVRPOINT RX\n"), 13);
    dir.write("room.wvi", deck);
    const WavixRun piped = run_wavix(dir.path, "", "room.wvi");
    EXPECT_EQ(piped.status, 0);
    // The bar is redrawn with carriage returns, so a standard error without any holds no bar.
    EXPECT_EQ(errors(dir).find("\r"), std::string::npos) << "a bar in a pipe";
    // script(1) gives the program a terminal; its standard output still goes to a file.
    const std::string command = "cd '" + dir.path.string() + "' && script -qc \"'" +
                                std::string(WAVIX_EXE) +
                                "' room.wvi < /dev/null > terminal.out\" /dev/null > tty.txt";
    // Inside script, standard input and output are redirected and only standard error is left on
    // the terminal, which script records in tty.txt. The bar must therefore follow standard error
    // being a terminal, not standard output.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(dir.read("tty.txt").find("receivers ["), std::string::npos);
    EXPECT_EQ(dir.read("terminal.out"), piped.output);
    // One more run without a terminal, with the result files of the earlier runs still in the
    // directory: they must not change the output.
    EXPECT_EQ(run_wavix(dir.path, "", "room.wvi").output, piped.output);
}

// A solution file for the deck's frequency turned down because the FREQUENCY line is in
// GHz is explained by the unit, not blamed on the file; a file for another frequency names
// both frequencies.
TEST(DeckDiagnostics, ImportAtAnotherFrequencyNamesTheUnitOrBothFrequencies) {
    struct Case {
        std::string frequency;
        std::vector<std::string> expected;  // lines of standard error
    };
    const std::vector<Case> cases = {
        {"FREQUENCY 2.4\n",
         {"deck.wvi:2: warning: FREQUENCY 2.4: the frequency is in MHz; did you mean 2400?",
          "deck.wvi:18: error: the deck's FREQUENCY is 2.4 MHz and the solution file is for "
          "2400 MHz: frequencies are written in MHz, so 2.4 GHz is FREQUENCY 2400 (the "
          "FREQUENCY line, not the solution file, is to be corrected)"}},
        {"FREQUENCY 2600\n",
         {"deck.wvi:18: error: the solution file is for 2400 MHz, more than 1 % from the "
          "deck's FREQUENCY of 2600 MHz: convert the antenna at the deck's frequency "
          "(wavix-pattern --frequency 2600) or correct the FREQUENCY line"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        TemporaryDirectory dir;
        // The pattern function ignores its two arguments and returns the same point each time, so
        // the file is a valid pattern and its 2400 MHz is the one thing that can be turned down.
        dir.write("ant.sol", source_test::join(source_test::solution_lines(
                                 2400, 1.0, [](int, int) {
                                     return source_test::PatternPoint{7.743, 0, 0, 0};
                                 })));
        // Calls room_deck directly, because cli_room_deck always sets the frequency to 2400.
        dir.write("deck.wvi", room_deck(c.frequency + "SOURCE_POWER 100\nETHRESHOLD 10\n",
                                        "IMPORT          ant.sol\n"));
        // With --quiet the summary is left out but warnings and errors stay, so all of standard
        // error can be compared below.
        const WavixRun run = run_wavix(dir.path, "", "--batch --quiet deck.wvi");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(" Fatal error: the frequency in the solution file\n"),
                  std::string::npos)
            << run.output;
        std::string expected;
        for (const std::string& line : c.expected) expected += line + "\n";
        // Compares the whole text: the order of the lines counts, and an additional warning or a
        // second explanation fails the test.
        EXPECT_EQ(errors(dir), expected);
    }
}

// wavix --check --level X: the deck's cutoff against the level, the threshold the level
// needs (the isotropic power at 1 m, P (lambda / 4 pi)^2, minus X plus 15 dB, rounded up),
// and the tree at that threshold, exact and pruned.
TEST(CommandLine, CheckWithALevelNamesTheThresholdItNeedsAndSizesTheTree) {
    const double pi = 3.14159265358979323846;
    const double lambda = 299792458.0 / 2400e6;
    // The 20 is 100 mW in dBm, 10 log10(100). The wavelength is about 0.125 m, which adds about
    // -40.05 dB and gives about -20.05 dBm at 1 m.
    const double at_one_metre = 20 + 20 * std::log10(lambda / (4 * pi));  // 100 mW
    // Rounds as the expected messages do; the level is also passed on the command line in this
    // form, -45 as "-45.0".
    const auto one_decimal = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", value);
        return std::string(text);
    };
    struct Case {
        double level;
        std::string prune_line;  // added to the deck
        // The margin named for the pruned tree: 6 dB where the deck's PRUNE_BELOW_CUTOFF gives it,
        // 18 dB where the deck has no such line.
        std::string verdict, margin;
    };
    const std::vector<Case> cases = {
        {-45, "", "paths that decide coverage at the level are dropped (the cutoff is less than "
                  "10 dB below it)", "18 dB"},
        {-18.5, "PRUNE_BELOW_CUTOFF 6\n",
         "coverage at the level can be trusted (the cutoff 10 dB or more below it)", "6 dB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TemporaryDirectory dir;
        dir.write("room.wvi", cli_room_deck(c.prune_line));
        const std::string level = one_decimal(c.level);
        const WavixRun run =
            run_wavix(dir.path, "", "--check --quiet --level " + level + " room.wvi");
        EXPECT_EQ(run.status, 0) << run.output;
        const std::string err = errors(dir);
        // About -30.05 dBm, and tied to the ETHRESHOLD 10 of the room deck. It lies 14.9 dB above
        // the level of -45, so paths that matter are dropped, and 11.6 dB below the level of
        // -18.5, which passes the 10 dB needed for trust.
        const double cutoff = at_one_metre - 10;  // ETHRESHOLD 10
        // For -45: -20.05 + 45 + 15 = 39.95, rounded up to 40. For -18.5: 13.45, rounded up to 14.
        // Rounding up keeps the cutoff at least 15 dB below the level.
        const int needed = int(std::ceil(at_one_metre - c.level + 15));
        const std::string distance =
            c.level >= cutoff ? one_decimal(c.level - cutoff) + " dB below the level"
                              : "above the level (by " + one_decimal(cutoff - c.level) + " dB)";
        const std::string at = "wavix: check: at ETHRESHOLD " + std::to_string(needed) + " dB, ";
        for (const std::string& line :
             {"wavix: check: level " + one_decimal(c.level) + " dBm: 100 mW at 2400 MHz gives " +
                  one_decimal(at_one_metre) +
                  " dBm at 1 m (isotropic antenna); at ETHRESHOLD 10 dB the cutoff is " +
                  one_decimal(cutoff) + " dBm, " + distance + ": " + c.verdict + "\n",
              "wavix: check: the level needs ETHRESHOLD " + std::to_string(needed) +
                  " dB (the cutoff at " + one_decimal(at_one_metre - needed) +
                  " dBm, 15 dB or more below the level)\n",
              at + "exact: ", at + "pruned (PRUNE_BELOW_CUTOFF, margin " + c.margin + "): "}) {
            EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
        }
        // The pruned tree is part of the exact one.
        const auto images_after = [&err](const std::string& text) {
            // atol reads the digits right after the label and stops at the first other character.
            // A missing label gives -1, which fails the checks for more than 0 below instead of
            // passing as an empty tree.
            const std::size_t at = err.find(text);
            return at == std::string::npos ? -1L : std::atol(err.c_str() + at + text.size());
        };
        const long exact = images_after(at + "exact: ");
        const long pruned =
            images_after(at + "pruned (PRUNE_BELOW_CUTOFF, margin " + c.margin + "): ");
        EXPECT_GT(exact, 0);
        EXPECT_GT(pruned, 0);
        EXPECT_LE(pruned, exact);
        // A check leaves no run record behind, even when it has sized two trees.
        EXPECT_FALSE(dir.exists("wavix-run.json"));
    }
    // A geometry-only deck builds no tree: the threshold is named all the same.
    TemporaryDirectory dir;
    dir.write("plan.wvi", cli_room_deck("GEOMETRY_ONLY\n"));
    EXPECT_EQ(run_wavix(dir.path, "", "--check --level -45 plan.wvi").status, 0);
    // The level is -45 again, subtracted as + 45, so the threshold is the same 40 dB as in the
    // first case; it depends on power, frequency and level, not on a tree.
    const std::string needed = "wavix: check: the level needs ETHRESHOLD " +
                               std::to_string(int(std::ceil(at_one_metre + 45 + 15))) + " dB";
    EXPECT_NE(errors(dir).find(needed), std::string::npos) << errors(dir);
    EXPECT_EQ(errors(dir).find(", exact: "), std::string::npos) << errors(dir);
    // Without --check, or with a level above 0 dBm (a dropped sign), the command line is wrong.
    dir.write("room.wvi", cli_room_deck());
    // room.wvi exists and is valid, so status 2 can come only from the options.
    for (const char* wrong : {"--level -67 room.wvi", "--check --level 67 room.wvi"}) {
        const WavixRun run = run_wavix(dir.path, "", wrong);
        EXPECT_EQ(run.status, 2) << wrong;
        EXPECT_EQ(run.output, "") << wrong;
    }
}

// Input that cannot make a sensible run ends cleanly: a deck that cannot be read or is not
// text, numbers beyond single precision, results too large for their fields, a transmitter
// far outside the walls. Each stops with a console message, the stop line last and status
// 1, and an explanation on standard error; no run leaves a field of asterisks in a file.
// Mistakes that do not stop the run warn on their line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/room_deck.h"
#include "support/run_wavix.h"

namespace {

namespace fs = std::filesystem;

const std::string STOP = " Stop - Program terminated.\n";

std::string errors(const TemporaryDirectory& dir) {
    return dir.read("console.err");
}

const std::string SETTINGS = "FREQUENCY 2400\nSOURCE_POWER 100\nETHRESHOLD 10\n";

std::string with_setting(const std::string& line, int which) {
    std::vector<std::string> lines = {"FREQUENCY 2400\n", "SOURCE_POWER 100\n", "ETHRESHOLD 10\n"};
    lines[std::size_t(which)] = line + "\n";
    return lines[0] + lines[1] + lines[2];
}

// The longest run of asterisks in any file the run wrote (decks and captures left out).
std::size_t asterisks_in_files(const fs::path& dir) {
    std::size_t longest = 0;
    for (const auto& [name, text] : run_files(dir)) {
        std::size_t run = 0;
        for (const char c : text) {
            run = c == '*' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// A stop of status 1 with `console` in the console text and `explanation` on standard
// error after "deck.wvi:<line>: error: " (line 0: "deck.wvi: error: ").
void expect_stop(const TemporaryDirectory& dir, const WavixRun& run, const std::string& console,
                 int line, const std::string& explanation) {
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(console), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.ends_with(STOP)) << run.output;
    const std::string err = errors(dir);
    const std::string where =
        "deck.wvi" + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": error: ";
    const std::size_t at = err.find(where);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_NE(err.find(explanation, at), std::string::npos) << err;
    EXPECT_LE(asterisks_in_files(dir.path), 2u);
}

}  // namespace

// Bytes that are not a readable text deck stop the run at once, whatever their size.
TEST(BadInput, DeckThatCannotBeReadOrIsNotText) {
    struct Case {
        std::string name;
        std::string bytes;   // the deck's content; empty: a link to `target`
        std::string target;  // a special file the deck links to
        std::string console, explanation;
        int line;
    };
    const std::string not_text = "Fatal error: the input file is not a text file: deck.wvi";
    const std::vector<Case> cases = {
        {"a read error (EIO)", "", "/proc/self/mem", "Fatal error: cannot read file: deck.wvi",
         "reading the deck failed at line 1", 1},
        {"a NUL byte", "title\nFREQUENCY 900\nPOI" + std::string(1, '\0') + "NT A 0 0 0\n", "",
         not_text, "line 3 holds a NUL byte (column 4)", 3},
        {"an endless stream of zeros", "", "/dev/zero",
         "Fatal error: the input file is not a regular file: deck.wvi",
         "the deck is not a regular file: it is a character device", 0},
        {"no line end in the first megabyte", std::string(1500000, 'a'), "", not_text,
         "line 1 has not ended after 1 MB", 1},
        {"a line of a megabyte after good lines", SETTINGS + std::string(1100000, ' ') + "x\n",
         "", not_text, "line 4 has not ended after 1 MB", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        if (c.target.empty()) {
            dir.write("deck.wvi", c.bytes);
        } else {
            fs::create_symlink(c.target, dir.path / "deck.wvi");
        }
        // A deck that is read for ever would hang: the time limit turns that into a failure.
        const WavixRun run = run_wavix(dir.path, "", "--batch deck.wvi", "timeout 20");
        expect_stop(dir, run, c.console, c.line, c.explanation);
    }
}

// A solution file that fails while it is read stops the run with its name.
TEST(BadInput, SolutionFileThatCannotBeRead) {
    for (const char* target : {"/proc/self/mem", "/"}) {
        SCOPED_TRACE(target);
        TemporaryDirectory dir;
        fs::create_symlink(target, dir.path / "pattern.sol");
        dir.write("deck.wvi", room_deck(SETTINGS, "IMPORT          pattern.sol\n"));
        const WavixRun run = run_wavix(dir.path, "", "--batch deck.wvi", "timeout 20");
        expect_stop(dir, run, "Fatal error reading the solution file: pattern.sol", 18,
                    "not a valid pattern file");
    }
}

// A number that single precision cannot hold is a read error of its line, explained.
TEST(BadInput, NumbersBeyondSinglePrecisionNameTheirLine) {
    struct Case {
        std::string line;
        std::string explanation;
    };
    const std::string beyond = " is beyond the range of single precision";
    const std::vector<Case> cases = {
        {"FREQUENCY 1e39", "the value '1e39' in column 11" + beyond},
        {"SOURCE_POWER 4e38", "the value '4e38' in column 14" + beyond},
        {"ETHRESHOLD -1e40", "the value '-1e40' in column 12" + beyond},
        {"DIPOLE        0 0 inf", "'inf' in column 19 is not a number WAVIX can compute with"},
        {"MATERIAL GLASS 1e39 1 1", "the value '1e39' in column 16" + beyond},
        {"POINT Q 1 2 -5e38", "the value '-5e38' in column 13" + beyond},
        {"CEILING BRICK 20 1e45", "the value '1e45' in column 18" + beyond},
        {"SOLID_WALL P3 P2 BRICK nan", "'nan' in column 24 is not a number"},
        {"LAYERED_WALL P3 P2 2 BRICK 1e39 BRICK 2", "the value '1e39' in column 28" + beyond},
        {"LAYERED_WALL P3 P2 9999999999 BRICK 1", "is too large for a count"},
        {"XMITGRID P1 P2 1e50", "the value '1e50' in column 16" + beyond},
        {"REFFREQ 1e39 2000", "the value '1e39' in column 9" + beyond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TemporaryDirectory dir;
        dir.write("deck.wvi", room_deck(SETTINGS, c.line + "\n"));
        const WavixRun run = run_wavix(dir.path, "", "--batch deck.wvi");
        expect_stop(dir, run, "Fatal error", 18, c.explanation);
    }
}

// Values that read well but whose results single precision or their fields cannot hold
// stop the run before anything is computed from them (or, for what only a record shows,
// when the record would be written), never with asterisks in a file.
TEST(BadInput, ResultsBeyondTheirFieldsStopTheRun) {
    struct Case {
        std::string name;
        std::string deck;
        std::string console, explanation;
        int line;
    };
    const std::string tbl = "RCVRGRID P1 RX 100\nTBLFILE\n";
    const std::string far_receiver =
        "One room\n" + SETTINGS +
        "MATERIAL BRICK 4.4 10.0 1.0\nPOINT P1 0 0 0\nPOINT P2 6 0 3\nFLOOR BRICK 20\n"
        "SOLID_WALL P1 P2 BRICK 24\nPOINT TX 1 1 2\nSOURCE_LOCATION TX\nDIPOLE        0 0 1\n"
        "POINT RX 3 1e10 2\nRCVRPOINT RX\nRAYLIST\n";
    const std::vector<Case> cases = {
        {"power 1e38 mW", room_deck(with_setting("SOURCE_POWER 1e38", 1)),
         "Fatal error: the radiated power is too large for single precision:",
         "a radiated power of 1e+38 mW is too large for the single-precision fields", 3},
        {"negative power", room_deck(with_setting("SOURCE_POWER -5", 1)),
         "Fatal error: the radiated power is negative:", "the radiated power is negative", 3},
        {"power over the F10.2 of a TBL header",
         "One room\n" + with_setting("SOURCE_POWER 2e7", 1) +
             "POINT P1 0 0 1\nPOINT RX 4 3 1\nPOINT TX 1 1 2\nSOURCE_LOCATION TX\n"
             "DIPOLE        0 0 1\n" + tbl,
         "Fatal error: the radiated power does not fit its field in the result files:",
         "at most 9999999.99 mW", 3},
        {"frequency 3.4e38 MHz", room_deck(with_setting("FREQUENCY 3.4e38", 0)),
         "Fatal error: the frequency is outside the range of single precision:",
         "its wavelength (m) or wavenumber would be infinite or zero", 2},
        {"threshold -1e30 dB", room_deck(with_setting("ETHRESHOLD -1e30", 2)),
         "Fatal error: the threshold is outside the range of single precision:",
         "puts the cutoff field beyond the range of single precision", 4},
        {"threshold over the F10.2 of RAYS.DAT", room_deck(with_setting("ETHRESHOLD 2e7", 2)),
         "Fatal error: the threshold does not fit its field in the result files:",
         "does not fit the 10 columns (F10.2)", 4},
        {"a wall 1e30 cm thick", room_deck(SETTINGS, "POINT Q 6 5 0\nSOLID_WALL P2 Q BRICK 1e30\n"),
         "does not fit its field I6 in the file PLAN.LAB.",
         "this wall is 1e+30 cm thick, far more than the building", 19},
        {"a receiver 1e10 m away", far_receiver,
         "Fatal error: the value 5e+09 does not fit its field F10.2 in the file RAYLISTS.DAT.",
         "the point 'RX' at (3, 1e+10, 2) lies too far out", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        dir.write("deck.wvi", c.deck);
        const WavixRun run = run_wavix(dir.path, "", "--batch deck.wvi");
        expect_stop(dir, run, c.console, c.line, c.explanation);
    }
}

// The image tree of a transmitter far outside the walls cannot be built: the console line
// stays as it is, and standard error says why.
TEST(BadInput, FarTransmitterIsExplained) {
    TemporaryDirectory dir;
    std::string deck = read_file(fs::path(WAVIX_SOURCE_DIR) / "examples" / "onepoint.wvi");
    const std::string tx = "POINT TX  1.0  1.0  2.5";
    ASSERT_NE(deck.find(tx), std::string::npos);
    deck.replace(deck.find(tx), tx.size(), "POINT TX 1e10 1 2.5");
    dir.write("deck.wvi", deck);
    const WavixRun run = run_wavix(dir.path, "", "--batch deck.wvi");
    expect_stop(dir, run, " Fatal Error: subroutine FIND_INTERSECTION fails.", 22,
                "the image tree cannot be built: the transmitter (1e+10, 1, 2.5) lies 1e+10 m "
                "outside the walls");
}

// Mistakes that leave the run going warn on their line; the run is what the deck says.
TEST(BadInput, CutValuesAndZeroPowerWarn) {
    struct Case {
        std::string name;
        std::string settings;
        std::string warning;  // empty: no warning at all
        int line;
        std::string console;  // a console line that shows what was read
    };
    // SOURCE_POWER reads up to column 120: 1000 in columns 119-122 is read as 10.
    const std::string cut_power = "SOURCE_POWER" + std::string(106, ' ') + "1000";
    // FREQUENCY reads up to column 80: 2400 in columns 78-81 is read as 240.
    const std::string cut_frequency = "FREQUENCY" + std::string(68, ' ') + "2400";
    const std::string comment = "FREQUENCY 2400" + std::string(60, ' ') + "long comment";
    const std::vector<Case> cases = {
        {"power cut at column 120", with_setting(cut_power, 1),
         "the value '1000' runs past column 120, the last column SOURCE_POWER reads: only '10' "
         "(columns 119-120) is read, and '00' (from column 121) is not seen",
         3, " Radiated Power:   10.00000    "},
        {"frequency cut at column 80", with_setting(cut_frequency, 0),
         "the value '2400' runs past column 80, the last column FREQUENCY reads: only '240'", 2,
         ""},
        {"a comment across column 80", with_setting(comment, 0), "", 0, ""},
        {"zero power", with_setting("SOURCE_POWER 0", 1), "the radiated power is 0 mW", 3,
         " Radiated Power:  0.0000000E+00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        dir.write("deck.wvi", room_deck(c.settings));
        const WavixRun run = run_wavix(dir.path, "", "--batch deck.wvi");
        EXPECT_EQ(run.status, 0) << run.output;
        const std::string err = errors(dir);
        if (c.warning.empty()) {
            EXPECT_EQ(err.find("warning:"), std::string::npos) << err;
            continue;
        }
        const std::string where = "deck.wvi:" + std::to_string(c.line) + ": warning: ";
        const std::size_t at = err.find(where);
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_NE(err.find(c.warning, at), std::string::npos) << err;
        if (!c.console.empty()) {
            EXPECT_NE(run.output.find(c.console + "\n"), std::string::npos) << run.output;
        }
    }
}

// The same mistake on many lines: twenty warnings, then one line for the rest.
TEST(BadInput, AlikeWarningsAfterTheTwentiethAreSummarised) {
    std::string extra;
    for (int i = 0; i < 25; ++i) extra += "FREQUENCY\t2400\n";            // lines 18-42
    for (int i = 0; i < 22; ++i) {
        extra += "POINT Q" + std::to_string(10 + i) + "_LONGNAME 1 1 1\n";  // lines 43-64
    }
    TemporaryDirectory dir;
    dir.write("deck.wvi", room_deck(SETTINGS, extra));
    const WavixRun run = run_wavix(dir.path, "", "--batch deck.wvi");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string err = errors(dir);
    auto count = [&err](const std::string& part) {
        int n = 0;
        for (std::size_t at = err.find(part); at != std::string::npos; at = err.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("a tab follows the command word"), 21) << err;  // 20 and the summary
    EXPECT_NE(err.find("deck.wvi: warning: ... and 5 more warnings like this one (lines 38 to "
                       "42): a tab follows the command word"),
              std::string::npos)
        << err;
    // Names differ from line to line; the warning is the same.
    EXPECT_NE(err.find("... and 2 more warnings like this one (lines 63 to 64): the name "
                       "'Q30_LONGNAME'"),
              std::string::npos)
        << err;
}

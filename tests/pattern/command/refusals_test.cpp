// What the converter refuses rather than write a file the program cannot use, and what it
// promises of every file it says it wrote: the program's own imported source reads it.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/basic_problem_data.h"
#include "pattern/pattern_support.h"
#include "sources/sources.h"
#include "support/run_wavix.h"
#include "support/wavix_test.h"

using namespace pattern_test;

namespace {

// A pattern file: NAME on line 1, FREQUENCY on 2, GAIN on 3, the HORIZONTAL block from line
// 4 (its first data line on 5, attenuation `first`), then the VERTICAL block.
std::string msi(const std::string& frequency, const std::string& gain,
                const std::string& first = "0", const std::string& rest = "0") {
    return "NAME edge\nFREQUENCY " + frequency + "\nGAIN " + gain + "\nHORIZONTAL 2\n0 " + first +
           "\n180 " + rest + "\nVERTICAL 2\n0 " + rest + "\n180 " + rest + "\n";
}

// The files a failed conversion might have left: any but the inputs.
std::vector<std::string> left_behind(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name != "in.msi" && name != "fifo" && name != "tool.err") names.push_back(name);
    }
    return names;
}

}  // namespace

// The converter's edge values, as a user meets them from a shell: each refused with its
// exact message and exit status (1 for the file or a write, 2 for the command line), and
// nothing left where the solution file would have gone.
TEST(PatternRefusals, EdgeValuesEndWithTheirMessageAndNoFile) {
    struct Case {
        std::string name, msi_text, arguments, message;
        int status;
        std::string shell_before = "";  // run before the converter, in the same shell
    };
    const std::string fine = msi("2400", "0 dBi");
    const std::string no_power = msi("2400", "0 dBi", "1000", "1000");
    const std::vector<Case> cases = {
        {"GAIN 1e300 dBi", msi("2400", "1e300 dBi"), "in.msi -o out.sol",
         "in.msi:3: error: GAIN 1e300 dBi is outside -100 to 100 dBi\n", 1},
        {"GAIN 1000 dBi", msi("2400", "1000 dBi"), "in.msi -o out.sol",
         "in.msi:3: error: GAIN 1000 dBi is outside -100 to 100 dBi\n", 1},
        {"GAIN 99 dBd", msi("2400", "99 dBd"), "in.msi -o out.sol",
         "in.msi:3: error: GAIN 99 dBd (101.15 dBi) is outside -100 to 100 dBi\n", 1},
        {"attenuation -1e308", msi("2400", "0 dBi", "-1e308"), "in.msi -o out.sol",
         "in.msi:5: error: line 1 of the HORIZONTAL block: attenuation -1e308 is outside -100 "
         "to 1000 dB\n",
         1},
        {"--frequency 1e20", fine, "in.msi --frequency 1e20 -o out.sol",
         "wavix-pattern: --frequency needs 0.1 to 999999999 MHz (the solution file's range), "
         "not '1e20' (wavix-pattern --help lists the options)\n",
         2},
        {"--frequency 1e-30", fine, "in.msi --frequency 1e-30 -o out.sol",
         "wavix-pattern: --frequency needs 0.1 to 999999999 MHz (the solution file's range), "
         "not '1e-30' (wavix-pattern --help lists the options)\n",
         2},
        {"FREQUENCY 1e300", msi("1e300", "0 dBi"), "in.msi -o out.sol",
         "in.msi:2: error: FREQUENCY 1e300 is outside 0.1 to 999999999 MHz (the solution "
         "file's range)\n",
         1},
        {"--normalise power, nothing radiated", no_power, "in.msi --normalise power -o out.sol",
         "in.msi: error: --normalise power: the pattern radiates nothing, its mean gain over "
         "the sphere is -1000.00 dB (below -200 dB)\n",
         1},
        {"nothing radiated", no_power, "in.msi -o out.sol",
         "in.msi: error: the pattern radiates nothing the program can read: its largest gain "
         "on the solution file's grid is -1000.00 dBi (below -200 dBi)\n",
         1},
        {"/dev/zero", fine, "/dev/zero -o out.sol",
         "/dev/zero: error: not a regular file: it is a character device\n", 1},
        {"a FIFO without a writer", fine, "fifo -o out.sol",
         "fifo: error: not a regular file: it is a FIFO (named pipe)\n", 1},
        {"a megabyte without a line end", std::string(1 << 20, 'a'), "in.msi -o out.sol",
         "in.msi:1: error: not text: the line has not ended after 64 KiB\n", 1},
        {"standard output on /dev/full", fine, "in.msi -o out.sol > /dev/full",
         "wavix-pattern: cannot write standard output: No space left on device\n", 1},
        {"standard output closed", fine, "in.msi -o out.sol >&-",
         "wavix-pattern: cannot write standard output: Bad file descriptor\n", 1},
        {"--help on /dev/full", fine, "--help > /dev/full",
         "wavix-pattern: cannot write standard output: No space left on device\n", 1},
        {"a file-size limit", fine, "in.msi -o out.sol",
         "wavix-pattern: cannot write out.sol: File too large\n", 1, "ulimit -f 8; trap '' XFSZ;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        dir.write("in.msi", c.msi_text);
        ASSERT_EQ(mkfifo((dir.path / "fifo").c_str(), 0644), 0);
        // A read that waited for a writer or never ended would hang: the time limit makes
        // it a failure.
        const std::string command = "cd '" + dir.path.string() + "' && " + c.shell_before +
                                    " timeout 20 '" + WAVIX_PATTERN_EXE + "' " + c.arguments +
                                    " 2> tool.err";
        const int raw = std::system(("bash -c \"" + command + "\"").c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status);
        EXPECT_EQ(dir.read("tool.err"), c.message);
        EXPECT_EQ(left_behind(dir.path), std::vector<std::string>{});
    }
}

namespace {

class WrittenFiles : public WavixTest {
  protected:
    // Reads the solution file p.sol through the deck's IMPORT line at the deck frequency
    // mhz and 100 mW: false when the program refuses it.
    bool program_reads(double mhz) {
        WAVIX::RESET_ALL_MODULES();
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        BASIC_PROBLEM_DATA::state().FREQ_MHZ = float(mhz);
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
        try {
            deck({"POINT TX 0 0 0", "SOURCE_LOCATION TX", "SOURCE_POWER 100",
                  "IMPORT          p.sol"});
            ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
        } catch (const CONSOLE::FatalStop&) {
            return false;
        }
        const double peak = IMPORTED_SOURCE_CLASS::PEAK_NORMED_IMPORTED_FIELD();
        return std::isfinite(peak) && peak > 0;
    }
};

}  // namespace

// Patterns drawn at random across and beyond the ranges the converter takes (gains,
// attenuations and frequencies to a few decades past their limits, every mounting and
// normalisation): whatever the converter reports as written (status 0), the program's own
// imported source reads without a stop, with a field; whatever it refuses leaves no file.
TEST_F(WrittenFiles, EveryFileReportedWrittenIsReadByTheProgram) {
    std::mt19937 random(35);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", value);
        return std::string(text);
    };
    const std::vector<std::vector<std::string>> options = {
        {},
        {"--normalise", "power"},
        {"--mount", "wall", "--downtilt", "30", "--azimuth", "45"},
        {"--frame", "boresight", "--polarisation", "horizontal"}};
    int written = 0, refused = 0;
    for (int k = 0; k < 48; ++k) {
        const double mhz = std::pow(10.0, uniform(-2.5, 10));
        const double gain = uniform(-130, 130);
        // Mostly ordinary cuts; some deep everywhere, some above GAIN.
        const double deepest = k % 3 == 0 ? uniform(500, 1200) : uniform(0, 60);
        const double least = k % 5 == 0 ? uniform(-120, 0) : 0;
        std::string text =
            "NAME random\nFREQUENCY " + number(mhz) + "\nGAIN " + number(gain) + " dBi\n";
        for (const char* cut : {"HORIZONTAL", "VERTICAL"}) {
            text += std::string(cut) + " 36\n";
            for (int a = 0; a < 360; a += 10) {
                const double attenuation = a == 0 ? least : uniform(least, deepest);
                text += std::to_string(a) + " " + number(attenuation) + "\n";
            }
        }
        write_file("in.msi", text);
        std::filesystem::remove("p.sol");
        std::vector<std::string> arguments = {"in.msi", "-o", "p.sol"};
        const std::vector<std::string>& extra = options[std::size_t(k) % options.size()];
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const Conversion c = convert(arguments);
        SCOPED_TRACE(text.substr(0, 60) + "\n" + c.err);
        if (c.status != 0) {
            ++refused;
            EXPECT_EQ(c.status, 1);
            EXPECT_FALSE(std::filesystem::exists("p.sol"));
            continue;
        }
        ++written;
        EXPECT_EQ(read_file("p.sol").find('*', read_file("p.sol").find("FREQUENCY")),
                  std::string::npos);
        EXPECT_TRUE(program_reads(std::stod(number(mhz)))) << console_text();
    }
    // The draw reaches both sides of the limits.
    EXPECT_GT(written, 10);
    EXPECT_GT(refused, 10);
}

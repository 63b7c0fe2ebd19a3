// wavix-pattern's command line and the conversion it runs: an MSI/Planet antenna file to
// the solution file of the deck's IMPORT line, mounted in the building.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pattern/model/mounting.h"
#include "pattern/readers/msi_file.h"
#include "pattern/writers/solution_file.h"

namespace wavix_pattern {

constexpr int kExitDone = 0;
constexpr int kExitBadFile = 1;  // a malformed pattern file or an unwritable output
constexpr int kExitBadCommandLine = 2;

// How the solution file's power is chosen.
enum class Normalise {
    Gain,   // the stated gain in the peak direction: the deck's SOURCE_POWER is the power
            // fed to the antenna, and the peak radiates GAIN times it
    Power,  // the pattern's own directivity: the fields radiate exactly SOURCE_POWER
};

// How the file's cuts are laid out.
enum class Frame {
    Ceiling,    // as a ceiling access point hangs: the horizontal cut in the horizontal plane
                // (azimuth about the vertical), the vertical cut's 90 straight down
    Boresight,  // about the antenna's boresight, the cuts' 0: the mounting points it
};

struct PatternOptions {
    std::string input, output;
    std::optional<double> frequency_mhz;
    Mounting mounting;
    bool downtilt_given = false;
    bool wall = false;
    Frame frame = Frame::Ceiling;
    Polarisation polarisation = Polarisation::Vertical;
    bool polarisation_given = false;
    UnitlessGain unitless = UnitlessGain::Dbd;
    Normalise normalise = Normalise::Gain;
};

struct CommandLine {
    PatternOptions options;
    bool help = false, version = false;
    std::string error;
};

CommandLine parse_command_line(const std::vector<std::string>& arguments);

// A pattern converted in memory: the solution file's text, the line of standard output
// that names it, and the report of what the program will see (standard error). A
// conversion that would give a file the program cannot use has only its error
// ("FILE: error: ..."). Warnings come either way.
struct SolutionConversion {
    std::string solution, summary, report, error;
    std::vector<std::string> warnings;
};
SolutionConversion convert_pattern(const MsiPattern& pattern, const PatternOptions& options);
std::string usage_text();
std::string version_text();

int run_wavix_pattern(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err);

}  // namespace wavix_pattern

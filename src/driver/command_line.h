// The command line: wavix [options] [deck].
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace COMMAND_LINE {

// What the command line asks for. The deck path, when given, answers the file-name
// prompt; everything else changes only standard error and where files go.
struct Options {
    bool help = false;
    bool version = false;
    bool batch = false;    // pauses do not wait for input
    bool quiet = false;    // no progress bar, no deck summary
    bool check = false;    // read and check the deck, size the image tree, stop
    // With --check: a planning level (dBm) whose threshold is named and sized.
    std::optional<double> level;
    std::string output;    // directory for every output file; empty: current directory
    std::string deck;      // path of the deck; empty: ask at the prompt
    std::string error;     // not empty: the command line is wrong (exit status 2)
};

Options PARSE(const std::vector<std::string>& arguments);

// The text of --help and of --version.
std::string USAGE();
std::string VERSION_TEXT();

}  // namespace COMMAND_LINE

// The run of wavix-plot: which picture comes from which file, the console notes, and index.html.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace wavix_plot {

struct PlotOptions {
    std::filesystem::path directory = ".";
    bool linear_field = false;  // heat maps in V/m instead of dB re 1 V/m
};

struct CommandLine {
    PlotOptions options;
    bool help = false;
    std::string error;  // empty when the command line is good
};

// Reads the arguments that follow the program name: "[--linear] [DIRECTORY]", "--help".
CommandLine parse_command_line(const std::vector<std::string>& arguments);

std::string usage_text();

// Exit statuses of the tool.
inline constexpr int kExitDone = 0;
inline constexpr int kExitUnwritableDirectory = 1;
inline constexpr int kExitBadCommandLine = 2;

// Makes every picture that the files of the run in `options.directory` allow, and index.html.
// Notes (a file not found, a picture written) go to `out`; refused files to `err`, naming the
// file and line. Returns kExitDone, or kExitUnwritableDirectory when the directory is not there
// or a picture cannot be written into it.
int make_pictures(const PlotOptions& options, std::ostream& out, std::ostream& err);

// The whole tool: the command line, then make_pictures.
int run_wavix_plot(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace wavix_plot

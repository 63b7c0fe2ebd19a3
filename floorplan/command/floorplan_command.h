// wavix-floorplan's command line and the conversion it runs: a DXF floor plan and a layer
// map to a deck fragment of POINT and DEFINEWALL lines.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace wavix_floorplan {

constexpr int kExitDone = 0;
constexpr int kExitBadInput = 1;  // a bad drawing, layer map or header, or an unwritable output
constexpr int kExitBadCommandLine = 2;

struct FloorplanOptions {
    std::string drawing, layers, header, output;
    double elevation = 0;
    std::optional<double> rotation_deg;  // none: --rotate auto
    bool rotation_given = false;
    std::optional<double> metres_per_unit;
    std::string units_name;
    std::optional<double> diagonal_step;
    std::string prefix;  // starts every point name
};

struct CommandLine {
    FloorplanOptions options;
    bool help = false, version = false;
    std::string error;
};

CommandLine parse_command_line(const std::vector<std::string>& arguments);
std::string usage_text();
std::string version_text();

int run_wavix_floorplan(const std::vector<std::string>& arguments, std::ostream& out,
                        std::ostream& err);

}  // namespace wavix_floorplan

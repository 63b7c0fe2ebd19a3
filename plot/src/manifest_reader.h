// The run manifest "wavix-run.json" that wavix writes at the end of every run: what the run
// was and the list of files it wrote.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "walls_reader.h"

namespace wavix_plot {

using Point3 = std::array<double, 3>;

struct ReceiverSet {
    std::string kind;  // "point", "line", "grid" or "none"
    int count = 0;
    std::optional<Point3> first;  // the first and last receivers (m)
    std::optional<Point3> last;
    double separation = 0.0;  // m, lines and grids
    int columns = 0;          // grids: columns along u, receivers per column along v
    int rows = 0;
    std::string plane;              // grids: "xy", "xz" or "yz"
    std::string fixed_axis;         // grids: "z" for "xy", ...
    double fixed_coordinate = 0.0;  // m
};

// A wall of the run and how it is built ("BRICK 24 cm", "GYPSUM 1.25 cm / WOOD 7.5 cm / ...").
struct BuiltWall {
    std::string construction;
    WallPanel panel;
};

struct RunManifest {
    std::string status;  // "normal end" or "fatal stop"
    std::string deck;
    std::string date;
    double frequency_mhz = 0.0;
    double wavelength_m = 0.0;
    double eta0_ohm = 376.730313;
    double source_power_mw = 0.0;
    double threshold_db = 0.0;
    std::string source_kind;
    std::optional<Point3> source;      // single-transmitter runs
    std::vector<Point3> transmitters;  // transmitter-grid runs
    std::string transmitter_plane;
    ReceiverSet receivers;
    long images = 0;
    long walls = 0;
    std::vector<BuiltWall> wall_list;
    double tree_seconds = 0.0;
    double receiver_seconds = 0.0;
    std::vector<std::string> files;

    bool lists(const std::string& file) const;
    bool fatal_stop() const { return status == "fatal stop"; }
};

// Reads a manifest; throws MalformedFile when it is no JSON object with a "files" list.
RunManifest read_manifest(const std::filesystem::path& path, const std::string& display_name);

}  // namespace wavix_plot

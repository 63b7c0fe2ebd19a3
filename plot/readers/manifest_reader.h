// The run manifest "wavix-run.json": what the run was, how it ended (or that it is still
// running), and the list of files it wrote, each with its size in bytes where the run gives it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plot/readers/walls_reader.h"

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

// The transmitting antenna as the run describes it; each text empty and the gain absent when
// the run does not tell them.
struct AntennaFacts {
    std::string kind;      // "dipole", "imported pattern" or "none"
    std::string file;      // the IMPORT file of an imported pattern
    std::string source;    // the vendor file the pattern was converted from
    std::string mounting;  // how it was mounted in the conversion
    std::optional<double> peak_gain_dbi;
};

// One transmitter-grid line of the deck: its positions are numbers first .. first + count - 1.
struct TransmitterGridLine {
    std::string plane;  // "xy", "xz" or "yz"
    int columns = 0;
    int rows = 0;
    double separation_m = 0.0;
    int first = 0;
    int count = 0;
};

// A file the run wrote, with its size when the manifest gives it.
struct ListedFile {
    std::string name;
    std::optional<std::uintmax_t> bytes;
};

inline constexpr const char* kNormalEnd = "normal end";

struct RunManifest {
    std::string status;  // "normal end", or "running", "fatal stop", "interrupted", ...
    std::string deck;
    std::string date;
    double frequency_mhz = 0.0;
    double wavelength_m = 0.0;
    double eta0_ohm = 376.730313;
    double source_power_mw = 0.0;
    std::optional<double> source_power_dbm;  // absent: from source_power_mw
    double threshold_db = 0.0;
    // The cutoff field ECUTOFF (0: none or not told) and, when the run gives it, the same as
    // the power an isotropic antenna receives, dBm.
    double cutoff_field_v_per_m = 0.0;
    std::optional<double> cutoff_dbm;
    std::string pruning;  // "exact", "below cutoff", or empty when not told
    std::optional<double> pruning_margin_db;
    std::optional<AntennaFacts> antenna;
    std::string source_kind;
    std::optional<Point3> source;      // single-transmitter runs
    std::vector<Point3> transmitters;  // transmitter-grid runs
    // The positions of the grid that lie inside a wall: numbers from 1 in the order of
    // `transmitters`.
    std::vector<int> transmitters_inside_walls;
    // Those outside the building (beyond the walls' bounding box, above the highest ceiling
    // or below the floor), the same way.
    std::vector<int> transmitters_outside_building;
    // Every transmitter-grid line in deck order; empty for a run that does not tell them.
    std::vector<TransmitterGridLine> transmitter_grids;
    std::string transmitter_plane;
    int transmitter_columns = 0;  // of the last transmitter grid, which MIF.TBL lays out
    int transmitter_rows = 0;
    ReceiverSet receivers;
    long images = 0;
    long walls = 0;
    std::vector<BuiltWall> wall_list;
    double tree_seconds = 0.0;
    double receiver_seconds = 0.0;
    std::vector<ListedFile> files;

    bool lists(const std::string& file) const;
    const ListedFile* listed(const std::string& file) const;  // nullptr when not listed
    bool finished() const { return status == kNormalEnd; }
};

// The axes of a plane "xy", "xz" or "yz": u, v and the fixed one (0 = x, 1 = y, 2 = z).
std::array<int, 3> plane_axes(const std::string& plane);

// Reads a manifest; throws MalformedFile when it is no valid JSON, no object, has no "files"
// list or no "status", or a transmitter grid's "positions_inside_walls" or
// "positions_outside_building" is no list of its position numbers.
RunManifest read_manifest(const std::filesystem::path& path, const std::string& display_name);

}  // namespace wavix_plot

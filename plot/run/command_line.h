// The command line of wavix-plot: its options, read into PlotOptions, and the usage text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plot/drawing/plot_axes.h"
#include "plot/model/field_units.h"
#include "plot/model/wifi_channels.h"
#include "plot/readers/text_file.h"

namespace wavix_plot {

struct PlotOptions {
    std::filesystem::path directory = ".";
    FieldUnit unit = FieldUnit::Dbm;  // of the receiver heat maps
    double rx_gain_dbi = 0.0;         // receiving antenna gain added to the power in dBm
    std::optional<Range> range;       // fixed colour range, in the unit
    std::optional<double> level;      // contour and coverage level, in the unit
    double average_m = 1.0;           // side of the local-mean window; 0: no local-mean map
    bool export_files = false;        // also write receivers.csv, xmitstats.csv, et.vti
    bool unfinished = false;          // draw a run that did not end normally
    // An access-point plan from a transmitter-grid run's XMITFIELDS.npy: --aps chooses this
    // many positions, --ap-positions gives them (1-based); at most one of the two.
    std::optional<int> access_points;
    std::vector<int> ap_positions;
    int channels = 3;              // Wi-Fi channels shared by the access points
    std::optional<WifiBand> band;  // whose channel numbers; default: the run's frequency's
    double noise_dbm = -95.0;      // the receivers' noise floor
    // The largest result file read whole (all but XMITFIELDS.npy, which is read row by row);
    // smaller only in tests.
    std::uintmax_t largest_result_file = kMaxFileBytes;

    bool wants_access_points() const { return access_points || !ap_positions.empty(); }
};

// The coverage level of the access-point plan when --level gives none, dBm.
inline constexpr double kDefaultAccessPointLevelDbm = -67.0;
// The most access points a plan may have.
inline constexpr int kMostAccessPoints = 200;

struct CommandLine {
    PlotOptions options;
    bool help = false;
    bool version = false;
    std::string error;  // empty when the command line is good
};

// Reads the arguments that follow the program name: the options of usage_text() and at most one
// directory.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

std::string usage_text();
std::string version_text();

}  // namespace wavix_plot

// The result files of one row per receiver or transmitter position: "RCVR.DAT" (the field at
// each receiver) and "XMITSTATS.DAT" (the power levels each transmitter position gives).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "plot/readers/manifest_reader.h"

namespace wavix_plot {

// One receiver of "RCVR.DAT" with its position.
struct ReceiverRow {
    Point3 position{};                              // m
    double ex = 0.0, ey = 0.0, ez = 0.0, et = 0.0;  // moduli of the peak field, V/m
};

// The receivers of "RCVR.DAT", placed with the receiver set of the manifest: a grid by its
// plane and fixed coordinate, a line from its first receiver towards its last, a point at its
// place. Throws MalformedFile for a record that is not the layout of the receiver kind.
std::vector<ReceiverRow> read_receiver_rows(const std::filesystem::path& path,
                                            const std::string& display_name,
                                            const ReceiverSet& receivers);

// One record of "XMITSTATS.DAT": position number, position (m) and the power levels (dBm;
// kNoFieldDbm for no field).
struct PositionStatistics {
    int number = 0;
    Point3 position{};
    double p95 = 0.0, p90 = 0.0, p50 = 0.0, mean = 0.0, max = 0.0;
};
inline constexpr double kNoFieldDbm = -999.99;

std::vector<PositionStatistics> read_position_statistics(const std::filesystem::path& path,
                                                         const std::string& display_name);

}  // namespace wavix_plot

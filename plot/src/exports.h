// Exports of a run for other tools: the receivers as CSV (numpy.loadtxt, spreadsheets), the
// transmitter-grid statistics as CSV, and a receiver grid as a VTK XML image (ParaView).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "field_units.h"
#include "manifest_reader.h"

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

// "receivers.csv": a header row, then x, y, z (m), |Ex|, |Ey|, |Ez|, Et (V/m), Et (dBuV/m)
// and the received power (dBm, `power` says how); "nan" where there is no field.
std::string receivers_csv(const std::vector<ReceiverRow>& rows, const FieldConversion& power);

// "xmitstats.csv": a header row, then the position, x, y, z and the five levels (dBm, plus the
// receiving antenna gain); "nan" for no field.
std::string statistics_csv(const std::vector<PositionStatistics>& rows, double rx_gain_dbi);

// "et.vti": the grid as VTK ImageData with point arrays Et, Ex, Ey, Ez (V/m), Et_dBuV_per_m and
// P_dBm (-999.99 where there is no field). Needs a grid of columns x rows receivers.
std::string grid_vti(const std::vector<ReceiverRow>& rows, const ReceiverSet& receivers,
                     const FieldConversion& power);

}  // namespace wavix_plot

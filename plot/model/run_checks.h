// Checks that a result file holds what the run's manifest says the run wrote: its size in
// bytes, and the count, shape and place of its receivers or transmitter positions. A file cut
// short (a run killed while writing, a copy broken off) or left by another run fails them.
// Each check throws MalformedFile naming the file and the counts:
// "ET.TBL: 526 of 1025 cells of the run's 41 x 25 receiver grid ...".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "plot/readers/manifest_reader.h"
#include "plot/readers/rows_reader.h"
#include "plot/readers/rpl_reader.h"
#include "plot/readers/tbl_reader.h"
#include "plot/readers/text_file.h"

namespace wavix_plot {

// The file's size on disk against the size the manifest lists (nothing checked without one),
// after checked_file_size with `limit`.
void check_listed_size(const std::filesystem::path& path, const ListedFile& listed,
                       std::uintmax_t limit = kMaxFileBytes);

// EX/EY/EZ/ET.TBL against the receiver grid: columns, cells, first and last cell.
void check_receiver_table(const FieldTable& table, const ReceiverSet& receivers);

// MIF.TBL against the last transmitter grid: columns and cells.
void check_transmitter_table(const FieldTable& table, const RunManifest& run);

// RCVR.DAT against the receiver set: the number of receivers and the first and last place.
void check_receiver_rows(const std::vector<ReceiverRow>& rows, const ReceiverSet& receivers,
                         const std::string& file);

// XMITSTATS.DAT against the transmitter positions: their number and places.
void check_position_statistics(const std::vector<PositionStatistics>& rows, const RunManifest& run,
                               const std::string& file);

// RCVR.RPL against the receiver line: every curve has a point per receiver.
void check_receiver_line(const PlotFile& line, const ReceiverSet& receivers);

}  // namespace wavix_plot

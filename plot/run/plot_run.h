// The run of wavix-plot: the command line, then the sections of the page one after another
// (sections.h), each drawing the files it reads, and index.html showing them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "plot/run/command_line.h"

namespace wavix_plot {

// Exit statuses of the tool.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBadCommandLine = 2;

// Makes every picture that the files of the run in `options.directory` allow, and index.html.
// Notes (a file not found, a picture written) go to `out`; refused files to `err`, naming the
// file and line. Returns kExitDone when every picture and export of the run's files was made,
// kExitFailed when one was not: the directory is not there or not writable, the manifest is
// unreadable or tells a run that did not end normally (without `unfinished`), a file is
// refused (malformed, cut short, not this run's, too large), a file the manifest lists is
// missing, --export finds nothing to export, or an access-point plan asked for cannot be made
// (no XMITFIELDS.npy, positions out of range).
int make_pictures(const PlotOptions& options, std::ostream& out, std::ostream& err);

// The whole tool: the command line, then make_pictures.
int run_wavix_plot(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace wavix_plot

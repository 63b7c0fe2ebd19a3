// The run: its phases in order, from the deletion of old result files to the stop line.
#pragma once

#include <optional>
#include <string>

#include "driver/command_line.h"
#include "io/console.h"

namespace WAVIX {

// Runs the program on the given console. deck_name, when not empty, answers the
// file-name prompt (the prompt is still shown). Returns the exit status: 0 after a
// normal end, 1 after a fatal stop, 128 + the signal after a run stopped by a signal.
int RUN(CONSOLE::Console& console, const std::string& deck_name = "");
// The same with the options of the command line (deck path, --batch, --output, --check,
// --quiet).
int RUN(CONSOLE::Console& console, const COMMAND_LINE::Options& options);

// Puts every module back to its state at program start, so that a run can be
// repeated in one process.
void RESET_ALL_MODULES();

// The phases called by the run, in their order.
void DELETE_STANDARD_OUTPUT_FILES();
// Once per run that writes files, after the deck is read: the manifest says "running",
// then the result files of an earlier run are removed. Nothing in a check run.
void START_WRITING();
void INITIALIZATION();
// check: a --check run; level: the planning level (dBm) it also sizes the tree for.
void WAVIX_MAIN(bool check = false, std::optional<double> level = std::nullopt);
// The field of every receiver for the source where it stands, the tree of that position
// built: the receiver loop with the ray lists, rays file and drawn rays wired in; flag 1
// writes one progress line per receiver.
void EVALUATE_RECEIVERS(int flag);

}  // namespace WAVIX

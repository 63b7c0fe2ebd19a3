// The run manifest "wavix-run.json": what a run was (deck, frequency, power, threshold,
// source, receivers, image and wall counts), how long its two costly phases took, how it
// ended, and the list of files it wrote. Written at the end of every run, also after a
// fatal stop, so that a reader of the output directory can tell this run's files from
// those an earlier run left there.
#pragma once

#include <string>

namespace RUN_MANIFEST {

inline constexpr const char* MANIFEST_FILE = "wavix-run.json";

// The timed phases: the image tree of each position and the receiver loop over it.
enum class PHASE { IMAGE_TREE, RECEIVER_LOOP };

// Starts the clock of a phase; STOP adds the time since START to the phase's total.
// A phase still running when the manifest is written counts up to that moment.
void START(PHASE phase);
void STOP(PHASE phase);
// Total seconds spent in a phase so far.
double ELAPSED_SECONDS(PHASE phase);

// The manifest's JSON text; fatal_stop tells how the run ended.
std::string MANIFEST_TEXT(bool fatal_stop);

// Writes wavix-run.json into the output directory. A file that cannot be written is
// reported on standard error and does not change the run's outcome.
void WRITE_RUN_MANIFEST(bool fatal_stop);

void reset();

}  // namespace RUN_MANIFEST

// The run manifest "wavix-run.json": what a run was (deck, frequency, power, threshold,
// source, receivers, image and wall counts), how long its two costly phases took, how it
// ended, and the list of files it wrote with the bytes written to each. Written once the
// deck is read, with the status "running", before any file of an earlier run is removed
// or a new one created; rewritten at the end of the run with "normal end", "fatal stop"
// or "interrupted". A reader of the output directory can tell this run's files from those
// an earlier run left there, and a manifest still "running" when no run holds the
// directory's lock belongs to a run that was killed.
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

// Where the run stands: "running", "normal end", "fatal stop", "interrupted".
enum class STATUS { RUNNING, NORMAL_END, FATAL_STOP, INTERRUPTED };
const char* STATUS_TEXT(STATUS status);

// The manifest's JSON text. stop_signal names the signal of an interrupted run.
std::string MANIFEST_TEXT(STATUS status, const std::string& stop_signal = "");

// Writes wavix-run.json into the output directory, replacing the old one only once the
// new one is whole. A manifest that cannot be written stops the run like any file.
void WRITE_RUN_MANIFEST(STATUS status, const std::string& stop_signal = "");

void reset();

}  // namespace RUN_MANIFEST

// Stopping a run from outside: SIGINT, SIGTERM, SIGHUP and SIGPIPE only note the signal;
// the run stops at its next safe point (between phases, between transmitter positions;
// the image tree and the receiver loop look at REQUESTED() and end early), so that the
// files and the manifest say what happened. A second signal while the first is pending
// ends the process at once (the manifest then still says "running").
//
// A safe point also stops a run whose standard output can no longer be written.
#pragma once

#include <atomic>
#include <string>

namespace INTERRUPTS {

namespace detail {
extern std::atomic<int> received;
}

// Installs the handlers; SIGXFSZ is ignored, so that a file-size limit makes the write
// fail (a checked error) instead of killing the process.
void INSTALL();

// The signal noted, 0 when none. Cheap enough for a loop to ask once per item.
inline int RECEIVED() {
    return detail::received.load(std::memory_order_relaxed);
}
inline bool REQUESTED() {
    return RECEIVED() != 0;
}

// "SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE" (or "signal N").
std::string NAME(int signal);

// Stops the run when a signal came ("Fatal error: the run was interrupted by signal
// SIGINT") or when standard output was lost (a message on standard error).
void SAFE_POINT();

// The signal a safe point stopped the run for; 0 when none did.
int STOPPED_BY();

// Says on standard error that standard output could not be written, and why.
void REPORT_LOST_OUTPUT();

// A run stopped because another process of the job received `signal`: STOPPED_BY() tells
// it from then on (unless a signal stopped this process already), and the run ends as
// interrupted, as one process would. Nothing is noted: this process takes no signal's path.
void ADOPT(int signal);

// Notes a signal as the handler does (for tests), or forgets it and the stop (0).
void NOTE(int signal);

}  // namespace INTERRUPTS

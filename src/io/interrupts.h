// Stopping a run from outside: SIGINT, SIGTERM, SIGHUP and SIGPIPE only note the signal;
// the run stops at its next safe point (between phases, between transmitter positions;
// the image tree and the receiver loop look at REQUESTED() and end early), so that the
// files and the manifest say what happened. A second signal while the first is pending
// ends the process at once (the manifest then still says "running").
//
// A safe point also stops a run whose standard output can no longer be written.
//
// The handlers do not restart an interrupted system call, and standard input is read through
// an INPUT_BUFFER: a run that waits for input (the prompt, a pause) or for a file to open
// ends on the first signal.
#pragma once

#include <atomic>
#include <streambuf>
#include <string>

namespace INTERRUPTS {

namespace detail {
extern std::atomic<int> received;
}

// Installs the handlers and puts an INPUT_BUFFER of standard input under std::cin;
// SIGXFSZ is ignored, so that a file-size limit makes the write fail (a checked error)
// instead of killing the process.
void INSTALL();

// Opens path for reading when it is a regular file, without waiting on the way: a FIFO, a
// device or a socket is refused before it is opened (a read could wait for a writer or
// never end) and the opened file is checked again, in case it was replaced in between.
// Returns the descriptor; or -1 with `other` naming the kind of file that path is ("a
// directory", "a FIFO (named pipe)", ...), or with `other` empty and errno set when it
// cannot be opened at all.
int OPEN_REGULAR_FILE(const std::string& path, std::string& other);

// A stream buffer that reads a file descriptor (which it does not close). A read that waits
// (a terminal, a pipe) ends when a stop is requested, even by a signal that came just
// before the read began or that another thread received: the stream then ends. A read that
// fails throws std::ios_base::failure, errno holding the system's error.
class INPUT_BUFFER : public std::streambuf {
  public:
    explicit INPUT_BUFFER(int fd) : fd_(fd) {}

  protected:
    int_type underflow() override;

  private:
    int fd_;
    char space_[1 << 16];
};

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

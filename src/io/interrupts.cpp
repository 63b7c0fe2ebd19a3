#include "io/interrupts.h"

#include <signal.h>

#include <cstring>
#include <iostream>

#include "io/console.h"
#include "io/records.h"

namespace INTERRUPTS {

namespace detail {
std::atomic<int> received{0};
}

namespace {

int stopped_by = 0;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

// Only notes the signal. A second one (the user insists) takes its default action; a
// broken pipe may repeat with every write and never does.
extern "C" void note_signal(int signal) {
    int none = 0;
    if (!detail::received.compare_exchange_strong(none, signal) && signal != SIGPIPE) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

}  // namespace

void INSTALL() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
}

std::string NAME(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        case SIGPIPE:
            return "SIGPIPE";
        default:
            return "signal " + std::to_string(signal);
    }
}

void REPORT_LOST_OUTPUT() {
    std::cerr << "wavix: cannot write standard output: "
              << std::strerror(CONSOLE::console().output_error()) << '\n'
              << std::flush;
}

int STOPPED_BY() {
    return stopped_by;
}

void SAFE_POINT() {
    if (CONSOLE::console().output_lost()) {
        REPORT_LOST_OUTPUT();
        throw CONSOLE::FatalStop{};
    }
    if (const int signal = RECEIVED(); signal != 0) {
        stopped_by = signal;
        CONSOLE::FATAL(
            {RECORDS::FREE("Fatal error: the run was interrupted by signal ", NAME(signal))});
    }
}

void ADOPT(int signal) {
    if (stopped_by == 0) stopped_by = signal;
}

void NOTE(int signal) {
    detail::received.store(signal);
    if (signal == 0) stopped_by = 0;
}

}  // namespace INTERRUPTS

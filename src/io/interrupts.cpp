#include "io/interrupts.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ios>
#include <iostream>
#include <system_error>

#include "io/console.h"
#include "io/records.h"

namespace INTERRUPTS {

namespace detail {
std::atomic<int> received{0};
}

namespace {

int stopped_by = 0;

// A pipe the handler writes a byte into, so that a read waiting in poll() wakes up even
// when the signal came just before the wait began or went to another thread. Both ends
// never block; -1 until INSTALL.
int wake_read = -1, wake_write = -1;

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

// Notes the signal and wakes a waiting read. A second one (the user insists) takes its
// default action; a broken pipe may repeat with every write and never does.
extern "C" void note_signal(int signal) {
    const int saved_errno = errno;
    int none = 0;
    if (!detail::received.compare_exchange_strong(none, signal) && signal != SIGPIPE) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    if (wake_write >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::write(wake_write, &byte, 1);
    }
    errno = saved_errno;
}

void make_wake_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;  // reads then wait as before
    wake_read = ends[0];
    wake_write = ends[1];
}

// Empties the wake pipe of signals already seen (a test forgets its noted signal).
void drain_wake_pipe() {
    char bytes[64];
    while (::read(wake_read, bytes, sizeof bytes) > 0) {
    }
}

[[noreturn]] void read_failed() {
    const int error = errno;
    std::ios_base::failure failure("read failed", std::error_code(error, std::system_category()));
    errno = error;
    throw failure;
}

}  // namespace

void INSTALL() {
    if (wake_read < 0) make_wake_pipe();
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: an open() or read() that waits (a FIFO, a terminal) returns EINTR, and
    // its caller sees the stop instead of waiting on for a second signal. Every write loop
    // of the program retries EINTR itself.
    action.sa_flags = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
    // Must follow std::ios::sync_with_stdio(false), which gives std::cin a buffer of its own.
    static INPUT_BUFFER standard_input(STDIN_FILENO);
    std::cin.rdbuf(&standard_input);
}

namespace {

std::string kind_of_file(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

}  // namespace

int OPEN_REGULAR_FILE(const std::string& path, std::string& other) {
    other.clear();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -1;
    if (!S_ISREG(status.st_mode)) {
        other = kind_of_file(status.st_mode);
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        other = kind_of_file(status.st_mode);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

INPUT_BUFFER::int_type INPUT_BUFFER::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        if (REQUESTED()) return traits_type::eof();
        pollfd waits[2] = {{fd_, POLLIN, 0}, {wake_read, POLLIN, 0}};
        if (::poll(waits, wake_read >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            read_failed();
        }
        if (waits[1].revents != 0 && !REQUESTED()) drain_wake_pipe();
        if (waits[0].revents == 0) continue;
        const ssize_t n = ::read(fd_, space_, sizeof space_);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) read_failed();
        if (n == 0) return traits_type::eof();
        setg(space_, space_, space_ + n);
        return traits_type::to_int_type(space_[0]);
    }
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

#include "pattern/writers/pending_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wavix_pattern {

namespace {

std::string system_error() {
    return std::strerror(errno);
}

// Creates a new file beside path for writing; -1 with errno set when none can be made.
int create_beside(const std::string& path, std::string& temporary) {
    const std::string stem = path + "." + std::to_string(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".tmp";
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

PendingFile::~PendingFile() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

std::string PendingFile::write(const std::string& text) {
    std::string temporary;
    const int fd = create_beside(path_, temporary);
    if (fd < 0) return system_error();
    temporary_ = temporary;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const ssize_t n = ::write(fd, p, std::size_t(end - p));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = n < 0 ? system_error() : "nothing could be written";
            ::close(fd);
            return why;
        }
        p += n;
    }
    if (::close(fd) != 0) return system_error();
    return "";
}

std::string PendingFile::commit() {
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) return system_error();
    temporary_.clear();
    return "";
}

}  // namespace wavix_pattern

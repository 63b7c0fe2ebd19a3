#include "pattern/writers/pending_file.h"

#include <unistd.h>

#include <cerrno>

#include "io/safe_create.h"

namespace wavix_pattern {

PendingFile::~PendingFile() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

std::string PendingFile::write(const std::string& text) {
    // A link at the name is refused before anything is written, so that nothing is reported
    // done that cannot take its name.
    if (const int error = SAFE_CREATE::CHECK_NAME(path_); error != 0) {
        return SAFE_CREATE::REASON(error);
    }
    // The process's own temporary name: two conversions to one file do not meet.
    const std::string temporary = path_ + "." + std::to_string(::getpid()) + ".tmp";
    int error = 0;
    const int fd = SAFE_CREATE::OPEN_TEMPORARY(temporary, error);
    if (fd < 0) return temporary + ": " + SAFE_CREATE::REASON(error);
    temporary_ = temporary;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const ssize_t n = ::write(fd, p, std::size_t(end - p));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = n < 0 ? SAFE_CREATE::REASON(errno) : "nothing could be written";
            ::close(fd);
            return why;
        }
        p += n;
    }
    if (::close(fd) != 0) return SAFE_CREATE::REASON(errno);
    return "";
}

std::string PendingFile::commit() {
    if (const int error = SAFE_CREATE::RENAME_OVER(temporary_, path_); error != 0) {
        return SAFE_CREATE::REASON(error);
    }
    temporary_.clear();
    return "";
}

}  // namespace wavix_pattern

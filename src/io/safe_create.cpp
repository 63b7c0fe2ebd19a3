#include "io/safe_create.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace SAFE_CREATE {

namespace {

int failed(int& error, int why) {
    error = why;
    return -1;
}

// What stands at path, without following a link: false when nothing does (or it cannot be
// told, errno set).
bool look(const std::string& path, struct stat& status) {
    return ::lstat(path.c_str(), &status) == 0;
}

// The error of a name whose open failed with `error`: a link or a FIFO put there after it was
// looked at is still told as what it is.
int error_of_open(const std::string& path, int error) {
    struct stat status {};
    if (look(path, status)) {
        if (S_ISLNK(status.st_mode)) return LINK;
        if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) return NOT_REGULAR;
    }
    return error;
}

}  // namespace

std::string REASON(int error) {
    if (error == LINK)
        return "it is a symbolic link, and links in an output folder are never followed";
    if (error == NOT_REGULAR) return "it is not a regular file (a FIFO, a device or a socket)";
    return std::strerror(error);
}

int CHECK_NAME(const std::string& path) {
    struct stat status {};
    return look(path, status) && S_ISLNK(status.st_mode) ? LINK : 0;
}

int OPEN_IN_PLACE(const std::string& path, int& error) {
    error = 0;
    struct stat status {};
    if (look(path, status) && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        return failed(error, S_ISLNK(status.st_mode) ? LINK : NOT_REGULAR);
    }
    // Non-blocking, so that a FIFO put there in between fails at once instead of waiting for
    // a reader; the descriptor is checked to be a regular file before anything is emptied.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return failed(error, error_of_open(path, errno));
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return failed(error, NOT_REGULAR);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (::ftruncate(fd, 0) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

int OPEN_TEMPORARY(const std::string& temporary, int& error) {
    error = 0;
    // A leftover is removed and the name made anew; one that comes back each time is
    // someone else's doing and is reported.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return failed(error, error_of_open(temporary, errno));
        struct stat status {};
        if (!look(temporary, status)) continue;  // gone in between: try again
        if (S_ISLNK(status.st_mode)) return failed(error, LINK);
        if (S_ISDIR(status.st_mode)) return failed(error, EISDIR);
        if (!S_ISREG(status.st_mode)) return failed(error, NOT_REGULAR);
        if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return failed(error, errno);
    }
    return failed(error, EEXIST);
}

int RENAME_OVER(const std::string& temporary, const std::string& path) {
    if (CHECK_NAME(path) == LINK) return LINK;
    return ::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
}

int REMOVE(const std::string& path) {
    if (CHECK_NAME(path) == LINK) return LINK;
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
    return errno;
}

}  // namespace SAFE_CREATE

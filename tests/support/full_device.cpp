// Test support, preloaded into wavix (LD_PRELOAD): the files named in a list act as if they
// lay on a full device, every write to them failing with ENOSPC. WAVIX_TEST_FULL_DEVICE gives
// the list file (one name a line, without folders); it is read at each write, so that a test
// can fill the "device" while the run waits at a pause. A link to /dev/full would do the
// same, but the program never writes through a link.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// The text of the list file; empty when there is none.
std::string list_text(const char* path) {
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char chunk[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, std::size_t(n));
    ::close(fd);
    return text;
}

// Whether fd is a file named in the list.
bool on_full_device(int fd) {
    const char* list = std::getenv("WAVIX_TEST_FULL_DEVICE");
    if (!list || fd <= 2) return false;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) return false;
    const std::string path(target, std::size_t(length));
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string names = "\n" + list_text(list) + "\n";
    return names.find("\n" + name + "\n") != std::string::npos;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t count) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write next = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    const int saved = errno;
    if (on_full_device(fd)) {
        errno = ENOSPC;
        return -1;
    }
    errno = saved;
    return next(fd, data, count);
}

#include "io/output_files.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <utility>

#include "io/console.h"
#include "io/records.h"
#include "io/safe_create.h"

namespace OUTPUT_FILES {

namespace {

// One file of the run as the manifest lists it. lost holds the error of a failed write
// that no check has reported yet.
struct ENTRY {
    std::string name;
    std::uint64_t bytes = 0;
    int lost = 0;
};

struct State {
    std::string directory;
    bool discarding = false;
    std::vector<ENTRY> files;
    std::mutex guard;  // files may be opened and written from a worker thread
};

State& state() {
    static State s;
    return s;
}

std::string_view trimmed(std::string_view name) {
    const std::size_t end = name.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

ENTRY* entry_of(State& s, const std::string& name) {
    const auto it = std::find_if(s.files.begin(), s.files.end(),
                                 [&name](const ENTRY& e) { return e.name == name; });
    return it == s.files.end() ? nullptr : &*it;
}

// A file of this run starts again from nothing (a file written twice is listed once, at
// its first place, with its last size).
void record_opened(const std::string& name) {
    State& s = state();
    std::lock_guard lock(s.guard);
    ENTRY* e = entry_of(s, name);
    if (!e) {
        s.files.push_back(ENTRY{name});
        return;
    }
    e->bytes = 0;
}

void record_size(const std::string& name, std::uint64_t bytes) {
    State& s = state();
    std::lock_guard lock(s.guard);
    if (ENTRY* e = entry_of(s, name)) e->bytes = bytes;
}

void record_lost(const std::string& name, int error) {
    State& s = state();
    std::lock_guard lock(s.guard);
    if (ENTRY* e = entry_of(s, name); e && e->lost == 0) e->lost = error;
}

// error: an errno value or an error of SAFE_CREATE (a symbolic link in the way).
[[noreturn]] void cannot(std::string_view what, const std::string& name, int error) {
    std::cerr << "wavix: cannot " << what << ' ' << located(name) << ": "
              << SAFE_CREATE::REASON(error) << '\n'
              << std::flush;
    CONSOLE::FATAL({RECORDS::FREE("Fatal error: cannot ", what, " the file ", name)});
}

constexpr std::size_t BUFFER_SIZE = std::size_t(1) << 16;

}  // namespace

// The records of one file on their way to it: held in a buffer and written with checked
// system calls. The first error is kept; after it nothing more is written.
class OUTPUT_FILE::Buffer : public std::streambuf {
  public:
    ~Buffer() override { release(); }

    // 0, or why the file cannot be created (an errno value or an error of SAFE_CREATE). A
    // file is never opened through a symbolic link: a link at its name (or at the temporary
    // name of a replaced file) is refused.
    int open(std::string_view name, MODE mode) {
        name_ = std::string(trimmed(name));
        mode_ = mode;
        error_ = 0;
        bytes_ = 0;
        discard_ = discarding();
        space_.resize(BUFFER_SIZE);
        setp(space_.data(), space_.data() + space_.size());
        if (discard_) {
            open_ = true;
            return 0;
        }
        path_ = located(name_);
        int error = 0;
        if (mode == MODE::CREATE) {
            fd_ = SAFE_CREATE::OPEN_IN_PLACE(path_, error);
        } else if (SAFE_CREATE::CHECK_NAME(path_) == SAFE_CREATE::LINK) {
            return SAFE_CREATE::LINK;  // refused before anything is written
        } else {
            fd_ = SAFE_CREATE::OPEN_TEMPORARY(path_ + ".tmp", error);
            if (fd_ < 0) name_ += ".tmp";  // the name that stood in the way
        }
        if (fd_ < 0) return error;
        open_ = true;
        if (mode_ == MODE::CREATE) record_opened(name_);
        return 0;
    }

    bool is_open() const { return open_; }
    const std::string& name() const { return name_; }
    int error() const { return error_; }

    // Everything buffered to the file; false once anything failed.
    bool flush() { return write_out() && error_ == 0; }

    // Flushes and closes; a replaced file takes its place. False once anything failed.
    bool close() {
        if (!open_) return error_ == 0;
        write_out();
        open_ = false;
        if (discard_) return true;
        if (::close(fd_) != 0 && error_ == 0) error_ = errno;
        fd_ = -1;
        if (mode_ == MODE::REPLACE) {
            const std::string temporary = path_ + ".tmp";
            if (error_ == 0) error_ = SAFE_CREATE::RENAME_OVER(temporary, path_);
            if (error_ != 0) {
                std::remove(temporary.c_str());
                return false;
            }
            record_opened(name_);
            record_size(name_, bytes_);
        }
        return error_ == 0;
    }

    // Closes without reporting; a failure is remembered for the last check of the run.
    bool release() {
        if (!open_) return error_ == 0;
        if (close()) return true;
        if (!discard_ && mode_ == MODE::CREATE) record_lost(name_, error_);
        return false;
    }

  protected:
    int_type overflow(int_type c) override {
        if (!write_out()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return write_out() ? 0 : -1; }

  private:
    // Writes the buffered bytes; false when the file has failed (the bytes are dropped).
    bool write_out() {
        const char* p = pbase();
        const char* end = pptr();
        setp(space_.data(), space_.data() + space_.size());
        if (!open_ || discard_) return open_;
        while (error_ == 0 && p < end) {
            const ssize_t n = ::write(fd_, p, std::size_t(end - p));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : EIO;
                break;
            }
            p += n;
            bytes_ += std::uint64_t(n);
        }
        if (mode_ == MODE::CREATE) record_size(name_, bytes_);
        return error_ == 0;
    }

    std::string name_, path_;
    MODE mode_ = MODE::CREATE;
    int fd_ = -1;
    bool open_ = false;
    bool discard_ = false;
    int error_ = 0;
    std::uint64_t bytes_ = 0;
    std::vector<char> space_;
};

OUTPUT_FILE::OUTPUT_FILE() : std::ostream(nullptr), buffer_(std::make_unique<Buffer>()) {
    rdbuf(buffer_.get());
}

OUTPUT_FILE::OUTPUT_FILE(std::string_view name, MODE mode) : OUTPUT_FILE() {
    open(name, mode);
}

OUTPUT_FILE::~OUTPUT_FILE() = default;

OUTPUT_FILE::OUTPUT_FILE(OUTPUT_FILE&& other) : std::ostream(nullptr) {
    buffer_ = std::move(other.buffer_);
    rdbuf(buffer_.get());
    other.buffer_ = std::make_unique<Buffer>();
    other.rdbuf(other.buffer_.get());
}

OUTPUT_FILE& OUTPUT_FILE::operator=(OUTPUT_FILE&& other) {
    if (this != &other) {
        release();
        std::swap(buffer_, other.buffer_);
        rdbuf(buffer_.get());
        other.rdbuf(other.buffer_.get());
    }
    return *this;
}

void OUTPUT_FILE::open(std::string_view name, MODE mode) {
    release();
    clear();
    if (const int error = buffer_->open(name, mode); error != 0) {
        cannot("create", buffer_->name(), error);
    }
}

bool OUTPUT_FILE::is_open() const {
    return buffer_->is_open();
}

void OUTPUT_FILE::flush_checked() {
    if (!buffer_->is_open()) return;
    if (!buffer_->flush() || bad()) {
        const int error = buffer_->error() != 0 ? buffer_->error() : EIO;
        buffer_->release();
        cannot("write", buffer_->name(), error);
    }
}

void OUTPUT_FILE::close() {
    if (!buffer_->is_open()) return;
    const bool stream_failed = bad();
    if (!buffer_->close() || stream_failed) {
        cannot("write", buffer_->name(), buffer_->error() != 0 ? buffer_->error() : EIO);
    }
}

bool OUTPUT_FILE::release() {
    return buffer_->release() && !bad();
}

DIRECTORY_LOCK::~DIRECTORY_LOCK() {
    if (fd_ >= 0) ::close(fd_);
}

bool DIRECTORY_LOCK::take() {
    if (fd_ >= 0) return true;
    int error = 0;
    fd_ = SAFE_CREATE::OPEN_IN_PLACE(located(LOCK_FILE), error);
    if (error == SAFE_CREATE::LINK || error == SAFE_CREATE::NOT_REGULAR) {
        refusal_ = error;
        return false;
    }
    if (fd_ < 0) return true;
    int result = 0;
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return true;
    const bool held_elsewhere = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
    return !held_elsewhere;
}

void set_directory(std::string directory) {
    std::lock_guard lock(state().guard);
    state().directory = std::move(directory);
}

const std::string& directory() {
    return state().directory;
}

std::string located(std::string_view name) {
    const std::string& dir = state().directory;
    const std::string file(trimmed(name));
    if (dir.empty()) return file;
    return dir.back() == '/' ? dir + file : dir + '/' + file;
}

void set_discarding(bool discard) {
    state().discarding = discard;
}

bool discarding() {
    return state().discarding;
}

void remove(std::string_view name) {
    if (discarding()) return;
    const std::string file(trimmed(name));
    if (SAFE_CREATE::REMOVE(located(file)) == SAFE_CREATE::LINK) {
        cannot("remove", file, SAFE_CREATE::LINK);
    }
}

std::vector<WRITTEN> written() {
    State& s = state();
    std::lock_guard lock(s.guard);
    std::vector<WRITTEN> files;
    for (const ENTRY& e : s.files) files.push_back(WRITTEN{e.name, e.bytes});
    return files;
}

void CHECK_ALL_WRITTEN() {
    State& s = state();
    std::string name;
    int error = 0;
    {
        std::lock_guard lock(s.guard);
        for (ENTRY& e : s.files) {
            if (e.lost != 0) {
                name = e.name;
                error = std::exchange(e.lost, 0);
                break;
            }
        }
    }
    if (error != 0) cannot("write", name, error);
}

void reset() {
    std::lock_guard lock(state().guard);
    state().files.clear();
}

}  // namespace OUTPUT_FILES

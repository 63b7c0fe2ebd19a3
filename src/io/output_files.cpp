#include "io/output_files.h"

#include <algorithm>
#include <mutex>

namespace OUTPUT_FILES {

namespace {

struct State {
    std::string directory;
    std::vector<std::string> written;
    std::mutex guard;  // files may be opened from a worker thread
};

State& state() {
    static State s;
    return s;
}

std::string_view trimmed(std::string_view name) {
    const std::size_t end = name.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

}  // namespace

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

std::string path(std::string_view name) {
    State& s = state();
    const std::string file(trimmed(name));
    {
        std::lock_guard lock(s.guard);
        if (std::find(s.written.begin(), s.written.end(), file) == s.written.end()) {
            s.written.push_back(file);
        }
    }
    return located(file);
}

const std::vector<std::string>& written() {
    return state().written;
}

void reset() {
    std::lock_guard lock(state().guard);
    state().written.clear();
}

}  // namespace OUTPUT_FILES

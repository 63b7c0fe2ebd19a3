#include "io/console.h"

#include <cerrno>
#include <iostream>
#include <istream>
#include <ostream>

#include "io/progress.h"

namespace CONSOLE {

void Console::line(std::string_view text) {
    // A progress bar on the same terminal steps aside for the line.
    PROGRESS::CLEAR_LINE();
    // Flushed at once: whoever watches a long run sees each line as it is written.
    errno = 0;
    out_ << text << '\n' << std::flush;
    check_output();
    recent_.emplace_back(text);
    if (recent_.size() > RECENT_LINES) recent_.pop_front();
}

void Console::check_output() {
    if (out_ || output_error_ != 0) return;
    output_error_ = errno != 0 ? errno : EIO;
}

bool Console::read_line(std::string& text) {
    out_.flush();
    if (!std::getline(in_, text)) return false;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
}

void Console::pause() {
    line(" ?");
    if (batch_) return;
    std::string ignored;
    read_line(ignored);
}

namespace {
Console* installed = nullptr;
thread_local Console* thread_installed = nullptr;
}  // namespace

Console& console() {
    if (thread_installed) return *thread_installed;
    if (installed) return *installed;
    static Console standard(std::cin, std::cout);
    return standard;
}

void set_console(Console* c) {
    installed = c;
}

void set_thread_console(Console* c) {
    thread_installed = c;
}

Console* thread_console() {
    return thread_installed;
}

void FATAL(std::initializer_list<std::string_view> lines) {
    for (std::string_view l : lines) console().line(l);
    throw FatalStop{};
}

}  // namespace CONSOLE

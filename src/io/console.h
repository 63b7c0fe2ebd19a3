// The console dialogue and the fatal stop.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>

namespace CONSOLE {

// The run's console: lines written to an output stream, answers read from an input
// stream. Tests drive it with string streams.
class Console {
  public:
    Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

    // Writes one line (the text is written as given; no leading blank is added).
    void line(std::string_view text);
    // Reads one line without its end-of-line; false when the input has ended.
    bool read_line(std::string& text);
    // Shows the prompt "?" and waits for Enter. Input that has ended lets the run go
    // on, so batch runs with no console input finish; in batch mode the prompt is
    // shown and nothing is read.
    void pause();
    void set_batch(bool batch) { batch_ = batch; }
    std::ostream& out() { return out_; }
    // Whether a line could not be written (standard output closed or full), and the
    // system's error number of the first failure. The run stops at its next safe point.
    bool output_lost() const { return output_error_ != 0; }
    int output_error() const { return output_error_; }
    // Notes a failure of the output stream, if any (after a flush of out()).
    void check_output();
    // The last lines written (at most RECENT_LINES, oldest first), so that whoever
    // explains a fatal stop can tell which message the run stopped with.
    static constexpr std::size_t RECENT_LINES = 32;
    const std::deque<std::string>& recent_lines() const { return recent_; }

  private:
    std::istream& in_;
    std::ostream& out_;
    bool batch_ = false;
    int output_error_ = 0;
    std::deque<std::string> recent_;
};

// The console of the current run (standard input and output unless a test installs
// its own).
Console& console();
// Installs a console for the current run; nullptr goes back to the standard streams.
void set_console(Console* c);
// Redirects console() on the calling thread only (nullptr ends the redirection), so a
// worker thread can hold back its messages until they are due.
void set_thread_console(Console* c);
// The console installed on the calling thread by set_thread_console, or nullptr.
Console* thread_console();

// A fatal stop: the console lines have been written; the run ends. Carries nothing.
struct FatalStop {};

// Writes each text as one console line, then stops the run.
[[noreturn]] void FATAL(std::initializer_list<std::string_view> lines);

// The line every run ends with.
inline constexpr std::string_view STOP_LINE = "Stop - Program terminated.";

}  // namespace CONSOLE

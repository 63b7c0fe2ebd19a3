/*
 * Keeps a one-line progress display on standard error, redrawn in place, for the image tree, the
 * receiver loop and an optional grid of positions. Reports update one process-wide state whose
 * mutex guards the drawing; receiver reports first bump an atomic counter. Level and receiver
 * reports do nothing while the display is disabled, but the position is recorded regardless. Calls
 * of one receiver loop must pass the same total, since reaching it resets the count for the next
 * loop.
 */
#include "io/progress.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace PROGRESS {

namespace {

using Clock = std::chrono::steady_clock;

struct State {
    bool enabled = false;
    // Atomic because CLEAR_LINE reads it before taking the lock.
    std::atomic<bool> shown{false};  // a bar stands on the terminal line
    Clock::time_point last_draw;
    // Receiver loop of the current position.
    bool receivers_active = false;
    Clock::time_point receivers_start;
    std::int64_t receivers_first = 0;
    // Counted without the lock, so that a report which skips drawing is still counted.
    std::atomic<std::int64_t> receivers_done{0};
    // Transmitter grid.
    int position = 0;
    int positions = 0;
    Clock::time_point grid_start;
    std::mutex guard;
};

State& state() {
    static State s;
    return s;
}

constexpr double REDRAW_SECONDS = 0.2;
constexpr int BAR_WIDTH = 30;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Rounds to the nearest second: 65 gives "1:05", 3725.4 gives "1:02:05".
std::string clock_text(double seconds) {
    const long s = long(seconds + 0.5);
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    }
    return text;
}

// Expects a fraction from 0 to 1, as a larger one would overwrite the closing bracket; 0.5 fills
// 15 of the 30 places.
std::string bar(double fraction) {
    const int filled = int(fraction * BAR_WIDTH + 0.5);
    std::string text(std::size_t(BAR_WIDTH + 2), '.');
    text.front() = '[';
    text.back() = ']';
    for (int i = 1; i <= filled; ++i) text[std::size_t(i)] = '#';
    return text;
}

// The prefix naming the grid position, when there is a grid.
std::string position_text(const State& s) {
    if (s.positions == 0) return {};
    std::string text = "position " + std::to_string(s.position) + "/" +
                       std::to_string(s.positions);
    if (s.position > 1) {
        // The average covers finished positions only, and the current one counts as still to do:
        // at position 3 of 10 after 60 s, 30 s each for 8 positions gives "4:00".
        const double per = seconds_since(s.grid_start) / (s.position - 1);
        text += " (grid " + clock_text(per * (s.positions - s.position + 1)) + " left)";
    }
    return text + "  ";
}

void draw(State& s, const std::string& text, bool force) {
    if (!force && s.shown && seconds_since(s.last_draw) < REDRAW_SECONDS) return;
    // The carriage return and the erase-to-end sequence keep a shorter text from leaving the tail
    // of a longer one.
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
    s.shown = true;
    s.last_draw = Clock::now();
}

void clear(State& s) {
    if (!s.shown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    s.shown = false;
}

}  // namespace

void set_enabled(bool enabled) {
    state().enabled = enabled;
}

bool enabled() {
    return state().enabled;
}

void TREE_LEVEL(int level, std::int64_t images) {
    State& s = state();
    if (!s.enabled) return;
    std::lock_guard lock(s.guard);
    draw(s, position_text(s) + "image tree: level " + std::to_string(level) + ", " +
                std::to_string(images) + " images",
         false);
}

void RECEIVER_DONE(std::int64_t total) {
    State& s = state();
    if (!s.enabled || total <= 0) return;
    const std::int64_t done = ++s.receivers_done;
    // Drawing waits for no one: a thread that finds the bar busy goes on computing.
    std::unique_lock lock(s.guard, std::try_to_lock);
    if (done >= total) {
        // The last receiver must wait for the lock, unlike the others, or the reset and the
        // clearing would be skipped.
        if (!lock.owns_lock()) lock.lock();
        s.receivers_done = 0;
        s.receivers_active = false;
        clear(s);
        return;
    }
    if (!lock.owns_lock()) return;
    if (!s.receivers_active) {
        // The rate is measured from the first report on.
        s.receivers_active = true;
        s.receivers_start = Clock::now();
        // Receivers done before the clock started are left out of the rate: 4 at the first report
        // and 104 ten seconds later is 10 per second, so 200 remaining show "0:20".
        s.receivers_first = done;
    }
    // Most receivers finish between two redraws: they build no text.
    if (s.shown && seconds_since(s.last_draw) < REDRAW_SECONDS) return;
    const double fraction = double(done) / double(total);
    std::string text = position_text(s) + "receivers " + bar(fraction) + " " +
                       std::to_string(int(fraction * 100)) + "%";
    if (done > s.receivers_first) {
        const double rate = double(done - s.receivers_first) / seconds_since(s.receivers_start);
        text += "  " + clock_text(double(total - done) / rate) + " left";
    }
    draw(s, text, false);
}

void POSITION(int position, int count) {
    State& s = state();
    std::lock_guard lock(s.guard);
    // Position 1 starts the clock from which the time left for the grid is estimated.
    if (position <= 1) s.grid_start = Clock::now();
    s.position = position;
    s.positions = position > 0 ? count : 0;
    // Position 0 ends the grid: with positions at 0 the prefix disappears from later texts.
    if (position == 0) clear(s);
}

void CLEAR_LINE() {
    State& s = state();
    // With no bar on the line, this returns without waiting for the lock.
    if (!s.shown) return;
    std::lock_guard lock(s.guard);
    clear(s);
}

}  // namespace PROGRESS

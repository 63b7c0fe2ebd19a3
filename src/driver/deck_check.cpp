#include "driver/deck_check.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/statvfs.h>
#include <unistd.h>

#include "core/basic_problem_data.h"
#include "driver/deck_diagnostics.h"
#include "images/image_tree.h"
#include "io/console.h"
#include "io/npy_array.h"
#include "io/output_files.h"
#include "io/records.h"
#include "paths/path_and_field.h"
#include "results/receivers.h"
#include "results/transmitter_grid.h"
#include "sources/sources.h"

namespace DECK_CHECK {

namespace {

std::string seconds_text(double seconds) {
    std::ostringstream out;
    out.precision(seconds < 10 ? 2 : 3);
    if (seconds < 120) {
        out << seconds << " s";
    } else if (seconds < 7200) {
        out << seconds / 60 << " min";
    } else {
        out << seconds / 3600 << " h";
    }
    return out.str();
}

std::string megabytes(double bytes) {
    std::ostringstream out;
    out.precision(3);
    const double mb = bytes / (1024.0 * 1024.0);
    if (mb < 1024) {
        out << mb << " MB";
    } else {
        out << mb / 1024 << " GB";
    }
    return out.str();
}

std::string with_thousands(std::int64_t n) {
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// The margin of the pruning, as the check names it: "18 dB".
std::string margin_text() {
    std::ostringstream out;
    out << THE_IMAGE_TREE::state().PRUNE_MARGIN_DB << " dB";
    return out.str();
}

// The tree passed the check's budget: what was made by then, and the run it announces;
// taken before another tree replaces it.
std::vector<std::string> budget_passed_notes(double receivers_per_second) {
    const THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
    std::vector<std::int64_t> per_level(std::size_t(tree.NLEVELS) + 1, 0);
    for (const THE_IMAGE_TREE::IMAGE_NODE& n : tree.NODES) per_level[std::size_t(n.LEVEL)] += 1;
    const auto images = std::int64_t(tree.NODES.size());
    std::ostringstream line;
    line << "check: the image tree passed the check's memory budget of "
         << megabytes(double(tree.MEMORY_BUDGET)) << " while making level " << tree.NLEVELS
         << ", with " << with_thousands(images) << " images made";
    const int complete = tree.NLEVELS - 1;
    if (complete >= 2 && per_level[std::size_t(complete - 1)] > 0) {
        line.precision(3);
        line << "; level " << complete << " has " << with_thousands(per_level[std::size_t(complete)])
             << " images, " << double(per_level[std::size_t(complete)]) /
                                    double(per_level[std::size_t(complete - 1)])
             << " times level " << complete - 1;
    }
    std::ostringstream estimate;
    estimate << "check: estimate: the whole tree is larger still, so a run would need more than "
             << megabytes(double(tree.MEMORY_BUDGET)) << " for it and more than "
             << seconds_text(double(images) / receivers_per_second)
             << " for the receiver loop; a lower ETHRESHOLD (fewer dB)"
             << (tree.PRUNE_BELOW_CUTOFF
                     ? " or a smaller margin of PRUNE_BELOW_CUTOFF (now " + margin_text() + ")"
                     : std::string())
             << " keeps fewer images";
    return {line.str(), estimate.str()};
}

[[noreturn]] void stop_at_budget() {
    CONSOLE::FATAL({RECORDS::FREE("Fatal error: the image tree passed the memory budget of the "
                                  "check.")});
}

void verdict() {
    const int warnings = DECK_DIAGNOSTICS::WARNINGS();
    DECK_DIAGNOSTICS::NOTE("check: no fatal error, " + std::to_string(warnings) +
                           (warnings == 1 ? " warning" : " warnings"));
}

}  // namespace

void REPORT_GEOMETRY_ONLY() {
    verdict();
    DECK_DIAGNOSTICS::NOTE("check: a geometry-only deck computes nothing, so no image tree "
                           "is built");
}

namespace {

// What one build of the tree measured.
struct TREE_SIZE {
    std::int64_t images = 0;
    int levels = 0;
    double bytes = 0, seconds = 0;
    bool counting_stopped = false;
};

// Builds the tree for the source's position with the console lines held back: they are
// written to the console when show is set and the tree was built whole, or when the build
// stops the run.
TREE_SIZE build_tree(bool show) {
    std::istringstream no_input;
    std::ostringstream held_text;
    CONSOLE::Console held(no_input, held_text);
    CONSOLE::Console& live = CONSOLE::console();
    const auto start = std::chrono::steady_clock::now();
    CONSOLE::set_thread_console(&held);
    try {
        THE_IMAGE_TREE::MAKE_IMAGE_TREE();
    } catch (...) {
        CONSOLE::set_thread_console(nullptr);
        live.out() << held_text.str();
        throw;
    }
    CONSOLE::set_thread_console(nullptr);
    const THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
    if (show && !tree.BUDGET_PASSED) live.out() << held_text.str();
    TREE_SIZE size;
    size.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size.images = std::int64_t(THE_IMAGE_TREE::IMAGES().size());
    size.levels = tree.NLEVELS;
    // The most the build held at once: the nodes and the beams of two levels.
    size.bytes = double(tree.PEAK_BYTES);
    size.counting_stopped = tree.BUDGET_PASSED;
    return size;
}

std::string tree_text(const TREE_SIZE& size) {
    std::ostringstream out;
    out << (size.counting_stopped ? "at least " : "") << size.images << " images"
        << (size.counting_stopped ? " (the check's memory budget stopped it there)" : "") << " in "
        << (size.counting_stopped ? "at least " : "") << size.levels << " levels, "
        << megabytes(size.bytes) << ", built in " << seconds_text(size.seconds);
    return out.str();
}

// The pruned tree of a deck whose exact tree is large (with the default margin), and the
// line that asks for it.
void suggest_pruning(const TREE_SIZE& pruned, double loop_seconds) {
    DECK_DIAGNOSTICS::NOTE("check: with PRUNE_BELOW_CUTOFF (margin " + margin_text() +
                           "): " + tree_text(pruned) + "; receiver loop at most about " +
                           seconds_text(loop_seconds));
    DECK_DIAGNOSTICS::NOTE(
        "check: the exact tree is large: the line PRUNE_BELOW_CUTOFF keeps only the images "
        "whose paths can reach the cutoff field lowered by a margin (it drops paths weaker "
        "than that, which the exact mode sums; see 'PRUNE_BELOW_CUTOFF' in docs/deck.md)");
}

}  // namespace

namespace {

// The threads of the receiver loop and the time it would take over a tree of so many
// images, for one position.
int loop_threads() {
    const int receivers = THE_RECEIVERS::state().NUM_RECEIVERS;
    return std::max(1, std::min(PATH_AND_FIELD_CALCULATION::RECEIVER_THREADS(),
                                std::max(receivers, 1)));
}

double loop_seconds(double images) {
    return double(THE_RECEIVERS::state().NUM_RECEIVERS) * images * SECONDS_PER_PATH /
           loop_threads();
}

// "about 3.2 s", and for a grid run "about 3.2 s per position, about 48 s for the 15
// positions" (the tree's build counted once per position).
std::string loop_time_text(const TREE_SIZE& size) {
    const TRANSMITTER_GRID::State& grid = TRANSMITTER_GRID::state();
    const double loop = loop_seconds(double(size.images));
    std::string text = (size.counting_stopped ? "more than " : "about ") + seconds_text(loop);
    if (grid.XMIT_GRID_FLAG == 1) {
        text += " per position, " + std::string(size.counting_stopped ? "more than " : "about ") +
                seconds_text((loop + size.seconds) * grid.NUM_GRID_XMITTERS) + " for the " +
                std::to_string(grid.NUM_GRID_XMITTERS) + " positions";
    }
    return text;
}

// A value of the deck as the summary writes it: 100, 2437.5.
std::string plain(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string decibels(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The tree of the deck at another threshold, exact or pruned with the deck's margin (the
// default one when the deck has no PRUNE_BELOW_CUTOFF line), built and sized.
TREE_SIZE tree_at(int threshold_db, bool pruned) {
    BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
    const REAL threshold = basic.ETHRESHOLD, cutoff = basic.ECUTOFF;
    const bool deck_pruned = tree.PRUNE_BELOW_CUTOFF;
    basic.ETHRESHOLD = REAL(threshold_db);
    basic.ECUTOFF = SOURCE_BASE_CLASS::CUTOFF_FIELD(basic.ETHRESHOLD);
    tree.PRUNE_BELOW_CUTOFF = pruned;
    THE_IMAGE_TREE::RELEASE_IMAGE_TREE();
    tree.END_AT_BUDGET = true;
    const TREE_SIZE size = build_tree(false);
    tree.END_AT_BUDGET = false;
    THE_IMAGE_TREE::RELEASE_IMAGE_TREE();
    basic.ETHRESHOLD = threshold;
    basic.ECUTOFF = cutoff;
    tree.PRUNE_BELOW_CUTOFF = deck_pruned;
    return size;
}

}  // namespace

int THRESHOLD_FOR_LEVEL(double isotropic_dbm, double level_dbm) {
    // A hair above a whole dB that comes from single-precision inputs counts as that dB.
    return int(std::ceil(isotropic_dbm - level_dbm + LEVEL_ABOVE_CUTOFF_DB - 1e-6));
}

std::optional<int> REPORT_LEVEL(double level_dbm) {
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    const SOURCE_BASE_CLASS::State& source = SOURCE_BASE_CLASS::state();
    const std::string level = "check: level " + decibels(level_dbm) + " dBm: ";
    if (!(source.EISO > 0)) {
        DECK_DIAGNOSTICS::NOTE(level + "the deck radiates no power (SOURCE_POWER 0 mW), so no "
                                       "threshold reaches any level");
        return std::nullopt;
    }
    // The power an isotropic antenna receives 1 m from the source, and at the cutoff.
    const double isotropic = TRANSMITTER_GRID::RECEIVED_POWER_DBM(source.EISO);
    if (!std::isfinite(isotropic) || !(basic.FREQ_MHZ > 0)) {
        DECK_DIAGNOSTICS::NOTE(level + "the deck has no positive FREQUENCY, so no power is "
                                       "received");
        return std::nullopt;
    }
    const double cutoff = isotropic - basic.ETHRESHOLD;
    const bool trusted = level_dbm >= cutoff + LEVEL_TRUSTED_ABOVE_CUTOFF_DB;
    const std::string distance =
        level_dbm >= cutoff ? decibels(level_dbm - cutoff) + " dB below the level"
                            : "above the level (by " + decibels(cutoff - level_dbm) + " dB)";
    DECK_DIAGNOSTICS::NOTE(
        level + plain(source.SOURCE_POWER) + " mW at " + plain(basic.FREQ_MHZ) + " MHz gives " +
        decibels(isotropic) + " dBm at 1 m (isotropic antenna); at ETHRESHOLD " +
        plain(basic.ETHRESHOLD) + " dB the cutoff is " + decibels(cutoff) + " dBm, " +
        distance + ": " +
        (trusted ? "coverage at the level can be trusted (the cutoff 10 dB or more below it)"
                 : "paths that decide coverage at the level are dropped (the cutoff is less "
                   "than 10 dB below it)"));
    const int needed = THRESHOLD_FOR_LEVEL(isotropic, level_dbm);
    DECK_DIAGNOSTICS::NOTE("check: the level needs ETHRESHOLD " + std::to_string(needed) +
                           " dB (the cutoff at " + decibels(isotropic - needed) +
                           " dBm, 15 dB or more below the level)");
    return needed;
}

void SIZE_FOR_LEVEL(double level_dbm) {
    const std::optional<int> threshold = REPORT_LEVEL(level_dbm);
    if (!threshold) return;
    const int needed = *threshold;
    const std::string at = "check: at ETHRESHOLD " + std::to_string(needed) + " dB";
    const TREE_SIZE exact = tree_at(needed, false);
    DECK_DIAGNOSTICS::NOTE(at + ", exact: " + tree_text(exact) + "; receiver loop " +
                           loop_time_text(exact) + " (an estimate)");
    const TREE_SIZE pruned = tree_at(needed, true);
    DECK_DIAGNOSTICS::NOTE(at + ", pruned (PRUNE_BELOW_CUTOFF, margin " + margin_text() +
                           "): " + tree_text(pruned) + "; receiver loop " +
                           loop_time_text(pruned) + " (an estimate)");
}

namespace {

// One result file the run would write, with its size in bytes; `about` when the size is an
// estimate rather than the count its fixed records give.
struct RESULT_SIZE {
    std::string name;
    double bytes = 0;
    bool about = false;
};

// Bytes per image of image.dat (its six records), and the header records of a receiver's
// and of the transmitter grid's contour table (their titles vary), about.
constexpr double IMAGE_RECORD_BYTES = 350;
constexpr double RECEIVER_TABLE_HEADER_BYTES = 760;
constexpr double TRANSMITTER_TABLE_HEADER_BYTES = 1030;
// A total above this is warned of.
constexpr double LARGE_RESULTS_BYTES = 10.0 * 1024 * 1024 * 1024;

// The fixed records of a contour table: per column a record of u, per point one of v and
// the value (E11.4 each).
double table_bytes(double header, int columns, double points) {
    return header + 12.0 * columns + 23.0 * points;
}

std::vector<RESULT_SIZE> result_sizes(double images) {
    const THE_RECEIVERS::State& rx = THE_RECEIVERS::state();
    const TRANSMITTER_GRID::State& grid = TRANSMITTER_GRID::state();
    const double receivers = rx.NUM_RECEIVERS;
    std::vector<RESULT_SIZE> sizes;
    // A transmitter grid's results are per position; the receiver files are not written.
    const bool receiver_files = grid.XMIT_GRID_FLAG != 1;
    // RCVR.DAT: a record of five E15.7 per receiver; a grid's columns each start with u,
    // a line or a point with the header.
    if (receiver_files && rx.IRCVR_SEMAPHORE == 2) {
        sizes.push_back({std::string(rx.RCVRFILE.trimmed()), 16.0 * rx.NUMU + 76 * receivers});
        if (rx.TBLFLAG == 1) {
            for (const char* table : {"EX.TBL", "EY.TBL", "EZ.TBL", "ET.TBL"})
                sizes.push_back(
                    {table, table_bytes(RECEIVER_TABLE_HEADER_BYTES, rx.NUMU, receivers), true});
        }
    } else if (receiver_files && (rx.IRCVR_SEMAPHORE == 1 || rx.IRCVR_SEMAPHORE == 3)) {
        const double written = rx.IRCVR_SEMAPHORE == 3 ? std::min(receivers, 1.0) : receivers;
        sizes.push_back({std::string(rx.RCVRFILE.trimmed()), 70 + 76 * written});
    }
    if (grid.XMIT_GRID_FLAG == 1) {
        const double positions = grid.NUM_GRID_XMITTERS;
        sizes.push_back({std::string(grid.XMITFILE.trimmed()),
                         table_bytes(TRANSMITTER_TABLE_HEADER_BYTES, grid.NUMU, positions),
                         true});
        sizes.push_back({std::string(grid.STATSFILE.trimmed()), 500 + 89 * positions, true});
        const std::string header = NPY_ARRAY::FLOAT32_HEADER(
            std::uint64_t(grid.NUM_GRID_XMITTERS), std::uint64_t(rx.NUM_RECEIVERS));
        sizes.push_back({std::string(grid.FIELDSFILE.trimmed()),
                         double(header.size()) + 4 * positions * receivers});
    } else if (rx.IRCVR_SEMAPHORE == 3) {  // the images are listed for a single receiver
        sizes.push_back({"image.dat", IMAGE_RECORD_BYTES * images, true});
    }
    return sizes;
}

std::string bytes_text(double bytes) {
    return with_thousands(std::int64_t(std::llround(bytes))) + " bytes";
}

// The bytes free to the user in the output directory; nothing when it cannot be told.
std::optional<double> free_bytes() {
    const std::string& directory = OUTPUT_FILES::directory();
    struct statvfs space {};
    if (::statvfs(directory.empty() ? "." : directory.c_str(), &space) != 0) return std::nullopt;
    return double(space.f_bavail) * double(space.f_frsize);
}

// The size of every result file the run would write (RAYS and RAYLISTS.DAT, which grow
// with the rays found, are left out), their total, and a warning when it is large or more
// than the output directory has free.
void report_result_sizes(double images) {
    const std::vector<RESULT_SIZE> sizes = result_sizes(images);
    double total = 0;
    bool about = false;
    for (const RESULT_SIZE& file : sizes) {
        total += file.bytes;
        about = about || file.about;
        std::string name = file.name;
        name.resize(std::max<std::size_t>(name.size(), 15), ' ');
        DECK_DIAGNOSTICS::NOTE("check: result file " + name + (file.about ? "about " : "") +
                               bytes_text(file.bytes));
    }
    const std::string total_text = (about ? "about " : "") + bytes_text(total) + " (" +
                                   megabytes(total) + ")";
    DECK_DIAGNOSTICS::NOTE("check: result files in all: " + total_text);
    if (total > LARGE_RESULTS_BYTES) {
        DECK_DIAGNOSTICS::NOTE("check: warning: the result files would take " + total_text +
                               ", more than 10 GB");
    }
    if (const std::optional<double> free = free_bytes(); free && total > *free) {
        const std::string& directory = OUTPUT_FILES::directory();
        DECK_DIAGNOSTICS::NOTE("check: warning: the result files would take " + total_text +
                               ", more than the " + megabytes(*free) + " free in " +
                               (directory.empty() ? std::string(".") : directory));
    }
}

}  // namespace

void SIZE_THE_IMAGE_TREE(std::optional<double> level_dbm) {
    const TRANSMITTER_GRID::State& grid = TRANSMITTER_GRID::state();
    const bool grid_run = grid.XMIT_GRID_FLAG == 1;
    const int positions = grid_run ? grid.NUM_GRID_XMITTERS : 1;
    if (grid_run && positions > 0) {
        SOURCE_BASE_CLASS::state().SOURCE_LOCATION = grid.GRID_XMITTER_LIST[0].LOCATION;
    }
    // A tree that passes the check's memory budget stops the build there; a deck without
    // PRUNE_BELOW_CUTOFF whose exact tree is large has its pruned tree sized too.
    THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
    const bool pruned = tree.PRUNE_BELOW_CUTOFF;
    if (tree.MEMORY_BUDGET == 0) tree.MEMORY_BUDGET = CHECK_MEMORY_BUDGET();
    tree.END_AT_BUDGET = true;
    const TREE_SIZE size = build_tree(true);
    const int receivers = THE_RECEIVERS::state().NUM_RECEIVERS;
    const int threads = loop_threads();
    std::vector<std::string> budget_notes;
    if (size.counting_stopped) {
        budget_notes = budget_passed_notes(threads / (std::max(receivers, 1) * SECONDS_PER_PATH));
    }
    std::optional<TREE_SIZE> pruned_size;
    if (!pruned && (size.counting_stopped || size.images >= LARGE_TREE)) {
        THE_IMAGE_TREE::RELEASE_IMAGE_TREE();
        tree.PRUNE_BELOW_CUTOFF = true;
        pruned_size = build_tree(false);
        tree.PRUNE_BELOW_CUTOFF = false;
    }
    tree.END_AT_BUDGET = false;

    const double images = double(size.images);
    const double loop = loop_seconds(images);

    if (pruned_size) suggest_pruning(*pruned_size, loop_seconds(double(pruned_size->images)));
    if (size.counting_stopped) {
        for (const std::string& note : budget_notes) DECK_DIAGNOSTICS::NOTE(note);
        // The level's own threshold is sized all the same: it is what the planner asked.
        if (level_dbm) SIZE_FOR_LEVEL(*level_dbm);
        stop_at_budget();
    }

    verdict();
    std::ostringstream tree_line;
    tree_line << "check: image tree" << (grid_run ? " at the first transmitter position" : "")
              << (pruned ? " (pruned below the cutoff, margin " + margin_text() + ")" : "") << ": "
              << tree_text(size);
    DECK_DIAGNOSTICS::NOTE(tree_line.str());
    std::ostringstream loop_line;
    loop_line << "check: receiver loop: " << receivers << " receivers x "
              << std::int64_t(images) << " images on " << threads
              << (threads == 1 ? " thread" : " threads") << ": about " << seconds_text(loop);
    if (grid_run) {
        loop_line << " per position, about " << seconds_text((loop + size.seconds) * positions)
                  << " for the " << positions << " positions";
    }
    loop_line << " (an estimate)";
    DECK_DIAGNOSTICS::NOTE(loop_line.str());
    report_result_sizes(images);
    if (level_dbm) SIZE_FOR_LEVEL(*level_dbm);
}

std::size_t CHECK_MEMORY_BUDGET() {
    constexpr std::size_t MOST = std::size_t(2) << 30;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return MOST;
    return std::min(MOST, std::size_t(pages) / 8 * std::size_t(page_size));
}

}  // namespace DECK_CHECK

#include "driver/deck_check.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "driver/deck_diagnostics.h"
#include "images/image_tree.h"
#include "io/console.h"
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
    out << bytes / (1024.0 * 1024.0) << " MB";
    return out.str();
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
    if (show && !tree.LIMIT_REACHED) live.out() << held_text.str();
    TREE_SIZE size;
    size.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size.images = std::int64_t(THE_IMAGE_TREE::IMAGES().size());
    size.levels = tree.NLEVELS;
    // The most the build held at once: the nodes and the beams of two levels.
    size.bytes = double(tree.PEAK_BYTES);
    size.counting_stopped = tree.LIMIT_REACHED;
    return size;
}

std::string tree_text(const TREE_SIZE& size) {
    std::ostringstream out;
    out << (size.counting_stopped ? "at least " : "") << size.images << " images"
        << (size.counting_stopped ? " (counting stopped there)" : "") << " in "
        << (size.counting_stopped ? "at least " : "") << size.levels << " levels, "
        << megabytes(size.bytes) << ", built in " << seconds_text(size.seconds);
    return out.str();
}

}  // namespace

void SIZE_THE_IMAGE_TREE() {
    const TRANSMITTER_GRID::State& grid = TRANSMITTER_GRID::state();
    const bool grid_run = grid.XMIT_GRID_FLAG == 1;
    const int positions = grid_run ? grid.NUM_GRID_XMITTERS : 1;
    if (grid_run && positions > 0) {
        SOURCE_BASE_CLASS::state().SOURCE_LOCATION = grid.GRID_XMITTER_LIST[0].LOCATION;
    }
    // A deck without PRUNE_BELOW_CUTOFF may need a tree beyond the memory: it is counted
    // up to COUNTED_IMAGES, and when it is large the pruned tree is sized too.
    THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
    const bool pruned = tree.PRUNE_BELOW_CUTOFF;
    if (!pruned) tree.NODE_LIMIT = COUNTED_IMAGES;
    const TREE_SIZE size = build_tree(true);
    tree.NODE_LIMIT = 0;
    std::optional<TREE_SIZE> pruned_size;
    if (!pruned && size.images >= LARGE_TREE) {
        THE_IMAGE_TREE::RELEASE_IMAGE_TREE();
        tree.PRUNE_BELOW_CUTOFF = true;
        pruned_size = build_tree(false);
        tree.PRUNE_BELOW_CUTOFF = false;
    }

    const double images = double(size.images);
    const int receivers = THE_RECEIVERS::state().NUM_RECEIVERS;
    const int threads = std::max(1, std::min(PATH_AND_FIELD_CALCULATION::RECEIVER_THREADS(),
                                             std::max(receivers, 1)));
    auto loop_seconds = [&](double tree_images) {
        return double(receivers) * tree_images * SECONDS_PER_PATH / threads;
    };
    const double loop = loop_seconds(images);

    verdict();
    std::ostringstream tree_line;
    tree_line << "check: image tree" << (grid_run ? " at the first transmitter position" : "")
              << (pruned ? " (pruned below the cutoff)" : "") << ": " << tree_text(size);
    DECK_DIAGNOSTICS::NOTE(tree_line.str());
    std::ostringstream loop_line;
    loop_line << "check: receiver loop: " << receivers << " receivers x "
              << std::int64_t(images) << " images on " << threads
              << (threads == 1 ? " thread" : " threads") << ": "
              << (size.counting_stopped ? "at least about " : "about ") << seconds_text(loop);
    if (grid_run) {
        loop_line << " per position, about " << seconds_text((loop + size.seconds) * positions)
                  << " for the " << positions << " positions";
    }
    loop_line << " (an estimate)";
    DECK_DIAGNOSTICS::NOTE(loop_line.str());
    if (pruned_size) {
        DECK_DIAGNOSTICS::NOTE("check: with PRUNE_BELOW_CUTOFF: " + tree_text(*pruned_size) +
                               "; receiver loop at most about " +
                               seconds_text(loop_seconds(double(pruned_size->images))));
        DECK_DIAGNOSTICS::NOTE(
            "check: the exact tree is large: the line PRUNE_BELOW_CUTOFF keeps only the images "
            "whose paths can reach the cutoff field (it drops paths weaker than the cutoff, "
            "which the exact mode sums; see 'PRUNE_BELOW_CUTOFF' in docs/deck.md)");
    }
}

}  // namespace DECK_CHECK

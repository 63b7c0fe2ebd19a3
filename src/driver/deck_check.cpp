#include "driver/deck_check.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/deck_diagnostics.h"
#include "images/image_tree.h"
#include "io/console.h"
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

// The tree passed the check's budget: what was made by then, and the run it announces.
[[noreturn]] void report_budget_passed(double receivers_per_second) {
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
    DECK_DIAGNOSTICS::NOTE(line.str());
    std::ostringstream estimate;
    estimate << "check: estimate: the whole tree is larger still, so a run would need more than "
             << megabytes(double(tree.MEMORY_BUDGET)) << " for it and more than "
             << seconds_text(double(images) / receivers_per_second)
             << " for the receiver loop; a lower ETHRESHOLD (fewer dB) keeps fewer images";
    DECK_DIAGNOSTICS::NOTE(estimate.str());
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

void SIZE_THE_IMAGE_TREE() {
    const TRANSMITTER_GRID::State& grid = TRANSMITTER_GRID::state();
    const bool grid_run = grid.XMIT_GRID_FLAG == 1;
    const int positions = grid_run ? grid.NUM_GRID_XMITTERS : 1;
    if (grid_run && positions > 0) {
        SOURCE_BASE_CLASS::state().SOURCE_LOCATION = grid.GRID_XMITTER_LIST[0].LOCATION;
    }
    THE_IMAGE_TREE::State& building = THE_IMAGE_TREE::state();
    if (building.MEMORY_BUDGET == 0) building.MEMORY_BUDGET = CHECK_MEMORY_BUDGET();
    building.END_AT_BUDGET = true;
    const auto start = std::chrono::steady_clock::now();
    THE_IMAGE_TREE::MAKE_IMAGE_TREE();
    building.END_AT_BUDGET = false;
    const double build =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
    const double images = double(THE_IMAGE_TREE::IMAGES().size());
    // The most the build held at once: the nodes and the beams of two levels.
    const double bytes = double(tree.PEAK_BYTES);
    const int receivers = THE_RECEIVERS::state().NUM_RECEIVERS;
    const int threads = std::max(1, std::min(PATH_AND_FIELD_CALCULATION::RECEIVER_THREADS(),
                                             std::max(receivers, 1)));
    const double loop = double(receivers) * images * SECONDS_PER_PATH / threads;
    if (tree.BUDGET_PASSED) {
        report_budget_passed(threads / (std::max(receivers, 1) * SECONDS_PER_PATH));
    }

    verdict();
    std::ostringstream tree_line;
    tree_line << "check: image tree" << (grid_run ? " at the first transmitter position" : "")
              << ": " << std::int64_t(images) << " images in " << tree.NLEVELS << " levels, "
              << megabytes(bytes) << ", built in " << seconds_text(build);
    DECK_DIAGNOSTICS::NOTE(tree_line.str());
    std::ostringstream loop_line;
    loop_line << "check: receiver loop: " << receivers << " receivers x "
              << std::int64_t(images) << " images on " << threads
              << (threads == 1 ? " thread" : " threads") << ": about " << seconds_text(loop);
    if (grid_run) {
        loop_line << " per position, about " << seconds_text((loop + build) * positions)
                  << " for the " << positions << " positions";
    }
    loop_line << " (an estimate)";
    DECK_DIAGNOSTICS::NOTE(loop_line.str());
}

std::size_t CHECK_MEMORY_BUDGET() {
    constexpr std::size_t MOST = std::size_t(2) << 30;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return MOST;
    return std::min(MOST, std::size_t(pages) / 8 * std::size_t(page_size));
}

}  // namespace DECK_CHECK

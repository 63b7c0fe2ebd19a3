#include "driver/deck_check.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

#include "driver/deck_diagnostics.h"
#include "images/image_tree.h"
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

void SIZE_THE_IMAGE_TREE() {
    const TRANSMITTER_GRID::State& grid = TRANSMITTER_GRID::state();
    const bool grid_run = grid.XMIT_GRID_FLAG == 1;
    const int positions = grid_run ? grid.NUM_GRID_XMITTERS : 1;
    if (grid_run && positions > 0) {
        SOURCE_BASE_CLASS::state().SOURCE_LOCATION = grid.GRID_XMITTER_LIST[0].LOCATION;
    }
    const auto start = std::chrono::steady_clock::now();
    THE_IMAGE_TREE::MAKE_IMAGE_TREE();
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

}  // namespace DECK_CHECK

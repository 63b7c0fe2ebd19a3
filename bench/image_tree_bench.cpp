// Building the image tree of the office example (examples/office.wvi: 20 m x 12 m x 3 m,
// brick outer walls, seven layered partitions and a glass wall, a cabinet block, floor and
// ceiling; a 2.4 GHz dipole in the corridor), read as a run reads it, at thresholds of
// 16, 20, 24, 27 and 30 dB. The threshold sets the depth of the tree: every 2 dB makes
// about five times as many images, and about three and a half times as many live ones.
//
// live_image_tree builds the tree as a run does, without the images whose beam is empty;
// whole_image_tree keeps them, as the tree was built before (the whole tree at 30 dB holds
// some hundreds of millions of images and does not fit in memory: it stops at 27 dB).
//
// Counters: images in the tree, live images (beam not empty), levels, the most memory the
// tree held while it grew (nodes and the beams of two levels, capacity included) in MB
// and per image, and images built per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/basic_problem_data.h"
#include "driver/input_file.h"
#include "driver/wavix.h"
#include "images/image_tree.h"
#include "io/console.h"

namespace {

std::istringstream no_input;
std::ostringstream discarded;
CONSOLE::Console quiet(no_input, discarded);

// The office example with the threshold in dB, read and initialised as a run does it.
void read_office(int threshold_db) {
    CONSOLE::set_console(&quiet);
    WAVIX::RESET_ALL_MODULES();
    BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
    std::ifstream deck(std::filesystem::path(__FILE__).parent_path().parent_path() /
                       "examples" / "office.wvi");
    for (std::string line; std::getline(deck, line);) {
        if (line.starts_with("ETHRESHOLD")) line = "ETHRESHOLD " + std::to_string(threshold_db);
        THE_INPUT_FILE::DISPATCH_DECK_LINE(DeckLine(line));
    }
    WAVIX::INITIALIZATION();
    discarded.str("");
}

void build_tree(benchmark::State& state, bool keep_dead_images) {
    read_office(int(state.range(0)));
    THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
    tree.KEEP_DEAD_IMAGES = keep_dead_images;
    for (auto _ : state) {
        THE_IMAGE_TREE::MAKE_IMAGE_TREE();
        discarded.str("");
    }
    const double images = double(tree.NODES.size());
    state.counters["images"] = images;
    state.counters["live"] = double(tree.LIVE_IMAGES);
    state.counters["levels"] = tree.NLEVELS;
    state.counters["tree_MB"] = double(tree.PEAK_BYTES) / 1e6;
    state.counters["bytes_per_image"] = double(tree.PEAK_BYTES) / images;
    state.counters["images_per_s"] =
        benchmark::Counter(images, benchmark::Counter::kIsIterationInvariantRate);
    THE_IMAGE_TREE::RELEASE_IMAGE_TREE();
    CONSOLE::set_console(nullptr);
}

void live_image_tree(benchmark::State& state) {
    build_tree(state, false);
}

void whole_image_tree(benchmark::State& state) {
    build_tree(state, true);
}

}  // namespace

BENCHMARK(live_image_tree)->Arg(16)->Arg(20)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(live_image_tree)->Arg(27)->Arg(30)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(whole_image_tree)->Arg(16)->Arg(20)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(whole_image_tree)->Arg(27)->Unit(benchmark::kSecond)->Iterations(1);

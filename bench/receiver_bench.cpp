// The receiver loop on the office example: a grid of 40,194 receivers (7.5 cm apart)
// over every image of the tree, on one and on two threads.
//
// Counters: receivers per second and path constructions (receivers x images) per
// second. The deck is examples/office.wvi with its threshold lowered to 16 dB (about
// 1,300 images) so that one pass takes seconds, not minutes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/basic_problem_data.h"
#include "driver/input_file.h"
#include "driver/wavix.h"
#include "images/image_tree.h"
#include "io/console.h"
#include "paths/path_and_field.h"
#include "results/receivers.h"

namespace {

std::istringstream console_in;
std::ostringstream console_out;
CONSOLE::Console quiet(console_in, console_out);

// Reads the office deck with a finer grid and a lower threshold, and builds its tree.
void set_up_office() {
    static bool done = false;
    if (done) return;
    done = true;
    CONSOLE::set_console(&quiet);
    WAVIX::RESET_ALL_MODULES();
    BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
    const std::filesystem::path deck =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "examples" / "office.wvi";
    std::ifstream in(deck);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ETHRESHOLD", 0) == 0) line = "ETHRESHOLD 16";
        if (line.rfind("RCVRGRID", 0) == 0) line = "RCVRGRID G1 G2 7.5";
        THE_INPUT_FILE::DISPATCH_DECK_LINE(DeckLine(line));
    }
    WAVIX::INITIALIZATION();
    THE_IMAGE_TREE::MAKE_IMAGE_TREE();
}

void receiver_loop(benchmark::State& state) {
    set_up_office();
    const std::string threads = std::to_string(state.range(0));
    setenv("WAVIX_THREADS", threads.c_str(), 1);
    const double receivers = THE_RECEIVERS::state().NUM_RECEIVERS;
    const double images = double(THE_IMAGE_TREE::IMAGES().size());
    for (auto _ : state) {
        PATH_AND_FIELD_CALCULATION::FIND_RECEIVER_FIELDS(0);
        console_out.str("");
    }
    state.counters["receivers"] = receivers;
    state.counters["images"] = images;
    state.counters["receivers_per_s"] =
        benchmark::Counter(receivers, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["paths_per_s"] =
        benchmark::Counter(receivers * images, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(receiver_loop)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

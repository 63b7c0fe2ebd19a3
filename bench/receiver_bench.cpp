// The receiver loop on the reference office (bench/decks/reference_office.wvi: 20 x 12 x
// 3 m, concrete outer walls, 14 drywall stacks, floor and ceiling, a 2.4 GHz dipole and
// 22,736 receivers 10 cm apart) at thresholds of 16, 20 and 22 dB.
//
// For each threshold: the loop without culling on one thread (the reference), then with
// culling on one and on two threads. Counters: loop time, images, candidates (receivers
// x images) and valid paths per second, the share of candidates kept by culling, and
// the speed-up over the reference loop of the same threshold.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/basic_problem_data.h"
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

// Reads the reference office with the given threshold and builds its tree (once per
// threshold in a row).
void set_up_office(int threshold_db) {
    static int current = -1;
    if (current == threshold_db) return;
    current = threshold_db;
    CONSOLE::set_console(&quiet);
    WAVIX::RESET_ALL_MODULES();
    BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
    const std::filesystem::path deck = std::filesystem::path(__FILE__).parent_path() / "decks" /
                                       "reference_office.wvi";
    std::ifstream in(deck);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ETHRESHOLD", 0) == 0) line = "ETHRESHOLD " + std::to_string(threshold_db);
        THE_INPUT_FILE::DISPATCH_DECK_LINE(DeckLine(line));
    }
    WAVIX::INITIALIZATION();
    THE_IMAGE_TREE::MAKE_IMAGE_TREE();
    console_out.str("");
}

// Loop time without culling on one thread, per threshold.
std::map<int, double> reference_seconds;

// Arguments: threshold (dB), threads, culling (0 off, 1 on).
void receiver_loop(benchmark::State& state) {
    const int threshold = int(state.range(0));
    const int threads = int(state.range(1));
    const bool culling = state.range(2) != 0;
    set_up_office(threshold);
    setenv("WAVIX_THREADS", std::to_string(threads).c_str(), 1);
    setenv("WAVIX_CULLING", culling ? "on" : "off", 1);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        WAVIX::EVALUATE_RECEIVERS(0);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        console_out.str("");
    }
    unsetenv("WAVIX_CULLING");
    if (!culling && threads == 1) reference_seconds[threshold] = seconds;
    const PATH_AND_FIELD_CALCULATION::LOOP_STATISTICS& counts =
        PATH_AND_FIELD_CALCULATION::LAST_LOOP_STATISTICS();
    state.counters["loop_s"] = seconds;
    state.counters["images"] = double(THE_IMAGE_TREE::IMAGES().size());
    state.counters["candidates_per_s"] = double(counts.CANDIDATES) / seconds;
    state.counters["valid_paths_per_s"] = double(counts.VALID_PATHS) / seconds;
    state.counters["kept_percent"] = 100.0 * double(counts.EVALUATED) / double(counts.CANDIDATES);
    const auto reference = reference_seconds.find(threshold);
    if (reference != reference_seconds.end()) {
        state.counters["speedup"] = reference->second / seconds;
    }
}

}  // namespace

BENCHMARK(receiver_loop)
    ->ArgNames({"dB", "threads", "culling"})
    ->Args({16, 1, 0})
    ->Args({16, 1, 1})
    ->Args({16, 2, 1})
    ->Args({20, 1, 0})
    ->Args({20, 1, 1})
    ->Args({20, 2, 1})
    ->Args({22, 1, 0})
    ->Args({22, 1, 1})
    ->Args({22, 2, 1})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

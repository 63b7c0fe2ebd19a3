// A transmitter-grid run of the office: 111 candidate positions along the corridor and
// 2,432 receivers (31 cm apart) over the floor, the whole program from deck to MIF.TBL.
// The threshold is lowered to 12 dB so that each position's tree stays small.
//
// Counters: positions per second, receivers x positions per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/wavix.h"
#include "io/console.h"
#include "results/receivers.h"
#include "results/transmitter_grid.h"

namespace {

// The office deck with the grid of transmitters added and the receivers made coarser.
std::string grid_deck() {
    const std::filesystem::path office =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "examples" / "office.wvi";
    std::ifstream in(office);
    std::ostringstream deck;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ETHRESHOLD", 0) == 0) line = "ETHRESHOLD 12";
        if (line.rfind("RCVRGRID", 0) == 0) line = "RCVRGRID G1 G2 31";
        deck << line << '\n';
    }
    deck << "POINT XG1   1.0  5.5  2.5\nPOINT XG2  19.0  6.5  2.5\nXMITGRID XG1 XG2 50\n";
    return deck.str();
}

void transmitter_grid_run(benchmark::State& state) {
    const std::filesystem::path start = std::filesystem::current_path();
    char pattern[] = "/tmp/wavix-grid-bench-XXXXXX";
    const std::filesystem::path dir = mkdtemp(pattern);
    std::filesystem::current_path(dir);
    std::ofstream("grid.wvi") << grid_deck();
    double positions = 0, receivers = 0;
    for (auto _ : state) {
        WAVIX::RESET_ALL_MODULES();
        std::istringstream in;
        std::ostringstream out;
        CONSOLE::Console quiet(in, out);
        WAVIX::RUN(quiet, "grid.wvi");
        positions = TRANSMITTER_GRID::state().NUM_GRID_XMITTERS;
        receivers = THE_RECEIVERS::state().NUM_RECEIVERS;
    }
    std::filesystem::current_path(start);
    std::filesystem::remove_all(dir);
    state.counters["positions"] = positions;
    state.counters["receivers"] = receivers;
    state.counters["positions_per_s"] =
        benchmark::Counter(positions, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["receiver_positions_per_s"] =
        benchmark::Counter(positions * receivers, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(transmitter_grid_run)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

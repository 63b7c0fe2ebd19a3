// The wall coefficients of the reference office's wall types (25 cm concrete, and the
// drywall stack of gypsum, air and gypsum) at 2.4 GHz, for 4,096 cosines of incidence:
// one cosine at a time against the batch that works them out several at a time (the
// same values to the bit). Counter: nanoseconds per coefficient pair.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/basic_problem_data.h"
#include "walls/coefficient_batch.h"

namespace {

// Shared input and output of the runs: two wall records made ready for 2.4 GHz, the cosines, and
// room for one result per cosine. The frequency is set after INITIALIZE_CONSTANTS and before
// BASIC_INITIALIZATION, and both walls are initialised after that.
struct Walls {
    SOLID_WALL_RECORD concrete;
    LAYERED_WALL_RECORD drywall;
    std::vector<REAL> cosines;
    std::vector<WALL_FIELD::COEFFICIENTS> out;

    Walls() {
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        BASIC_PROBLEM_DATA::state().FREQ_MHZ = 2400.0f;
        BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
        concrete.EPSR = 6.0f;
        concrete.SIGMA = 50.0f;
        concrete.MUR = 1.0f;
        concrete.GEOMETRY.THICKNESS = 0.25f;
        THE_SOLID_WALLS::SOLID_WALL_INITIALIZATION(concrete);
        drywall.NUM_LAYERS = 3;
        const REAL epsr[] = {2.8f, 1.0f, 2.8f}, sigma[] = {5.0f, 0.0f, 5.0f};
        const REAL thickness[] = {0.0125f, 0.09f, 0.0125f};
        for (int k = 0; k < 3; ++k) {
            drywall.LAYER_EPSR[k] = epsr[k];
            drywall.LAYER_SIGMA[k] = sigma[k];
            drywall.LAYER_MUR[k] = 1.0f;
            drywall.LAYER_THICKNESS[k] = thickness[k];
            // The total is summed from the layers on top of the record's starting value: 0.0125 +
            // 0.09 + 0.0125 = 0.115 m.
            drywall.GEOMETRY.THICKNESS += thickness[k];
        }
        THE_LAYERED_WALLS::LAYERED_WALL_INITIALIZATION(drywall);
        // The fixed seed gives the same cosines on each run, so the single and batch figures are
        // measured on equal input.
        std::mt19937 random(3);
        std::uniform_real_distribution<REAL> cosine(0.0f, 1.0f);
        for (int i = 0; i < 4096; ++i) cosines.push_back(cosine(random));
        // Sized here because the single-cosine loop writes by index, and so that it does not
        // allocate while timed.
        out.resize(cosines.size());
    }
};

// Built at the first call and then reused by the later argument combinations; that first call
// comes before the timed loop.
Walls& walls() {
    static Walls w;
    return w;
}

// Arguments: wall (0 concrete, 1 drywall), transmitted (0/1), batch (0/1).
void wall_coefficients(benchmark::State& state) {
    Walls& w = walls();
    const bool layered = state.range(0) != 0;
    const bool transmitted = state.range(1) != 0;
    const bool batch = state.range(2) != 0;
    for (auto _ : state) {
        if (batch && layered) {
            COEFFICIENT_BATCH::LAYERED(w.drywall, transmitted, w.cosines, w.out);
        } else if (batch) {
            COEFFICIENT_BATCH::SOLID(w.concrete, transmitted, w.cosines, w.out);
        } else {
            for (std::size_t i = 0; i < w.cosines.size(); ++i) {
                const REAL c = w.cosines[i];
                if (layered) {
                    w.out[i] = transmitted ? THE_LAYERED_WALLS::transmission_coefficients(w.drywall, c)
                                           : THE_LAYERED_WALLS::reflection_coefficients(w.drywall, c);
                } else {
                    w.out[i] = transmitted ? THE_SOLID_WALLS::transmission_coefficients(w.concrete, c)
                                           : THE_SOLID_WALLS::reflection_coefficients(w.concrete, c);
                }
            }
        }
        benchmark::DoNotOptimize(w.out.data());
    }
    // kIsRate divides the count by the time and kInvert turns that into seconds per pair: 4,096
    // cosines x 1,000 iterations in 0.04096 s give 1e-8, shown as 10n.
    state.counters["ns_per_coefficient"] = benchmark::Counter(
        double(w.cosines.size()) * double(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Eight runs, 2 x 2 x 2; the order of the names must match state.range(0) to state.range(2).
BENCHMARK(wall_coefficients)
    ->ArgNames({"layered", "transmitted", "batch"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

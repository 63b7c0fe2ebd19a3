#include "driver/deck_reach_checks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/basic_problem_data.h"
#include "driver/deck_commands.h"
#include "driver/deck_report.h"
#include "results/transmitter_grid.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"

namespace DECK_DIAGNOSTICS {

using namespace DECK_COMMANDS;

namespace {

// Above this threshold (dB) the image tree of an ordinary building outgrows any memory.
constexpr double STEEP_THRESHOLD = 40;

// How the tree grows with the threshold, in numbers measured on examples/office.wvi (14
// walls): 9,103 images at 20 dB, 198,788 (26 MB) at 25 dB, a factor 1.85 for every dB.
std::string steep_threshold(double threshold) {
    constexpr double IMAGES_AT_25_DB = 198788, BYTES_PER_IMAGE = 26e6 / 198788, PER_DB = 1.85;
    const double log_images = std::log10(IMAGES_AT_25_DB) + (threshold - 25) * std::log10(PER_DB);
    const double log_bytes = log_images + std::log10(BYTES_PER_IMAGE);
    // 10^l with two significant digits (1.8e+09), or as a power of ten when it is huge.
    auto power_of_ten = [](double l) {
        if (l >= 15) return "10^" + std::to_string(int(std::floor(l)));
        const double unit = std::pow(10.0, std::floor(l) - 1);
        return number(std::round(std::pow(10.0, l) / unit) * unit);
    };
    return "a threshold of " + number(threshold) +
           " dB lets rays travel " + power_of_ten(threshold / 20) +
           " m: the image tree about doubles with every dB (on examples/office.wvi, 14 walls: "
           "9,103 images at 20 dB, 198,788 and 26 MB at 25 dB, 1.85 times more for each dB "
           "above), so expect some " + power_of_ten(log_images) + " images and " +
           power_of_ten(log_bytes - 9) + " GB on a building like it; PRUNE_BELOW_CUTOFF keeps "
           "only the paths that can reach the cutoff, and wavix --check --level X names the "
           "threshold a planning level of X dBm needs and sizes the tree at it";
}

// Whether every wall's material is passive (sigma >= 0; mu_r > 0 in a layered wall, the
// only walls that use it): what the field bound of PRUNE_BELOW_CUTOFF needs.
bool passive_walls() {
    const THE_FLOOR_PLAN::State& f = THE_FLOOR_PLAN::state();
    for (const SOLID_WALL_RECORD& w : f.SOLID_WALLS) {
        if (w.SIGMA < 0) return false;
    }
    for (const LAYERED_WALL_RECORD& w : f.LAYERED_WALLS) {
        for (int k = 0; k < std::clamp(w.NUM_LAYERS, 0, MAX_LAYERS); ++k) {
            if (w.LAYER_SIGMA[k] < 0 || !(w.LAYER_MUR[k] > 0)) return false;
        }
    }
    return true;
}

}  // namespace

void check_reach() {
    const State& s = state();
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    if (basic.GEOMETRY_FLAG == 'Y') return;
    const int p = s.last_line[K_SOURCE_POWER];
    if (p > 0 && SOURCE_BASE_CLASS::state().SOURCE_POWER == 0) {
        warn(p, "the radiated power is 0 mW, so every field is zero; the power is written in mW "
                "(e.g. SOURCE_POWER 100)");
    }
    const int t = s.last_line[K_ETHRESHOLD];
    // The growth of the exact tree; a pruned tree grows far slower (the check sizes it).
    if (t > 0 && basic.ETHRESHOLD > STEEP_THRESHOLD && s.last_line[K_PRUNE_BELOW_CUTOFF] == 0) {
        warn(t, steep_threshold(basic.ETHRESHOLD));
    }
    if (p == 0) {
        warn(0, "no SOURCE_POWER line: the radiated power is 0 mW and every field is zero. "
                "Add e.g. SOURCE_POWER 100 (mW)");
    }
    if (s.last_line[K_ETHRESHOLD] == 0) {
        warn(0, "no ETHRESHOLD line: the threshold is 0 dB below the isotropic level, so only "
                "rays shorter than about 1 m count and few reflections are found. Add e.g. "
                "ETHRESHOLD 20 (dB)");
    }
    const int prune = s.last_line[K_PRUNE_BELOW_CUTOFF];
    if (prune > 0 && !passive_walls()) {
        warn(prune, "PRUNE_BELOW_CUTOFF is ignored: a wall's material has sigma < 0 or mu_r <= 0, "
                    "so no bound of the field holds and the exact tree is built");
    }
    if (s.last_line[K_SOURCE_LOCAT] == 0 && TRANSMITTER_GRID::state().XMIT_GRID_FLAG == 0) {
        warn(0, "no SOURCE_LOCATION line: the transmitter stands at (0, 0, 0). Add a POINT and "
                "SOURCE_LOCATION name");
    }
}

}  // namespace DECK_DIAGNOSTICS

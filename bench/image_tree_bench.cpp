// Building the image tree of a furnished office: twelve walls (outer brick walls,
// layered partitions, a glass wall, a cabinet block of two walls), a floor and a ceiling,
// read through the deck dispatcher as a run reads them. The threshold sets the depth of
// the tree: about a thousand, a hundred thousand and a million images.
//
// Counters: images in the tree, images built per second, and bytes of the store per
// image (node vector and sequence-number index, capacity included).
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <sstream>
#include <string>

#include "driver/basic_problem_data.h"
#include "driver/input_file.h"
#include "driver/wavix.h"
#include "images/image_tree.h"
#include "io/console.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"

namespace {

const std::initializer_list<const char*> OFFICE = {
    "FREQUENCY 2400",
    "SOURCE_POWER 100",
    "MATERIAL CONCRETE  6.0   50.0   1.0",
    "MATERIAL BRICK     4.4   10.0   1.0",
    "MATERIAL GYPSUM    2.8    5.0   1.0",
    "MATERIAL WOOD      2.0    2.0   1.0",
    "MATERIAL GLASS     6.3    0.0   1.0",
    "WALL_TYPE OUTER    SOLID   BRICK 24",
    "WALL_TYPE PARTITION LAYERED 3 GYPSUM 1.25 WOOD 7.5 GYPSUM 1.25",
    "WALL_TYPE WINDOW   SOLID   GLASS 1",
    "POINT O00   0.0   0.0  0.0",
    "POINT O20  20.0   0.0  3.0",
    "POINT O02   0.0  12.0  3.0",
    "POINT O22  20.0  12.0  3.0",
    "POINT OX0   0.0  12.0  0.0",
    "POINT OX2  20.0   0.0  0.0",
    "POINT C1    0.0   5.0  0.0",
    "POINT C2   20.0   5.0  3.0",
    "POINT C3    0.0   7.0  0.0",
    "POINT C4   20.0   7.0  3.0",
    "POINT R1    7.0   0.0  0.0",
    "POINT R2    7.0   5.0  3.0",
    "POINT R3   14.0   0.0  0.0",
    "POINT R4   14.0   5.0  3.0",
    "POINT R5   10.0   7.0  0.0",
    "POINT R6   10.0  12.0  3.0",
    "POINT R7    4.0   7.0  0.0",
    "POINT R8    4.0  12.0  3.0",
    "POINT W1   14.0   7.0  0.0",
    "POINT W2   14.0  12.0  3.0",
    "POINT K1   17.0  10.0  0.0",
    "POINT K2   17.0  11.5  2.0",
    "DEFINEWALL O00 O20 OUTER",
    "DEFINEWALL OX0 O22 OUTER",
    "DEFINEWALL O00 O02 OUTER",
    "DEFINEWALL OX2 O22 OUTER",
    "DEFINEWALL C1 C2 PARTITION",
    "DEFINEWALL C3 C4 PARTITION",
    "DEFINEWALL R1 R2 PARTITION",
    "DEFINEWALL R3 R4 PARTITION",
    "DEFINEWALL R5 R6 PARTITION",
    "DEFINEWALL R7 R8 PARTITION",
    "DEFINEWALL W1 W2 WINDOW",
    "SOLID_BOX  K1 K2 WOOD 60",
    "FLOOR CONCRETE 20",
    "CEILING CONCRETE 20 3.0",
    "POINT TX   10.2   6.1  2.5",
    "SOURCE_LOCATION TX",
    "DIPOLE        0 0 1",
};

std::istringstream no_input;
std::ostringstream discarded;
CONSOLE::Console quiet(no_input, discarded);

// The office, read and initialised as a run does it, with the threshold in dB.
void set_up_office(double threshold_db) {
    CONSOLE::set_console(&quiet);
    WAVIX::RESET_ALL_MODULES();
    BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
    for (const char* line : OFFICE) THE_INPUT_FILE::DISPATCH_DECK_LINE(DeckLine(line));
    const std::string threshold = "ETHRESHOLD " + std::to_string(threshold_db);
    THE_INPUT_FILE::DISPATCH_DECK_LINE(DeckLine(threshold));
    WAVIX::INITIALIZATION();
    discarded.str("");
}

void BM_MakeImageTree(benchmark::State& state) {
    set_up_office(double(state.range(0)));
    for (auto _ : state) {
        THE_IMAGE_TREE::MAKE_IMAGE_TREE();
        discarded.str("");
    }
    const THE_IMAGE_TREE::State& tree = THE_IMAGE_TREE::state();
    const double images = double(tree.NODES.size());
    const double bytes =
        double(tree.NODES.capacity() * sizeof(THE_IMAGE_TREE::IMAGE_NODE) +
               tree.INDEX_OF_SEQUENCE.capacity() * sizeof(tree.INDEX_OF_SEQUENCE[0]));
    state.counters["images"] = images;
    state.counters["levels"] = tree.NLEVELS;
    state.counters["images_per_second"] =
        benchmark::Counter(images, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_image"] = bytes / images;
    THE_IMAGE_TREE::RELEASE_IMAGE_TREE();
    CONSOLE::set_console(nullptr);
}

}  // namespace

// Thresholds (dB below the isotropic level) for about 1e3, 1e5 and 1e6 images.
BENCHMARK(BM_MakeImageTree)->Arg(15)->Arg(23)->Arg(25)->Unit(benchmark::kMillisecond);

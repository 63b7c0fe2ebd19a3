// The bytes are the run manifest "wavix-run.json", read by wavix-plot beside the result files
// of a real run (a small room with a receiver grid, computed once when the process starts).
// The manifest decides which files are drawn, the frequency for dBm, the grid of the exports
// and the floor plan in metres. Every input is read by the manifest reader: a clean
// MalformedFile or a record. One input in sixteen is then drawn whole, in one of the four units,
// with the exports on, half of them also when the run did not end normally: the tool must
// finish, fail exactly when it says why, and print no non-finite number.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_pictures.h"
#include "fuzz_support.h"
#include "plot/readers/manifest_reader.h"
#include "plot/readers/text_file.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* MANIFEST = "wavix-run.json";

// The small room with a grid of receivers across it.
constexpr std::string_view GRID =
    "POINT G1 0.5 0.5 1.2\n"
    "POINT G2 3.5 2.5 1.2\n"
    "RCVRGRID G1 G2 50\n"
    "TBLFILE\n"
    "RPLFILE\n";

// The result files of the room's run that are kept beside the manifest: cheap to draw, and
// each read through the manifest (the files it lists, the receiver grid of the exports, the
// walls of the plan). The heat maps of the tables would cost a hundred times more.
constexpr std::string_view KEPT[] = {"RCVR.DAT", "AllWalls.dat", "PLAN.LAB"};

// Those files of the room's run, by name.
std::vector<std::pair<std::string, std::string>>& run_files() {
    static std::vector<std::pair<std::string, std::string>> files;
    return files;
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void compute_the_room() {
    FUZZ::clear_work_dir();
    FUZZ::write_file("room.wvi", std::string(FUZZ::SMALL_ROOM) + std::string(GRID));
    const FUZZ::Run run = FUZZ::run_wavix("", "room.wvi");
    FUZZ::require(run.status == 0, "the room's run failed", run.console);
    for (const fs::directory_entry& entry : fs::directory_iterator(FUZZ::work_dir())) {
        const std::string name = entry.path().filename().string();
        if (std::find(std::begin(KEPT), std::end(KEPT), name) != std::end(KEPT))
            run_files().emplace_back(name, read_all(entry.path()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FUZZ::prepare_process(argc, argv);
    compute_the_room();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view manifest(reinterpret_cast<const char*>(data), size);
    FUZZ::write_file(MANIFEST, manifest);
    try {
        wavix_plot::read_manifest(MANIFEST, MANIFEST);
    } catch (const wavix_plot::MalformedFile& problem) {
        FUZZ::require(problem.file() == MANIFEST, "the error names another file", problem.what());
    }
    const std::uint32_t h = FUZZ::hash(manifest);
    if (h % 16 != 0) return 0;

    FUZZ::clear_work_dir();
    FUZZ::write_file(MANIFEST, manifest);
    std::vector<std::string> inputs = {MANIFEST};
    for (const auto& [name, content] : run_files()) {
        FUZZ::write_file(name, content);
        inputs.push_back(name);
    }
    wavix_plot::PlotOptions options;
    options.export_files = true;
    options.unit = FUZZ::unit_choice(h >> 4);
    // Most manifests tell no normal end and would be refused at once: half are drawn anyway.
    options.unfinished = (h >> 6) % 2 == 0;
    FUZZ::require_pictures(options, inputs, manifest);
    return 0;
}

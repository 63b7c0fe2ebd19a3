// The bytes are a DXF drawing, converted by wavix-floorplan with a fixed layer map and
// header in the process's own directory. The conversion must end with status 0 and a
// deck, or status 1 with one "file:line:" message and no deck: never a crash, a hang or a
// half-written file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "floorplan/command/floorplan_command.h"
#include "fuzz_support.h"

namespace {

constexpr const char* LAYERS =
    "WALL wall OUTER 0 3\nPART wall PART 0 3\nWIN window GLASS 0.9 2.1\nDOOR door 2.0\n"
    "SLAB slab OUTER 0.2\nFURN ignore\n";

constexpr const char* HEADER =
    "Fuzzed floor\nFREQUENCY 2400\nMATERIAL BRICK 4.4 10.0 1.0\nMATERIAL GLASS 6.3 0.0 1.0\n"
    "WALL_TYPE OUTER    SOLID   BRICK 20\nWALL_TYPE PART     SOLID   BRICK 10\n"
    "WALL_TYPE GLASS    SOLID   GLASS 1\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FUZZ::prepare_process(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view drawing(reinterpret_cast<const char*>(data), size);
    FUZZ::clear_work_dir();
    FUZZ::write_file("plan.dxf", drawing);
    FUZZ::write_file("layers.txt", LAYERS);
    FUZZ::write_file("header.wvi", HEADER);
    // One input in two turns the drawing onto the axes itself and staircases diagonals.
    std::vector<std::string> arguments = {"plan.dxf", "--layers", "layers.txt", "--header",
                                          "header.wvi", "-o", "floor.wvi"};
    if (FUZZ::hash(drawing) % 2) {
        for (const char* a : {"--rotate", "auto", "--diagonals", "0.5", "--units", "mm"}) {
            arguments.push_back(a);
        }
    }
    std::ostringstream out, err;
    const int status = wavix_floorplan::run_wavix_floorplan(arguments, out, err);
    const bool deck = std::filesystem::exists("floor.wvi");
    if (status == 0 && !deck) std::abort();
    if (status == 1 && (deck || err.str().find(":") == std::string::npos)) std::abort();
    if (status != 0 && status != 1) std::abort();
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        if (e.path().filename().string().rfind(".floor.wvi.", 0) == 0) std::abort();  // left over
    }
    return 0;
}

// The bytes are the "solution" file of an imported antenna pattern, read by a small fixed
// deck that then computes the field at receivers all around the antenna (and, for one
// input in two, at a receiver straight above it, where the pattern's first block is used).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"

namespace {

constexpr std::string_view SCENE =
    "Imported pattern in a small room\n"
    "FREQUENCY 100\n"
    "SOURCE_POWER 100\n"
    "ETHRESHOLD 10\n"
    "MATERIAL BRICK 4.4 10.0 1.0\n"
    "POINT W1 3.0 -2.0 0.0\n"
    "POINT W2 3.0 2.0 3.0\n"
    "POINT W3 -2.0 -2.0 0.0\n"
    "POINT W4 3.0 -2.0 3.0\n"
    "SOLID_WALL W1 W2 BRICK 20\n"
    "SOLID_WALL W3 W4 BRICK 20\n"
    "FLOOR BRICK 20\n"
    "CEILING BRICK 20 3.0\n"
    "POINT TX 0.0 0.0 1.5\n"
    "SOURCE_LOCATION TX\n"
    "IMPORT          sol.dat\n";

constexpr std::string_view AROUND =
    "POINT G1 -1.5 1.0 0.25\n"
    "POINT G2 2.5 1.0 2.75\n"
    "RCVRGRID G1 G2 100\n"
    "TBLFILE\n";

constexpr std::string_view ABOVE =
    "POINT RX 0.0 0.0 2.5\n"
    "RCVRPOINT RX\n"
    "RAYLIST\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FUZZ::prepare_process(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view solution(reinterpret_cast<const char*>(data), size);
    FUZZ::clear_work_dir();
    FUZZ::write_file("sol.dat", solution);
    FUZZ::write_file("deck.wvi",
                     std::string(SCENE) + std::string(FUZZ::hash(solution) % 2 ? AROUND : ABOVE));
    const FUZZ::Run run = FUZZ::run_wavix("", "deck.wvi");
    FUZZ::require_run_promises(run, {"deck.wvi", "sol.dat"}, solution);
    return 0;
}

// The bytes are one result file of a run, drawn by wavix-plot. The first byte chooses the
// file (and whether the heat maps are drawn in V/m); the rest is its content. A heat map
// is drawn with walls only beside a grid table, so AllWalls.dat comes with a small valid
// ET.TBL of the xy plane.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_pictures.h"
#include "fuzz_support.h"

namespace {

constexpr const char* FILES[] = {"PLAN.LAB", "ET.TBL",   "EX.TBL",   "MIF.TBL",
                                 "RCVR.RPL", "RAYS.RPL", "RAYS.DAT", "AllWalls.dat"};
constexpr int NUM_FILES = sizeof FILES / sizeof FILES[0];

// A 2 x 2 receiver grid of the xy plane as a run writes it.
constexpr std::string_view GRID_TABLE =
    "ET.TBL        \n"
    "CM\n"
    "CM\n"
    "CM TBL FILE CREATED BY PROGRAM WAVIX\n"
    "CM\n"
    "CM Date: 15-Dec-2026\n"
    "CM\n"
    "CM Input File: tiny.wvi      \n"
    "CM\n"
    "CM Field Component: ET\n"
    "CM\n"
    "CM Source Antenna Radiated Power:      10.00 milliWatts.\n"
    "CM\n"
    "CM\n"
    "CM\n"
    "CM\n"
    "SQUARE    1\n"
    "COLOR HOT-SCALE SPECTRUM\n"
    "ZTITLE         Electric Field Strength (V/m)       \n"
    "TITLE1 Electric Field Strengths Computed by Program WAVIX\n"
    "TITLE2 Using Input File: tiny.wvi      \n"
    "TITLE3 Source Radiated Power:     10.00 milliWatts.\n"
    "TFLAG     0\n"
    "XLABEL    0.00000.5000             1         4\n"
    "YLABEL    0.00000.5000             1         4\n"
    "ZLABEL    0.00000.2000             1         3\n"
    "MODE      0\n"
    "CONDEL0.2000        0.0000         6\n"
    "BOXES   240  120\n"
    "YDIRN    UP\n"
    "CM  \n"
    "CM \n"
    "XTITLE         Distance in x\n"
    "YTITLE         Distance in y\n"
    "END  \n"
    " 0.5000E+00\n"
    " 0.5000E+00 0.8274E+00\n"
    " 0.1500E+01 0.9399E+00\n"
    " 0.1500E+01\n"
    " 0.5000E+00 0.8274E+00\n"
    " 0.1500E+01 0.9399E+00\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FUZZ::prepare_process(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string file = FILES[data[0] % NUM_FILES];
    FUZZ::clear_work_dir();
    FUZZ::write_file(file, content);
    if (file == "AllWalls.dat") FUZZ::write_file("ET.TBL", GRID_TABLE);

    wavix_plot::PlotOptions options;
    options.unit = FUZZ::unit_choice(data[0] / NUM_FILES);
    FUZZ::require_pictures(options, {file, "ET.TBL"}, content);
    return 0;
}

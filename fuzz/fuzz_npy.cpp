// The bytes are XMITFIELDS.npy of a small transmitter-grid run (three positions over a 2 x 2
// receiver grid, its manifest and XMITSTATS.DAT fixed here), from which wavix-plot makes an
// access-point plan and the coverage per position. The first byte chooses the plan (--aps K or
// given positions), the level and the channels; the rest is the array file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "plot/run/plot_run.h"

namespace {

constexpr std::string_view MANIFEST =
    "{\"status\": \"normal end\", \"deck\": \"grid.wvi\", \"frequency_mhz\": 2400, "
    "\"wavelength_m\": 0.124913521, \"eta0_ohm\": 376.730286, \"transmitter_grid\": "
    "{\"plane\": \"xy\", \"columns\": 3, \"rows\": 1, \"positions_m\": [[1, 1, 2.5], "
    "[3, 1, 2.5], [5, 1, 2.5]]}, \"receivers\": {\"kind\": \"grid\", \"count\": 4, "
    "\"first_m\": [0, 0, 1], \"last_m\": [1, 1, 1], \"separation_m\": 1, \"plane\": \"xy\", "
    "\"columns\": 2, \"rows\": 2, \"fixed_axis\": \"z\", \"fixed_coordinate_m\": 1}, "
    "\"images\": 10, \"walls\": 0, \"files\": [\"XMITFIELDS.npy\", \"XMITSTATS.DAT\"]}\n";

constexpr std::string_view STATISTICS =
    "CM XMITSTATS.DAT\n"
    "       1     1.000     1.000     2.500    -80.00    -80.00    -70.00    -70.00    -60.00\n"
    "       2     3.000     1.000     2.500    -80.00    -80.00    -70.00    -70.00    -60.00\n"
    "       3     5.000     1.000     2.500    -80.00    -80.00    -70.00    -70.00    -60.00\n";

constexpr double LEVELS[] = {-67, -30, -100, -200, -0.5, -67.25, -90, -999};

// The picture of a 2 x 2 grid is a few tens of kB; the plan's files much less.
constexpr std::uintmax_t LARGEST_OUTPUT = 1 << 20;

// A line of standard error that does not refuse anything: the plan stopping early.
bool is_plan_note(std::string_view line) {
    return line.rfind("wavix-plot: --aps: ", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FUZZ::prepare_process(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    const std::string_view array(reinterpret_cast<const char*>(data) + 1, size - 1);
    FUZZ::clear_work_dir();
    FUZZ::write_file("XMITFIELDS.npy", array);
    FUZZ::write_file("XMITSTATS.DAT", STATISTICS);
    FUZZ::write_file("wavix-run.json", MANIFEST);

    wavix_plot::PlotOptions options;
    options.directory = FUZZ::work_dir();
    if (choice & 1)
        options.access_points = 1 + static_cast<int>((choice >> 1) % 3);
    else
        options.ap_positions = (choice & 2) ? std::vector<int>{3, 1} : std::vector<int>{2};
    options.level = LEVELS[(choice >> 2) % 8];
    options.channels = (choice & 32) ? 1 : 3;
    std::ostringstream out, err;
    const int status = wavix_plot::make_pictures(options, out, err);
    const std::string messages = out.str() + err.str();
    FUZZ::note("status " + std::to_string(status) + "\n" + messages);

    FUZZ::require(status == wavix_plot::kExitDone || status == wavix_plot::kExitFailed,
                  "wavix-plot gave an exit status of neither success nor failure", messages);
    bool refused = false;
    std::istringstream lines(err.str());
    for (std::string line; std::getline(lines, line);) refused = refused || !is_plan_note(line);
    FUZZ::require((status == wavix_plot::kExitDone) == !refused,
                  "the exit status does not match the refusals told", messages);
    FUZZ::require(messages.find("wavix-plot: cannot write ") == std::string::npos,
                  "wavix-plot could not write into a writable directory", messages);
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ::work_dir()))
        FUZZ::require(entry.file_size() <= LARGEST_OUTPUT, "an output larger than its bound",
                      entry.path().string());
    FUZZ::require(!FUZZ::prints_non_finite(messages, array), "a non-finite number in the messages",
                  messages);
    FUZZ::require_finite_files({"XMITFIELDS.npy", "XMITSTATS.DAT", "wavix-run.json"}, array);
    return 0;
}

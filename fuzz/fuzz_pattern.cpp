// The bytes are an antenna pattern file in the MSI/Planet text format, after a first byte
// that picks wavix-pattern's options (mounting and frame, azimuth, tilt, polarisation,
// normalisation, the unit of a bare GAIN, a --frequency). The file is read and converted in
// memory. A file refused must be refused with its message alone; a conversion that
// succeeds must give a solution text of bounded size with no field of asterisks, which the
// program's own imported source reads without a stop and with a field.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/basic_problem_data.h"
#include "driver/input_file.h"
#include "driver/wavix.h"
#include "fuzz_support.h"
#include "io/console.h"
#include "pattern/command/pattern_command.h"
#include "sources/sources.h"

namespace {

// The options of the first byte, as a command line.
std::vector<std::string> options_of(std::uint8_t b) {
    std::vector<std::string> args = {"in.msi", "-o", "p.sol"};
    switch (b & 3) {
        case 1:
            args.insert(args.end(), {"--frame", "boresight"});
            break;
        case 2:
            args.insert(args.end(), {"--mount", "wall", "--downtilt", std::to_string(b % 91)});
            break;
        case 3:
            args.insert(args.end(), {"--mount", "wall"});
            break;
        default:
            break;
    }
    if (b & 4) args.insert(args.end(), {"--normalise", "power"});
    if (b & 8) args.insert(args.end(), {"--polarisation", "horizontal"});
    if (b & 16) args.insert(args.end(), {"--unitless-gain", "dBi"});
    if (b & 32) args.insert(args.end(), {"--frequency", b & 64 ? "0.1" : "999999999"});
    args.insert(args.end(), {"--azimuth", std::to_string((b >> 6) * 97.5)});
    return args;
}

// The solution text holds at most the reader's longest lines in its comments (the NAME
// and MAKE), besides its 21 blocks of 74 records.
constexpr std::size_t MAX_SOLUTION_BYTES = 3 * wavix_pattern::MAX_LINE_BYTES + 64 * 1024;

// Reads the solution file p.sol as the deck's IMPORT line does, at the deck frequency mhz:
// true when the program takes it and finds a finite field that is not zero.
bool program_reads(double mhz, std::string& console_text) {
    std::istringstream no_input;
    std::ostringstream console_out;
    CONSOLE::Console console(no_input, console_out);
    CONSOLE::set_console(&console);
    WAVIX::RESET_ALL_MODULES();
    BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
    BASIC_PROBLEM_DATA::state().FREQ_MHZ = float(mhz);
    BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
    bool read = true;
    try {
        for (const char* line : {"POINT TX 0 0 0", "SOURCE_LOCATION TX", "SOURCE_POWER 100",
                                 "IMPORT          p.sol"}) {
            THE_INPUT_FILE::DISPATCH_DECK_LINE(DeckLine(line));
        }
        ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
    } catch (const CONSOLE::FatalStop&) {
        read = false;
    }
    const double peak = read ? IMPORTED_SOURCE_CLASS::PEAK_NORMED_IMPORTED_FIELD() : 0;
    CONSOLE::set_console(nullptr);
    WAVIX::RESET_ALL_MODULES();
    console_text = console_out.str();
    return read && std::isfinite(peak) && peak > 0;
}

// The frequency the solution text gives (columns 11-23 of its FREQUENCY line).
double written_frequency(const std::string& solution) {
    const std::size_t at = solution.find("\nFREQUENCY ");
    return at == std::string::npos ? 0 : std::stod(solution.substr(at + 11, 13));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FUZZ::prepare_process(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const wavix_pattern::CommandLine command =
        wavix_pattern::parse_command_line(options_of(data[0]));
    FUZZ::require(command.error.empty(), "the fuzz options are refused", command.error);

    std::istringstream file{std::string(input.substr(1))};
    std::vector<std::string> warnings;
    wavix_pattern::MsiPattern pattern;
    try {
        pattern = wavix_pattern::read_msi(file, "in.msi", command.options.unitless, warnings);
    } catch (const wavix_pattern::PatternFileError& e) {
        FUZZ::require(std::string_view(e.what()).starts_with("in.msi:"),
                      "a refusal without the file and line", e.what());
        return 0;
    }
    const wavix_pattern::SolutionConversion c =
        wavix_pattern::convert_pattern(pattern, command.options);
    if (!c.error.empty()) {
        FUZZ::require(c.solution.empty() && c.summary.empty(), "a refused conversion has a text");
        FUZZ::note("refused: " + c.error);
        return 0;
    }
    FUZZ::require(c.solution.size() <= MAX_SOLUTION_BYTES, "the solution text is unbounded",
                  std::to_string(c.solution.size()) + " bytes");
    const std::size_t records = c.solution.find("\nFREQUENCY ");
    FUZZ::require(records != std::string::npos, "no FREQUENCY line");
    FUZZ::require(c.solution.find('*', records) == std::string::npos,
                  "a field of asterisks in the solution text");
    for (const std::string& text : {c.summary, c.report})
        FUZZ::require(!FUZZ::prints_non_finite(text, input), "a non-finite number reported", text);
    FUZZ::write_file("p.sol", c.solution);
    std::string console;
    FUZZ::require(program_reads(written_frequency(c.solution), console),
                  "the program refuses the solution file, or it holds no field", console);
    FUZZ::note("converted: " + c.summary);
    return 0;
}

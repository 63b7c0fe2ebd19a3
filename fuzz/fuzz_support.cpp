#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <regex>
#include <sstream>

#include "core/basic_problem_data.h"
#include "driver/input_file.h"
#include "driver/wavix.h"
#include "images/image_tree.h"
#include "io/console.h"
#include "results/receivers.h"
#include "results/transmitter_grid.h"
#include "scene/floor_plan.h"
#include "sources/sources.h"

namespace FUZZ {

namespace fs = std::filesystem;

const std::string_view SMALL_ROOM =
    "Small room\n"
    "FREQUENCY 2400\n"
    "SOURCE_POWER 100\n"
    "ETHRESHOLD 10\n"
    "MATERIAL BRICK 4.4 10.0 1.0\n"
    "POINT W1 0.0 0.0 0.0\n"
    "POINT W2 4.0 0.0 3.0\n"
    "POINT W3 0.0 3.0 0.0\n"
    "POINT W4 4.0 3.0 3.0\n"
    "SOLID_WALL W1 W2 BRICK 20\n"
    "SOLID_WALL W3 W4 BRICK 20\n"
    "FLOOR BRICK 20\n"
    "POINT TX 1.0 1.0 1.5\n"
    "SOURCE_LOCATION TX\n"
    "DIPOLE        0 0 1\n";

namespace {

std::string& private_dir() {
    static std::string dir;
    return dir;
}

// Options of libFuzzer whose value is a path.
constexpr std::string_view PATH_OPTIONS[] = {
    "-artifact_prefix=",    "-exact_artifact_path=", "-dict=",
    "-merge_control_file=", "-features_dir=",        "-mutation_graph_file="};

std::string absolute_from(const std::string& start, const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return start + "/" + path;
}

// Caps of the work one input may ask for (beyond them the input is rejected, so that a
// time-out is a real hang and not a large job the program was asked to do).
constexpr int MAX_RECEIVERS = 200;
constexpr int MAX_POSITIONS = 8;
constexpr double MAX_RECEIVER_EVALUATIONS = 400;  // receivers x positions
constexpr int MAX_WALLS = 30;                     // walls of a computing run
constexpr double MAX_REACH = 100;                 // m, distance at which the field test cuts
constexpr double MAX_IMAGES = 20000;              // estimated images of one tree
constexpr double MAX_PATH_STEPS = 4e6;            // images x depth x receivers x positions
constexpr int MAX_PATH_NODES = 400;               // a deeper path stops the run

// A rough estimate of the image tree from the scene. The field test cuts the tree where
// the next mirroring face lies beyond the reach from the image; between two parallel
// planes a gap g apart that allows about 2 x reach / g levels. With parallel pairs on one
// axis the tree is a few long chains; on two or three axes the reflections also come in
// every order, which the power 1.5 stands for (measured on boxes: within a factor of a few).
struct TreeEstimate {
    double images = 0;
    double depth = 0;
};

TreeEstimate estimate_tree(double reach) {
    const THE_FLOOR_PLAN::State& plan = THE_FLOOR_PLAN::state();
    double lattice = 1;
    double depth = 3;
    int axes_with_pairs = 0;
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<double> planes;
        for (int i = 1; i <= plan.NUM_WALLS; ++i) {
            const WALL_GEOMETRY& g = THE_FLOOR_PLAN::GEOM(i);
            const float n[3] = {g.NORMAL.x, g.NORMAL.y, g.NORMAL.z};
            if (n[axis] != 0) planes.push_back(0.5 * (double(g.FRONT) + double(g.BACK)));
        }
        std::sort(planes.begin(), planes.end());
        double gap = INFINITY;
        for (std::size_t i = 1; i < planes.size(); ++i) {
            const double d = planes[i] - planes[i - 1];
            if (d > 0) gap = std::min(gap, d);
        }
        if (!std::isfinite(gap)) continue;
        ++axes_with_pairs;
        lattice *= 1 + 2 * reach / gap;
        depth = std::max(depth, 3 + 2 * reach / gap);
    }
    const double walls = plan.NUM_WALLS;
    TreeEstimate tree;
    tree.images = walls * walls + walls * (axes_with_pairs > 1 ? std::pow(lattice, 1.5) : lattice);
    tree.depth = std::min<double>(depth, MAX_PATH_NODES);
    return tree;
}

bool within_caps() {
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    if (basic.GEOMETRY_FLAG == 'Y') return true;
    const TRANSMITTER_GRID::State& grid = TRANSMITTER_GRID::state();
    const double receivers = THE_RECEIVERS::state().NUM_RECEIVERS;
    const double positions = grid.XMIT_GRID_FLAG == 1 ? grid.NUM_GRID_XMITTERS : 1;
    if (receivers > MAX_RECEIVERS || positions > MAX_POSITIONS) return false;
    const double evaluations = receivers * std::max(positions, 1.0);
    if (evaluations > MAX_RECEIVER_EVALUATIONS) return false;
    const int walls = THE_FLOOR_PLAN::state().NUM_WALLS;
    if (walls == 0) return true;
    if (walls > MAX_WALLS) return false;
    const double eiso = SOURCE_BASE_CLASS::state().EISO;
    const double ecutoff = basic.ECUTOFF;
    if (!(ecutoff > 0) || !std::isfinite(eiso)) return false;
    const double reach = eiso / ecutoff;
    if (!(reach <= MAX_REACH)) return false;
    const TreeEstimate tree = estimate_tree(reach);
    note("reach " + std::to_string(reach) + " m, about " + std::to_string(tree.images) +
         " images, " + std::to_string(tree.depth) + " levels");
    return tree.images <= MAX_IMAGES &&
           tree.images * tree.depth * std::max(evaluations, 1.0) <= MAX_PATH_STEPS;
}

constexpr std::string_view NO_CUTOFF = "-infinity (no cutoff)";

bool word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Whether the lower-cased text holds `word` (or `word` followed by `longer`) as a word.
bool holds_word(const std::string& text, std::string_view word, std::string_view longer) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        if (at > 0 && word_char(text[at - 1])) continue;
        std::size_t end = at + word.size();
        if (text.compare(end, longer.size(), longer) == 0) end += longer.size();
        if (end < text.size() && word_char(text[end])) continue;
        return true;
    }
    return false;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void install(CONSOLE::Console& console, const std::string& preset) {
    WAVIX::RESET_ALL_MODULES();
    CONSOLE::set_console(&console);
    THE_INPUT_FILE::state().PRESET_ANSWER = preset;
}

// Calls visit(name, text) with every file the run wrote into its directory (the inputs
// left out).
template <typename Visit>
void for_each_output_file(const std::vector<std::string>& inputs, Visit visit) {
    for (const fs::directory_entry& entry : fs::directory_iterator(private_dir())) {
        const std::string name = entry.path().filename().string();
        if (std::find(inputs.begin(), inputs.end(), name) != inputs.end()) continue;
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        visit(name, text);
    }
}

}  // namespace

void prepare_process(int* argc, char*** argv) {
    const std::string start = fs::current_path().string();
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    bool artifact_prefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        if (i > 0 && !a.empty() && a[0] != '-') a = absolute_from(start, a);
        // -merge=1 starts the program again from the private directory, by the path it was
        // started with (which libFuzzer does not let a target change).
        if (i > 0 && a.rfind("-merge=1", 0) == 0 && (*argv)[0][0] != '/' &&
            std::string_view((*argv)[0]).find('/') != std::string_view::npos) {
            std::fprintf(stderr, "-merge=1 needs the fuzzer started by an absolute path\n");
            std::exit(2);
        }
        for (std::string_view option : PATH_OPTIONS) {
            if (a.rfind(option, 0) == 0) {
                a = std::string(option) + absolute_from(start, a.substr(option.size()));
                if (option == "-artifact_prefix=") artifact_prefix = true;
            }
        }
        arguments.push_back(a);
    }
    // Crash inputs are saved where the fuzzer was started, not in the private directory.
    if (!artifact_prefix) arguments.push_back("-artifact_prefix=" + start + "/");
    for (std::string& a : arguments) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();

    char pattern[] = "/tmp/wavix-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        std::abort();
    }
    private_dir() = pattern;
    fs::current_path(private_dir());
    // Removed at a normal end (a crash leaves it, with the files of the failing input).
    std::atexit([] {
        std::error_code ignored;
        fs::current_path("/tmp", ignored);
        fs::remove_all(private_dir(), ignored);
    });
    setenv("WAVIX_THREADS", "1", 1);
}

const std::string& work_dir() {
    return private_dir();
}

void clear_work_dir() {
    for (const fs::directory_entry& entry : fs::directory_iterator(private_dir())) {
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

void write_file(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t hash(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

void require(bool condition, std::string_view what, std::string_view detail) {
    if (condition) return;
    std::fprintf(stderr, "\n*** broken promise: %.*s\n%.*s\n", int(what.size()), what.data(),
                 int(std::min<std::size_t>(detail.size(), 4000)), detail.data());
    std::abort();
}

void note(const std::string& text) {
    static const bool verbose = std::getenv("WAVIX_FUZZ_VERBOSE") != nullptr;
    if (verbose) std::fprintf(stderr, "fuzz: %s\n", text.c_str());
}

bool prints_non_finite(std::string_view text, std::string_view input) {
    std::string t = lower(text);
    // The one place a run speaks of an infinite value, in words: a cutoff of zero.
    for (std::size_t at; (at = t.find(NO_CUTOFF)) != std::string::npos;)
        t.erase(at, NO_CUTOFF.size());
    const std::string in = lower(input);
    if (in.find("nan") == std::string::npos && holds_word(t, "nan", "")) return true;
    if (in.find("inf") == std::string::npos && holds_word(t, "inf", "inity")) return true;
    return false;
}

void require_finite_files(const std::vector<std::string>& inputs, std::string_view input) {
    for_each_output_file(inputs, [&](const std::string& name, const std::string& text) {
        require(!prints_non_finite(text, input), "a non-finite number printed in a file", name);
    });
}

bool affordable(const std::string& prompt_answer, const std::string& preset) {
    std::istringstream in(prompt_answer);
    std::ostringstream out;
    CONSOLE::Console console(in, out);
    install(console, preset);
    bool ok = true;
    try {
        BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
        THE_INPUT_FILE::READ_INPUT();
        WAVIX::INITIALIZATION();
        ok = within_caps();
    } catch (const CONSOLE::FatalStop&) {
    } catch (const std::bad_alloc&) {
    }
    CONSOLE::set_console(nullptr);
    return ok;
}

Run run_wavix(const std::string& prompt_answer, const std::string& preset) {
    COMMAND_LINE::Options options;
    options.deck = preset;
    return run_wavix(prompt_answer, options);
}

Run run_wavix(const std::string& prompt_answer, const COMMAND_LINE::Options& options) {
    std::istringstream in(prompt_answer);
    std::ostringstream out;
    CONSOLE::Console console(in, out);
    install(console, "");
    Run run;
    run.status = WAVIX::RUN(console, options);
    run.console = out.str();
    note("images of the last tree: " + std::to_string(THE_IMAGE_TREE::state().NODES.size()));
    WAVIX::RESET_ALL_MODULES();
    return run;
}

void require_run_promises(const Run& run, const std::vector<std::string>& inputs,
                          std::string_view input) {
    require(run.status == 0 || run.status == 1, "exit status other than 0 or 1", run.console);
    const std::vector<std::string> lines = split_lines(run.console);
    note("status " + std::to_string(run.status) + " after \"" +
         (lines.size() > 1 ? lines[lines.size() - 2] : std::string()) + "\"");
    require(!lines.empty() && lines.back() == " Stop - Program terminated.",
            "the stop line is not the last console line", run.console);
    if (run.status == 0) {
        // The deck's title line is echoed after "Reading the input file..."; any other
        // line that reports a fatal error must end the run with status 1.
        bool echo_next = false;
        for (const std::string& line : lines) {
            const bool is_echo = echo_next;
            echo_next = line == " Reading the input file...";
            if (!is_echo && line.rfind(" Fatal error", 0) == 0)
                require(false, "a fatal error with exit status 0", run.console);
        }
    }
    require(!prints_non_finite(run.console, input), "a non-finite number on the console",
            run.console);
    require_finite_files(inputs, input);
}

namespace {

// The longest run of asterisks in text.
std::size_t longest_asterisks(std::string_view text) {
    std::size_t longest = 0, run = 0;
    for (const char c : text) {
        run = c == '*' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

void require_no_asterisk_fields(const Run& run, const std::vector<std::string>& inputs,
                                std::string_view input) {
    if (run.status != 0) return;
    // The narrowest numeric field of a record is three columns wide (I3); the only
    // asterisks of the program's own texts are the two of "|E|**2" (XMITSTATS.DAT).
    const std::size_t allowed = std::max<std::size_t>(longest_asterisks(input), 2);
    require(longest_asterisks(run.console) <= allowed,
            "a field of asterisks on the console of a run that ended normally", run.console);
    for_each_output_file(inputs, [&](const std::string& name, const std::string& text) {
        require(longest_asterisks(text) <= allowed,
                "a field of asterisks in a file of a run that ended normally", name);
    });
}

void require_manifest_matches_files(const Run& run) {
    std::ifstream in(fs::path(private_dir()) / "wavix-run.json", std::ios::binary);
    if (!in) return;  // no manifest: nothing to hold against the files
    const std::string manifest((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::smatch match;
    const bool has_status =
        std::regex_search(manifest, match, std::regex("\"status\": \"([^\"]*)\""));
    const std::string status = has_status ? match[1].str() : "";
    require(status == (run.status == 0 ? "normal end" : "fatal stop"),
            "the manifest's status does not match the exit status", manifest);
    if (status != "normal end") return;
    const std::size_t open = manifest.find("\"file_bytes\": {");
    require(open != std::string::npos, "a manifest without the sizes of its files", manifest);
    const std::string sizes = manifest.substr(open, manifest.find('}', open) - open);
    const std::regex entry("\"([^\"]+)\": ([0-9]+)");
    for (auto it = std::sregex_iterator(sizes.begin(), sizes.end(), entry);
         it != std::sregex_iterator(); ++it) {
        const fs::path file = fs::path(private_dir()) / (*it)[1].str();
        std::error_code error;
        const std::uintmax_t size = fs::file_size(file, error);
        require(!error && size == std::stoull((*it)[2].str()),
                "a file of a normal end is missing or not the size the manifest gives",
                (*it)[1].str());
    }
}

}  // namespace FUZZ

#include "driver/wavix.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <sstream>
#include <vector>

#include "core/basic_problem_data.h"
#include "driver/deck_check.h"
#include "driver/deck_diagnostics.h"
#include "driver/deck_ranges.h"
#include "driver/input_file.h"
#include "images/image_tree.h"
#include "io/interrupts.h"
#include "io/output_files.h"
#include "io/progress.h"
#include "io/records.h"
#include "io/safe_create.h"
#include "paths/path_and_field.h"
#include "paths/work_sharing.h"
#include "reports/graphics.h"
#include "reports/panel_characteristics.h"
#include "reports/path_reports.h"
#include "results/receivers.h"
#include "results/result_files.h"
#include "results/run_manifest.h"
#include "results/transmitter_grid.h"
#include "scene/floor_plan.h"
#include "scene/points.h"
#include "scene/wall.h"
#include "sources/sources.h"

namespace WAVIX {

namespace {

using RECORDS::FREE;

constexpr std::string_view MAIN_TITLE = "WAVIX Program, Version 1K(A), February 17, 2003.";

void console_line(std::string_view text) {
    CONSOLE::console().line(text);
}

// The three progress lines of one transmitter position.
std::string progress_lines(int counter, int count, const Vec3& location) {
    return FREE("Transmitter # ", counter, " of ", count) + "\n" +
           FREE(location.x, location.y, location.z) + "\n" +
           FREE("Computing the field at ", THE_RECEIVERS::state().NUM_RECEIVERS,
                " receiver locations...") +
           "\n";
}

// UPDATE.DAT is written whole under a temporary name and renamed over the old one, so
// that whoever lists it to watch the run never sees a half-written file.
void rewrite_update_file(const std::string& text) {
    OUTPUT_FILES::OUTPUT_FILE out("UPDATE.DAT", OUTPUT_FILES::MODE::REPLACE);
    out << text;
    out.close();
}

// The image tree of the source where it stands; a stop asked for while it grows ends the
// run here.
void make_image_tree() {
    RUN_MANIFEST::START(RUN_MANIFEST::PHASE::IMAGE_TREE);
    THE_IMAGE_TREE::MAKE_IMAGE_TREE();
    RUN_MANIFEST::STOP(RUN_MANIFEST::PHASE::IMAGE_TREE);
    INTERRUPTS::SAFE_POINT();
}

void evaluate_receivers(int flag) {
    RUN_MANIFEST::START(RUN_MANIFEST::PHASE::RECEIVER_LOOP);
    EVALUATE_RECEIVERS(flag);
    RUN_MANIFEST::STOP(RUN_MANIFEST::PHASE::RECEIVER_LOOP);
    INTERRUPTS::SAFE_POINT();
}

void single_transmitter_run() {
    THE_RECEIVERS::ZERO_RECEIVER_FIELDS();
    make_image_tree();
    int kind = 0;
    THE_RECEIVERS::RCVR_TYPE(kind);
    if (kind == 3) {
        THE_IMAGE_TREE::WRITE_IMAGES_TO_FILE();
        THE_RECEIVERS::OPEN_RAYS_FILE();
    }
    evaluate_receivers(1);
    if (kind == 3) THE_RECEIVERS::CLOSE_RAYS_FILE();
    THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
}

// The whole computation of grid position `counter`: the source moved there, its tree, every
// receiver, and the largest field kept.
void compute_position(int counter) {
    const TRANSMITTER_GRID::State& grid = TRANSMITTER_GRID::state();
    SOURCE_BASE_CLASS::state().SOURCE_LOCATION = grid.GRID_XMITTER_LIST[counter - 1].LOCATION;
    THE_RECEIVERS::ZERO_RECEIVER_FIELDS();
    make_image_tree();
    evaluate_receivers(0);
    TRANSMITTER_GRID::SAVE_MAX_FIELD(counter);
    THE_IMAGE_TREE::RELEASE_IMAGE_TREE();
}

// Shows which position is computed: on the console and in UPDATE.DAT.
void announce_position(int counter) {
    const TRANSMITTER_GRID::State& grid = TRANSMITTER_GRID::state();
    PROGRESS::POSITION(counter, grid.NUM_GRID_XMITTERS);
    const std::string progress = progress_lines(counter, grid.NUM_GRID_XMITTERS,
                                                grid.GRID_XMITTER_LIST[counter - 1].LOCATION);
    CONSOLE::console().out() << progress;
    rewrite_update_file(progress);
}

// What one position computed by any process leaves: its console lines, whether it
// stopped, its largest field and statistics, its receivers' fields (its row of
// XMITFIELDS.npy), and the size of its tree.
struct POSITION_RECORD {
    std::string console_text;
    bool failed = false;
    REAL max_field = 0;
    POWER_STATISTICS statistics;
    std::vector<REAL> fields;
    int levels = 0, images = 0;
};

// The fields of a row as bytes that travel between processes of the same program.
// (A failed position has none.)
std::string packed_fields(const std::vector<REAL>& fields) {
    std::string bytes(fields.size() * sizeof(REAL), '\0');
    if (!fields.empty()) std::memcpy(bytes.data(), fields.data(), bytes.size());
    return bytes;
}

std::vector<REAL> unpacked_fields(const std::string& bytes) {
    std::vector<REAL> fields(bytes.size() / sizeof(REAL));
    if (!fields.empty()) std::memcpy(fields.data(), bytes.data(), fields.size() * sizeof(REAL));
    return fields;
}

// The positions as items that the processes of a run share: each is computed with its
// console lines held back, and written in position order as a one-process run writes it.
WORK_SHARING::ITEM_WORK shared_positions(std::map<int, POSITION_RECORD>& records) {
    WORK_SHARING::ITEM_WORK work;
    work.compute = [&records](int counter) {
        POSITION_RECORD& record = records[counter];
        std::istringstream no_input;
        std::ostringstream text;
        CONSOLE::Console held(no_input, text);
        CONSOLE::Console& live = CONSOLE::console();
        CONSOLE::set_console(&held);
        try {
            compute_position(counter);
        } catch (const CONSOLE::FatalStop&) {
            record.failed = true;
        } catch (const std::bad_alloc&) {
            held.line(FREE("Fatal error: the computer has run out of memory."));
            record.failed = true;
        }
        CONSOLE::set_console(&live);
        record.console_text = text.str();
        const TRANSMITTER_GRID::State& grid = TRANSMITTER_GRID::state();
        if (!record.failed) {
            record.max_field = grid.GRID_XMITTER_LIST[counter - 1].MAX_FIELD;
            record.statistics = grid.STATISTICS[counter - 1];
            record.fields = grid.POSITION_FIELDS;
        }
        record.levels = THE_IMAGE_TREE::state().NLEVELS;
        record.images = THE_IMAGE_TREE::state().NODE_SEQUENCE_NUMBER;
        return record.failed;
    };
    work.pack = [&records](int counter) {
        const POSITION_RECORD record = records[counter];
        records.erase(counter);
        WORK_SHARING::PACKED packed;
        packed.put_text(record.console_text);
        packed.put(record.failed);
        packed.put(record.max_field);
        packed.put(record.statistics);
        packed.put_text(packed_fields(record.fields));
        packed.put(record.levels);
        packed.put(record.images);
        return packed.bytes();
    };
    work.unpack = [&records](int counter, const std::string& bytes) {
        WORK_SHARING::PACKED packed(bytes);
        POSITION_RECORD& record = records[counter];
        record.console_text = packed.get_text();
        record.failed = packed.get<bool>();
        record.max_field = packed.get<REAL>();
        record.statistics = packed.get<POWER_STATISTICS>();
        record.fields = unpacked_fields(packed.get_text());
        record.levels = packed.get<int>();
        record.images = packed.get<int>();
    };
    work.commit = [&records](int counter) {
        const POSITION_RECORD record = records[counter];
        records.erase(counter);
        announce_position(counter);
        std::istringstream lines(record.console_text);
        for (std::string line; std::getline(lines, line);) console_line(line);
        if (record.failed) throw CONSOLE::FatalStop{};
        TRANSMITTER_GRID::KEEP_POSITION_RESULT(counter, record.max_field, record.statistics);
        TRANSMITTER_GRID::WRITE_POSITION_FIELDS(record.fields);
        // The run ends with the size of the last position's tree.
        THE_IMAGE_TREE::state().NLEVELS = record.levels;
        THE_IMAGE_TREE::state().NODE_SEQUENCE_NUMBER = record.images;
    };
    return work;
}

void transmitter_grid_run() {
    const TRANSMITTER_GRID::State& grid = TRANSMITTER_GRID::state();
    OUTPUT_DRAWING::DRAW_XMIT_GRID_LOCATION();
    console_line(FREE());
    console_line(FREE("File UPDATE.DAT is updated for each transmitter"));
    console_line(FREE("and can be listed to monitor the progress of"));
    console_line(FREE("the calculation."));
    console_line(FREE());
    // Processes share the positions, unless each position leaves more than numbers: a
    // single receiver draws its rays into the plan, and the ray list is rewritten for each
    // position. Then every process takes every position (and shares the receivers of the
    // ray-list run).
    const bool shared = WORK_SHARING::PROCESSES() > 1 &&
                        THE_RECEIVERS::state().NUM_RECEIVERS != 1 &&
                        BASIC_PROBLEM_DATA::state().IRAYLIST_FLAG == 0;
    // Each position's row of fields is written as soon as the rows before it are.
    TRANSMITTER_GRID::OPEN_XMIT_FIELDS_FILE();
    if (shared) {
        std::map<int, POSITION_RECORD> records;
        WORK_SHARING::RUN_ITEMS(grid.NUM_GRID_XMITTERS, shared_positions(records));
    } else {
        for (int counter = 1; counter <= grid.NUM_GRID_XMITTERS; ++counter) {
            INTERRUPTS::SAFE_POINT();
            announce_position(counter);
            compute_position(counter);
            TRANSMITTER_GRID::WRITE_POSITION_FIELDS(grid.POSITION_FIELDS);
        }
    }
    PROGRESS::POSITION(0, 0);
    TRANSMITTER_GRID::WRITE_XMIT_LOCATION_FIELDS();
}

}  // namespace

void EVALUATE_RECEIVERS(int flag) {
    std::vector<Vec3> locations;
    const PATH_AND_FIELD_CALCULATION::RECEIVER_POINTS receivers =
        THE_RECEIVERS::LOOP_RECEIVERS(locations);
    std::vector<CVec3> fields(locations.size());
    PATH_REPORTS::RAY_OUTPUT rays(BASIC_PROBLEM_DATA::state().IRAYLIST_FLAG == 1,
                                  locations.size() == 1);
    PATH_AND_FIELD_CALCULATION::FIND_RECEIVER_FIELDS(flag, receivers, fields,
                                                     rays.wanted() ? &rays : nullptr);
    THE_RECEIVERS::STORE_RECEIVER_FIELDS(fields);
}

void DELETE_STANDARD_OUTPUT_FILES() {
    THE_RECEIVERS::DELETE_RECEIVER_FILES();
    TRANSMITTER_GRID::DELETE_XMIT_FILES();
}

namespace {
// Where the run's files stand: not started, started (the "running" manifest tried), and
// whether that manifest could be written (if not, no later one is tried).
bool writing_started = false;
bool manifest_writable = false;
}  // namespace

void START_WRITING() {
    if (writing_started || OUTPUT_FILES::discarding()) return;
    writing_started = true;
    RUN_MANIFEST::WRITE_RUN_MANIFEST(RUN_MANIFEST::STATUS::RUNNING);
    manifest_writable = true;
    DELETE_STANDARD_OUTPUT_FILES();
}

void INITIALIZATION() {
    BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
    THE_FLOOR_PLAN::DEFINE_FLOOR_AND_CEILING();
    THE_FLOOR_PLAN::INITIALIZE_ALL_WALL_PARAMETERS();
    ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
    SOURCE_BASE_CLASS::SET_CUTOFF_FIELD_STRENGTH();
}

void WAVIX_MAIN(bool check, std::optional<double> level) {
    BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    basic.MAINTITLE = FixedText<80>(MAIN_TITLE);
    BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
    THE_INPUT_FILE::READ_INPUT();
    INTERRUPTS::SAFE_POINT();
    START_WRITING();
    DECK_DIAGNOSTICS::CHECK_DECK();
    DECK_DIAGNOSTICS::SUMMARY();
    DECK_RANGES::CHECK_DECK_RANGES();
    INITIALIZATION();
    THE_FLOOR_PLAN::WALL_ERROR_CHECKING();
    // The walls are complete (floor and ceiling too): which grid positions and receivers
    // they hold, and which lie outside the building.
    if (TRANSMITTER_GRID::state().XMIT_GRID_FLAG == 1) {
        TRANSMITTER_GRID::FIND_POSITIONS_INSIDE_WALLS();
        TRANSMITTER_GRID::FIND_POSITIONS_OUTSIDE_BUILDING();
        DECK_DIAGNOSTICS::WARN_MISPLACED_POSITIONS();
    }
    THE_RECEIVERS::FIND_MISPLACED_RECEIVERS();
    DECK_DIAGNOSTICS::WARN_MISPLACED_RECEIVERS();
    THE_GRAPHICS::GRAPHICS_SETUP();
    THE_FLOOR_PLAN::WRITE_ALL_WALLS();
    OUTPUT_DRAWING::DRAW_THE_FLOOR_PLAN();

    if (basic.GEOMETRY_FLAG == 'Y') {
        if (TRANSMITTER_GRID::state().XMIT_GRID_FLAG == 1) {
            OUTPUT_DRAWING::DRAW_XMIT_GRID_LOCATION();
        }
        console_line(FREE("The \"GEOMETRY_ONLY\" command was found."));
        console_line(FREE("See file PLAN.LAB for a drawing of the geometry."));
        if (check) DECK_CHECK::REPORT_GEOMETRY_ONLY();
        if (check && level) DECK_CHECK::REPORT_LEVEL(*level);
        return;
    }

    // Every computation below uses the wavelength.
    BASIC_PROBLEM_DATA::REQUIRE_POSITIVE_FREQUENCY();
    if (check) {
        THE_RECEIVERS::CHECK_FOR_RECEIVERS();
        TRANSMITTER_GRID::VERIFY_TRANSMITTER_POSITIONS();
        DECK_CHECK::SIZE_THE_IMAGE_TREE(level);
        return;
    }
    if (PANEL_CHARACTERISTICS::state().IREFFREQFLAG == 1) {
        PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_FREQ();
    }
    if (PANEL_CHARACTERISTICS::state().IREFANGLEFLAG == 1) {
        PANEL_CHARACTERISTICS::OUTPUT_PANEL_REF_ANGLE();
    }
    THE_RECEIVERS::CHECK_FOR_RECEIVERS();
    TRANSMITTER_GRID::VERIFY_TRANSMITTER_POSITIONS();
    INTERRUPTS::SAFE_POINT();
    if (TRANSMITTER_GRID::state().XMIT_GRID_FLAG == 0) {
        single_transmitter_run();
    } else {
        transmitter_grid_run();
    }
    if (basic.IRAYLIST_FLAG == 1) console_line(FREE("The ray list file is RAYLISTS.DAT"));
    console_line(FREE("The input file name is:", basic.INPUT_FILE));
    THE_IMAGE_TREE::REPORT_HOW_MANY_IMAGES();
}

void RESET_ALL_MODULES() {
    BASIC_PROBLEM_DATA::reset();
    THE_INPUT_FILE::reset();
    THE_POINTS::reset();
    THE_MATERIALS::reset();
    WALL_TYPE_DEFINITIONS::reset();
    THE_FLOOR_PLAN::reset();
    SOURCE_BASE_CLASS::reset();
    DIPOLE_SOURCE_CLASS::reset();
    IMPORTED_SOURCE_CLASS::reset();
    ALL_SOURCES_CLASS::reset();
    THE_IMAGE_TREE::reset();
    THE_RECEIVERS::reset();
    TRANSMITTER_GRID::reset();
    THE_GRAPHICS::reset();
    PANEL_CHARACTERISTICS::reset();
    OUTPUT_FILES::reset();
    DECK_DIAGNOSTICS::reset();
    RUN_MANIFEST::reset();
}

int RUN(CONSOLE::Console& console, const std::string& deck_name) {
    COMMAND_LINE::Options options;
    options.deck = deck_name;
    return RUN(console, options);
}

namespace {

// The output directory, created when it is missing. Each run starts from the current
// directory: the directory of an earlier run in the same process is not kept.
void set_output_directory(const std::string& directory) {
    OUTPUT_FILES::set_directory("");
    if (directory.empty()) return;
    if (OUTPUT_FILES::discarding()) {  // a check creates nothing
        OUTPUT_FILES::set_directory(directory);
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error || !std::filesystem::is_directory(directory)) {
        DECK_DIAGNOSTICS::NOTE("cannot create the output directory '" + directory + "'" +
                               (error ? ": " + error.message() : std::string()));
        CONSOLE::FATAL({FREE("Fatal error: cannot create the output directory: ", directory)});
    }
    OUTPUT_FILES::set_directory(directory);
}

}  // namespace

namespace {

// How a run ended, for the exit status and the manifest.
struct ENDING {
    int status = 0;
    RUN_MANIFEST::STATUS manifest = RUN_MANIFEST::STATUS::NORMAL_END;
    std::string signal;  // of an interrupted run
};

// The ending of a run that stopped: a signal it was stopped for (128 + the signal, as a
// shell reports it), or a fatal stop.
ENDING stopped_run() {
    const int signal = INTERRUPTS::STOPPED_BY();
    if (signal == 0) return {1, RUN_MANIFEST::STATUS::FATAL_STOP, ""};
    return {128 + signal, RUN_MANIFEST::STATUS::INTERRUPTED, INTERRUPTS::NAME(signal)};
}

// Runs step, which may stop the run; false when it did (its lines are on the console).
template <class Step>
bool without_stop(Step step) {
    try {
        step();
        return true;
    } catch (const CONSOLE::FatalStop&) {
        return false;
    }
}

// The files still open are closed: checked after a normal end, as they come after a stop.
void close_open_files(bool checked) {
    if (checked) {
        THE_RECEIVERS::CLOSE_RAYS_FILE();
        THE_GRAPHICS::CLOSE_PLAN();
        OUTPUT_FILES::CHECK_ALL_WRITTEN();
    }
    THE_RECEIVERS::RELEASE_RAYS_FILE();
    TRANSMITTER_GRID::RELEASE_XMIT_FIELDS_FILE();
    THE_GRAPHICS::reset();
}

std::string shown_directory(const std::string& directory) {
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::absolute(directory.empty() ? "." : directory, error);
    return error ? directory : path.lexically_normal().string();
}

}  // namespace

int RUN(CONSOLE::Console& console, const COMMAND_LINE::Options& options) {
    // A number too large for its field stops the run rather than leave asterisks.
    const RECORDS::OverflowStop overflow_stop;
    CONSOLE::set_console(&console);
    console.set_batch(options.batch || options.check);
    DECK_DIAGNOSTICS::reset();
    DECK_DIAGNOSTICS::set_quiet(options.quiet);
    // The bar rewrites its terminal line: never in a file or a pipe.
    PROGRESS::set_enabled(!options.quiet && isatty(STDERR_FILENO) == 1);
    THE_INPUT_FILE::state().PRESET_ANSWER = options.deck;
    // A check reads the deck and writes no file: nothing of an earlier run is touched.
    OUTPUT_FILES::set_discarding(options.check);
    writing_started = manifest_writable = false;
    OUTPUT_FILES::DIRECTORY_LOCK lock;
    ENDING ending;
    try {
        set_output_directory(options.output);
        if (!options.check && !lock.take()) {
            if (lock.refusal() != 0) {
                DECK_DIAGNOSTICS::NOTE("cannot create " +
                                       OUTPUT_FILES::located(OUTPUT_FILES::LOCK_FILE) + ": " +
                                       SAFE_CREATE::REASON(lock.refusal()));
                console.line(FREE("Fatal error: cannot create the file ",
                                  OUTPUT_FILES::LOCK_FILE));
            } else {
                const std::string where = shown_directory(options.output);
                DECK_DIAGNOSTICS::NOTE("another WAVIX run is writing into " + where +
                                       " (it holds " + OUTPUT_FILES::LOCK_FILE + ")");
                console.line(FREE("Fatal error: another WAVIX run is writing into ", where));
            }
            console.line(FREE(CONSOLE::STOP_LINE));
            console.out().flush();
            CONSOLE::set_console(nullptr);
            return 1;
        }
        WAVIX_MAIN(options.check, options.level);
        INTERRUPTS::SAFE_POINT();
        close_open_files(true);
    } catch (const CONSOLE::FatalStop&) {
        DECK_DIAGNOSTICS::EXPLAIN_FATAL_AFTER_DECK();
        ending = stopped_run();
    } catch (const std::bad_alloc&) {
        console.line(FREE("Fatal error: the computer has run out of memory."));
        DECK_DIAGNOSTICS::EXPLAIN_FATAL_AFTER_DECK();
        ending = stopped_run();
    }
    PROGRESS::CLEAR_LINE();
    close_open_files(false);
    // No manifest lands outside the output directory the user asked for; a run stopped
    // before its deck was read still says so, and still clears the results of an earlier
    // run as every run does.
    const bool in_place = options.output.empty() || !OUTPUT_FILES::directory().empty();
    const auto write_manifest = [&ending] {
        START_WRITING();
        if (manifest_writable) RUN_MANIFEST::WRITE_RUN_MANIFEST(ending.manifest, ending.signal);
    };
    if (in_place && !without_stop(write_manifest) && ending.status == 0) ending = stopped_run();
    console.line(FREE(CONSOLE::STOP_LINE));
    console.out().flush();
    console.check_output();
    if (console.output_lost()) {
        if (ending.status == 0) {
            INTERRUPTS::REPORT_LOST_OUTPUT();
            ending = {1, RUN_MANIFEST::STATUS::FATAL_STOP, ""};
            if (in_place) without_stop(write_manifest);
        }
    }
    CONSOLE::set_console(nullptr);
    return ending.status;
}

}  // namespace WAVIX

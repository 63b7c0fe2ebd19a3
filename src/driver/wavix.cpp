#include "driver/wavix.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>

#include "driver/basic_problem_data.h"
#include "driver/deck_check.h"
#include "driver/deck_diagnostics.h"
#include "driver/input_file.h"
#include "images/image_tree.h"
#include "io/output_files.h"
#include "io/progress.h"
#include "io/records.h"
#include "paths/path_and_field.h"
#include "reports/graphics.h"
#include "reports/panel_characteristics.h"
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
    const std::string temporary = OUTPUT_FILES::located("UPDATE.DAT.tmp");
    std::ofstream out(temporary, std::ios::trunc);
    out << text;
    out.close();
    if (!out || std::rename(temporary.c_str(), OUTPUT_FILES::path("UPDATE.DAT").c_str()) != 0) {
        std::remove(temporary.c_str());
        CONSOLE::FATAL({FREE("Fatal error: cannot write file: UPDATE.DAT")});
    }
}

void single_transmitter_run() {
    THE_RECEIVERS::ZERO_RECEIVER_FIELDS();
    RUN_MANIFEST::START(RUN_MANIFEST::PHASE::IMAGE_TREE);
    THE_IMAGE_TREE::MAKE_IMAGE_TREE();
    RUN_MANIFEST::STOP(RUN_MANIFEST::PHASE::IMAGE_TREE);
    int kind = 0;
    THE_RECEIVERS::RCVR_TYPE(kind);
    if (kind == 3) {
        THE_IMAGE_TREE::WRITE_IMAGES_TO_FILE();
        THE_RECEIVERS::OPEN_RAYS_FILE();
    }
    RUN_MANIFEST::START(RUN_MANIFEST::PHASE::RECEIVER_LOOP);
    PATH_AND_FIELD_CALCULATION::FIND_RECEIVER_FIELDS(1);
    RUN_MANIFEST::STOP(RUN_MANIFEST::PHASE::RECEIVER_LOOP);
    if (kind == 3) THE_RECEIVERS::CLOSE_RAYS_FILE();
    THE_RECEIVERS::WRITE_RECEIVER_FIELDS();
}

void transmitter_grid_run() {
    TRANSMITTER_GRID::State& grid = TRANSMITTER_GRID::state();
    TRANSMITTER_GRID::DRAW_XMIT_GRID_LOCATION();
    console_line(FREE());
    console_line(FREE("File UPDATE.DAT is updated for each transmitter"));
    console_line(FREE("and can be listed to monitor the progress of"));
    console_line(FREE("the calculation."));
    console_line(FREE());
    for (int counter = 1; counter <= grid.NUM_GRID_XMITTERS; ++counter) {
        const Vec3 location = grid.GRID_XMITTER_LIST[counter - 1].LOCATION;
        SOURCE_BASE_CLASS::state().SOURCE_LOCATION = location;
        PROGRESS::POSITION(counter, grid.NUM_GRID_XMITTERS);
        const std::string progress = progress_lines(counter, grid.NUM_GRID_XMITTERS, location);
        CONSOLE::console().out() << progress;
        rewrite_update_file(progress);
        THE_RECEIVERS::ZERO_RECEIVER_FIELDS();
        RUN_MANIFEST::START(RUN_MANIFEST::PHASE::IMAGE_TREE);
        THE_IMAGE_TREE::MAKE_IMAGE_TREE();
        RUN_MANIFEST::STOP(RUN_MANIFEST::PHASE::IMAGE_TREE);
        RUN_MANIFEST::START(RUN_MANIFEST::PHASE::RECEIVER_LOOP);
        PATH_AND_FIELD_CALCULATION::FIND_RECEIVER_FIELDS(0);
        RUN_MANIFEST::STOP(RUN_MANIFEST::PHASE::RECEIVER_LOOP);
        TRANSMITTER_GRID::SAVE_MAX_FIELD(counter);
        THE_IMAGE_TREE::RELEASE_IMAGE_TREE();
    }
    PROGRESS::POSITION(0, 0);
    TRANSMITTER_GRID::WRITE_XMIT_LOCATION_FIELDS();
}

}  // namespace

void DELETE_STANDARD_OUTPUT_FILES() {
    THE_RECEIVERS::DELETE_RECEIVER_FILES();
    TRANSMITTER_GRID::DELETE_XMIT_FILES();
}

void INITIALIZATION() {
    BASIC_PROBLEM_DATA::BASIC_INITIALIZATION();
    THE_FLOOR_PLAN::DEFINE_FLOOR_AND_CEILING();
    THE_FLOOR_PLAN::INITIALIZE_ALL_WALL_PARAMETERS();
    ALL_SOURCES_CLASS::INITIALIZE_SOURCE();
    SOURCE_BASE_CLASS::SET_CUTOFF_FIELD_STRENGTH();
}

void WAVIX_MAIN(bool check) {
    BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    basic.MAINTITLE = FixedText<80>(MAIN_TITLE);
    DELETE_STANDARD_OUTPUT_FILES();
    BASIC_PROBLEM_DATA::INITIALIZE_CONSTANTS();
    THE_INPUT_FILE::READ_INPUT();
    DECK_DIAGNOSTICS::CHECK_DECK();
    DECK_DIAGNOSTICS::SUMMARY();
    INITIALIZATION();
    THE_FLOOR_PLAN::WALL_ERROR_CHECKING();
    THE_GRAPHICS::GRAPHICS_SETUP();
    THE_FLOOR_PLAN::WRITE_ALL_WALLS();
    OUTPUT_DRAWING::DRAW_THE_FLOOR_PLAN();

    if (basic.GEOMETRY_FLAG == 'Y') {
        if (TRANSMITTER_GRID::state().XMIT_GRID_FLAG == 1) {
            TRANSMITTER_GRID::DRAW_XMIT_GRID_LOCATION();
        }
        console_line(FREE("The \"GEOMETRY_ONLY\" command was found."));
        console_line(FREE("See file PLAN.LAB for a drawing of the geometry."));
        if (check) DECK_CHECK::REPORT_GEOMETRY_ONLY();
        return;
    }

    // Every computation below uses the wavelength.
    BASIC_PROBLEM_DATA::REQUIRE_POSITIVE_FREQUENCY();
    if (check) {
        THE_RECEIVERS::CHECK_FOR_RECEIVERS();
        TRANSMITTER_GRID::VERIFY_TRANSMITTER_POSITIONS();
        DECK_CHECK::SIZE_THE_IMAGE_TREE();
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

int RUN(CONSOLE::Console& console, const COMMAND_LINE::Options& options) {
    CONSOLE::set_console(&console);
    console.set_batch(options.batch || options.check);
    DECK_DIAGNOSTICS::reset();
    DECK_DIAGNOSTICS::set_quiet(options.quiet);
    // The bar rewrites its terminal line: never in a file or a pipe.
    PROGRESS::set_enabled(!options.quiet && isatty(STDERR_FILENO) == 1);
    THE_INPUT_FILE::state().PRESET_ANSWER = options.deck;
    int status = 0;
    try {
        set_output_directory(options.output);
        WAVIX_MAIN(options.check);
    } catch (const CONSOLE::FatalStop&) {
        DECK_DIAGNOSTICS::EXPLAIN_FATAL_AFTER_DECK();
        status = 1;
    } catch (const std::bad_alloc&) {
        console.line(FREE("Fatal error: the computer has run out of memory."));
        DECK_DIAGNOSTICS::EXPLAIN_FATAL_AFTER_DECK();
        status = 1;
    }
    PROGRESS::CLEAR_LINE();
    THE_RECEIVERS::CLOSE_RAYS_FILE();
    THE_GRAPHICS::reset();  // closes PLAN.LAB
    // No manifest lands outside the output directory the user asked for.
    if (options.output.empty() || !OUTPUT_FILES::directory().empty()) {
        RUN_MANIFEST::WRITE_RUN_MANIFEST(status != 0);
    }
    console.line(FREE(CONSOLE::STOP_LINE));
    console.out().flush();
    CONSOLE::set_console(nullptr);
    return status;
}

}  // namespace WAVIX

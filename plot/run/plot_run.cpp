/*
 * Turns a command line into the pictures and the index.html page of one result folder, and into an
 * exit code. The sections draw one after another on a shared PictureRun, and the page is built
 * last from what they gathered there.
 */
#include "plot/run/plot_run.h"

#include "plot/run/sections.h"

namespace wavix_plot {

namespace fs = std::filesystem;

int make_pictures(const PlotOptions& options, std::ostream& out, std::ostream& err) {
    // Keeps references to the options and both streams, so these must outlive it.
    PictureRun tool(options, out, err);
    std::error_code error;
    if (!fs::is_directory(options.directory, error)) {
        err << kTool << options.directory.string() << " is not a directory\n";
        return kExitFailed;
    }
    if (!read_run_facts(tool)) {
        // A page of an earlier drawing must not stand for this folder.
        tool.forget_picture("index.html");
        return kExitFailed;
    }
    // The chain stops at the first section that returns false, and then no page is written. A
    // refused input only sets tool.failed, so the sections after it still run.
    const bool ok = draw_plan(tool) && draw_field_maps(tool) && draw_placement(tool) &&
                    draw_access_point_plan(tool) && draw_curves(tool) && draw_wall_types(tool) &&
                    (!options.export_files || export_files(tool));
    if (!ok) return kExitFailed;

    const std::string page = index_html(page_heading(tool), tool.pictures, merge_facts(tool.facts),
                                        tool.remarks, tool.notes, tool.sections, tool.warnings);
    if (!tool.write_file("index.html", page)) return kExitFailed;
    out << kTool << "wrote index.html with " << tool.pictures.size() << " picture(s)\n";
    // Tested after the page is written, so that the page can show the notes on what was refused.
    if (tool.failed) {
        err << kTool << "not every picture or export could be made (see above)\n";
        return kExitFailed;
    }
    return kExitDone;
}

int run_wavix_plot(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
    const CommandLine command = parse_command_line(arguments);
    // An error wins over a request for help or the version.
    if (!command.error.empty()) {
        err << kTool << command.error << '\n' << usage_text();
        return kExitBadCommandLine;
    }
    if (command.help) {
        out << usage_text();
        return kExitDone;
    }
    if (command.version) {
        out << version_text();
        return kExitDone;
    }
    return make_pictures(command.options, out, err);
}

}  // namespace wavix_plot

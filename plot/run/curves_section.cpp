/*
 * Draws the two curve pictures, the field along a receiver line and the rays reaching the
 * receiver. Each file goes through the loader of PictureRun, hands its run facts to the shared
 * store and is then drawn, or reported as having nothing to draw. The receiver line comes first,
 * and its absence does not keep the rays from being drawn.
 */
#include "plot/run/sections.h"

#include "plot/drawing/curves.h"
#include "plot/readers/rpl_reader.h"

namespace wavix_plot {

namespace fs = std::filesystem;

namespace {

// Both rays files can be present, one left by an earlier run: the one this run wrote, or
// without a manifest the newer one.
std::string rays_input(PictureRun& tool) {
    // A manifest that lists neither file also leads to RAYS.RPL, so that the loader always has a
    // name to work with.
    if (tool.manifest) return tool.manifest->lists("RAYS.DAT") ? "RAYS.DAT" : "RAYS.RPL";
    // The overloads with an error code do not throw, so a file that is missing simply counts as
    // absent.
    std::error_code rpl_error, dat_error;
    const auto rpl_time = fs::last_write_time(tool.options.directory / "RAYS.RPL", rpl_error);
    const auto dat_time = fs::last_write_time(tool.options.directory / "RAYS.DAT", dat_error);
    if (rpl_error && dat_error) return "RAYS.RPL";
    if (rpl_error) return "RAYS.DAT";
    if (dat_error) return "RAYS.RPL";
    // Equal times go to RAYS.RPL, as only a strictly later RAYS.DAT wins.
    const std::string newer = dat_time > rpl_time ? "RAYS.DAT" : "RAYS.RPL";
    tool.note("both RAYS.RPL and RAYS.DAT are present: drawing the newer, " + newer + ".");
    return newer;
}

}  // namespace

bool draw_curves(PictureRun& tool) {
    const auto line = tool.load("RCVR.RPL", "rcvr.svg", [&tool](const fs::path& path) {
        PlotFile read = read_rpl_file(path, "RCVR.RPL");
        if (tool.manifest) check_receiver_line(read, tool.manifest->receivers);
        return read;
    });
    if (line) {
        keep_run_facts(line->facts, tool.facts);
        bool any = false;
        // One curve with a point is enough; a file with headers but no points counts as empty.
        for (const Curve& curve : line->curves) any = any || !curve.points.empty();
        if (!any)
            tool.nothing_to_draw("RCVR.RPL", "rcvr.svg", "holds no data record");
        else if (!tool.emit("rcvr.svg", "Field along the receiver line (RCVR.RPL)",
                            receiver_curves_svg(*line)))
            return false;
    }
    const std::string rays_file = rays_input(tool);
    const auto rays = tool.load(rays_file, "rays.svg", [&rays_file](const fs::path& path) {
        return rays_file == "RAYS.DAT" ? read_rays_dat_file(path, rays_file)
                                       : read_rpl_file(path, rays_file);
    });
    if (!rays) return true;
    keep_run_facts(rays->facts, tool.facts);
    // The first point above zero draws the whole picture and leaves both loops; zeros alone fall
    // through to the message below.
    for (const Curve& curve : rays->curves)
        for (const CurvePoint& point : curve.points)
            if (point.y > 0.0)
                return tool.emit("rays.svg", "Rays reaching the receiver (" + rays_file + ")",
                                 rays_svg(*rays));
    tool.nothing_to_draw(rays_file, "rays.svg", "holds no ray of positive field");
    return true;
}

}  // namespace wavix_plot

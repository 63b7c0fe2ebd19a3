#include "plot/run/sections.h"

#include "plot/drawing/plan_metres.h"
#include "plot/drawing/plan_picture.h"
#include "plot/readers/plan_reader.h"

namespace wavix_plot {

namespace fs = std::filesystem;

// With the manifest the plan is drawn in metres from it, and PLAN.LAB (plan, elevation and
// rays as the program draws them) becomes drawing.svg; without it PLAN.LAB is the plan.
bool draw_plan(PictureRun& tool) {
    const bool in_metres = tool.manifest && !tool.manifest->wall_list.empty();
    const std::string drawing_picture = in_metres ? "drawing.svg" : "plan.svg";
    if (!in_metres) tool.forget_picture("drawing.svg");
    if (in_metres) {
        if (const auto plan = plan_metres_svg(*tool.manifest))
            if (!tool.emit("plan.svg", "Floor plan in metres (" + std::string(kManifest) + ")",
                           *plan))
                return false;
    }
    const auto drawing = tool.load("PLAN.LAB", drawing_picture, [&tool](const fs::path& path) {
        const PlanDrawing drawing = read_plan_file(path, "PLAN.LAB");
        if (drawing.overflowed_records > 0)
            tool.note("PLAN.LAB: " + std::to_string(drawing.overflowed_records) +
                      " record(s) with coordinates too large for their columns left out.");
        return drawing;
    });
    if (!drawing) return true;
    if (drawing->lines.empty() && drawing->circles.empty()) {
        tool.nothing_to_draw("PLAN.LAB", drawing_picture, "holds no line or circle");
        return true;
    }
    return tool.emit(drawing_picture, "Floor plan and elevation (PLAN.LAB)",
                     plan_svg(*drawing, "Floor plan"));
}

}  // namespace wavix_plot

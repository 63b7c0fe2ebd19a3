#include "plot/run/sections.h"

#include "plot/drawing/coefficient_plot.h"
#include "plot/drawing/svg_writer.h"

namespace wavix_plot {

namespace fs = std::filesystem;

namespace {

constexpr int kWallTypes = 100;  // wall types of a deck, at most

// A file of this run: listed by the manifest, or without one present in the directory.
bool written_here(const PictureRun& tool, const std::string& input) {
    if (tool.manifest) return tool.manifest->lists(input);
    std::error_code error;
    return fs::exists(tool.options.directory / input, error);
}

}  // namespace

// One picture per wall type from its ANGLEnn.DAT and FREQnn.DAT (three digits from wall
// type 100 on), for every wall type a deck can define.
bool draw_wall_types(PictureRun& tool) {
    for (int n = 1; n <= kWallTypes; ++n) {
        const std::string number = number_text("%02.0f", n);
        const std::string picture = "walltype" + number + ".svg";
        const std::string angle_file = "ANGLE" + number + ".DAT";
        const std::string frequency_file = "FREQ" + number + ".DAT";
        std::optional<CoefficientTable> angle, frequency;
        const auto read = [](const std::string& file) {
            return [file](const fs::path& path) { return read_coefficient_table(path, file); };
        };
        if (written_here(tool, angle_file))
            angle = tool.load(angle_file, picture, read(angle_file));
        if (written_here(tool, frequency_file))
            frequency = tool.load(frequency_file, picture, read(frequency_file));
        if (!angle && !frequency) {
            tool.forget_picture(picture);
            continue;
        }
        const std::string type = angle ? angle->wall_type : frequency->wall_type;
        std::string sources = angle ? angle_file : "";
        if (frequency) sources += (sources.empty() ? "" : ", ") + frequency_file;
        if (!tool.emit(
                picture,
                "Wall type " + type + ": |R| and |T| against angle and frequency (" + sources + ")",
                wall_type_svg(angle, frequency)))
            return false;
    }
    return true;
}

}  // namespace wavix_plot

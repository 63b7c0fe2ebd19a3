// What the sections of one run of wavix-plot share: the options, what the run's manifest tells,
// the walls, and what the page gathers (pictures, facts, remarks, notes, warnings, sections);
// and the steps every section takes: reading a file of the run with its checks, writing a
// picture, telling what was done or refused.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "plot/drawing/heat_map.h"
#include "plot/model/field_units.h"
#include "plot/model/run_checks.h"
#include "plot/page/access_point_pictures.h"
#include "plot/page/html_index.h"
#include "plot/page/page_section.h"
#include "plot/readers/manifest_reader.h"
#include "plot/readers/npy_reader.h"
#include "plot/readers/rows_reader.h"
#include "plot/readers/run_facts.h"
#include "plot/readers/text_file.h"
#include "plot/readers/walls_reader.h"
#include "plot/run/command_line.h"

namespace wavix_plot {

inline constexpr const char* kTool = "wavix-plot: ";
inline constexpr const char* kManifest = "wavix-run.json";

class PictureRun {
  public:
    PictureRun(const PlotOptions& options, std::ostream& out, std::ostream& err)
        : options(options), out(out), err(err) {}

    // The file read by `read`, or nothing (noted, and the picture of an earlier run removed)
    // when this run did not write it, it is missing or it is malformed.
    template <class Read>
    auto load(const std::string& input, const std::string& picture, Read read)
        -> std::optional<decltype(read(std::filesystem::path()))>;
    // "<input> <reason>: no <picture>." noted, and the picture of an earlier run removed.
    void nothing_to_draw(const std::string& input, const std::string& picture,
                         const std::string& reason);
    // Writes a picture beside the run's files and lists it on the page; false when it cannot
    // be written.
    bool emit(const std::string& picture, const std::string& caption, const std::string& svg,
              bool detail = false);
    // Writes a file of the tool; a file that cannot be written whole is removed and said so.
    bool write_file(const std::string& name, const std::string& content);
    void forget_picture(const std::string& picture);
    // A note on the standard output and among the page's notes.
    void note(const std::string& text);
    // A refusal on the standard error and among the page's notes: the tool's run fails.
    void refuse(const std::string& text);
    void warn(const std::string& text);
    std::vector<std::string> level_warnings(double level, const FieldConversion& conversion);
    // Reads AllWalls.dat once, for the maps of a horizontal grid: `walls`, `walls_known`.
    void load_walls();
    std::vector<std::string> run_lines(const std::string& what) const;
    std::optional<MapMark> transmitter_mark(const HeatMapData& data) const;
    std::string level_caption(const HeatMapData& data) const;
    std::uintmax_t size_limit(const std::string& input) const;
    const FieldRows* transmitter_fields();
    // XMITSTATS.DAT, checked against the manifest's transmitter positions.
    std::vector<PositionStatistics> checked_position_statistics(
        const std::filesystem::path& path) const;

    const PlotOptions& options;
    std::ostream& out;
    std::ostream& err;
    // What the run's files tell: the manifest (nothing without one), the unit of the heat
    // maps, the walls.
    std::optional<RunManifest> manifest;
    FieldConversion conversion;
    std::vector<WallPanel> walls;
    bool walls_known = false;
    // What index.html gathers.
    std::vector<Picture> pictures;
    std::vector<RunFact> facts;
    std::vector<std::string> notes;
    std::vector<std::string> remarks;
    std::vector<std::string> warnings;  // at the top of the page
    std::vector<PageSection> sections;
    bool failed = false;  // a file was refused or an asked-for output could not be made

  private:
    bool walls_loaded_ = false;
    std::optional<NpyFieldFile> transmitter_fields_;
    bool transmitter_fields_loaded_ = false;
};

// "(1.00, 2.00, 1.50) m".
std::string point_text(const Point3& p);

// The same conversion to received power in dBm, whatever unit the heat maps show.
inline FieldConversion dbm_conversion(FieldConversion conversion) {
    conversion.unit = FieldUnit::Dbm;
    return conversion;
}

// The caption's word on a map judged by a level that is not trusted.
inline std::string untrusted_caption(const std::vector<std::string>& warnings) {
    return warnings.empty() ? "" : "; NOT TRUSTWORTHY at this threshold (see the top of the page)";
}

// The facts a result file's comments tell, but for what its picture's caption tells.
inline void keep_run_facts(const std::vector<RunFact>& found, std::vector<RunFact>& facts) {
    for (const RunFact& fact : found)
        if (fact.label != "Field Component") facts.push_back(fact);  // told by each caption
}

template <class Read>
auto PictureRun::load(const std::string& input, const std::string& picture, Read read)
    -> std::optional<decltype(read(std::filesystem::path()))> {
    if (manifest && !manifest->lists(input)) {
        note(input + " was not written by this run (" + kManifest + "): no " + picture + ".");
        forget_picture(picture);
        return std::nullopt;
    }
    const std::filesystem::path path = options.directory / input;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (manifest)
            refuse(input + " is listed in " + kManifest + " but not found: no " + picture +
                   " written.");
        else
            note(input + " not found: no " + picture + ".");
        forget_picture(picture);
        return std::nullopt;
    }
    try {
        checked_file_size(path, input, size_limit(input));
        if (manifest) check_listed_size(path, *manifest->listed(input), size_limit(input));
        return read(path);
    } catch (const MalformedFile& problem) {
        refuse(std::string(problem.what()) + "; no " + picture + " written.");
        forget_picture(picture);
        return std::nullopt;
    }
}

}  // namespace wavix_plot

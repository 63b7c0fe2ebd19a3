/*
 * Plans Wi-Fi access points from the field that each transmitter position gives at the receivers.
 * The request is first checked against the options and the run's manifest, then the coverage per
 * position is built, the positions are chosen or taken as given, and the evaluated plan becomes a
 * table, maps and a section of the page. PictureRun carries the state shared by these steps:
 * options, manifest, walls, messages and sections. A refused request still returns true, while
 * false is kept for an output that could not be written. Position numbers count from 1 in options
 * and manifest, but from 0 inside the coverage.
 */
#include "plot/run/sections.h"

#include <algorithm>
#include <limits>

#include "plot/drawing/svg_writer.h"
#include "plot/model/access_point_plan.h"
#include "plot/model/wifi_channels.h"
#include "plot/page/access_point_pictures.h"

namespace wavix_plot {

namespace fs = std::filesystem;

namespace {

// The level of the access-point plan and of the coverage per position: --level when the heat
// maps are in dBm.
double access_point_level(const PictureRun& tool) {
    // In another unit the number in --level is a field strength, so it is ignored here and -67 dBm
    // applies.
    return tool.options.level && tool.options.unit == FieldUnit::Dbm ? *tool.options.level
                                                                     : kDefaultAccessPointLevelDbm;
}

// Why a plan has fewer access points than --aps asked for.
std::string plan_stopped_text(std::size_t chosen, double level_dbm) {
    const std::string level = number_text("%g", level_dbm) + " dBm";
    if (chosen == 0)
        return "--aps: no candidate position gives any receiver " + level +
               ": no access point chosen.";
    return "--aps: the plan stops at " + std::to_string(chosen) + " access point" +
           (chosen == 1 ? "" : "s") + ": no further position adds a receiver at " + level + ".";
}

// The access points chosen or given on the command line, from XMITFIELDS.npy: aps.csv, the maps
// of the plan and its section of the page.
bool draw_access_points(PictureRun& tool) {
    // Forgotten before the first return, so this also happens when no plan is asked for and on
    // each refusal below.
    const char* const outputs[] = {"aps.csv", "best-server.svg", "sinr.svg", "rate.svg",
                                   "coverage.svg"};
    for (const char* output : outputs) tool.forget_picture(output);
    if (!tool.options.wants_access_points()) return true;
    const char* const needs = "--aps and --ap-positions need ";
    // The negated comparison also catches a wavelength that is not a number, which a test for <= 0
    // would let through.
    if (!tool.manifest || !(tool.manifest->wavelength_m > 0)) {
        tool.refuse(std::string(needs) + kManifest +
                    " (positions, receivers, frequency): no aps.csv.");
        return true;
    }
    if (!tool.manifest->lists(kTransmitterFields)) {
        tool.refuse(std::string(needs) + kTransmitterFields +
                    ", the field of every receiver for every transmitter position, which this run "
                    "did not write (" +
                    kManifest + "): no aps.csv.");
        return true;
    }
    const FieldRows* fields = tool.transmitter_fields();
    if (!fields) return true;  // refused, and said so
    // The run's positions, from the manifest, which the file's shape matched.
    const int positions = static_cast<int>(
        std::min<std::size_t>(fields->row_count(), std::numeric_limits<int>::max()));
    const std::vector<int>& given = tool.options.ap_positions;
    // Only the upper end is tested, because the command line has already refused counts below 1.
    if (tool.options.access_points && *tool.options.access_points > positions) {
        tool.refuse("--aps " + std::to_string(*tool.options.access_points) + ": the run has only " +
                    std::to_string(positions) + " transmitter positions; no aps.csv.");
        return true;
    }
    // With 40 positions, number 40 passes and 41 refuses the whole plan; the numbers left after
    // this loop can be turned into row indices.
    for (const int number : given)
        if (number > positions) {
            tool.refuse("--ap-positions: position " + std::to_string(number) +
                        " is not one of the " + "run's " + std::to_string(positions) +
                        " transmitter positions; no aps.csv.");
            return true;
        }
    const RunManifest& run = *tool.manifest;
    const auto among = [](const std::vector<int>& numbers, int number) {
        return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
    };
    // A given position that the manifest lists as unusable refuses the plan, as the user named it
    // explicitly; for --aps such positions are merely excluded from the choice further down.
    for (const int number : given) {
        const char* where = among(run.transmitters_inside_walls, number) ? "inside a wall"
                            : among(run.transmitters_outside_building, number)
                                ? "outside the building"
                                : nullptr;
        if (where) {
            tool.refuse("--ap-positions: position " + std::to_string(number) + " lies " + where +
                        " (" + kManifest + "); no access point can stand there; no aps.csv.");
            return true;
        }
    }
    // Without --band the band follows from the run's frequency, which is known only once the
    // manifest has been read.
    AccessPointSettings settings{access_point_level(tool), tool.options.noise_dbm,
                                 tool.options.channels,
                                 tool.options.band.value_or(band_of_frequency(run.frequency_mhz))};
    // The command line could make this check only for an explicit --band, so a band derived from
    // the frequency is first tested here.
    if (const std::string beyond = channels_beyond_band(settings.band, settings.channels);
        !beyond.empty()) {
        tool.refuse(beyond +
                    (tool.options.band ? ""
                                       : " (the band of the run's " +
                                             number_text("%g", run.frequency_mhz) + " MHz)") +
                    "; no aps.csv.");
        return true;
    }
    const std::vector<std::string> warnings =
        tool.level_warnings(settings.level_dbm, dbm_conversion(tool.conversion));
    PositionCoverage coverage(*fields, dbm_conversion(tool.conversion), settings.level_dbm);
    // Numbers outside the run's positions are skipped: the index is unsigned, so number 0 would
    // wrap round to a huge row instead of -1.
    for (const std::vector<int>* excluded :
         {&run.transmitters_inside_walls, &run.transmitters_outside_building})
        for (const int number : *excluded)
            if (number >= 1 && number <= positions)
                coverage.exclude(static_cast<std::size_t>(number - 1));
    std::vector<std::size_t> chosen;
    for (const int number : given) chosen.push_back(static_cast<std::size_t>(number - 1));
    // The command line lets --aps and --ap-positions not occur together, so this assignment
    // replaces an empty list and loses no given position.
    if (tool.options.access_points)
        chosen = choose_positions(coverage, static_cast<std::size_t>(*tool.options.access_points));
    const AccessPointPlan plan = evaluate_plan(coverage, chosen, settings);
    std::vector<std::string> plan_notes = warnings;
    // Choosing may end early: 5 asked for and 3 found gives a plan of 3, with the reason on the
    // error stream, in aps.csv and on the page.
    if (tool.options.access_points &&
        chosen.size() < static_cast<std::size_t>(*tool.options.access_points)) {
        const std::string stopped = plan_stopped_text(chosen.size(), settings.level_dbm);
        tool.err << kTool << stopped << '\n';  // not a failure: the plan is what helps
        plan_notes.push_back(stopped);
    }
    std::vector<std::string> comments = plan_notes;
    // The statement about reach is added to the comments of aps.csv only; the page section
    // receives plan_notes, which stay without it.
    if (plan.reachable < plan.counted) comments.push_back(reach_statement(plan, settings));
    if (!tool.write_file("aps.csv", access_points_csv(plan, settings, run, comments))) return false;
    tool.out << kTool << "wrote aps.csv\n";
    AccessPointScene scene;
    // Walls are drawn as seen from above, so they fit over the receivers only when these lie in
    // the xy plane.
    if (run.receivers.plane == "xy") {
        tool.load_walls();
        if (tool.walls_known) scene.walls = &tool.walls;
    }
    scene.run_lines = tool.run_lines("access points from " + std::string(kTransmitterFields));
    scene.level_warnings = warnings;
    const std::vector<AccessPointFigure> figures =
        access_point_figures(coverage, plan, settings, run, scene);
    if (figures.empty())
        tool.note("the run's receivers are no grid: no maps of the access points.");
    for (const AccessPointFigure& figure : figures) {
        // The warnings concern the coverage level, so only the captions of these two maps carry
        // them; those for SINR and rate do not.
        const bool judged = figure.file == "best-server.svg" || figure.file == "coverage.svg";
        if (!tool.emit(figure.file, figure.caption + (judged ? untrusted_caption(warnings) : ""),
                       figure.svg))
            return false;
    }
    // Comes after the maps, so a failed emit leaves no section, whereas receivers that form no
    // grid still get one without maps.
    tool.sections.push_back(access_point_section(plan, settings, run,
                                                 tool.options.access_points
                                                     ? "chosen for coverage, one at a time"
                                                     : "given by --ap-positions",
                                                 plan_notes));
    return true;
}

}  // namespace

// The plan reads XMITFIELDS.npy row by row as it goes: a row that can no longer be read (the
// file changed since it was checked) ends it like a refused file.
bool draw_access_point_plan(PictureRun& tool) {
    try {
        return draw_access_points(tool);
    } catch (const MalformedFile& problem) {
        tool.refuse(std::string(problem.what()) + "; no aps.csv written.");
        // The exception can arrive after aps.csv or some maps were made, so all five names are
        // forgotten again, not just those still to come.
        for (const char* output :
             {"aps.csv", "best-server.svg", "sinr.svg", "rate.svg", "coverage.svg"})
            tool.forget_picture(output);
        return true;
    }
}

}  // namespace wavix_plot

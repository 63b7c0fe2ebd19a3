// What wavix-plot shows of an access-point plan: "aps.csv", the maps of the best server, the
// SINR, the rate and the best-server power over the receiver grid, and a section of the page.
#pragma once

#include <string>
#include <vector>

#include "plot/model/access_point_plan.h"
#include "plot/page/page_section.h"
#include "plot/readers/manifest_reader.h"
#include "plot/readers/walls_reader.h"

namespace wavix_plot {

inline constexpr const char* kTransmitterFields = "XMITFIELDS.npy";

struct AccessPointFigure {
    std::string file;  // "best-server.svg"
    std::string caption;
    std::string svg;
};

// How the pictures are drawn: the walls over a horizontal grid, the title lines about the run.
struct AccessPointScene {
    const std::vector<WallPanel>* walls = nullptr;  // nullptr: no walls drawn
    std::vector<std::string> run_lines;
    // Warnings about the level, drawn on the maps judged by it (best-server.svg, coverage.svg).
    std::vector<std::string> level_warnings;
};

// "1392 of 1440 receivers can be reached by some position at -67 dBm; 97.1 % of those are
// covered."
std::string reach_statement(const AccessPointPlan& plan, const AccessPointSettings& settings);

// "aps.csv": a header row, then per access point its rank, position number (1-based), x, y,
// z (m), channel number, the receivers it serves at or above the level, and the coverage of
// the access points up to it (% of the receivers some candidate reaches); then each of
// `comments` as a line beginning "# ".
std::string access_points_csv(const AccessPointPlan& plan, const AccessPointSettings& settings,
                              const RunManifest& run,
                              const std::vector<std::string>& comments = {});

// best-server.svg, sinr.svg, rate.svg and coverage.svg; none when the run's receivers are no
// grid of columns x rows.
std::vector<AccessPointFigure> access_point_figures(const PositionCoverage& coverage,
                                                    const AccessPointPlan& plan,
                                                    const AccessPointSettings& settings,
                                                    const RunManifest& run,
                                                    const AccessPointScene& scene);

// The section of index.html: the summary, `notes` (warnings, why the plan stopped), the reach
// of the candidates, a row per access point, and the rate table with how it is derived. `how`
// tells how the positions were chosen.
PageSection access_point_section(const AccessPointPlan& plan, const AccessPointSettings& settings,
                                 const RunManifest& run, const std::string& how,
                                 const std::vector<std::string>& notes = {});

}  // namespace wavix_plot

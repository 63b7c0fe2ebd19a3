// What wavix-plot shows of an access-point plan: "aps.csv", the maps of the best server, the
// SINR, the rate and the best-server power over the receiver grid, and a section of the page.
#pragma once

#include <string>
#include <vector>

#include "access_point_plan.h"
#include "manifest_reader.h"
#include "page_section.h"
#include "walls_reader.h"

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
};

// "aps.csv": a header row, then per access point its rank, position number (1-based), x, y,
// z (m), channel, the receivers it serves at or above the level, and the coverage of the
// access points up to it (% of the receivers not inside walls).
std::string access_points_csv(const AccessPointPlan& plan, const RunManifest& run);

// best-server.svg, sinr.svg, rate.svg and coverage.svg; none when the run's receivers are no
// grid of columns x rows.
std::vector<AccessPointFigure> access_point_figures(const PositionCoverage& coverage,
                                                    const AccessPointPlan& plan,
                                                    const AccessPointSettings& settings,
                                                    const RunManifest& run,
                                                    const AccessPointScene& scene);

// The section of index.html: the summary, a row per access point, and the rate table with
// how it is derived. `how` tells how the positions were chosen.
PageSection access_point_section(const AccessPointPlan& plan, const AccessPointSettings& settings,
                                 const RunManifest& run, const std::string& how);

}  // namespace wavix_plot

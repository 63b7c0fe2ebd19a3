// The floor plan in metres, drawn from the run's manifest: the walls seen from above, coloured
// by how they are built with a legend, walls that do not reach the receiver plane (lintels,
// partial-height panels) dashed so that doorways read as open, axes, a scale bar, the
// transmitter and the receivers.
#pragma once

#include <optional>
#include <string>

#include "plot/readers/manifest_reader.h"

namespace wavix_plot {

// The height at which the plan is cut: the receiver grid's z when it lies in a horizontal
// plane, else the height of the first receiver, else of the transmitter; nothing without one.
std::optional<double> plan_cut_height(const RunManifest& run);

// A vertical wall is <rect class="wall"> (with class "open" as well when it does not reach the
// cut height), one legend entry per construction is <g class="legend-entry">, the transmitter
// <g class="transmitter-marker">, the scale bar <g class="scale-bar">. Nothing when the manifest
// lists no wall and no transmitter.
std::optional<std::string> plan_metres_svg(const RunManifest& run);

}  // namespace wavix_plot

// The picture of the floor-plan drawing: every line and circle of "PLAN.LAB" in the drawing's own
// units, V up, with the plan view (lower) and the elevation view (upper) labelled.
#pragma once

#include <string>

#include "plot/readers/plan_reader.h"

namespace wavix_plot {

// Lines are <line class="drawn">, circles <circle class="transmitter">. Needs at least one record.
std::string plan_svg(const PlanDrawing& drawing, const std::string& title);

}  // namespace wavix_plot

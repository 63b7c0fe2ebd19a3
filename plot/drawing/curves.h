// Curve plots of the plot files: the receiver-line curves of "RCVR.RPL" (one polyline per curve,
// linear axes) and the rays of a receiver point (one dot per ray, field on a logarithmic axis).
#pragma once

#include <string>

#include "plot/readers/rpl_reader.h"

namespace wavix_plot {

// Each curve with points is one <polyline class="curve">, with its legend entry.
std::string receiver_curves_svg(const PlotFile& plot);

// Each ray of positive field is one <circle class="ray">; rays of zero field cannot be placed on
// the logarithmic axis and are left out.
std::string rays_svg(const PlotFile& plot);

}  // namespace wavix_plot

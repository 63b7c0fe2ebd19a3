// Exports of a run for other tools: the receivers as CSV (numpy.loadtxt, spreadsheets), the
// transmitter-grid statistics as CSV, and a receiver grid as a VTK XML image (ParaView).
#pragma once

#include <string>
#include <vector>

#include "plot/model/field_units.h"
#include "plot/readers/manifest_reader.h"
#include "plot/readers/rows_reader.h"

namespace wavix_plot {

// "receivers.csv": a header row, then x, y, z (m), |Ex|, |Ey|, |Ez|, Et (V/m), Et (dBuV/m)
// and the received power (dBm, `power` says how); "nan" where there is no field.
std::string receivers_csv(const std::vector<ReceiverRow>& rows, const FieldConversion& power);

// "xmitstats.csv": a header row, then the position, x, y, z and the five levels (dBm, plus the
// receiving antenna gain); "nan" for no field.
std::string statistics_csv(const std::vector<PositionStatistics>& rows, double rx_gain_dbi);

// "et.vti": the grid as VTK ImageData with point arrays Et, Ex, Ey, Ez (V/m), Et_dBuV_per_m and
// P_dBm (-999.99 where there is no field). Needs a grid of columns x rows receivers.
std::string grid_vti(const std::vector<ReceiverRow>& rows, const ReceiverSet& receivers,
                     const FieldConversion& power);

}  // namespace wavix_plot

// Result files of a single-transmitter run: RCVR.DAT, RCVR.RPL, the TBL contour tables
// and the header of the rays file.
#pragma once

#include <functional>
#include <iosfwd>

#include "core/vector_operations.h"
#include "io/fixed_text.h"

namespace THE_RECEIVERS {

// A grid as a TBL contour table lays it out: NUMU columns of NUMV points, column c at
// u = (c-1)*SEPARATION + UST, point r of a column at v = (r-1)*SEPARATION + VST.
struct TBL_GRID {
    int NUMU = 0;
    int NUMV = 0;
    REAL SEPARATION = 0;
    REAL UST = 0;
    REAL VST = 0;
};

// The plot settings that open the title records of every TBL header, from "SQUARE" to
// "TITLE1".
void WRITE_TBL_PLOT_START(std::ostream& out);
// The records that close every TBL header, from "TFLAG" to "END", with the axis titles
// of the grid's plane ("xy", "xz" or "yz").
void WRITE_TBL_PLOT_END(std::ostream& out, const FixedText<2>& plane);
// The data block: per column a record of u alone, then a record (v, value) for each of
// the first count points, point k (1-based, column by column) having value_of(k).
void WRITE_TBL_DATA(std::ostream& out, const TBL_GRID& grid, int count,
                    const std::function<REAL(int)>& value_of);

void WRITE_RECEIVER_FIELDS();
void WRITE_RECEIVER_LINE_OUTPUT();
void WRITE_RECEIVER_GRID_OUTPUT();
void WRITE_RECEIVER_POINT_OUTPUT();
void WRITE_RPL_FILE();
void WRITE_TBL_FILE();
void OPEN_RAYS_FILE();
// Closes the rays file, keeping its contents, and checks that every record reached it;
// nothing when none is open.
void CLOSE_RAYS_FILE();
// Closes the rays file after a stop of the run, without a check.
void RELEASE_RAYS_FILE();
// The open rays file, or nullptr when none is open.
std::ostream* RAYS_FILE();
// Appends one ray to the open rays file: ('A0',E17.7,E15.7) of the path length (m) and
// the field strength (V/m) when rplflag is not 0, else a free-format record of the two.
// Nothing is written when no rays file is open.
void WRITE_DISTANCE_AND_FIELD(REAL pathlen, REAL emag, int rplflag);
void DELETE_RECEIVER_FILES();

}  // namespace THE_RECEIVERS

// Result files of a single-transmitter run: RCVR.DAT, RCVR.RPL, the TBL contour tables
// and the header of the rays file.
#pragma once

#include <iosfwd>

#include "driver/vector_operations.h"

namespace THE_RECEIVERS {

void WRITE_RECEIVER_FIELDS();
void WRITE_RECEIVER_LINE_OUTPUT();
void WRITE_RECEIVER_GRID_OUTPUT();
void WRITE_RECEIVER_POINT_OUTPUT();
void WRITE_RPL_FILE();
void WRITE_TBL_FILE();
void OPEN_RAYS_FILE();
// Closes the rays file, keeping its contents; nothing when none is open.
void CLOSE_RAYS_FILE();
// The open rays file, or nullptr when none is open.
std::ostream* RAYS_FILE();
// Appends one ray to the open rays file: ('A0',E17.7,E15.7) of the path length (m) and
// the field strength (V/m) when rplflag is not 0, else a free-format record of the two.
// Nothing is written when no rays file is open.
void WRITE_DISTANCE_AND_FIELD(REAL pathlen, REAL emag, int rplflag);
void DELETE_RECEIVER_FILES();

}  // namespace THE_RECEIVERS

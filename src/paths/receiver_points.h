// The receivers as the receiver loop takes them: positions only, so that the engine
// needs nothing of the tables and files that hold them.
#pragma once

#include <span>

#include "core/vector_operations.h"

namespace PATH_AND_FIELD_CALCULATION {

struct RECEIVER_POINTS {
    std::span<const Vec3> LOCATIONS;  // receiver i (0-based) is element i, m
    // A grid of NUMU columns of NUMV receivers, column by column (receiver k of column c
    // is c * NUMV + k), which the loop tiles in squares; 0 when the receivers are no grid.
    int NUMU = 0, NUMV = 0;
};

}  // namespace PATH_AND_FIELD_CALCULATION

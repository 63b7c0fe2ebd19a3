// The coefficients of one wall at many cosines of incidence at once: out[i] holds what
// reflection_coefficients / transmission_coefficients give at cosines[i], bit for bit.
// The cosines go through the arithmetic several at a time, in the widest vector
// registers the processor has, which a ray loop with many wall interactions needs: one
// cosine at a time spends most of its time waiting on chains of divisions and roots.
#pragma once

#include <span>

#include "walls/layered_wall.h"
#include "walls/solid_wall.h"

namespace COEFFICIENT_BATCH {

// cosines and out have the same length; any length.
void SOLID(const SOLID_WALL_RECORD& wall, bool transmitted, std::span<const REAL> cosines,
           std::span<WALL_FIELD::COEFFICIENTS> out);
void LAYERED(const LAYERED_WALL_RECORD& wall, bool transmitted, std::span<const REAL> cosines,
             std::span<WALL_FIELD::COEFFICIENTS> out);

}  // namespace COEFFICIENT_BATCH

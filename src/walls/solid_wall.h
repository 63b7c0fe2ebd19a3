// Walls of one homogeneous lossy slab: the wall-type text, initialisation, listing, and
// what the slab does to the field of a ray. (The wall lines are read in scene/wall.h.)
//
// Conventions: time factor e^{+jwt}; a lossy material has the relative permittivity
// EPSR - j*2*ETA_OVER_FOUR_PI*WAVE*SIGMA. DIR is the unit direction of travel of the
// incident ray; the result does not depend on the side the ray comes from.
#pragma once

#include <iosfwd>

#include "io/fixed_text.h"
#include "walls/wall_field.h"
#include "walls/wall_geometry.h"

struct SOLID_WALL_RECORD {
    WALL_GEOMETRY GEOMETRY;
    REAL EPSR = 0;
    REAL SIGMA = 0;  // S/m
    REAL MUR = 0;    // stored; the slab formulas take it as 1
    COMPLEX EPSC{};  // complex relative permittivity at the current frequency
};

namespace THE_SOLID_WALLS {

// Splits "material thickness" (thickness in cm, returned as written).
void GET_SOLID_WALL_INFO(const Text80& text, Name10& material, REAL& thickness);
void SOLID_WALL_INITIALIZATION(SOLID_WALL_RECORD& wall);
void WRITE_SOLID_WALL(const SOLID_WALL_RECORD& wall, std::ostream& listing);

// Replace efield (V/m, the incident field at the wall) by the field reflected by /
// transmitted through the slab, multiple internal reflections included. The
// transmission also takes back the free-space phase exp(+j BETA0 THICKNESS cos) that the
// caller counts along the ray inside the wall. Rays with |dir.NORMAL| < 1e-4 are not
// reflected (efield is left as it is). Pure functions of their arguments, the record
// and BETA0: safe to call from several threads.
void SOLID_REFLECTION_COEFF(const SOLID_WALL_RECORD& wall, const Vec3& dir, CVec3& efield);
void SOLID_TRANSMISSION_COEFF(const SOLID_WALL_RECORD& wall, const Vec3& dir, CVec3& efield);

// The coefficients those routines apply, at cosine of incidence cos_inc (0 <= cos_inc <= 1).
WALL_FIELD::COEFFICIENTS reflection_coefficients(const SOLID_WALL_RECORD& wall, REAL cos_inc);
WALL_FIELD::COEFFICIENTS transmission_coefficients(const SOLID_WALL_RECORD& wall, REAL cos_inc);

}  // namespace THE_SOLID_WALLS

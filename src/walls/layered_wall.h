// Walls of two to seven homogeneous layers: the wall-type text, initialisation, listing,
// and the multilayer reflection and transmission of a ray's field (same conventions as
// the solid walls). (The wall lines are read in scene/wall.h.)
#pragma once

#include <array>
#include <iosfwd>

#include "io/fixed_text.h"
#include "walls/wall_field.h"
#include "walls/wall_geometry.h"

inline constexpr int MAX_LAYERS = 7;

struct LAYERED_WALL_RECORD {
    WALL_GEOMETRY GEOMETRY;  // THICKNESS is the sum of the layers
    int NUM_LAYERS = 0;
    // Layer k (1-based in the text) is element k-1; layer 1 is named first.
    std::array<REAL, MAX_LAYERS> LAYER_THICKNESS{};  // m
    std::array<REAL, MAX_LAYERS> LAYER_EPSR{};
    std::array<REAL, MAX_LAYERS> LAYER_SIGMA{};  // S/m
    std::array<REAL, MAX_LAYERS> LAYER_MUR{};
    std::array<COMPLEX, MAX_LAYERS> LAYER_EPSC{};
};

namespace THE_LAYERED_WALLS {

// Splits "N name1 t1 ... nameN tN" (thicknesses in cm, as written). Stops the run when N
// cannot be read or lies outside 1..7, or when the text holds fewer layers than N.
void GET_LAYERED_WALL_INFO(const Text80& text, int& n, std::array<Name10, MAX_LAYERS>& names,
                           std::array<REAL, MAX_LAYERS>& thicknesses);
void LAYERED_WALL_INITIALIZATION(LAYERED_WALL_RECORD& wall);
void WRITE_LAYERED_WALL(const LAYERED_WALL_RECORD& wall, std::ostream& listing);

// As the solid-wall routines, with the stack taken from layer 1 to layer N whichever face
// the ray meets, each layer's permeability included, and no thickness phase taken back by
// the transmission. Pure; safe to call from several threads.
void LAYERED_REFLECTION_COEFF(const LAYERED_WALL_RECORD& wall, const Vec3& dir, CVec3& efield);
void LAYERED_TRANSMISSION_COEFF(const LAYERED_WALL_RECORD& wall, const Vec3& dir, CVec3& efield);

// The coefficients those routines apply, at cosine of incidence cos_inc (0 <= cos_inc <= 1).
WALL_FIELD::COEFFICIENTS reflection_coefficients(const LAYERED_WALL_RECORD& wall, REAL cos_inc);
WALL_FIELD::COEFFICIENTS transmission_coefficients(const LAYERED_WALL_RECORD& wall, REAL cos_inc);

}  // namespace THE_LAYERED_WALLS

// Named points and materials of the deck.
#pragma once

#include <unordered_map>
#include <vector>

#include "core/vector_operations.h"
#include "io/fixed_text.h"

namespace THE_POINTS {

inline constexpr int MAX_POINTS = 20000;

struct POINT_ENTRY {
    Name10 NAME;
    Vec3 XYZ;
};

struct State {
    std::vector<POINT_ENTRY> XYZPOINT;  // entries 0..NUM_POINTS-1 in definition order
    int NUM_POINTS = 0;
    // Each name's first entry in XYZPOINT: a deck of many points is read in linear time.
    std::unordered_map<Name10, int> ENTRY_OF_NAME;
    Name10 INTERNAL_NAME{"XYZ0000000"};  // last generated point name
};

State& state();
void reset();

void READ_POINT(const DeckLine& line);
void LOOK_UP_COORDS(const Name10& name, REAL& x, REAL& y, REAL& z);
void RETURN_COORDS(const Name10& name, Vec3& xyz);
void ADD_POINT_WITH_NEW_NAME(REAL x, REAL y, REAL z, Name10& name);
void FIND_XY_SIZE(REAL& xmin, REAL& xmax, REAL& ymin, REAL& ymax);

}  // namespace THE_POINTS

namespace THE_MATERIALS {

inline constexpr int MAX_MATERIALS = 100;

struct MATERIAL_ENTRY {
    Name10 NAME;
    REAL EPSR = 0;   // relative permittivity
    REAL SIGMA = 0;  // conductivity, S/m
    REAL MUR = 0;    // relative permeability
    // An ITU_MATERIAL: its kind (ITU_MATERIALS::KINDS), whose formulas give EPSR and SIGMA
    // at any frequency, and the frequency they were evaluated at. -1: a MATERIAL line,
    // whose values hold at every frequency.
    int ITU_KIND = -1;
    REAL ITU_FREQ_MHZ = 0;
};

struct State {
    std::vector<MATERIAL_ENTRY> MATERIAL;
    int NUM_MATERIALS = 0;
};

State& state();
void reset();

void READ_MATERIAL(const DeckLine& line);
void FIND_MATERIAL_PARAMETERS(const Name10& name, REAL& epsr, REAL& sigma, REAL& mur);
// ITU_MATERIAL name kind: a material of the ITU-R P.2040-3 table at the deck's frequency.
void READ_ITU_MATERIAL(const DeckLine& line);
// The parameters of the named material at freq_mhz: an ITU material's formulas evaluated
// there, a MATERIAL line's values unchanged.
void MATERIAL_PARAMETERS_AT(const Name10& name, REAL freq_mhz, REAL& epsr, REAL& sigma,
                            REAL& mur);

}  // namespace THE_MATERIALS

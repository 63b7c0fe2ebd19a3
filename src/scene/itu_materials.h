// Building materials of Recommendation ITU-R P.2040-3 (Table 3): the real relative
// permittivity and the conductivity as power laws of the frequency,
//   eps_r' = a f^b,   sigma = c f^d (S/m),   f in GHz,
// each fitted over a frequency range. The relative permeability is 1.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ITU_MATERIALS {

struct KIND {
    std::string_view NAME;  // as the deck writes it (compared without regard to case)
    double A, B, C, D;
    double LOW_GHZ, HIGH_GHZ;  // the range the fit was made over
};

inline constexpr int NUM_KINDS = 15;
extern const std::array<KIND, NUM_KINDS> KINDS;

// The kind named by word, case-insensitively; -1 when there is none.
int FIND_KIND(std::string_view word);

struct PARAMETERS {
    double EPSR;   // real relative permittivity
    double SIGMA;  // conductivity, S/m
};

// The formula at f_ghz (also outside the fitted range).
PARAMETERS EVALUATE(const KIND& kind, double f_ghz);
bool IN_RANGE(const KIND& kind, double f_ghz);

// "vacuum, concrete, ..., wet_ground": the kinds in table order.
std::string KIND_LIST();

}  // namespace ITU_MATERIALS

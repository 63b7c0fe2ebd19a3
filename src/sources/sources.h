// The transmitting antenna: power, position, isotropic level and cutoff, and its
// radiated far field (a half-wave dipole or an imported pattern).
//
// Fields are complex peak amplitudes in V/m, time factor e^{+jwt}: a wave that travels
// a distance R carries e^{-j*BETA0*R}.
#pragma once

#include <array>

#include "core/vector_operations.h"
#include "io/fixed_text.h"

namespace SOURCE_BASE_CLASS {

struct State {
    REAL SOURCE_POWER = 0;  // radiated power, mW
    Vec3 SOURCE_LOCATION;   // m
    REAL EISO = 0;          // peak field at 1 m of an isotropic radiator, V/m
};

State& state();
void reset();

void READ_SOURCE_POWER(const DeckLine& line);
void READ_SOURCE_LOCATION(const DeckLine& line);
// EISO and ECUTOFF, the threshold report and the pause.
void SET_CUTOFF_FIELD_STRENGTH();

}  // namespace SOURCE_BASE_CLASS

namespace DIPOLE_SOURCE_CLASS {

struct State {
    Vec3 DIPOLE_UNIT_VECTOR;
    REAL DIPOLE_CURRENT = 0;      // A, peak feed current radiating SOURCE_POWER
    COMPLEX DIPOLE_FIELD_FACTOR;  // j*eta0*I/(2 pi)
};

State& state();
void reset();

void READ_DIPOLE_SOURCE(const DeckLine& line);
void INITIALIZE_DIPOLE_SOURCE();
void FIND_CURRENT_LOOP();
void FIND_DIPOLE_FIELD(const Vec3& point, CVec3& efield);
void FIND_NORMED_DIPOLE_FIELD(const Vec3& point, CVec3& efield, REAL& r);

}  // namespace DIPOLE_SOURCE_CLASS

namespace IMPORTED_SOURCE_CLASS {

inline constexpr int NUM_THETA = 21;
inline constexpr int NUM_PHI = 73;

struct State {
    Name14 SOLUTION_FILE_NAME;
    std::array<REAL, NUM_THETA> RP_EXPECTED{};
    // Element [k][n] (0-based) is theta = RP_EXPECTED[k], phi = 5*n degrees.
    std::array<std::array<COMPLEX, NUM_PHI>, NUM_THETA> ETHETA_IN{};
    std::array<std::array<COMPLEX, NUM_PHI>, NUM_THETA> EPHI_IN{};
    REAL UNSCALED_RADIATED_POWER = 0;  // W
    REAL FIELD_SCALE_FACTOR = 0;
};

State& state();
void reset();

void READ_IMPORTED_SOURCE(const DeckLine& line);
void INITIALIZE_IMPORTED_SOURCE();
void FIND_IMPORTED_SOURCE_FIELD(const Vec3& point, CVec3& efield);
void FIND_NORMED_IMPORTED_SOURCE_FIELD(const Vec3& point, CVec3& efield, REAL& r);
void FIND_FIELD_COMPONENTS(REAL theta, REAL phi, COMPLEX& eth, COMPLEX& eph);
void RANGLE_INTERPOLATION(REAL x1, COMPLEX c1, REAL x2, COMPLEX c2, REAL x, COMPLEX& c);
void REAL_LINEAR(REAL x1, REAL y1, REAL x2, REAL y2, REAL x, REAL& y);
void ARCTAN_RAD(REAL x, REAL y, REAL& angle);

}  // namespace IMPORTED_SOURCE_CLASS

namespace ALL_SOURCES_CLASS {

struct State {
    int ISOURCE_TYPE = 0;  // 0 none, 1 dipole, 2 imported pattern
};

State& state();
void reset();

void INITIALIZE_SOURCE();
// Free-space field at point, spreading and phase included.
void FIND_SOURCE_FIELD(const Vec3& point, CVec3& efield);
// The direction-dependent part only (field times R*e^{+j*BETA0*R}), and R.
void FIND_NORMED_SOURCE_FIELD(const Vec3& point, CVec3& efield, REAL& r);

}  // namespace ALL_SOURCES_CLASS

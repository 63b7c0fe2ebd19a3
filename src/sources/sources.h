// The transmitting antenna: power, position, isotropic level and cutoff, and its
// radiated far field (a half-wave dipole or an imported pattern).
//
// Fields are complex peak amplitudes in V/m, time factor e^{+jwt}: a wave that travels
// a distance R carries e^{-j*BETA0*R}.
#pragma once

#include <array>
#include <optional>
#include <string>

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
// The cutoff field (V/m) of a threshold of threshold_db below the isotropic level EISO.
REAL CUTOFF_FIELD(REAL threshold_db);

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
// The largest magnitude of the normed field over all directions, V/m at 1 m: the pattern
// cos((pi/2) cos t)/sin t peaks at 1 broadside, so it is |DIPOLE_FIELD_FACTOR|.
double PEAK_NORMED_DIPOLE_FIELD();
// The half-wave dipole's gain broadside, dBi.
inline constexpr double PEAK_GAIN_DBI = 2.15;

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
    REAL FILE_FREQUENCY = 0;  // MHz, the file's FREQUENCY line
    // What the lines before FREQUENCY say about the antenna, when the converter wrote them
    // (" wavix-pattern source: ", " wavix-pattern mounting: ", " wavix-pattern peak gain: "
    // and the value): empty, or no gain, when the file does not say.
    std::string PATTERN_SOURCE, PATTERN_MOUNTING;
    std::optional<double> PATTERN_PEAK_GAIN_DBI;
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
// An upper bound of the magnitude of the normed field over all directions, V/m at 1 m.
// The pattern's magnitudes are interpolated linearly between the tabulated ones, so each
// component stays within its largest tabulated magnitude, and theta-hat and phi-hat are
// orthogonal: FIELD_SCALE_FACTOR * sqrt(max|E_theta|^2 + max|E_phi|^2).
double PEAK_NORMED_IMPORTED_FIELD();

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
// The largest magnitude FIND_NORMED_SOURCE_FIELD gives in any direction (V/m at 1 m; an
// upper bound for an imported pattern); 0 without a source.
double PEAK_NORMED_SOURCE_FIELD();

}  // namespace ALL_SOURCES_CLASS

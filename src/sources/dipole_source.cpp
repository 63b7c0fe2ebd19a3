#include <cmath>
#include <complex>

#include "core/basic_problem_data.h"
#include "io/console.h"
#include "io/records.h"
#include "sources/sources.h"

namespace DIPOLE_SOURCE_CLASS {

using VECTOR_OPERATIONS::CROSS;
using VECTOR_OPERATIONS::DOT;
using VECTOR_OPERATIONS::MAG;

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

void READ_DIPOLE_SOURCE(const DeckLine& line) {
    // A slash in the list leaves the components not yet read as they were.
    Vec3 axis = state().DIPOLE_UNIT_VECTOR;
    if (!RECORDS::READ_LIST(line.view(), 15, 80, axis.x, axis.y, axis.z)) {
        CONSOLE::FATAL(
            {RECORDS::FREE("Fatal error! Cannot read input line:"), RECORDS::FREE(line)});
    }
    const REAL length = MAG(axis);
    if (length == 0.0f) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal error: the dipole polarization unit vector"),
                        RECORDS::FREE("cannot be of zero length...")});
    }
    state().DIPOLE_UNIT_VECTOR = {axis.x / length, axis.y / length, axis.z / length};
}

void INITIALIZE_DIPOLE_SOURCE() {
    FIND_CURRENT_LOOP();
}

void FIND_CURRENT_LOOP() {
    State& s = state();
    const REAL eta0 = BASIC_PROBLEM_DATA::state().ETA0;
    const REAL power = SOURCE_BASE_CLASS::state().SOURCE_POWER;
    // A half-wave dipole fed with peak current I radiates P = 0.609*eta0*I^2/(2 pi)
    // (about 36.5*I^2 W); the power is given in mW.
    s.DIPOLE_CURRENT = std::sqrt(power * 6.283185f * 0.001f / (eta0 * 0.609f));
    s.DIPOLE_FIELD_FACTOR = COMPLEX(0.0f, s.DIPOLE_CURRENT * eta0 / 6.283185f);
}

// E*R*e^{+j*beta0*R} = j*eta0*I/(2 pi) * cos((pi/2)*cos(theta))/sin(theta) along theta-hat,
// theta measured from the dipole's axis. Zero at the source point and on the axis.
void FIND_NORMED_DIPOLE_FIELD(const Vec3& point, CVec3& efield, REAL& r) {
    const State& s = state();
    const Vec3 d = point - SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    r = MAG(d);
    efield = CVec3{};
    if (r == 0.0f) return;

    const Vec3 rhat{d.x / r, d.y / r, d.z / r};
    const Vec3& axis = s.DIPOLE_UNIT_VECTOR;
    const REAL cos_theta = DOT(rhat, axis);
    // Rounding can push cos^2 a hair above 1 on the axis: that is the axis too.
    const REAL sin_squared = 1.0f - cos_theta * cos_theta;
    if (!(sin_squared > 0.0f)) return;
    const REAL sin_theta = std::sqrt(sin_squared);
    if (sin_theta < 0.000001f) return;

    const REAL pattern = std::cos(BASIC_PROBLEM_DATA::state().PI2 * cos_theta) / sin_theta;
    const COMPLEX amplitude = pattern * s.DIPOLE_FIELD_FACTOR;

    const Vec3 cross = CROSS(rhat, axis);
    const REAL cross_length = MAG(cross);
    // rhat along the axis to the last bit while cos(theta) rounds below 1: still the axis.
    if (!(cross_length > 0.0f)) return;
    const Vec3 phi_hat{cross.x / cross_length, cross.y / cross_length, cross.z / cross_length};
    // Unit vector of increasing polar angle: for the axis +z and rhat +x it is -z.
    const Vec3 theta_hat = cos_theta * CROSS(axis, phi_hat) - sin_theta * axis;

    efield = {amplitude * theta_hat.x, amplitude * theta_hat.y, amplitude * theta_hat.z};
}

// The normed field with the spherical spreading and the phase of the distance:
// E = F(rhat)*e^{-j*beta0*R}/R. Zero at the source point itself.
void FIND_DIPOLE_FIELD(const Vec3& point, CVec3& efield) {
    REAL r = 0;
    FIND_NORMED_DIPOLE_FIELD(point, efield, r);
    if (r == 0.0f) return;
    const COMPLEX phase = std::exp(COMPLEX(0.0f, -BASIC_PROBLEM_DATA::state().BETA0 * r));
    efield = {efield.x * phase / r, efield.y * phase / r, efield.z * phase / r};
}

double PEAK_NORMED_DIPOLE_FIELD() {
    return std::abs(std::complex<double>(state().DIPOLE_FIELD_FACTOR));
}

}  // namespace DIPOLE_SOURCE_CLASS

// What solid and layered walls share: the complex permittivity of a lossy material and
// the projection of a ray's field on the two polarisations of a wall interaction.
#pragma once

#include <cmath>

#include "core/basic_problem_data.h"
#include "core/vector_operations.h"

namespace WALL_FIELD {

// Complex relative permittivity at the current wavelength, time factor e^{+jwt}:
//   eps_c = EPSR - j * 2 * ETA_OVER_FOUR_PI * WAVE * SIGMA     (= EPSR - j sigma/(w eps0))
// SIGMA in S/m.
inline COMPLEX complex_permittivity(REAL epsr, REAL sigma) {
    const BASIC_PROBLEM_DATA::State& c = BASIC_PROBLEM_DATA::state();
    return {epsr, -(2.0f * c.ETA_OVER_FOUR_PI * c.WAVE * sigma)};
}

// exp(+j beta0 d C) for a wall of thickness d crossed at cosine of incidence C. The caller
// counts the ray's phase over its whole unfolded length, the wall's thickness included, so
// a transmission coefficient referenced to the straight air path takes that free-space
// phase back: solid and layered walls alike.
inline COMPLEX air_path_phase(REAL thickness, REAL cos_inc) {
    const REAL phase = BASIC_PROBLEM_DATA::state().BETA0 * thickness * cos_inc;
    REAL sine, cosine;
    ::sincosf(phase, &sine, &cosine);
    return {cosine, sine};
}

// The perpendicular and parallel coefficients of one wall at one angle of incidence.
struct COEFFICIENTS {
    COMPLEX PERP, PAR;
};

// Rays closer to the wall's plane than this cosine of incidence are not reflected.
inline constexpr REAL GRAZING_COS = 0.0001f;

// Applies the perpendicular and parallel coefficients of a wall to the field of a ray:
//   p     = unit(dir x normal)   (perpendicular to the plane of incidence),
//   q_in  = p x dir,
//   q_out = p x d_r for a reflection (d_r = dir - 2 (normal.dir) normal), q_in otherwise,
//   E'    = (c_perp (E.p)) p + (c_par (E.q_in)) q_out.
// At normal incidence the plane of incidence is undefined and p is taken from the wall's
// orientation: (0,1,0) for a wall normal to x, (1,0,0) otherwise. The field component
// along dir is dropped. The sign of normal does not matter: p and q enter twice.
inline void update_field(const Vec3& normal, const Vec3& dir, COMPLEX c_perp, COMPLEX c_par,
                         bool reflected, CVec3& efield) {
    using namespace VECTOR_OPERATIONS;
    Vec3 p = CROSS(dir, normal);
    const REAL m = MAG(p);
    if (m < 0.000001f) {
        p = std::fabs(normal.x) > 0.1f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    } else {
        p = {p.x / m, p.y / m, p.z / m};
    }
    const Vec3 q_in = CROSS(p, dir);
    Vec3 q_out = q_in;
    if (reflected) {
        const REAL twice_c = 2.0f * DOT(normal, dir);
        q_out = CROSS(p, dir - twice_c * normal);
    }

    const COMPLEX e_perp = c_perp * CDOT(efield, p);
    const COMPLEX e_par = c_par * CDOT(efield, q_in);
    efield.x = e_perp * p.x + e_par * q_out.x;
    efield.y = e_perp * p.y + e_par * q_out.y;
    efield.z = e_perp * p.z + e_par * q_out.z;
}

// The cosine of incidence of a ray of direction dir on a wall with this normal.
inline REAL cos_of_incidence(const Vec3& normal, const Vec3& dir) {
    return std::fabs(VECTOR_OPERATIONS::DOT(dir, normal));
}

// Whether a ray meeting a wall at this cosine of incidence is reflected by it.
inline bool reflects(REAL cos_inc) {
    return !(cos_inc < GRAZING_COS);
}

// The reflection of a wall whose coefficients at cosine of incidence C are
// coefficients_at(C), applied to the field of a ray: grazing rays pass unchanged.
template <class CoefficientsAt>
inline void reflect(const Vec3& normal, const Vec3& dir, CVec3& efield,
                    CoefficientsAt coefficients_at) {
    const REAL c = cos_of_incidence(normal, dir);
    if (!reflects(c)) return;
    const COEFFICIENTS k = coefficients_at(c);
    update_field(normal, dir, k.PERP, k.PAR, true, efield);
}

// The transmission of such a wall applied to the field of a ray.
template <class CoefficientsAt>
inline void transmit(const Vec3& normal, const Vec3& dir, CVec3& efield,
                     CoefficientsAt coefficients_at) {
    const COEFFICIENTS k = coefficients_at(cos_of_incidence(normal, dir));
    update_field(normal, dir, k.PERP, k.PAR, false, efield);
}

}  // namespace WALL_FIELD

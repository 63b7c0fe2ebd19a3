// What solid and layered walls share: the complex permittivity of a lossy material and
// the projection of a ray's field on the two polarisations of a wall interaction.
#pragma once

#include <cmath>

#include "core/basic_problem_data.h"
#include "core/vector_operations.h"
#include "walls/lanes.h"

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

// A wall interaction: the wall's normal, the ray's unit direction, and whether the wall
// reflects the ray (or lets it through).
struct INTERACTION {
    Vec3 NORMAL, DIR;
    bool REFLECTED = false;
};

// The unit vectors a wall's coefficients act along:
//   p     = unit(dir x normal)   (perpendicular to the plane of incidence),
//   q_in  = p x dir,
//   q_out = p x d_r for a reflection (d_r = dir - 2 (normal.dir) normal), q_in otherwise.
// At normal incidence the plane of incidence is undefined and p is taken from the wall's
// orientation: (0,1,0) for a wall normal to x, (1,0,0) otherwise. The sign of normal
// does not matter: p and q enter the field twice.
struct BASIS {
    Vec3 P, Q_IN, Q_OUT;
};

// The basis of one interaction (R = float) or of several (R = LANES::REALS), the
// products summed in double and rounded once as VECTOR_OPERATIONS does.
template <class R>
struct VECTOR_LANES {
    R x, y, z;
};

template <class R>
LANES_INLINE VECTOR_LANES<R> cross_lanes(const VECTOR_LANES<R>& a, const VECTOR_LANES<R>& b) {
    using namespace LANES;
    return {narrowed(widened(a.y) * widened(b.z) - widened(a.z) * widened(b.y)),
            narrowed(widened(a.z) * widened(b.x) - widened(a.x) * widened(b.z)),
            narrowed(widened(a.x) * widened(b.y) - widened(a.y) * widened(b.x))};
}

template <class R>
LANES_INLINE R dot_lanes(const VECTOR_LANES<R>& a, const VECTOR_LANES<R>& b) {
    using namespace LANES;
    return narrowed(widened(a.x) * widened(b.x) + widened(a.y) * widened(b.y) +
                    widened(a.z) * widened(b.z));
}

template <class R, class M>
LANES_INLINE VECTOR_LANES<R> select_lanes(M m, const VECTOR_LANES<R>& a,
                                          const VECTOR_LANES<R>& b) {
    using LANES::select;
    return {select(m, a.x, b.x), select(m, a.y, b.y), select(m, a.z, b.z)};
}

template <class R>
struct BASIS_LANES {
    VECTOR_LANES<R> p, q_in, q_out;
};

template <class R, class M>
LANES_INLINE BASIS_LANES<R> basis_lanes(const VECTOR_LANES<R>& normal, const VECTOR_LANES<R>& dir,
                                        M reflected) {
    using namespace LANES;
    VECTOR_LANES<R> p = cross_lanes(dir, normal);
    const R m = narrowed(sqrt_lanes(widened(p.x) * widened(p.x) + widened(p.y) * widened(p.y) +
                                    widened(p.z) * widened(p.z)));
    const R zero = broadcast<R>(0.0f), one = broadcast<R>(1.0f);
    const auto normal_to_x = abs_lanes(normal.x) > 0.1f;
    const VECTOR_LANES<R> fixed{select(normal_to_x, zero, one), select(normal_to_x, one, zero),
                                zero};
    p = select_lanes(m < 0.000001f, fixed, VECTOR_LANES<R>{p.x / m, p.y / m, p.z / m});
    const VECTOR_LANES<R> q_in = cross_lanes(p, dir);
    const R twice_c = 2.0f * dot_lanes(normal, dir);
    const VECTOR_LANES<R> d_r{dir.x - twice_c * normal.x, dir.y - twice_c * normal.y,
                              dir.z - twice_c * normal.z};
    return {p, q_in, select_lanes(reflected, cross_lanes(p, d_r), q_in)};
}

inline BASIS basis(const INTERACTION& w) {
    auto lanes = [](const Vec3& v) { return VECTOR_LANES<float>{v.x, v.y, v.z}; };
    auto vec = [](const VECTOR_LANES<float>& v) { return Vec3{v.x, v.y, v.z}; };
    const BASIS_LANES<float> b = basis_lanes(lanes(w.NORMAL), lanes(w.DIR), w.REFLECTED);
    return {vec(b.p), vec(b.q_in), vec(b.q_out)};
}

// Applies the perpendicular and parallel coefficients of a wall to the field of a ray:
//   E' = (c_perp (E.p)) p + (c_par (E.q_in)) q_out.
// The field component along the ray is dropped.
inline void apply_coefficients(const BASIS& b, COMPLEX c_perp, COMPLEX c_par, CVec3& efield) {
    using VECTOR_OPERATIONS::CDOT;
    const COMPLEX e_perp = c_perp * CDOT(efield, b.P);
    const COMPLEX e_par = c_par * CDOT(efield, b.Q_IN);
    efield.x = e_perp * b.P.x + e_par * b.Q_OUT.x;
    efield.y = e_perp * b.P.y + e_par * b.Q_OUT.y;
    efield.z = e_perp * b.P.z + e_par * b.Q_OUT.z;
}

inline void update_field(const Vec3& normal, const Vec3& dir, COMPLEX c_perp, COMPLEX c_par,
                         bool reflected, CVec3& efield) {
    apply_coefficients(basis({normal, dir, reflected}), c_perp, c_par, efield);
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

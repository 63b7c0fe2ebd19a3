// Solid walls: one homogeneous slab. The wall-type text, the permittivity at the run's
// frequency, the listing block, and the slab coefficients.
#include "walls/solid_wall.h"

#include <cmath>
#include <ostream>
#include <utility>

#include "core/basic_problem_data.h"
#include "io/console.h"
#include "io/records.h"
#include "walls/fast_complex.h"
#include "walls/wall_field.h"

namespace THE_SOLID_WALLS {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Single-interface Fresnel coefficients of the slab's faces, seen from free space:
//   S = sqrt(eps_c - sin^2), Gperp = (C - S)/(C + S), Gpar = (eps_c C - S)/(eps_c C + S),
// with C = cos of the angle of incidence and the principal root (Re S >= 0, so that
// e^{-j beta0 d S} decays in a lossy slab).
struct Interface {
    COMPLEX s, g_perp, g_par;
};

inline Interface interface_coefficients(COMPLEX epsc, REAL cos_inc) {
    using FAST_COMPLEX::divide;
    Interface f;
    f.s = FAST_COMPLEX::sqrt(epsc - (1.0f - cos_inc * cos_inc));
    f.g_perp = divide(cos_inc - f.s, cos_inc + f.s);
    const COMPLEX ec = epsc * cos_inc;
    f.g_par = divide(ec - f.s, ec + f.s);
    return f;
}

// R = G (1 - P) / (1 - G^2 P) of one polarisation.
inline COMPLEX slab_reflection(COMPLEX g, COMPLEX one_minus_p, COMPLEX p) {
    return FAST_COMPLEX::divide(g * one_minus_p, 1.0f - g * g * p);
}

// T = Q (1 - G)(1 + G) / (1 - G^2 Q^2) of one polarisation.
inline COMPLEX slab_transmission(COMPLEX g, COMPLEX q, COMPLEX q2) {
    return FAST_COMPLEX::divide(q * ((1.0f - g) * (1.0f + g)), 1.0f - g * g * q2);
}

}  // namespace

void GET_SOLID_WALL_INFO(const Text80& text, Name10& material, REAL& thickness) {
    const std::string_view t = text.view();
    std::size_t first = 0;
    while (first < t.size() && is_blank(t[first])) ++first;
    std::size_t end = first;
    while (end < t.size() && !is_blank(t[end])) ++end;

    // The thickness is read from the column after the material word to column 80; a text
    // with no word, or a word that runs to column 80, leaves nothing to read.
    REAL value = thickness;
    const bool found = first < t.size();
    if (!found || !RECORDS::READ_LIST(t, int(end) + 1, 80, value)) {
        CONSOLE::FATAL(
            {RECORDS::FREE("Fatal error reading a wall definition."), RECORDS::FREE(text)});
    }
    material = Name10(t.substr(first, end - first));
    thickness = value;
}

void SOLID_WALL_INITIALIZATION(SOLID_WALL_RECORD& wall) {
    WALL::INITIALIZE_WALL_GEOMETRY(wall.GEOMETRY);
    wall.EPSC = WALL_FIELD::complex_permittivity(wall.EPSR, wall.SIGMA);
}

void WRITE_SOLID_WALL(const SOLID_WALL_RECORD& wall, std::ostream& listing) {
    listing << RECORDS::FREE() << '\n' << RECORDS::FREE("Solid wall:") << '\n';
    WALL::WRITE_WALL_GEOMETRY(wall.GEOMETRY, listing);
}

// Slab reflection with every internal bounce, P = exp(-j 2 beta0 d S):
//   R = G (1 - P) / (1 - G^2 P)   for each polarisation.
WALL_FIELD::COEFFICIENTS reflection_coefficients(const SOLID_WALL_RECORD& wall, REAL cos_inc) {
    const Interface f = interface_coefficients(wall.EPSC, cos_inc);
    const REAL beta0 = BASIC_PROBLEM_DATA::state().BETA0;
    const COMPLEX p = FAST_COMPLEX::exp_minus_j(2.0f * beta0 * wall.GEOMETRY.THICKNESS, f.s);
    const COMPLEX one_minus_p = 1.0f - p;
    return {slab_reflection(f.g_perp, one_minus_p, p), slab_reflection(f.g_par, one_minus_p, p)};
}

// Slab transmission with every internal bounce, Q = exp(-j beta0 d S):
//   T = Q (1 - G)(1 + G) / (1 - G^2 Q^2),
// times exp(+j beta0 d C), which takes back the free-space phase the caller counts over
// the wall's thickness along the ray.
WALL_FIELD::COEFFICIENTS transmission_coefficients(const SOLID_WALL_RECORD& wall, REAL cos_inc) {
    const Interface f = interface_coefficients(wall.EPSC, cos_inc);
    const REAL beta_d = BASIC_PROBLEM_DATA::state().BETA0 * wall.GEOMETRY.THICKNESS;
    const COMPLEX q = FAST_COMPLEX::exp_minus_j(beta_d, f.s);
    const COMPLEX q2 = q * q;
    COMPLEX t_perp = slab_transmission(f.g_perp, q, q2);
    COMPLEX t_par = slab_transmission(f.g_par, q, q2);
    const COMPLEX thickness_factor = WALL_FIELD::air_path_phase(wall.GEOMETRY.THICKNESS, cos_inc);
    t_perp *= thickness_factor;
    t_par *= thickness_factor;
    return {t_perp, t_par};
}

void SOLID_REFLECTION_COEFF(const SOLID_WALL_RECORD& wall, const Vec3& dir, CVec3& efield) {
    WALL_FIELD::reflect(wall.GEOMETRY.NORMAL, dir, efield,
                        [&wall](REAL c) { return reflection_coefficients(wall, c); });
}

void SOLID_TRANSMISSION_COEFF(const SOLID_WALL_RECORD& wall, const Vec3& dir, CVec3& efield) {
    WALL_FIELD::transmit(wall.GEOMETRY.NORMAL, dir, efield,
                         [&wall](REAL c) { return transmission_coefficients(wall, c); });
}

}  // namespace THE_SOLID_WALLS

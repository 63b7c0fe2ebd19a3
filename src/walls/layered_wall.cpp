// Layered walls: a stack of homogeneous layers. Reading of a layered wall type's text,
// the permittivities at the run's frequency, the listing
// block, and the multilayer coefficients.
#include "walls/layered_wall.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <utility>

#include "core/basic_problem_data.h"
#include "io/console.h"
#include "io/records.h"
#include "walls/fast_complex.h"
#include "walls/wall_field.h"

namespace THE_LAYERED_WALLS {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Interface coefficients from medium a into medium b of a stack, both polarisations.
struct Interface {
    COMPLEX r_perp, r_par, t_perp, t_par;
};

// Everything the two recursions need: the one-way phase factor of every layer, its
// square, and the coefficients of its N + 1 interfaces. Media 0 and N + 1 are free space.
struct Stack {
    int n = 0;
    std::array<COMPLEX, MAX_LAYERS> phase{};          // P_k = exp(-j d_k K_k), k = 1..n
    std::array<COMPLEX, MAX_LAYERS> phase_squared{};  // P_k^2
    std::array<Interface, MAX_LAYERS + 1> face{};     // face[m]: from medium m into m + 1
};

// num / den of an interface reflection. The denominator vanishes only when both
// wavenumbers do: at grazing incidence between two media of one material (an air layer
// beside free space), which meet at no interface and reflect nothing.
inline COMPLEX interface_ratio(COMPLEX num, COMPLEX den) {
    if (den == COMPLEX(0.0f, 0.0f)) return {0.0f, 0.0f};
    return FAST_COMPLEX::divide(num, den);
}

// Interface coefficients from the media's normalised wavenumbers K_i = sqrt(mu_i eps_i - s2):
//   r_perp = (mu2 K1 - mu1 K2) / (mu1 K2 + mu2 K1)
//   r_par  = (eps2 K1 - eps1 K2) / (eps1 K2 + eps2 K1)
//   t = 1 + r for both.
inline void interface_from_k(COMPLEX eps1, REAL mu1, COMPLEX k1, COMPLEX eps2, REAL mu2, COMPLEX k2,
                             Interface& f) {
    f.r_perp = interface_ratio(mu2 * k1 - mu1 * k2, mu1 * k2 + mu2 * k1);
    f.r_par = interface_ratio(eps2 * k1 - eps1 * k2, eps1 * k2 + eps2 * k1);
    f.t_perp = 1.0f + f.r_perp;
    f.t_par = 1.0f + f.r_par;
}

// One medium of a stack: its material and its normalised wavenumber.
struct Medium {
    COMPLEX eps;
    REAL mu = 1.0f;
    COMPLEX k;
    REAL thickness = 0.0f;  // m; 0 for the free space on either side
};

// The same material, to the last bit (a wall type repeats a layer's material: drywall).
inline bool same_bits(REAL a, REAL b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
inline bool same_material(const Medium& a, const Medium& b) {
    return same_bits(a.eps.real(), b.eps.real()) && same_bits(a.eps.imag(), b.eps.imag()) &&
           same_bits(a.mu, b.mu);
}

// Fills the stack for a ray whose cosine of incidence is cos_inc:
//   K_k = beta0 sqrt(mur_k eps_k - sin^2),   P_k = exp(-j d_k K_k).
// Each medium's root is taken once and serves both its phase factor and its interfaces.
// A layer of a material met before reuses that root (and its phase factor when the
// thickness is the same too), and an interface met before in either direction reuses its
// reflection coefficients (r changes sign when the two media swap): the values are the
// ones the full computation gives, bit for bit.
inline void build_stack(const LAYERED_WALL_RECORD& wall, REAL cos_inc, Stack& stack) {
    // A record with no layer, or more than it holds, never comes from the readers;
    // clamping keeps a damaged record inside its arrays.
    const int n = std::clamp(wall.NUM_LAYERS, 1, MAX_LAYERS);
    stack.n = n;
    const REAL s2 = 1.0f - cos_inc * cos_inc;
    const REAL beta0 = BASIC_PROBLEM_DATA::state().BETA0;
    const COMPLEX free_eps(1.0f, 0.0f);
    const Medium free_space{free_eps, 1.0f, FAST_COMPLEX::sqrt(1.0f * free_eps - s2), 0.0f};

    std::array<Medium, MAX_LAYERS + 2> media;
    media[0] = free_space;
    media[n + 1] = free_space;
    for (int m = 1; m <= n; ++m) {
        Medium& layer = media[m];
        layer.eps = wall.LAYER_EPSC[m - 1];
        layer.mu = wall.LAYER_MUR[m - 1];
        layer.thickness = wall.LAYER_THICKNESS[m - 1];
        int earlier = 1;
        while (earlier < m && !same_material(media[earlier], layer)) ++earlier;
        if (earlier < m) {
            layer.k = media[earlier].k;
        } else {
            layer.k = FAST_COMPLEX::sqrt(layer.mu * layer.eps - s2);
        }
        if (earlier < m && same_bits(media[earlier].thickness, layer.thickness)) {
            stack.phase[m - 1] = stack.phase[earlier - 1];
            stack.phase_squared[m - 1] = stack.phase_squared[earlier - 1];
        } else {
            const COMPLEX kz = beta0 * layer.k;
            const COMPLEX p = FAST_COMPLEX::exp(
                COMPLEX(layer.thickness * kz.imag(), -(layer.thickness * kz.real())));  // -j d kz
            stack.phase[m - 1] = p;
            stack.phase_squared[m - 1] = p * p;
        }
    }

    for (int m = 0; m <= n; ++m) {
        const Medium& from = media[m];
        const Medium& into = media[m + 1];
        Interface& f = stack.face[m];
        int earlier = 0;
        bool reversed = false;
        for (; earlier < m; ++earlier) {
            const Medium& a = media[earlier];
            const Medium& b = media[earlier + 1];
            if (same_material(a, from) && same_material(b, into)) break;
            if (!same_material(from, into) && same_material(a, into) && same_material(b, from)) {
                reversed = true;
                break;
            }
        }
        if (earlier == m) {
            interface_from_k(from.eps, from.mu, from.k, into.eps, into.mu, into.k, f);
        } else if (!reversed) {
            f = stack.face[earlier];
        } else {
            f.r_perp = -stack.face[earlier].r_perp;
            f.r_par = -stack.face[earlier].r_par;
            f.t_perp = 1.0f + f.r_perp;
            f.t_par = 1.0f + f.r_par;
        }
    }
}

// Both polarisations are carried through each recursion side by side: the two chains of
// divisions are independent and overlap.
struct Polarisations {
    COMPLEX perp, par;
};

// Reflection of the stack seen from medium 0, built up from the last interface:
//   G <- (r(m-1,m) + G P_m^2) / (1 + r(m-1,m) G P_m^2),  m = N .. 1.
inline Polarisations stack_reflection(const Stack& s) {
    using FAST_COMPLEX::divide;
    COMPLEX g_perp = s.face[s.n].r_perp, g_par = s.face[s.n].r_par;
    for (int m = s.n; m >= 1; --m) {
        const COMPLEX p2 = s.phase_squared[m - 1];
        const Interface& f = s.face[m - 1];
        const COMPLEX gp2_perp = g_perp * p2, gp2_par = g_par * p2;
        g_perp = divide(f.r_perp + gp2_perp, 1.0f + f.r_perp * gp2_perp);
        g_par = divide(f.r_par + gp2_par, 1.0f + f.r_par * gp2_par);
    }
    return {g_perp, g_par};
}

// Transmission of the stack, carried along the same recursion:
//   tau <- t(m-1,m) P_{m-1} tau / (1 + r(m-1,m) G P_m^2), starting from P_N t(N,N+1);
// the last step (into layer 1) has no phase factor of its own.
inline Polarisations stack_transmission(const Stack& s) {
    using FAST_COMPLEX::divide;
    COMPLEX g_perp = s.face[s.n].r_perp, g_par = s.face[s.n].r_par;
    COMPLEX tau_perp = s.phase[s.n - 1] * s.face[s.n].t_perp;
    COMPLEX tau_par = s.phase[s.n - 1] * s.face[s.n].t_par;
    for (int m = s.n; m >= 2; --m) {
        const COMPLEX p2 = s.phase_squared[m - 1];
        const Interface& f = s.face[m - 1];
        const COMPLEX gp2_perp = g_perp * p2, gp2_par = g_par * p2;
        const COMPLEX d_perp = 1.0f + f.r_perp * gp2_perp;
        const COMPLEX d_par = 1.0f + f.r_par * gp2_par;
        g_perp = divide(f.r_perp + gp2_perp, d_perp);
        g_par = divide(f.r_par + gp2_par, d_par);
        tau_perp = divide(f.t_perp, d_perp) * s.phase[m - 2] * tau_perp;
        tau_par = divide(f.t_par, d_par) * s.phase[m - 2] * tau_par;
    }
    const Interface& f = s.face[0];
    const COMPLEX p2 = s.phase_squared[0];
    const COMPLEX d_perp = 1.0f + f.r_perp * (g_perp * p2);
    const COMPLEX d_par = 1.0f + f.r_par * (g_par * p2);
    return {divide(f.t_perp, d_perp) * tau_perp, divide(f.t_par, d_par) * tau_par};
}

}  // namespace

void GET_LAYERED_WALL_INFO(const Text80& text, int& n, std::array<Name10, MAX_LAYERS>& names,
                           std::array<REAL, MAX_LAYERS>& thicknesses) {
    auto stop = [&text](std::string_view message) {
        CONSOLE::FATAL({RECORDS::FREE(message), RECORDS::FREE(text)});
    };
    const std::string_view t = text.view();

    int count = n;
    if (!RECORDS::READ_LIST(t, 1, 80, count))
        stop("Fatal error! Cannot read layered wall definition:");
    if (count > MAX_LAYERS) stop("Fatal Error: a layered wall has too many layers!");
    if (count < 1) stop("Fatal error: layered wall with no layers.");

    // Every scan stops at column 80: a list shorter than its count is reported, not read
    // past its end.
    std::size_t i = 0;
    auto skip_blanks = [&] {
        while (i < t.size() && is_blank(t[i])) ++i;
    };
    auto next_word = [&]() -> std::string_view {
        skip_blanks();
        const std::size_t start = i;
        while (i < t.size() && !is_blank(t[i])) ++i;
        return t.substr(start, i - start);
    };
    next_word();  // the count
    for (int k = 0; k < count; ++k) {
        const std::string_view name = next_word();
        const std::string_view value = next_word();
        if (name.empty() || value.empty()) {
            stop("Fatal error! Layered wall definition lists fewer layers than its count:");
        }
        // The thickness is read from its own word only.
        REAL thickness = thicknesses[k];
        const int first_col = int(i - value.size()) + 1;
        if (!RECORDS::READ_LIST(t, first_col, int(i), thickness)) {
            stop("Fatal error! Cannot read layered wall definition:");
        }
        names[k] = Name10(name);
        thicknesses[k] = thickness;
    }
    n = count;
}

void LAYERED_WALL_INITIALIZATION(LAYERED_WALL_RECORD& wall) {
    WALL::INITIALIZE_WALL_GEOMETRY(wall.GEOMETRY);
    const int n = std::clamp(wall.NUM_LAYERS, 0, MAX_LAYERS);
    for (int k = 0; k < n; ++k) {
        wall.LAYER_EPSC[k] =
            WALL_FIELD::complex_permittivity(wall.LAYER_EPSR[k], wall.LAYER_SIGMA[k]);
    }
}

void WRITE_LAYERED_WALL(const LAYERED_WALL_RECORD& wall, std::ostream& listing) {
    listing << RECORDS::FREE() << '\n' << RECORDS::FREE("Layered wall:") << '\n';
    WALL::WRITE_WALL_GEOMETRY(wall.GEOMETRY, listing);
}

// The stack is always taken from layer 1 to layer N, whichever face the ray meets.
WALL_FIELD::COEFFICIENTS reflection_coefficients(const LAYERED_WALL_RECORD& wall, REAL cos_inc) {
    Stack stack;
    build_stack(wall, cos_inc, stack);
    const Polarisations r = stack_reflection(stack);
    return {r.perp, r.par};
}

// Field at the exit face relative to the field at the entry face, times the free-space
// phase over the stack's whole thickness, exp(+j beta0 d C): like the solid wall, the
// coefficient is referenced to the straight air path whose phase the caller applies.
WALL_FIELD::COEFFICIENTS transmission_coefficients(const LAYERED_WALL_RECORD& wall, REAL cos_inc) {
    Stack stack;
    build_stack(wall, cos_inc, stack);
    const COMPLEX air_path = WALL_FIELD::air_path_phase(wall.GEOMETRY.THICKNESS, cos_inc);
    const Polarisations t = stack_transmission(stack);
    return {t.perp * air_path, t.par * air_path};
}

void LAYERED_REFLECTION_COEFF(const LAYERED_WALL_RECORD& wall, const Vec3& dir, CVec3& efield) {
    WALL_FIELD::reflect(wall.GEOMETRY.NORMAL, dir, efield,
                        [&wall](REAL c) { return reflection_coefficients(wall, c); });
}

void LAYERED_TRANSMISSION_COEFF(const LAYERED_WALL_RECORD& wall, const Vec3& dir, CVec3& efield) {
    WALL_FIELD::transmit(wall.GEOMETRY.NORMAL, dir, efield,
                         [&wall](REAL c) { return transmission_coefficients(wall, c); });
}

}  // namespace THE_LAYERED_WALLS

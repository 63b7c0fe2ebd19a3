// The reflection and transmission coefficients of solid and layered walls, written once
// for one cosine of incidence (R = float) and for several at once (R = LANES::REALS):
// the same operations in the same order, so every lane holds the bits of the one-value
// computation.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "core/basic_problem_data.h"
#include "walls/lanes.h"
#include "walls/layered_wall.h"
#include "walls/solid_wall.h"

// The one-value stack is filled by the plan's indices (a layer or face taken from an
// earlier one), which GCC's flow analysis cannot follow: it warns that the stack may be
// read unfilled where plan_stack guarantees it is not. (Clang has no such warning.)
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace COEFFICIENT_KERNELS {

using LANES::CLANES;

template <class R>
struct POLARISATIONS {
    CLANES<R> PERP, PAR;
};

// The coefficients of one cosine.
inline WALL_FIELD::COEFFICIENTS as_coefficients(const POLARISATIONS<float>& k) {
    return {LANES::as_complex(k.PERP), LANES::as_complex(k.PAR)};
}

// ---- the exponentials ----------------------------------------------------------------

// Each kernel is written in two halves around its exponentials: `before` leaves their
// arguments here, the exponentials replace them by their values, and `after` finishes
// the coefficients from those. A batch runs `before` for many cosines in vector code,
// then all their exponentials one value at a time, then `after`: the library's expf and
// sincosf, called lane by lane inside the vector code, would make it save and restore
// every vector register around each call (all of them are caller-saved).
template <class R>
struct EXPONENTIALS {
    int count = 0;  // value[0..count): z, then e^z
    std::array<CLANES<R>, MAX_LAYERS> value;
    bool has_phasor = false;  // phasor: {x, 0}, then e^{jx}
    CLANES<R> phasor;

    LANES_INLINE void add(CLANES<R> z) { value[std::size_t(count++)] = z; }
    LANES_INLINE void add_phasor(R x) {
        phasor.re = x;
        has_phasor = true;
    }
};

// The exponentials of one cosine, in place.
inline void take_exponentials(EXPONENTIALS<float>& e) {
    for (int j = 0; j < e.count; ++j) e.value[std::size_t(j)] = LANES::exp(e.value[std::size_t(j)]);
    if (e.has_phasor) e.phasor = LANES::unit_phasor(e.phasor.re);
}

// The exponentials of a group of lanes, in place, each through the one-value code. The
// lanes from `lanes` on repeat lane 0's cosine (a partial group) and take its values.
// The lanes go through plain arrays: a lane written into a vector that is then read
// whole would stall every lane on the store.
LANES_INLINE void take_exponentials(EXPONENTIALS<LANES::REALS>& e, int lanes) {
    using LANES::REALS;
    using LANES::WIDTH;
    auto each_lane = [lanes](CLANES<REALS>& z, auto value_of) LANES_LAMBDA {
        float re[WIDTH], im[WIDTH], value_re[WIDTH], value_im[WIDTH];
        __builtin_memcpy(re, &z.re, sizeof re);
        __builtin_memcpy(im, &z.im, sizeof im);
        for (int i = 0; i < lanes; ++i) {
            const COMPLEX value = value_of(re[i], im[i]);
            value_re[i] = value.real();
            value_im[i] = value.imag();
        }
        for (int i = lanes; i < WIDTH; ++i) {
            value_re[i] = value_re[0];
            value_im[i] = value_im[0];
        }
        z = {LANES::lanes_of(value_re), LANES::lanes_of(value_im)};
    };
    for (int j = 0; j < e.count; ++j) {
        each_lane(e.value[std::size_t(j)],
                  [](float a, float b) LANES_LAMBDA { return FAST_COMPLEX::exp(COMPLEX(a, b)); });
    }
    if (e.has_phasor) {
        auto phasor = [](float x, float) LANES_LAMBDA {
            return LANES::as_complex(LANES::unit_phasor(x));
        };
        each_lane(e.phasor, phasor);
    }
}

// One cosine: a kernel's halves with its exponentials between them.
template <class Kernel>
LANES_INLINE POLARISATIONS<float> at_one_cosine(const Kernel& kernel, float cos_inc) {
    typename Kernel::template STATE<float> state;
    EXPONENTIALS<float> e;
    kernel.before(cos_inc, state, e);
    take_exponentials(e);
    return kernel.after(cos_inc, state, e);
}

// ---- solid walls: one slab -----------------------------------------------------------

// Single-interface Fresnel coefficients of the slab's faces, seen from free space:
//   S = sqrt(eps_c - sin^2), Gperp = (C - S)/(C + S), Gpar = (eps_c C - S)/(eps_c C + S),
// with C = cos of the angle of incidence and the principal root (Re S >= 0, so that
// e^{-j beta0 d S} decays in a lossy slab).
template <class R>
struct SLAB_FACE {
    CLANES<R> s, g_perp, g_par;
};

template <class R>
LANES_INLINE SLAB_FACE<R> slab_face(COMPLEX epsc, R cos_inc) {
    using namespace LANES;
    const CLANES<R> eps = broadcast<R>(epsc);
    SLAB_FACE<R> f;
    f.s = sqrt(minus_real(eps, 1.0f - cos_inc * cos_inc));
    f.g_perp = divide(real_minus(cos_inc, f.s), plus_real(f.s, cos_inc));
    const CLANES<R> ec = scaled(eps, cos_inc);
    f.g_par = divide(ec - f.s, ec + f.s);
    return f;
}

// -j k s for real k: exp of it is the phase and decay of a wave travelling k/beta0
// through a medium of normalised wavenumber s.
template <class R>
LANES_INLINE CLANES<R> travel_exponent(float k, CLANES<R> s) {
    return CLANES<R>{k * s.im, -(k * s.re)};
}

// beta0 d C for a wall of thickness d crossed at cosine of incidence C: its phasor
// exp(+j beta0 d C) is the air path's phase. The caller counts the ray's phase over its
// whole unfolded length, the wall's thickness included, so a transmission coefficient
// referenced to the straight air path takes that free-space phase back: solid and
// layered walls alike.
template <class R>
LANES_INLINE R air_path_angle(float beta0, float thickness, R cos_inc) {
    return beta0 * thickness * cos_inc;
}

// Slab reflection with every internal bounce, P = exp(-j 2 beta0 d S):
//   R = G (1 - P) / (1 - G^2 P)   for each polarisation.
struct SOLID_REFLECTION {
    const SOLID_WALL_RECORD& wall;
    float beta0 = BASIC_PROBLEM_DATA::state().BETA0;  // read once, not in the vector code
    template <class R>
    using STATE = SLAB_FACE<R>;

    template <class R>
    LANES_INLINE void before(R cos_inc, SLAB_FACE<R>& f, EXPONENTIALS<R>& e) const {
        f = slab_face(wall.EPSC, cos_inc);
        e.add(travel_exponent(2.0f * beta0 * wall.GEOMETRY.THICKNESS, f.s));
    }
    template <class R>
    LANES_INLINE POLARISATIONS<R> after(R, const SLAB_FACE<R>& f, const EXPONENTIALS<R>& e) const {
        using namespace LANES;
        const CLANES<R> p = e.value[0];
        const CLANES<R> one_minus_p = real_minus(1.0f, p);
        auto reflection = [&](CLANES<R> g) LANES_LAMBDA {
            return divide(g * one_minus_p, real_minus(1.0f, g * g * p));
        };
        return {reflection(f.g_perp), reflection(f.g_par)};
    }
};

// Slab transmission with every internal bounce, Q = exp(-j beta0 d S):
//   T = Q (1 - G)(1 + G) / (1 - G^2 Q^2),
// times the air path's phase over the thickness.
struct SOLID_TRANSMISSION {
    const SOLID_WALL_RECORD& wall;
    float beta0 = BASIC_PROBLEM_DATA::state().BETA0;
    template <class R>
    using STATE = SLAB_FACE<R>;

    template <class R>
    LANES_INLINE void before(R cos_inc, SLAB_FACE<R>& f, EXPONENTIALS<R>& e) const {
        f = slab_face(wall.EPSC, cos_inc);
        e.add(travel_exponent(beta0 * wall.GEOMETRY.THICKNESS, f.s));
        e.add_phasor(air_path_angle(beta0, wall.GEOMETRY.THICKNESS, cos_inc));
    }
    template <class R>
    LANES_INLINE POLARISATIONS<R> after(R, const SLAB_FACE<R>& f, const EXPONENTIALS<R>& e) const {
        using namespace LANES;
        const CLANES<R> q = e.value[0];
        const CLANES<R> q2 = q * q;
        auto transmission = [&](CLANES<R> g) LANES_LAMBDA {
            return divide(q * (real_minus(1.0f, g) * plus_real(g, 1.0f)),
                          real_minus(1.0f, g * g * q2));
        };
        const CLANES<R> thickness_factor = e.phasor;
        return {transmission(f.g_perp) * thickness_factor,
                transmission(f.g_par) * thickness_factor};
    }
};

inline POLARISATIONS<float> solid_reflection(const SOLID_WALL_RECORD& wall, float cos_inc) {
    return at_one_cosine(SOLID_REFLECTION{wall}, cos_inc);
}
inline POLARISATIONS<float> solid_transmission(const SOLID_WALL_RECORD& wall, float cos_inc) {
    return at_one_cosine(SOLID_TRANSMISSION{wall}, cos_inc);
}

// ---- layered walls: a stack ----------------------------------------------------------

// Which values of a stack repeat, by its materials alone. Media 0 and N + 1 are free
// space, media 1..N the layers. A layer of a material met before takes that layer's root
// (and its phase factor when the thickness is the same too); an interface met before in
// either direction takes its reflection coefficients (r changes sign when the two media
// swap). The copies are the values the full computation gives, bit for bit.
struct STACK_PLAN {
    struct MEDIUM {
        COMPLEX eps{1.0f, 0.0f};
        float mu = 1.0f;
        COMPLEX mu_eps_minus_one{0.0f, 0.0f};  // mu eps - 1: K^2 at grazing incidence
        float thickness = 0.0f;  // m; 0 for the free space on either side
        int root_from = 0;       // the medium whose root this one takes (itself: computed)
        int phase_from = 0;      // the layer whose phase factor it takes (itself: computed)
    };
    enum class FACE : std::uint8_t { COMPUTED, SAME, REVERSED };
    int n = 1;
    float beta0 = 0.0f;
    std::array<MEDIUM, MAX_LAYERS + 2> media{};
    std::array<FACE, MAX_LAYERS + 1> face{};
    std::array<int, MAX_LAYERS + 1> face_from{};  // face m's earlier face when not computed
};

// The same material, to the last bit (a wall type repeats a layer's material: drywall).
inline bool same_material(const STACK_PLAN::MEDIUM& a, const STACK_PLAN::MEDIUM& b) {
    return VECTOR_OPERATIONS::same_bits(a.eps, b.eps) && VECTOR_OPERATIONS::same_bits(a.mu, b.mu);
}

inline STACK_PLAN plan_stack(const LAYERED_WALL_RECORD& wall) {
    STACK_PLAN plan;
    // A record with no layer, or more than it holds, never comes from the readers;
    // clamping keeps a damaged record inside its arrays.
    const int n = std::clamp(wall.NUM_LAYERS, 1, MAX_LAYERS);
    plan.n = n;
    plan.beta0 = BASIC_PROBLEM_DATA::state().BETA0;
    auto& media = plan.media;
    media[n + 1].root_from = n + 1;
    for (int m = 1; m <= n; ++m) {
        STACK_PLAN::MEDIUM& layer = media[m];
        layer.eps = wall.LAYER_EPSC[m - 1];
        layer.mu = wall.LAYER_MUR[m - 1];
        layer.thickness = wall.LAYER_THICKNESS[m - 1];
        layer.mu_eps_minus_one = {layer.eps.real() * layer.mu - 1.0f, layer.eps.imag() * layer.mu};
        int earlier = 1;
        while (earlier < m && !same_material(media[earlier], layer)) ++earlier;
        layer.root_from = earlier;
        layer.phase_from =
            earlier < m && VECTOR_OPERATIONS::same_bits(media[earlier].thickness, layer.thickness)
                ? earlier
                : m;
    }
    for (int m = 0; m <= n; ++m) {
        const STACK_PLAN::MEDIUM& from = media[m];
        const STACK_PLAN::MEDIUM& into = media[m + 1];
        plan.face[m] = STACK_PLAN::FACE::COMPUTED;
        for (int earlier = 0; earlier < m; ++earlier) {
            const STACK_PLAN::MEDIUM& a = media[earlier];
            const STACK_PLAN::MEDIUM& b = media[earlier + 1];
            if (same_material(a, from) && same_material(b, into)) {
                plan.face[m] = STACK_PLAN::FACE::SAME;
            } else if (!same_material(from, into) && same_material(a, into) &&
                       same_material(b, from)) {
                plan.face[m] = STACK_PLAN::FACE::REVERSED;
            } else {
                continue;
            }
            plan.face_from[m] = earlier;
            break;
        }
    }
    return plan;
}

// Interface coefficients from medium m into medium m + 1, both polarisations.
template <class R>
struct INTERFACE {
    CLANES<R> r_perp, r_par, t_perp, t_par;
};

// Everything the two recursions need: the one-way phase factor of every layer, its
// square, and the coefficients of its N + 1 interfaces.
template <class R>
struct STACK {
    std::array<CLANES<R>, MAX_LAYERS> phase;          // P_k = exp(-j d_k K_k), k = 1..n
    std::array<CLANES<R>, MAX_LAYERS> phase_squared;  // P_k^2
    std::array<INTERFACE<R>, MAX_LAYERS + 1> face;    // face[m]: from medium m into m + 1
};

// num / den of an interface reflection. The denominator vanishes only when both
// wavenumbers do: at grazing incidence between two media of one material (an air layer
// beside free space), which meet at no interface and reflect nothing.
template <class R>
LANES_INLINE CLANES<R> interface_ratio(CLANES<R> num, CLANES<R> den) {
    using namespace LANES;
    return select(is_zero(den), broadcast<R>(COMPLEX(0.0f, 0.0f)), divide(num, den));
}

// Interface coefficients from the media's normalised wavenumbers K_i = sqrt(mu_i eps_i - s2):
//   r_perp = (mu2 K1 - mu1 K2) / (mu1 K2 + mu2 K1)
//   r_par  = (eps2 K1 - eps1 K2) / (eps1 K2 + eps2 K1)
//   t = 1 + r for both.
template <class R>
LANES_INLINE INTERFACE<R> interface_from_k(const STACK_PLAN::MEDIUM& one, CLANES<R> k1,
                                     const STACK_PLAN::MEDIUM& two, CLANES<R> k2) {
    using namespace LANES;
    const CLANES<R> eps1 = broadcast<R>(one.eps), eps2 = broadcast<R>(two.eps);
    INTERFACE<R> f;
    f.r_perp = interface_ratio(scaled(k1, two.mu) - scaled(k2, one.mu),
                               scaled(k2, one.mu) + scaled(k1, two.mu));
    f.r_par = interface_ratio(eps2 * k1 - eps1 * k2, eps1 * k2 + eps2 * k1);
    f.t_perp = plus_real(f.r_perp, 1.0f);
    f.t_par = plus_real(f.r_par, 1.0f);
    return f;
}

// Below this cosine of incidence a medium's K^2 = mu eps - sin^2 is formed as
// (mu eps - 1) + cos^2. The usual form subtracts sin^2 = 1 - cos^2 after rounding it, so
// for air (mu eps = 1) it keeps the rounding error of 1 - cos^2, up to 3e-8: at cos 2e-4
// the wavenumber is 22 % high and below 1.7e-4 it is 0, and a stack with an air layer
// or free space beside it transmits as wrongly (or 0/0). Above the threshold that error
// is at most 5e-4 of K^2 and the usual form is kept, with its bits.
inline constexpr float GRAZING_ROOT_COS = 0.0078125f;  // 2^-7

// K^2 = mu eps - sin^2 of one medium (see GRAZING_ROOT_COS).
template <class R>
LANES_INLINE CLANES<R> squared_wavenumber(const STACK_PLAN::MEDIUM& medium, R cos_inc) {
    using namespace LANES;
    const R c2 = cos_inc * cos_inc;
    return select(cos_inc < GRAZING_ROOT_COS, plus_real(broadcast<R>(medium.mu_eps_minus_one), c2),
                  minus_real(scaled(broadcast<R>(medium.eps), medium.mu), 1.0f - c2));
}

// The normalised wavenumber of every medium of the stack, K_k = sqrt(mur_k eps_k - sin^2).
template <class R>
using ROOTS = std::array<CLANES<R>, MAX_LAYERS + 2>;

// The first half of a stack, for rays whose cosine of incidence is cos_inc: the media's
// roots, and the exponent -j d_k beta0 K_k of each phase factor P_k the plan computes
// (in the order of the layers). Each medium's root is taken once and serves both its
// phase factor and its interfaces.
template <class R>
LANES_INLINE void stack_roots(const STACK_PLAN& plan, R cos_inc, ROOTS<R>& k, EXPONENTIALS<R>& e) {
    using namespace LANES;
    const int n = plan.n;
    k[0] = sqrt(squared_wavenumber(plan.media[0], cos_inc));
    k[n + 1] = k[0];
    for (int m = 1; m <= n; ++m) {
        const STACK_PLAN::MEDIUM& layer = plan.media[m];
        k[m] = layer.root_from < m ? k[layer.root_from] : sqrt(squared_wavenumber(layer, cos_inc));
        if (layer.phase_from == m) {
            const CLANES<R> kz = scaled(k[m], plan.beta0);
            e.add(CLANES<R>{layer.thickness * kz.im, -(layer.thickness * kz.re)});  // -j d kz
        }
    }
}

// Fills the stack from the roots and the phase factors P_k = exp(-j d_k K_k).
template <class R>
LANES_INLINE void build_stack(const STACK_PLAN& plan, const ROOTS<R>& k, const EXPONENTIALS<R>& e,
                              STACK<R>& stack) {
    using namespace LANES;
    const int n = plan.n;
    std::size_t computed = 0;
    for (int m = 1; m <= n; ++m) {
        const STACK_PLAN::MEDIUM& layer = plan.media[m];
        if (layer.phase_from < m) {
            stack.phase[m - 1] = stack.phase[layer.phase_from - 1];
            stack.phase_squared[m - 1] = stack.phase_squared[layer.phase_from - 1];
        } else {
            const CLANES<R> p = e.value[computed++];
            stack.phase[m - 1] = p;
            stack.phase_squared[m - 1] = p * p;
        }
    }
    for (int m = 0; m <= n; ++m) {
        INTERFACE<R>& f = stack.face[m];
        if (plan.face[m] == STACK_PLAN::FACE::SAME) {
            f = stack.face[plan.face_from[m]];
        } else if (plan.face[m] == STACK_PLAN::FACE::REVERSED) {
            f.r_perp = -stack.face[plan.face_from[m]].r_perp;
            f.r_par = -stack.face[plan.face_from[m]].r_par;
            f.t_perp = plus_real(f.r_perp, 1.0f);
            f.t_par = plus_real(f.r_par, 1.0f);
        } else {
            f = interface_from_k(plan.media[m], k[m], plan.media[m + 1], k[m + 1]);
        }
    }
}

// Reflection of the stack seen from medium 0, built up from the last interface:
//   G <- (r(m-1,m) + G P_m^2) / (1 + r(m-1,m) G P_m^2),  m = N .. 1.
// Both polarisations are carried through each recursion side by side: the two chains of
// divisions are independent and overlap.
template <class R>
LANES_INLINE POLARISATIONS<R> stack_reflection(int n, const STACK<R>& s) {
    using namespace LANES;
    CLANES<R> g_perp = s.face[n].r_perp, g_par = s.face[n].r_par;
    for (int m = n; m >= 1; --m) {
        const CLANES<R> p2 = s.phase_squared[m - 1];
        const INTERFACE<R>& f = s.face[m - 1];
        const CLANES<R> gp2_perp = g_perp * p2, gp2_par = g_par * p2;
        g_perp = divide(f.r_perp + gp2_perp, plus_real(f.r_perp * gp2_perp, 1.0f));
        g_par = divide(f.r_par + gp2_par, plus_real(f.r_par * gp2_par, 1.0f));
    }
    return {g_perp, g_par};
}

// Transmission of the stack, carried along the same recursion:
//   tau <- t(m-1,m) P_{m-1} tau / (1 + r(m-1,m) G P_m^2), starting from P_N t(N,N+1);
// the last step (into layer 1) has no phase factor of its own.
template <class R>
LANES_INLINE POLARISATIONS<R> stack_transmission(int n, const STACK<R>& s) {
    using namespace LANES;
    CLANES<R> g_perp = s.face[n].r_perp, g_par = s.face[n].r_par;
    CLANES<R> tau_perp = s.phase[n - 1] * s.face[n].t_perp;
    CLANES<R> tau_par = s.phase[n - 1] * s.face[n].t_par;
    for (int m = n; m >= 2; --m) {
        const CLANES<R> p2 = s.phase_squared[m - 1];
        const INTERFACE<R>& f = s.face[m - 1];
        const CLANES<R> gp2_perp = g_perp * p2, gp2_par = g_par * p2;
        const CLANES<R> d_perp = plus_real(f.r_perp * gp2_perp, 1.0f);
        const CLANES<R> d_par = plus_real(f.r_par * gp2_par, 1.0f);
        g_perp = divide(f.r_perp + gp2_perp, d_perp);
        g_par = divide(f.r_par + gp2_par, d_par);
        tau_perp = divide(f.t_perp, d_perp) * s.phase[m - 2] * tau_perp;
        tau_par = divide(f.t_par, d_par) * s.phase[m - 2] * tau_par;
    }
    const INTERFACE<R>& f = s.face[0];
    const CLANES<R> p2 = s.phase_squared[0];
    const CLANES<R> d_perp = plus_real(f.r_perp * (g_perp * p2), 1.0f);
    const CLANES<R> d_par = plus_real(f.r_par * (g_par * p2), 1.0f);
    return {divide(f.t_perp, d_perp) * tau_perp, divide(f.t_par, d_par) * tau_par};
}

// Where cos^2 underflows to 0 (cos below about 1e-19), free space on either side has
// K = 0 and so has an air layer, and the recursion meets 0/0. The stack takes the limit
// of grazing incidence there: its first interface reflects everything, r = -1 for both
// polarisations, and nothing passes.
template <class R>
LANES_INLINE POLARISATIONS<R> at_grazing_limit(R cos_inc, POLARISATIONS<R> value, COMPLEX limit) {
    using namespace LANES;
    const auto grazing = cos_inc * cos_inc == 0.0f;
    return {select(grazing, broadcast<R>(limit), value.PERP),
            select(grazing, broadcast<R>(limit), value.PAR)};
}

// The stack is always taken from layer 1 to layer N, whichever face the ray meets.
struct LAYERED_REFLECTION {
    const STACK_PLAN& plan;
    template <class R>
    using STATE = ROOTS<R>;

    template <class R>
    LANES_INLINE void before(R cos_inc, ROOTS<R>& k, EXPONENTIALS<R>& e) const {
        stack_roots(plan, cos_inc, k, e);
    }
    template <class R>
    LANES_INLINE POLARISATIONS<R> after(R cos_inc, const ROOTS<R>& k,
                                        const EXPONENTIALS<R>& e) const {
        STACK<R> stack;
        build_stack(plan, k, e, stack);
        return at_grazing_limit(cos_inc, stack_reflection(plan.n, stack), COMPLEX(-1.0f, 0.0f));
    }
};

// Field at the exit face relative to the field at the entry face, times the air path's
// phase over the stack's whole thickness.
struct LAYERED_TRANSMISSION {
    const STACK_PLAN& plan;
    float thickness;
    template <class R>
    using STATE = ROOTS<R>;

    template <class R>
    LANES_INLINE void before(R cos_inc, ROOTS<R>& k, EXPONENTIALS<R>& e) const {
        stack_roots(plan, cos_inc, k, e);
        e.add_phasor(air_path_angle(plan.beta0, thickness, cos_inc));
    }
    template <class R>
    LANES_INLINE POLARISATIONS<R> after(R cos_inc, const ROOTS<R>& k,
                                        const EXPONENTIALS<R>& e) const {
        STACK<R> stack;
        build_stack(plan, k, e, stack);
        const CLANES<R> air = e.phasor;
        const POLARISATIONS<R> t = stack_transmission(plan.n, stack);
        return at_grazing_limit(cos_inc, {t.PERP * air, t.PAR * air}, COMPLEX(0.0f, 0.0f));
    }
};

inline POLARISATIONS<float> layered_reflection(const STACK_PLAN& plan, float cos_inc) {
    return at_one_cosine(LAYERED_REFLECTION{plan}, cos_inc);
}
inline POLARISATIONS<float> layered_transmission(const STACK_PLAN& plan, float thickness,
                                                 float cos_inc) {
    return at_one_cosine(LAYERED_TRANSMISSION{plan, thickness}, cos_inc);
}

}  // namespace COEFFICIENT_KERNELS

#pragma GCC diagnostic pop

// The wall coefficients evaluated with the library's complex division, square root and
// exponential (the arithmetic the program used before its inline versions), and the
// sweep that compares a wall routine with them: every field component within a relative
// tolerance, over the whole range of incidence, from both sides, reflected and
// transmitted.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <utility>
#include <vector>

#include "core/basic_problem_data.h"
#include "walls/coefficient_kernels.h"
#include "walls/layered_wall.h"
#include "walls/solid_wall.h"
#include "walls/wall_field.h"

namespace library_arithmetic {

// The slab and stack formulas written with std::complex division, sqrt and exp, in the
// order of operations the program has always used.
inline void solid(const SOLID_WALL_RECORD& wall, const Vec3& dir, CVec3& e, bool reflected) {
    const REAL c = VECTOR_OPERATIONS::DOT(dir, wall.GEOMETRY.NORMAL);
    if (reflected && std::fabs(c) < 0.0001f) return;
    const REAL cos_inc = std::fabs(c);
    const COMPLEX s = std::sqrt(wall.EPSC - (1.0f - cos_inc * cos_inc));
    const COMPLEX g_perp = (cos_inc - s) / (cos_inc + s);
    const COMPLEX ec = wall.EPSC * cos_inc;
    const COMPLEX g_par = (ec - s) / (ec + s);
    const REAL beta0 = BASIC_PROBLEM_DATA::state().BETA0;
    const REAL d = wall.GEOMETRY.THICKNESS;
    if (reflected) {
        const REAL k = 2.0f * beta0 * d;
        const COMPLEX p = std::exp(COMPLEX(k * s.imag(), -(k * s.real())));
        const COMPLEX omp = 1.0f - p;
        WALL_FIELD::update_field(wall.GEOMETRY.NORMAL, dir,
                                 g_perp * omp / (1.0f - g_perp * g_perp * p),
                                 g_par * omp / (1.0f - g_par * g_par * p), true, e);
        return;
    }
    const REAL k = beta0 * d;
    const COMPLEX q = std::exp(COMPLEX(k * s.imag(), -(k * s.real())));
    const COMPLEX q2 = q * q;
    const COMPLEX air = WALL_FIELD::air_path_phase(d, cos_inc);
    const COMPLEX t_perp = q * ((1.0f - g_perp) * (1.0f + g_perp)) / (1.0f - g_perp * g_perp * q2);
    const COMPLEX t_par = q * ((1.0f - g_par) * (1.0f + g_par)) / (1.0f - g_par * g_par * q2);
    WALL_FIELD::update_field(wall.GEOMETRY.NORMAL, dir, t_perp * air, t_par * air, false, e);
}

inline void layered(const LAYERED_WALL_RECORD& wall, const Vec3& dir, CVec3& e, bool reflected) {
    const REAL c = VECTOR_OPERATIONS::DOT(dir, wall.GEOMETRY.NORMAL);
    if (reflected && std::fabs(c) < 0.0001f) return;
    const REAL cos_inc = std::fabs(c);
    const int n = wall.NUM_LAYERS;
    const REAL s2 = 1.0f - cos_inc * cos_inc;
    const REAL beta0 = BASIC_PROBLEM_DATA::state().BETA0;
    std::vector<COMPLEX> eps(n + 2, COMPLEX(1.0f, 0.0f)), k(n + 2), p(n + 1);
    std::vector<REAL> mu(n + 2, 1.0f);
    for (int m = 1; m <= n; ++m) eps[m] = wall.LAYER_EPSC[m - 1], mu[m] = wall.LAYER_MUR[m - 1];
    // Near grazing incidence K^2 = (mu eps - 1) + cos^2, without the rounding of 1 - cos^2.
    const bool grazing = cos_inc < COEFFICIENT_KERNELS::GRAZING_ROOT_COS;
    for (int m = 0; m <= n + 1; ++m) {
        k[m] = std::sqrt(grazing ? mu[m] * eps[m] - 1.0f + cos_inc * cos_inc : mu[m] * eps[m] - s2);
    }
    for (int m = 1; m <= n; ++m) {
        const COMPLEX kz = beta0 * k[m];
        const REAL d = wall.LAYER_THICKNESS[m - 1];
        p[m] = std::exp(COMPLEX(d * kz.imag(), -(d * kz.real())));
    }
    // r and t from medium a into medium a + 1, perpendicular (par = false) or parallel.
    auto r = [&](int a, bool par) {
        const int b = a + 1;
        if (par) return (eps[b] * k[a] - eps[a] * k[b]) / (eps[a] * k[b] + eps[b] * k[a]);
        return (mu[b] * k[a] - mu[a] * k[b]) / (mu[a] * k[b] + mu[b] * k[a]);
    };
    COMPLEX coefficient[2];
    for (int par = 0; par < 2; ++par) {
        COMPLEX g = r(n, par);
        COMPLEX tau = p[n] * (1.0f + r(n, par));
        for (int m = n; m >= 1; --m) {
            const COMPLEX gp2 = g * (p[m] * p[m]);
            const COMPLEX r_in = r(m - 1, par);
            const COMPLEX d = 1.0f + r_in * gp2;
            g = (r_in + gp2) / d;
            tau = m >= 2 ? ((1.0f + r_in) / d) * p[m - 1] * tau : ((1.0f + r_in) / d) * tau;
        }
        coefficient[par] = reflected ? g : tau * WALL_FIELD::air_path_phase(
                                                   wall.GEOMETRY.THICKNESS, cos_inc);
    }
    WALL_FIELD::update_field(wall.GEOMETRY.NORMAL, dir, coefficient[0], coefficient[1],
                             reflected, e);
}


// Applies a wall to a field: reflected (true) or transmitted (false).
using WallAction = std::function<void(const Vec3& dir, CVec3& field, bool reflected)>;

// Largest deviation of any field component of `fresh` from `old`, relative to the
// component, over incidence 0 to 90 degrees in steps of 0.1 from both sides.
inline double worst_deviation(const WALL_GEOMETRY& g, const WallAction& fresh,
                              const WallAction& old) {
    const int axis = g.NORMAL.x == 1.0f ? 0 : g.NORMAL.y == 1.0f ? 1 : 2;
    double worst = 0;
    for (int step = 0; step <= 900; ++step) {
        const double theta = step * 0.1 * M_PI / 180.0;
        for (const int side : {1, -1}) {
            Vec3 dir;
            dir[axis] = float(side * std::cos(theta));
            dir[(axis + 1) % 3] = float(std::sin(theta) * 0.6);
            dir[(axis + 2) % 3] = float(std::sin(theta) * 0.8);
            for (const bool reflected : {true, false}) {
                CVec3 a{{0.3f, -0.2f}, {-1.1f, 0.4f}, {0.7f, 0.9f}}, b = a;
                fresh(dir, a, reflected);
                old(dir, b, reflected);
                for (const auto& [x, y] : {std::pair{a.x, b.x}, {a.y, b.y}, {a.z, b.z}}) {
                    const double scale = std::abs(std::complex<double>(y));
                    const double diff =
                        std::abs(std::complex<double>(x) - std::complex<double>(y));
                    worst = std::max(worst, scale > 0 ? diff / scale : diff);
                }
            }
        }
    }
    return worst;
}

}  // namespace library_arithmetic

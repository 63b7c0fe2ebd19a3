// Reads the two polarisation coefficients back out of a wall routine: the field is set
// along the perpendicular vector p (or the incoming parallel vector q_in) and the result
// is projected on p and on the outgoing parallel vector q_out. The basis is computed here
// in double from its definition:
//   p = unit(dir x n), q_in = p x dir, q_out = p x (dir - 2 (dir.n) n) after a reflection.
#pragma once

#include <cmath>
#include <complex>
#include <functional>

#include "core/vector_operations.h"

namespace wall_probe {

using cd = std::complex<double>;

struct D3 {
    double x, y, z;
};

inline D3 cross(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double dot(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline D3 unit(D3 a) {
    const double m = std::sqrt(dot(a, a));
    return {a.x / m, a.y / m, a.z / m};
}
inline D3 to_d3(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Vec3 to_vec3(D3 v) {
    return {float(v.x), float(v.y), float(v.z)};
}

// Direction of travel at angle theta from the normal axis (0 = x, 1 = y, 2 = z), turned
// by phi about that axis, heading towards +axis (side = +1) or -axis (side = -1).
inline Vec3 direction(int axis, double theta, double phi, int side = 1) {
    double v[3];
    v[axis] = side * std::cos(theta);
    v[(axis + 1) % 3] = std::sin(theta) * std::cos(phi);
    v[(axis + 2) % 3] = std::sin(theta) * std::sin(phi);
    return {float(v[0]), float(v[1]), float(v[2])};
}

struct Basis {
    D3 p, q_in, q_out;
};

inline Basis basis(const Vec3& normal, const Vec3& dir, bool reflected) {
    const D3 n = to_d3(normal), d = to_d3(dir);
    Basis b;
    b.p = unit(cross(d, n));
    b.q_in = cross(b.p, d);
    const double c = dot(d, n);
    b.q_out = reflected ? cross(b.p, D3{d.x - 2 * c * n.x, d.y - 2 * c * n.y, d.z - 2 * c * n.z})
                        : b.q_in;
    return b;
}

inline CVec3 field_along(D3 v, cd amplitude = 1.0) {
    const std::complex<float> a(float(amplitude.real()), float(amplitude.imag()));
    return {a * float(v.x), a * float(v.y), a * float(v.z)};
}

// e . v without conjugation, in double.
inline cd project(const CVec3& e, D3 v) {
    return cd(e.x) * v.x + cd(e.y) * v.y + cd(e.z) * v.z;
}

struct Probe {
    cd perp, par;
    double crosstalk;  // largest leak of one polarisation into the other
};

// apply(dir, efield) runs the wall routine under test.
inline Probe probe(const std::function<void(const Vec3&, CVec3&)>& apply, const Vec3& normal,
                   const Vec3& dir, bool reflected) {
    const Basis b = basis(normal, dir, reflected);
    CVec3 e1 = field_along(b.p);
    apply(dir, e1);
    CVec3 e2 = field_along(b.q_in);
    apply(dir, e2);
    Probe r;
    r.perp = project(e1, b.p);
    r.par = project(e2, b.q_out);
    r.crosstalk = std::max(std::abs(project(e1, b.q_out)), std::abs(project(e2, b.p)));
    return r;
}

}  // namespace wall_probe

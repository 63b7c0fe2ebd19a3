// Plane geometry of the floor-plan importer: points, segments and the affine transforms of
// block references, in double precision (drawings are in millimetres far from the origin).
#pragma once

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace wavix_floorplan {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

// A bad input file: the message is the whole line to print, "file:line: what".
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Vec2 {
    double x = 0, y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(double s, Vec2 a) { return {s * a.x, s * a.y}; }
inline double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline double length(Vec2 a) { return std::hypot(a.x, a.y); }

// Turns p about the origin by angle (radians, counter-clockwise).
inline Vec2 rotated(Vec2 p, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// x' = a x + b y + e, y' = c x + d y + f.
struct Affine2 {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Vec2 apply(Vec2 p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
    // this after inner: p -> this(inner(p)).
    Affine2 after(const Affine2& inner) const {
        return {a * inner.a + b * inner.c, a * inner.b + b * inner.d,
                c * inner.a + d * inner.c, c * inner.b + d * inner.d,
                a * inner.e + b * inner.f + e, c * inner.e + d * inner.f + f};
    }
    // The largest factor by which the transform stretches a length.
    double largest_stretch() const {  // the larger singular value
        const double sum = a * a + b * b + c * c + d * d, det = a * d - b * c;
        return std::sqrt(0.5 * (sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))));
    }
};

// A straight piece of a drawn line, in metres, with the DXF line of its entity.
struct Segment {
    Vec2 a, b;
    int line = 0;
};

inline double length(const Segment& s) { return length(s.b - s.a); }

}  // namespace wavix_floorplan

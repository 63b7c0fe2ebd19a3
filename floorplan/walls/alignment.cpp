/*
 * Finds the turn that brings the most segment length onto the axes, and converts segments into
 * axis-aligned pieces. Angles are compared modulo 90 degrees, because one turn aligns walls along
 * x and along y alike. auto_rotation_degrees only returns the angle; snap_to_axis and staircase
 * take points as given, so a rotation has to be applied first. A segment for which snap_to_axis
 * returns nothing can be followed with staircase.
 */
#include "floorplan/walls/alignment.h"

#include <algorithm>
#include <cmath>

namespace wavix_floorplan {

namespace {

// Direction modulo 90 degrees, in [0, 90).
double direction_mod_90(const Segment& s) {
    const Vec2 d = s.b - s.a;
    double a = std::atan2(d.y, d.x) / kDegree;
    a = std::fmod(a, 90.0);
    // fmod keeps the sign of its argument. Adding 90 to a tiny negative angle can round to exactly
    // 90, which the next line folds to 0.
    if (a < 0) a += 90;
    if (a >= 90) a -= 90;
    return a;
}

// a - b folded into [-45, 45).
double difference_mod_90(double a, double b) {
    // 89.5 against 0.5 gives 134, then 44, then -1: the two directions are one degree apart, not
    // 89.
    double d = std::fmod(a - b + 45.0, 90.0);
    if (d < 0) d += 90;
    return d - 45;
}

}  // namespace

double auto_rotation_degrees(const std::vector<Segment>& segments) {
    struct Weighted {
        double angle, weight;
    };
    std::vector<Weighted> w;
    for (const Segment& s : segments) {
        const double l = length(s);
        if (l > 0) w.push_back({direction_mod_90(s), l});
    }
    if (w.empty()) return 0;
    // Breaking ties by weight makes the order, and so the rounding of the sums, independent of the
    // order of the segments.
    std::sort(w.begin(), w.end(), [](const Weighted& p, const Weighted& q) {
        return p.angle < q.angle || (p.angle == q.angle && p.weight < q.weight);
    });
    // Sliding window of +-kSnapDegrees around each direction, over the circle of 90 degrees.
    const std::size_t n = w.size();
    double best_sum = -1;
    std::size_t best = 0;
    std::size_t lo = 0, hi = 0;
    double sum = 0;
    // Window [angle_i - 1, angle_i + 1] with wrap-around: walk over the list twice.
    auto angle_at = [&](std::size_t k) { return w[k % n].angle + 90.0 * static_cast<double>(k / n); };
    lo = 0;
    hi = 0;
    // The centre runs over the middle copy of the list, so the window can reach into the copies on
    // both sides. For 0.2 and 89.6 degrees the centre 90.2 finds 89.6 in the copy before. lo and
    // hi only move forward, so no sum is rebuilt.
    for (std::size_t i = n; i < 2 * n; ++i) {
        const double centre = angle_at(i);
        while (hi < 3 * n && angle_at(hi) <= centre + kSnapDegrees) sum += w[hi++ % n].weight;
        while (angle_at(lo) < centre - kSnapDegrees) sum -= w[lo++ % n].weight;
        // The margin keeps rounding noise from deciding between equal windows; the smallest angle
        // wins.
        if (sum > best_sum + 1e-9) {
            best_sum = sum;
            best = i % n;
        }
    }
    const double centre = w[best].angle;
    double weighted = 0, total = 0;
    for (const Weighted& v : w) {
        // Averages signed offsets from the centre, not the angles: 0.2 and 89.6 with equal weights
        // have offsets 0 and -0.6, so the rotation is 0.1, where a plain mean would give about 45.
        // total is above zero because the centre counts itself.
        const double d = difference_mod_90(v.angle, centre);
        if (std::fabs(d) <= kSnapDegrees) {
            weighted += d * v.weight;
            total += v.weight;
        }
    }
    double rotation = -(centre + weighted / total);
    rotation = std::fmod(rotation, 90.0);
    // Folds into (-45, 45]: a direction of 60 gives -60, which becomes 30.
    if (rotation <= -45) rotation += 90;
    if (rotation > 45) rotation -= 90;
    return rotation;
}

std::optional<AxisLine> snap_to_axis(const Segment& s) {
    const double a = direction_mod_90(s);
    // Close to 0 and close to 90 both mean close to an axis; the larger extent below tells which
    // one. A segment of no length has direction 0 and becomes an X line with lo equal to hi.
    const bool on_axis = a <= kSnapDegrees || a >= 90 - kSnapDegrees;
    if (!on_axis) return std::nullopt;
    const Vec2 d = s.b - s.a;
    AxisLine l;
    l.line = s.line;
    if (std::fabs(d.x) >= std::fabs(d.y)) {
        l.axis = Axis::X;
        l.c = 0.5 * (s.a.y + s.b.y);
        l.lo = std::min(s.a.x, s.b.x);
        l.hi = std::max(s.a.x, s.b.x);
    } else {
        l.axis = Axis::Y;
        l.c = 0.5 * (s.a.x + s.b.x);
        l.lo = std::min(s.a.y, s.b.y);
        l.hi = std::max(s.a.y, s.b.y);
    }
    return l;
}

std::vector<AxisLine> staircase(Vec2 a, Vec2 b, double step) {
    const Vec2 d = b - a;
    const double longest = std::max(std::fabs(d.x), std::fabs(d.y));
    // step has to be above zero. The 1e-9 keeps a length that is an exact multiple of step from
    // gaining a step through rounding.
    const int n = std::max(1, static_cast<int>(std::ceil(longest / step - 1e-9)));
    const double sx = d.x / n, sy = d.y / n;
    std::vector<AxisLine> pieces;
    auto along_x = [&](double x0, double x1, double y) {
        pieces.push_back({Axis::X, y, std::min(x0, x1), std::max(x0, x1), 0});
    };
    double x = a.x, y = a.y;
    along_x(x, x + 0.5 * sx, y);
    x += 0.5 * sx;
    for (int k = 0; k < n; ++k) {
        pieces.push_back({Axis::Y, x, std::min(y, y + sy), std::max(y, y + sy), 0});
        y += sy;
        const double run = k + 1 == n ? 0.5 * sx : sx;
        along_x(x, x + run, y);
        x += run;
    }
    return pieces;
}

}  // namespace wavix_floorplan

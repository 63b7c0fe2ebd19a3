#include "images/beams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "images/image_scene.h"

namespace {

using THE_IMAGE_TREE::BEAM_MARGIN;
using THE_IMAGE_TREE::BEAM_POINT;
using THE_IMAGE_TREE::FIND_THE_BEAM;
using Polygon = std::vector<BEAM_POINT>;

const auto image = image_scene::image_on_face;

// Signed distance of (u, v) from the boundary of a counter-clockwise convex polygon of
// three or more vertices: positive inside, negative outside (the largest violation of
// an edge's line, which is what a margin on every edge allows).
double depth(const Polygon& poly, double u, double v) {
    double d = INFINITY;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const BEAM_POINT& p = poly[i];
        const BEAM_POINT& q = poly[(i + 1) % poly.size()];
        const double du = q.U - p.U, dv = q.V - p.V, len = std::hypot(du, dv);
        d = std::min(d, (du * (v - p.V) - dv * (u - p.U)) / len);
    }
    return d;
}

// Convex hull, counter-clockwise (monotone chain).
Polygon hull(Polygon pts) {
    std::sort(pts.begin(), pts.end(), [](const BEAM_POINT& a, const BEAM_POINT& b) {
        return a.U < b.U || (a.U == b.U && a.V < b.V);
    });
    auto cross = [](const BEAM_POINT& o, const BEAM_POINT& a, const BEAM_POINT& b) {
        return (a.U - o.U) * (b.V - o.V) - (a.V - o.V) * (b.U - o.U);
    };
    Polygon h(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    h.resize(k - 1);
    return h;
}

// Where the ray from the parent image through a point X of the child's face crossed the
// parent's face, in the parent's (U, V), and the ray parameter t (X = e + t (y - e)).
struct BackProjection {
    double u, v, t;
};
BackProjection back_project(const IMAGE_RECORD& parent, const double x[3]) {
    const int a = IMAGE_ORIENTATION_AXIS(parent.ORIENTATION);
    const double e[3] = {parent.LOCATION.x, parent.LOCATION.y, parent.LOCATION.z};
    const double t = (x[a] - e[a]) / (double(parent.POSITION) - e[a]);
    const int pu = FACE_U_AXIS[a], pv = FACE_V_AXIS[a];
    return {e[pu] + (x[pu] - e[pu]) / t, e[pv] + (x[pv] - e[pv]) / t, t};
}

TEST(Beams, ParallelFacesGetTheCentralProjectionOfTheParentsBeam) {
    // Image at z = -1 below its face z = 0, beam the square [-1, 1]^2; the face z = 2
    // lies three times as far: the square [-3, 3]^2, each edge moved out by three times
    // the margin.
    const IMAGE_RECORD parent = image({0, 0, -1}, 'Z', 0, {-1, 1}, {-1, 1});
    const IMAGE_RECORD child = image({0, 0, 5}, 'Z', 2, {-10, 10}, {-2, 10});
    const Polygon parent_beam = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    Polygon beam;
    FIND_THE_BEAM(parent, parent_beam, child, beam);
    ASSERT_EQ(beam.size(), 4u);
    const double edge = 3 + 3 * BEAM_MARGIN;
    const Polygon expected = {{-edge, -2}, {edge, -2}, {edge, edge}, {-edge, edge}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(beam[i].U, expected[i].U, 1e-9) << i;
        EXPECT_NEAR(beam[i].V, expected[i].V, 1e-9) << i;
    }
    // A window beside the projection: no beam.
    const IMAGE_RECORD beside = image({0, 0, 5}, 'Z', 2, {3.1f, 10}, {-10, 10});
    FIND_THE_BEAM(parent, parent_beam, beside, beam);
    EXPECT_TRUE(beam.empty());
}

TEST(Beams, AFaceMetOnlyBeforeTheParentsFaceGetsNoBeam) {
    // Image at x = 2 behind its face x = 1: its rays travel toward -x. The floor z = 0
    // between x = 1 and x = 3 is met by the lines from the image before they reach the
    // face, never by a ray.
    const IMAGE_RECORD parent = image({2, 1, 1}, 'X', 1, {0, 2}, {0, 2});
    const Polygon parent_beam = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const IMAGE_RECORD floor = image({2, 1, -1}, 'Z', 0, {1.01f, 3}, {-5, 5});
    Polygon beam;
    FIND_THE_BEAM(parent, parent_beam, floor, beam);
    EXPECT_TRUE(beam.empty());
    // Beyond the face the floor is reached (z falls below 0 only past x = 0).
    const IMAGE_RECORD far_floor = image({2, 1, -1}, 'Z', 0, {-8, 1}, {-5, 5});
    FIND_THE_BEAM(parent, parent_beam, far_floor, beam);
    EXPECT_FALSE(beam.empty());
}

TEST(Beams, APointOrASegmentOfBeamStaysNarrow) {
    // A beam reduced to a point (0.5, 0.5) or to a segment still bounds the rays on every
    // side: the child's beam lies around the projection, not over the whole window.
    const IMAGE_RECORD parent = image({0, 0, -1}, 'Z', 0, {0, 1}, {0, 1});
    const IMAGE_RECORD child = image({0, 0, 3}, 'Z', 1, {-10, 10}, {-10, 10});
    const double spread = 2 * (BEAM_MARGIN + 1e-6);  // twice as far: twice the width
    const struct {
        Polygon parent_beam;
        double u1, u2, v1, v2;
    } cases[] = {
        {{{0.5, 0.5}}, 1 - spread, 1 + spread, 1 - spread, 1 + spread},
        {{{0.25, 0.5}, {0.75, 0.5}}, 0.5 - spread, 1.5 + spread, 1 - spread, 1 + spread},
    };
    for (const auto& c : cases) {
        Polygon beam;
        FIND_THE_BEAM(parent, c.parent_beam, child, beam);
        ASSERT_GE(beam.size(), 3u);
        for (const BEAM_POINT& p : beam) {
            EXPECT_GE(p.U, c.u1);
            EXPECT_LE(p.U, c.u2);
            EXPECT_GE(p.V, c.v1);
            EXPECT_LE(p.V, c.v2);
        }
    }
}

// Random parents (image, face, convex beam) and children on faces of every orientation:
// every point of the child's window that a ray through the parent's beam reaches, at or
// beyond the parent's face, lies in the child's beam; every point that lies farther than
// the margin (measured on the parent's face) from any such ray lies outside it.
TEST(Beams, TheBeamHoldsExactlyThePointsThatRaysReach) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> uni(0, 1);
    auto in = [&](double lo, double hi) { return lo + (hi - lo) * uni(rng); };
    int reached = 0, refused = 0, empty = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const int a = trial % 3, c = (trial / 3) % 3;
        // Parent: face at P on axis a, image at distance h on one side.
        const double P = in(-2, 2), h = (trial % 2 ? 1 : -1) * in(0.05, 3);
        double e[3] = {in(-3, 3), in(-3, 3), in(-3, 3)};
        e[a] = P - h;
        Polygon pts;
        for (int k = 0; k < 5; ++k) pts.push_back({in(-2, 2), in(-2, 2)});
        const Polygon parent_beam = hull(pts);
        IMAGE_RECORD parent;
        parent.LOCATION = {REAL(e[0]), REAL(e[1]), REAL(e[2])};
        parent.ORIENTATION = "XYZ"[a];
        parent.POSITION = REAL(P);
        // Child: a face beyond the parent's when parallel, anywhere when not.
        const double F = a == c ? P + (h > 0 ? 1 : -1) * in(0, 4) : in(-4, 4);
        const double u1 = in(-6, 4), v1 = in(-6, 4);
        const IMAGE_RECORD child = image({0, 0, 0}, "XYZ"[c], REAL(F),
                                         {REAL(u1), REAL(u1 + in(0.1, 6))},
                                         {REAL(v1), REAL(v1 + in(0.1, 6))});
        Polygon beam;
        FIND_THE_BEAM(parent, parent_beam, child, beam);
        if (beam.empty()) ++empty;
        for (int i = 0; i <= 30; ++i) {
            for (int j = 0; j <= 30; ++j) {
                double x[3];
                x[c] = child.POSITION;
                const auto& wu = child.WINDOW_U;
                const auto& wv = child.WINDOW_V;
                x[FACE_U_AXIS[c]] = wu[0] + (double(wu[1]) - wu[0]) * i / 30.0;
                x[FACE_V_AXIS[c]] = wv[0] + (double(wv[1]) - wv[0]) * j / 30.0;
                const BackProjection y = back_project(parent, x);
                // >= 0: at or beyond the parent's face
                const double beyond = (h > 0 ? 1 : -1) * (x[a] - double(parent.POSITION));
                const double u = x[FACE_U_AXIS[c]], v = x[FACE_V_AXIS[c]];
                const double in_beam = beam.size() >= 3 ? depth(beam, u, v) : -INFINITY;
                if (beyond >= 0 && y.t > 0 && depth(parent_beam, y.u, y.v) >= 0) {
                    EXPECT_GE(in_beam, -1e-9) << "trial " << trial;
                    ++reached;
                } else if (beyond < -BEAM_MARGIN - 1e-9 ||
                           (y.t > 0 && depth(parent_beam, y.u, y.v) < -BEAM_MARGIN - 1e-6)) {
                    EXPECT_LT(in_beam, 1e-9) << "trial " << trial;
                    ++refused;
                }
            }
        }
    }
    // Every kind of outcome is met many times.
    EXPECT_GT(reached, 10000);
    EXPECT_GT(refused, 10000);
    EXPECT_GT(empty, 50);
}

}  // namespace

namespace {

// The merging of a window's vertices as a direct reading of its rule: a vertex goes when
// it lies within 1e-7 m of the next one, or within 1e-7 m of the chord (at least 1e-7 m
// long) of its neighbours; repeated until none goes.
Polygon merged_by_the_rule(Polygon poly) {
    const double r = 1e-7;
    auto distance = [](const BEAM_POINT& p, const BEAM_POINT& q) {
        return std::sqrt((q.U - p.U) * (q.U - p.U) + (q.V - p.V) * (q.V - p.V));
    };
    for (bool changed = true; changed && poly.size() > 1;) {
        changed = false;
        for (std::size_t i = 0; i < poly.size() && poly.size() > 1; ++i) {
            const std::size_t n = poly.size();
            const BEAM_POINT prev = poly[(i + n - 1) % n], cur = poly[i], next = poly[(i + 1) % n];
            bool drop = distance(cur, next) < r;
            if (!drop && n >= 3) {
                const double chord = distance(prev, next);
                const double cross = (next.U - prev.U) * (cur.V - prev.V) -
                                     (next.V - prev.V) * (cur.U - prev.U);
                drop = chord >= r && std::fabs(cross) < r * chord;
            }
            if (drop) {
                poly.erase(poly.begin() + std::ptrdiff_t(i));
                changed = true;
            }
        }
    }
    return poly;
}

// Polygons whose vertices lie about the merging distance apart, or about it off the
// chord of their neighbours (points on a circle of a random radius, some pulled onto the
// chord or next to the vertex before), near the origin and farther out: the merging keeps
// exactly the vertices the rule keeps, to the bit.
TEST(Beams, ABeamsVerticesAreMergedByTheRule) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double scales[] = {3e-8, 1e-7, 2e-7, 1e-6, 1e-3};
    const double origins[] = {0.0, 0.25, 3.0, 40.0};
    int merged = 0, kept = 0;
    for (int k = 0; k < 4000; ++k) {
        const double scale = scales[k % 5], o = origins[(k / 5) % 4];
        const int n = 3 + k % 6;
        Polygon poly;
        for (int i = 0; i < n; ++i) {
            const double angle = 2 * M_PI * (i + 0.5 * unit(random)) / n;
            poly.push_back({o + scale * std::cos(angle), o + scale * std::sin(angle)});
        }
        for (int i = 1; i + 1 < n; ++i) {
            const double pull = unit(random);
            if (pull < 0.3) {  // onto the chord of its neighbours, give or take
                const double t = unit(random);
                poly[i] = {poly[i - 1].U + t * (poly[i + 1].U - poly[i - 1].U) + 1e-8 * (pull - 0.15),
                           poly[i - 1].V + t * (poly[i + 1].V - poly[i - 1].V)};
            } else if (pull < 0.5) {  // next to the one before
                poly[i] = {poly[i - 1].U + 2e-7 * (pull - 0.4), poly[i - 1].V + 1e-7 * unit(random)};
            }
        }
        SCOPED_TRACE(k);
        const Polygon expected = merged_by_the_rule(poly);
        Polygon got = poly;
        THE_IMAGE_TREE::SIMPLIFY_BEAM(got);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].U, expected[i].U);
            ASSERT_EQ(got[i].V, expected[i].V);
        }
        (expected.size() < poly.size() ? merged : kept) += 1;
    }
    EXPECT_GT(merged, 400);
    EXPECT_GT(kept, 400);
}

}  // namespace

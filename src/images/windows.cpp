// Windows on wall panels.
//
// A window is a rectangle [U1, U2] x [V1, V2] on a panel face, measured on the face's
// in-plane axes: (y, z) for a face normal to x, (x, z) normal to y, (x, y) normal to z.
// A child image's window is the parent's window seen from the parent image and cast onto
// the child's face, then clipped to the child's panel. The rays of an image start at its
// window: only where they meet the child's face beyond the parent's face do they count.
#include "images/windows.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "io/console.h"
#include "io/records.h"

namespace {

Vec3 unit_vector(int axis) {
    Vec3 e;
    e[axis] = 1.0f;
    return e;
}

REAL dot(const Vec3& a, const Vec3& b) {
    return REAL(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

REAL length(const Vec3& a) {
    return REAL(std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z));
}

// Single-precision bounds that contain the double-precision interval [lo, hi].
REAL round_down(double v) {
    const REAL f = REAL(v);
    return double(f) > v ? std::nextafter(f, -std::numeric_limits<REAL>::infinity()) : f;
}
REAL round_up(double v) {
    const REAL f = REAL(v);
    return double(f) < v ? std::nextafter(f, std::numeric_limits<REAL>::infinity()) : f;
}

// Window of a child whose panel is perpendicular to the parent's.
//
// The rays of the parent begin at its window: a line from the image through a window
// point that meets the child's plane before it reaches the parent's face travels a
// virtual part that no real ray follows. Only the points beyond the parent's face count.
//
// Axes: a is the parent's normal, c the child's normal, b the third axis, shared by both
// faces. A ray leaves the parent image p through the window point w = (P, w_b, w_c) and
// goes on behind the parent's face: h(t) = p + t (w - p), t >= 1. It meets the child's
// face h_c = C when t = (C - p_c)/(w_c - p_c), so the window's range on c decides which
// rays reach the face and how far (t), and
//   h_a = p_a + t (P - p_a),   h_b = p_b + t (w_b - p_b),  w_b in [b1, b2].
// For one t the points on the face form a segment on b whose ends move linearly with t,
// so the set met is a trapezoid; its bounding rectangle within the child's panel is
// found exactly by clipping the t range in turn to the panel's range on a and to the
// values of t whose segment reaches the panel's range on b. Computed in double and
// rounded outward, so that the window contains every point where such a ray meets the
// face inside the panel, and EMPTY = 1 exactly when there is none.
void perpendicular_window(const WALL_GEOMETRY& wall, const IMAGE_RECORD& parent,
                          IMAGE_RECORD& child, int a, int c, double face, int& empty) {
    const int b = 3 - a - c;
    const Vec3& p = parent.LOCATION;
    const double pa = p[a], pb = p[b], pc = p[c];
    const double P = parent.POSITION;
    // The parent's window bounds on b and on c (its (U, V) axes, in either order).
    const bool b_is_u = FACE_U_AXIS[a] == b;
    const double b1 = b_is_u ? parent.WINDOW_U[0] : parent.WINDOW_V[0];
    const double b2 = b_is_u ? parent.WINDOW_U[1] : parent.WINDOW_V[1];
    const double c1 = b_is_u ? parent.WINDOW_V[0] : parent.WINDOW_U[0];
    const double c2 = b_is_u ? parent.WINDOW_V[1] : parent.WINDOW_U[1];
    const double lo_a = wall.POINT1[a], hi_a = wall.POINT2[a];
    const double lo_b = wall.POINT1[b], hi_b = wall.POINT2[b];

    empty = 1;
    const double d = face - pc;  // the face lies this far from the image along c
    const double da = P - pa;    // and the parent's face this far along a
    if (d == 0.0 || da == 0.0 || !(b1 <= b2) || !(c1 <= c2)) return;

    // Rays with t >= 1 through window points whose c lies strictly between p_c and the
    // face, the face included: w_c - p_c has the sign of d and |w_c - p_c| <= |d|.
    double t_lo = 1.0, t_hi = std::numeric_limits<double>::infinity();
    if (d > 0) {
        if (c2 <= pc || c1 > face) return;
        const double near_c = std::min(c2, face);  // smallest t
        t_lo = d / (near_c - pc);
        if (c1 > pc) t_hi = d / (c1 - pc);
    } else {
        if (c1 >= pc || c2 < face) return;
        const double near_c = std::max(c1, face);
        t_lo = d / (near_c - pc);
        if (c2 < pc) t_hi = d / (c2 - pc);
    }

    // A ray that meets the child's face within 1e-6 m of the window point it left makes
    // no path: two successive reflections that close are refused when the path is built.
    // The point lies (t - 1) |w - p| from w, so the rays with t below 1 + 1e-6 / |w - p|max
    // are of no use. Without this bound, two panels meeting in a line (a corner, a T)
    // would pass a window of no width along that line from image to image forever, the
    // images taking turns among the same few positions.
    double reach = 0;
    for (double wb_k : {b1, b2}) {
        for (double wc_k : {c1, c2}) {
            const double da_k = P - pa, db_k = wb_k - pb, dc_k = wc_k - pc;
            reach = std::max(reach, std::sqrt(da_k * da_k + db_k * db_k + dc_k * dc_k));
        }
    }
    t_lo = std::max(t_lo, 1.0 + 1e-6 / reach);

    // The panel's range on a bounds t.
    double ta = (lo_a - pa) / da, tb = (hi_a - pa) / da;
    if (tb < ta) std::swap(ta, tb);
    t_lo = std::max(t_lo, ta);
    t_hi = std::min(t_hi, tb);
    if (!(t_lo <= t_hi)) return;

    // The segment of one t reaches the panel's range on b when its lower end
    // pb + t (b1 - pb) <= hi_b and its upper end pb + t (b2 - pb) >= lo_b; each end is
    // linear in t, so each condition keeps one side of a value of t.
    auto keep = [&](double slope, double offset, bool at_most) {
        // Keep the t >= t_lo.. t_hi with offset + t * slope (<= or >=) 0.
        if (slope == 0.0) {
            if (at_most ? offset > 0.0 : offset < 0.0) t_hi = -1.0;  // none
            return;
        }
        const double t0 = -offset / slope;
        if ((slope > 0.0) == at_most) {
            t_hi = std::min(t_hi, t0);
        } else {
            t_lo = std::max(t_lo, t0);
        }
    };
    keep(b1 - pb, pb - hi_b, true);   // pb + t (b1 - pb) - hi_b <= 0
    keep(b2 - pb, pb - lo_b, false);  // pb + t (b2 - pb) - lo_b >= 0
    if (!(t_lo <= t_hi)) return;

    const double a_lo = std::min(pa + t_lo * da, pa + t_hi * da);
    const double a_hi = std::max(pa + t_lo * da, pa + t_hi * da);
    const double b_lo = std::min(pb + t_lo * (b1 - pb), pb + t_hi * (b1 - pb));
    const double b_hi = std::max(pb + t_lo * (b2 - pb), pb + t_hi * (b2 - pb));

    const REAL wa1 = std::max(wall.POINT1[a], round_down(a_lo));
    const REAL wa2 = std::min(wall.POINT2[a], round_up(a_hi));
    const REAL wb1 = std::max(wall.POINT1[b], round_down(b_lo));
    const REAL wb2 = std::min(wall.POINT2[b], round_up(b_hi));
    if (!(wa1 <= wa2) || !(wb1 <= wb2)) return;

    // The child's U axis is a when its V axis is b, and the other way round.
    if (FACE_U_AXIS[c] == a) {
        child.WINDOW_U = {wa1, wa2};
        child.WINDOW_V = {wb1, wb2};
    } else {
        child.WINDOW_U = {wb1, wb2};
        child.WINDOW_V = {wa1, wa2};
    }
    empty = 0;
}

}  // namespace

namespace THE_IMAGE_TREE {

void FIND_INTERSECTION(const Vec3& p0, const Vec3& d, const Vec3& q, const Vec3& a, const Vec3& b,
                       Vec3& x, REAL& t, int& nfail) {
    const Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    t = std::fabs(dot(n, d));
    if (t < 1e-9f) {
        nfail += 1;
        return;
    }
    // s A + r B - t D = P0 - Q, the matrix stored column by column.
    REAL m[9] = {a.x, a.y, a.z, b.x, b.y, b.z, -d.x, -d.y, -d.z};
    REAL rhs[3] = {p0.x - q.x, p0.y - q.y, p0.z - q.z};
    REAL_GAUSS::RGAUSS(m, rhs, 3, 3);
    t = rhs[2];
    x = p0 + t * d;
}

void FIND_PROJECTION(const Vec3& eye, const Vec3& corner, const Vec3& q, const Vec3& a,
                     const Vec3& b, Vec3& x, REAL& t) {
    Vec3 d = corner - eye;
    const REAL l = length(d);
    if (l == 0.0f) CONSOLE::FATAL({RECORDS::FREE("Fatal error in subroutine FIND_PROJECTION.")});
    d = Vec3{d.x / l, d.y / l, d.z / l};
    int nfail = 0;
    FIND_INTERSECTION(eye, d, q, a, b, x, t, nfail);
    if (nfail == 1) {
        // The ray runs parallel to the plane: tilt it slightly toward the plane point.
        Vec3 d2 = q - eye;
        const REAL l2 = length(d2);
        if (l2 == 0.0f) {
            nfail = 2;
        } else {
            d2 = Vec3{d2.x / l2, d2.y / l2, d2.z / l2};
            const Vec3 tilted = d + 1e-6f * d2;
            FIND_INTERSECTION(eye, tilted, q, a, b, x, t, nfail);
        }
    }
    if (nfail == 2) {
        CONSOLE::FATAL({RECORDS::FREE("Fatal Error: subroutine FIND_INTERSECTION fails.")});
    }
}

void FIND_THE_WINDOW(const WALL_GEOMETRY& wall, const IMAGE_RECORD& parent, IMAGE_RECORD& child,
                     int& empty) {
    empty = 0;
    const int pa = IMAGE_ORIENTATION_AXIS(parent.ORIENTATION);
    const int n = WALL::NORMAL_AXIS(wall);
    if (pa < 0 || n < 0) {
        empty = 1;
        return;
    }
    const Vec3& p = parent.LOCATION;

    // The child's plane: the face turned toward the parent image.
    Vec3 q = wall.POINT1;
    q[n] = p[n] >= wall.BACK ? wall.FRONT : wall.BACK;

    // Panels at right angles: the exact reach of the real rays. Projecting the corners
    // alone cannot give it: on such a plane the edges of the parent's window project to
    // slanted lines, and the lines through part of the window may cross the plane on
    // the image's side of the parent's face.
    if (pa != n) {
        perpendicular_window(wall, parent, child, pa, n, q[n], empty);
        return;
    }

    // Parallel panels (the child's plane lies beyond the parent's face; the tree's side
    // test has made sure of it).

    // The parent's window corners in space: C4 = (U1, V1), C3 = (U1, V2), C2 = (U2, V1),
    // C1 = (U2, V2).
    const int pu = FACE_U_AXIS[pa], pv = FACE_V_AXIS[pa];
    auto corner = [&](REAL u, REAL v) {
        Vec3 c;
        c[pa] = parent.POSITION;
        c[pu] = u;
        c[pv] = v;
        return c;
    };
    const Vec3 c4 = corner(parent.WINDOW_U[0], parent.WINDOW_V[0]);
    const Vec3 c3 = corner(parent.WINDOW_U[0], parent.WINDOW_V[1]);
    const Vec3 c2 = corner(parent.WINDOW_U[1], parent.WINDOW_V[0]);
    const Vec3 c1 = corner(parent.WINDOW_U[1], parent.WINDOW_V[1]);

    const int cu = FACE_U_AXIS[n], cv = FACE_V_AXIS[n];
    const Vec3 ea = unit_vector(cu), eb = unit_vector(cv);
    Vec3 x4, x3, x2, x1;
    REAL t4 = 0, t3 = 0, t2 = 0, t1 = 0;
    FIND_PROJECTION(p, c4, q, ea, eb, x4, t4);
    FIND_PROJECTION(p, c3, q, ea, eb, x3, t3);
    FIND_PROJECTION(p, c2, q, ea, eb, x2, t2);
    FIND_PROJECTION(p, c1, q, ea, eb, x1, t1);

    const REAL lo_u = wall.POINT1[cu], hi_u = wall.POINT2[cu];
    const REAL lo_v = wall.POINT1[cv], hi_v = wall.POINT2[cv];

    // Every corner behind the image: no ray reaches the plane.
    if (t4 < 0 && t3 < 0 && t2 < 0 && t1 < 0) {
        empty = 1;
        return;
    }

    // Every corner ahead: the central projection of the window, each edge represented by
    // the midpoint of its two projected corners.
    if (t4 > 0 && t3 > 0 && t2 > 0 && t1 > 0) {
        REAL ulo = (x3[cu] + x4[cu]) * 0.5f, uhi = (x1[cu] + x2[cu]) * 0.5f;
        if (uhi < ulo) std::swap(ulo, uhi);
        REAL vlo = (x2[cv] + x4[cv]) * 0.5f, vhi = (x1[cv] + x3[cv]) * 0.5f;
        if (vhi < vlo) std::swap(vlo, vhi);
        if (hi_v < vlo || vhi < lo_v || uhi < lo_u || hi_u < ulo) {
            empty = 1;
            return;
        }
        child.WINDOW_U = {std::max(lo_u, ulo), std::min(uhi, hi_u)};
        child.WINDOW_V = {std::max(lo_v, vlo), std::min(vhi, hi_v)};
        return;
    }

    // Mixed: some corners behind. An edge wholly behind sends its rays away from the
    // plane, so the range reaches to the panel's far end.
    const REAL p_u = p[cu], p_v = p[cv];
    if ((t3 < 0 && t4 < 0) || (t1 < 0 && t2 < 0)) {
        const REAL far = std::fabs(p_u - lo_u) < std::fabs(p_u - hi_u) ? hi_u : lo_u;
        const REAL near = t4 >= 0 ? (x3[cu] + x4[cu]) * 0.5f : (x1[cu] + x2[cu]) * 0.5f;
        child.WINDOW_U = {std::max(lo_u, std::min(near, far)), std::min(hi_u, std::max(near, far))};
    } else {
        REAL ulo = t4 >= 0 ? x4[cu] : x3[cu];
        REAL uhi = t2 >= 0 ? x2[cu] : x1[cu];
        if (uhi < ulo) std::swap(ulo, uhi);
        if (ulo == uhi || uhi < lo_u || hi_u < ulo) {
            empty = 1;
            return;
        }
        child.WINDOW_U = {std::max(lo_u, ulo), std::min(uhi, hi_u)};
    }
    if ((t2 < 0 && t4 < 0) || (t1 < 0 && t3 < 0)) {
        const REAL far = std::fabs(p_v - lo_v) < std::fabs(p_v - hi_v) ? hi_v : lo_v;
        const REAL near = t4 >= 0 ? (x2[cv] + x4[cv]) * 0.5f : (x1[cv] + x3[cv]) * 0.5f;
        child.WINDOW_V = {std::max(lo_v, std::min(near, far)), std::min(hi_v, std::max(near, far))};
    } else {
        REAL vlo = t4 >= 0 ? x4[cv] : x2[cv];
        REAL vhi = t3 >= 0 ? x3[cv] : x1[cv];
        if (vhi < vlo) std::swap(vlo, vhi);
        if (vlo == vhi || vhi < lo_v || hi_v < vlo) {
            empty = 1;
            return;
        }
        child.WINDOW_V = {std::max(lo_v, vlo), std::min(vhi, hi_v)};
    }
}

}  // namespace THE_IMAGE_TREE

namespace REAL_GAUSS {

void RGAUSS(REAL* a, REAL* b, int n, int lda) {
    // A(i, k), 1-based, stored column by column.
    auto A = [a, lda](int i, int k) -> REAL& { return a[(i - 1) + (k - 1) * lda]; };
    for (int k = 1; k <= n - 1; ++k) {
        // Partial pivoting; on ties the later row wins.
        int pivot = k;
        REAL largest = 0.0f;
        for (int i = k; i <= n; ++i) {
            if (std::fabs(A(i, k)) >= largest) {
                largest = std::fabs(A(i, k));
                pivot = i;
            }
        }
        if (pivot != k) {
            for (int j = k; j <= n; ++j) std::swap(A(k, j), A(pivot, j));
            std::swap(b[k - 1], b[pivot - 1]);
        }
        if (A(k, k) == 0.0f) {
            // Two empty records, then the message, on the solver's own diagnostic stream.
            std::cerr << "\n\n> ERROR : ZERO PIVOT FOUND .\n" << std::flush;
            CONSOLE::FATAL({});
        }
        for (int i = k + 1; i <= n; ++i) {
            if (A(i, k) == 0.0f) continue;
            const REAL f = A(i, k) / A(k, k);
            A(i, k) = 0.0f;
            for (int j = k + 1; j <= n; ++j) A(i, j) = A(i, j) - f * A(k, j);
            b[i - 1] = b[i - 1] - f * b[k - 1];
        }
    }
    // Back substitution.
    b[n - 1] = b[n - 1] / A(n, n);
    for (int i = n - 1; i >= 1; --i) {
        REAL sum = 0.0f;
        for (int j = i + 1; j <= n; ++j) sum = sum + A(i, j) * b[j - 1];
        b[i - 1] = (b[i - 1] - sum) / A(i, i);
    }
}

}  // namespace REAL_GAUSS

void CHECK_THE_WINDOW(const IMAGE_RECORD& image, const Vec3& point, int& outside) {
    const int axis = IMAGE_ORIENTATION_AXIS(image.ORIENTATION);
    if (axis < 0) {
        outside = 1;
        return;
    }
    outside = WINDOW_HOLDS(image, axis, point) ? 0 : 1;
}

#include "images/windows.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "images/image_scene.h"
#include "support/wavix_test.h"

namespace {

using THE_IMAGE_TREE::FIND_INTERSECTION;
using THE_IMAGE_TREE::FIND_PROJECTION;
using THE_IMAGE_TREE::FIND_THE_WINDOW;

REAL below(REAL v) {
    return std::nextafter(v, -std::numeric_limits<REAL>::infinity());
}
REAL above(REAL v) {
    return std::nextafter(v, std::numeric_limits<REAL>::infinity());
}

// A panel between two corners (which share one coordinate), of the given thickness.
WALL_GEOMETRY panel(Vec3 a, Vec3 b, REAL thickness) {
    WALL_GEOMETRY g;
    g.POINT1 = a;
    g.POINT2 = b;
    g.THICKNESS = thickness;
    const int axis = a.x == b.x ? 0 : a.y == b.y ? 1 : 2;
    g.NORMAL[axis] = 1.0f;
    g.FRONT = a[axis] + thickness * 0.5f;
    g.BACK = a[axis] - thickness * 0.5f;
    return g;
}

const auto image = image_scene::image_on_face;

int outside(const IMAGE_RECORD& r, Vec3 p) {
    int o = -1;
    CHECK_THE_WINDOW(r, p, o);
    return o;
}

class WindowsTest : public WavixTest {};

TEST_F(WindowsTest, CheckTheWindowIncludesItsBoundsOnTheFacesAxes) {
    struct Case {
        char orientation;
        std::array<REAL, 2> u, v;
        Vec3 point;
        int expected;
    };
    const Case cases[] = {
        // "X": (U, V) = (y, z); x is not looked at.
        {'X', {1, 2}, {3, 4}, {99, 1, 4}, 0},  // on U1 and V2
        {'X', {1, 2}, {3, 4}, {-5, 2, 3}, 0},  // on U2 and V1
        {'X', {1, 2}, {3, 4}, {0, below(1), 3.5f}, 1},
        {'X', {1, 2}, {3, 4}, {0, 1.5f, above(4)}, 1},
        {'X', {1, 2}, {3, 4}, {0, 3.5f, 1.5f}, 1},  // (z, y) swapped would be inside
        // "Y": (x, z).
        {'Y', {1, 2}, {3, 4}, {1.5f, 99, 3.5f}, 0},
        {'Y', {1, 2}, {3, 4}, {1.5f, 3.5f, 99}, 1},
        // "Z": (x, y).
        {'Z', {1, 2}, {3, 4}, {1.5f, 3.5f, 99}, 0},
        {'Z', {1, 2}, {3, 4}, {above(2), 3.5f, 0}, 1},
        // A window of no width accepts its one coordinate only.
        {'Z', {1, 1}, {3, 4}, {1, 3.5f, 0}, 0},
        {'Z', {1, 1}, {3, 4}, {above(1), 3.5f, 0}, 1},
        // Reversed bounds accept nothing.
        {'Z', {2, 1}, {3, 4}, {1.5f, 3.5f, 0}, 1},
        {'Z', {2, 1}, {3, 4}, {1, 3.5f, 0}, 1},
        // An orientation that names no axis.
        {' ', {-9, 9}, {-9, 9}, {0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        const IMAGE_RECORD r = image({}, c.orientation, 0, c.u, c.v);
        EXPECT_EQ(outside(r, c.point), c.expected)
            << c.orientation << " " << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

// Column-major 3x3 from rows.
std::array<REAL, 9> columns(std::array<std::array<REAL, 3>, 3> rows) {
    std::array<REAL, 9> a{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[std::size_t(i + 3 * j)] = rows[std::size_t(i)][std::size_t(j)];
    return a;
}

TEST_F(WindowsTest, RgaussSolvesAndTakesTheLaterRowOnAPivotTie) {
    // Rows 1 and 3 share the largest magnitude in column 1: the later row becomes the
    // first pivot row, which the triangular factor left in A shows.
    const std::array<std::array<REAL, 3>, 3> rows = {{{2, 1, 0}, {1, 3, 1}, {-2, 0, 1}}};
    std::array<REAL, 9> a = columns(rows);
    const double x[3] = {1, -2, 3};
    std::array<REAL, 3> b{};
    for (int i = 0; i < 3; ++i) {
        double s = 0;
        for (int j = 0; j < 3; ++j) s += double(rows[std::size_t(i)][std::size_t(j)]) * x[j];
        b[std::size_t(i)] = REAL(s);
    }
    REAL_GAUSS::RGAUSS(a.data(), b.data(), 3, 3);
    EXPECT_EQ(a[0], -2.0f);
    EXPECT_EQ(a[3], 0.0f);
    EXPECT_EQ(a[6], 1.0f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[std::size_t(i)], x[i], 1e-5) << i;
}

TEST_F(WindowsTest, RgaussHonoursTheLeadingDimension) {
    // A 2x2 system stored in a 4-row array: the padding must not be read or changed.
    std::array<REAL, 8> a = {4, 2, 77, 77, 1, 3, 77, 77};  // [[4, 1], [2, 3]]
    std::array<REAL, 2> b = {6, 8};                        // x = (1, 2)
    REAL_GAUSS::RGAUSS(a.data(), b.data(), 2, 4);
    EXPECT_NEAR(b[0], 1.0, 1e-6);
    EXPECT_NEAR(b[1], 2.0, 1e-6);
    EXPECT_EQ(a[2], 77.0f);
    EXPECT_EQ(a[7], 77.0f);
}

TEST_F(WindowsTest, RgaussZeroPivotWritesToStandardErrorAndStops) {
    std::array<REAL, 9> a = columns({{{1, 0, 0}, {0, 0, 1}, {0, 0, 2}}});
    std::array<REAL, 3> b = {1, 2, 3};
    std::ostringstream err;
    std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
    EXPECT_THROW(REAL_GAUSS::RGAUSS(a.data(), b.data(), 3, 3), CONSOLE::FatalStop);
    std::cerr.rdbuf(saved);
    EXPECT_EQ(err.str(), "\n\n> ERROR : ZERO PIVOT FOUND .\n");
    EXPECT_TRUE(console_lines().empty());
}

const Vec3 EX{1, 0, 0}, EY{0, 1, 0};

TEST_F(WindowsTest, FindIntersectionOfALineAndAPlane) {
    Vec3 x{7, 7, 7};
    REAL t = 0;
    int nfail = 0;
    FIND_INTERSECTION({1, 2, 3}, {0.6f, 0, 0.8f}, {0, 0, -1}, EX, EY, x, t, nfail);
    EXPECT_EQ(nfail, 0);
    EXPECT_NEAR(t, -5.0, 1e-5);
    EXPECT_NEAR(x.x, -2.0, 1e-5);
    EXPECT_NEAR(x.y, 2.0, 1e-5);
    EXPECT_NEAR(x.z, -1.0, 1e-5);

    // Parallel: one more failure, the point is not written.
    nfail = 5;
    x = {7, 7, 7};
    FIND_INTERSECTION({1, 2, 3}, {1, 0, 0}, {0, 0, -1}, EX, EY, x, t, nfail);
    EXPECT_EQ(nfail, 6);
    EXPECT_EQ(x, (Vec3{7, 7, 7}));
}

TEST_F(WindowsTest, FindProjectionGivesSignedDistanceAlongTheRay) {
    Vec3 x;
    REAL t = 0;
    FIND_PROJECTION({0, 0, 0}, {1, 1, 1}, {0, 0, 2}, EX, EY, x, t);
    EXPECT_NEAR(t, 2 * std::sqrt(3.0), 1e-5);
    EXPECT_NEAR(x.x, 2.0, 1e-5);
    EXPECT_NEAR(x.y, 2.0, 1e-5);
    FIND_PROJECTION({0, 0, 0}, {1, 1, 1}, {0, 0, -2}, EX, EY, x, t);
    EXPECT_NEAR(t, -2 * std::sqrt(3.0), 1e-5);
    EXPECT_NEAR(x.x, -2.0, 1e-5);
}

TEST_F(WindowsTest, FindProjectionTiltsARayParallelToThePlane) {
    // Direction (1, 0, 0) along the plane z = 2 through (0, 0, 2); tilted toward that
    // point it becomes (1, 0, 1e-6), which meets the plane at t = 2 / 1e-6.
    Vec3 x;
    REAL t = 0;
    FIND_PROJECTION({0, 0, 0}, {3, 0, 0}, {0, 0, 2}, EX, EY, x, t);
    const double tz = 2.0 / double(1e-6f);
    EXPECT_NEAR(t / tz, 1.0, 1e-4);
    EXPECT_NEAR(x.x / tz, 1.0, 1e-4);
    EXPECT_NEAR(x.z, 2.0, 1e-3);
}

TEST_F(WindowsTest, FindProjectionFatalErrors) {
    Vec3 x;
    REAL t = 0;
    expect_fatal(
        [&] {
            FIND_PROJECTION({1, 2, 3}, {1, 2, 3}, {0, 0, 0}, EX, EY, x, t);
        },
        {" Fatal error in subroutine FIND_PROJECTION."});
    // Parallel, and the plane point is the eye itself: nothing to tilt toward.
    expect_fatal(
        [&] {
            FIND_PROJECTION({0, 0, 2}, {1, 0, 2}, {0, 0, 2}, EX, EY, x, t);
        },
        {" Fatal Error: subroutine FIND_INTERSECTION fails."});
}

// Parent image behind the face y = 0, its window x in [0, 2], z in [0, 3].
const IMAGE_RECORD Y_PARENT = image({1, -2, 1.5f}, 'Y', 0, {0, 2}, {0, 3});

TEST_F(WindowsTest, ParallelPanelsGetTheCentralProjectionClippedToThePanel) {
    // Child face y = 3.9 (the back face of a 0.2 m panel at y = 4): scale 5.9 / 2.
    IMAGE_RECORD child = image({}, 'Y', 3.9f, {}, {});
    int empty = -1;
    FIND_THE_WINDOW(panel({-10, 4, 0}, {10, 4, 3}, 0.2f), Y_PARENT, child, empty);
    EXPECT_EQ(empty, 0);
    const double s = 5.9 / 2.0;
    EXPECT_NEAR(child.WINDOW_U[0], 1 + s * (0 - 1), 1e-5);
    EXPECT_NEAR(child.WINDOW_U[1], 1 + s * (2 - 1), 1e-5);
    EXPECT_EQ(child.WINDOW_V[0], 0.0f);  // clipped to the panel
    EXPECT_EQ(child.WINDOW_V[1], 3.0f);

    // A panel beside the projection.
    FIND_THE_WINDOW(panel({5, 4, 0}, {8, 4, 3}, 0.2f), Y_PARENT, child, empty);
    EXPECT_EQ(empty, 1);

    // A panel that only touches the projection's edge: a window of no width.
    FIND_THE_WINDOW(panel({-10, 4, 0}, {10, 4, 3}, 0.2f), Y_PARENT, child, empty);
    const REAL edge = child.WINDOW_U[1];
    FIND_THE_WINDOW(panel({edge, 4, 0}, {8, 4, 3}, 0.2f), Y_PARENT, child, empty);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(child.WINDOW_U[0], edge);
    EXPECT_EQ(child.WINDOW_U[1], edge);
}

TEST_F(WindowsTest, PanelBehindTheParentImageIsEmpty) {
    IMAGE_RECORD child = image({}, 'Y', -5, {}, {});
    int empty = -1;
    FIND_THE_WINDOW(panel({-10, -5, 0}, {10, -5, 3}, 0), Y_PARENT, child, empty);
    EXPECT_EQ(empty, 1);
}

TEST_F(WindowsTest, PerpendicularPanelWithOneWindowEdgeBehindReachesThePanelsFarEnd) {
    // Parent face x = 0 seen from (-2, 1, 1), window y in [0, 2], z in [0, 2]; child face
    // y = 3. The rays through the edge y = 0 go away from the face; those through y = 2
    // meet it at x = 2, and rays closer to y = 1 meet it ever farther out.
    const IMAGE_RECORD parent = image({-2, 1, 1}, 'X', 0, {0, 2}, {0, 2});
    IMAGE_RECORD child = image({}, 'Y', 3, {}, {});
    int empty = -1;
    FIND_THE_WINDOW(panel({0, 3, 0}, {10, 3, 2}, 0), parent, child, empty);
    EXPECT_EQ(empty, 0);
    EXPECT_NEAR(child.WINDOW_U[0], 2.0, 1e-5);
    EXPECT_EQ(child.WINDOW_U[1], 10.0f);
    EXPECT_EQ(child.WINDOW_V[0], 0.0f);
    EXPECT_EQ(child.WINDOW_V[1], 2.0f);
}

// Wall image behind the face x = 5 seen from (8, 3, 1.5), its window the whole wall
// y in [0, 6], z in [0, 3]; the floor's upper face is z = 0.
const IMAGE_RECORD WALL_PARENT = image({8, 3, 1.5f}, 'X', 5, {0, 6}, {0, 3});
const WALL_GEOMETRY FLOOR = panel({0, 0, -0.1f}, {10, 6, -0.1f}, 0.2f);

TEST_F(WindowsTest, WallImageOnTheFloorSeesTheFloorBeyondTheWall) {
    // Rays through the wall's foot (z = 0) meet the floor at the wall, x = 5; rays closer
    // to the image's height meet it ever farther, beyond the floor's end x = 0.
    IMAGE_RECORD child = image({}, 'Z', 0, {}, {});
    int empty = -1;
    FIND_THE_WINDOW(FLOOR, WALL_PARENT, child, empty);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(child.WINDOW_U[0], 0.0f);
    EXPECT_NEAR(child.WINDOW_U[1], 5.0, 1e-6);  // up to the last micrometre before the wall
    EXPECT_EQ(child.WINDOW_V[0], 0.0f);
    EXPECT_EQ(child.WINDOW_V[1], 6.0f);

    // A narrow strip of wall, y in [2.5, 3.5]: as t runs from 1 (x = 5) to 8/3 (x = 0),
    // the rays spread over y = 3 -/+ 0.5 t.
    IMAGE_RECORD strip = WALL_PARENT;
    strip.WINDOW_U = {2.5f, 3.5f};
    FIND_THE_WINDOW(FLOOR, strip, child, empty);
    EXPECT_EQ(empty, 0);
    EXPECT_NEAR(child.WINDOW_V[0], 3 - 0.5 * 8 / 3.0, 1e-5);
    EXPECT_NEAR(child.WINDOW_V[1], 3 + 0.5 * 8 / 3.0, 1e-5);
}

TEST_F(WindowsTest, WallImageOnTheFloorIsEmptyWhenNoRayReachesIt) {
    struct Case {
        const char* what;
        IMAGE_RECORD parent;
        WALL_GEOMETRY floor;
    };
    IMAGE_RECORD high = WALL_PARENT;
    high.WINDOW_V = {2, 3};  // the wall starts above the image: every ray rises
    IMAGE_RECORD level = WALL_PARENT;
    level.WINDOW_V = {1.5f, 3};  // the lowest rays run level
    const Case cases[] = {
        {"window above the image", high, FLOOR},
        {"lowest rays level", level, FLOOR},
        {"floor on the image's side", WALL_PARENT, panel({6, 0, -0.1f}, {10, 6, -0.1f}, 0.2f)},
        {"floor beside the rays", WALL_PARENT, panel({0, 20, -0.1f}, {10, 30, -0.1f}, 0.2f)},
    };
    for (const Case& c : cases) {
        IMAGE_RECORD child = image({}, 'Z', 0, {}, {});
        int empty = -1;
        FIND_THE_WINDOW(c.floor, c.parent, child, empty);
        EXPECT_EQ(empty, 1) << c.what;
    }
}

// Reference for panels at right angles, in double, by polygon clipping. On the child's
// plane, with a the parent's normal and b the shared axis, the rays h = p + t (w - p)
// that have passed the parent's face (t >= 1) cover a trapezoid: each t that some window
// coordinate w_c sends to the plane gives a segment on b, at h_a = p_a + t (P - p_a).
// The trapezoid is cut to the panel's rectangle (Sutherland-Hodgman); the window must be
// the bounding box of what is left, and EMPTY must be 1 exactly when nothing is left.
struct Box {
    bool empty = true;
    double a_lo = 0, a_hi = 0, b_lo = 0, b_hi = 0;
};

Box reference_box(const double p[3], int a, int b, int c, double P, std::array<REAL, 2> wb,
                  std::array<REAL, 2> wc, double face, const double lo[3], const double hi[3]) {
    Box box;
    const double d = face - p[c];
    // The window coordinates on c whose rays reach the plane with t >= 1 lie between p_c
    // (excluded) and the plane (included).
    double near_c = 0, far_c = 0;  // near_c gives the smallest t
    if (d > 0) {
        near_c = std::min<double>(wc[1], face);
        far_c = std::max<double>(wc[0], p[c]);
        if (!(far_c < near_c) && !(far_c == near_c && far_c > p[c])) return box;
    } else {
        near_c = std::max<double>(wc[0], face);
        far_c = std::min<double>(wc[1], p[c]);
        if (!(near_c < far_c) && !(far_c == near_c && far_c < p[c])) return box;
    }
    // Rays that meet the plane within 1e-6 m of their window point make no path (two
    // reflections that close are refused), and the window need not hold them.
    double reach = 0;
    for (double w_b : {double(wb[0]), double(wb[1])}) {
        for (double w_c : {double(wc[0]), double(wc[1])}) {
            reach =
                std::max(reach, std::sqrt((P - p[a]) * (P - p[a]) + (w_b - p[b]) * (w_b - p[b]) +
                                          (w_c - p[c]) * (w_c - p[c])));
        }
    }
    const double t_min = 1 + 1e-6 / reach;
    const double t1 = std::max(t_min, d / (near_c - p[c]));
    // Rays through p_c itself never arrive: cap t just beyond the panel's far end on a.
    const double t_cap =
        2 + std::max(std::fabs(lo[a] - p[a]), std::fabs(hi[a] - p[a])) / std::fabs(P - p[a]);
    const double t2 = far_c == p[c] ? std::max(t1, t_cap) : d / (far_c - p[c]);
    if (t2 < t1) return box;
    auto vertex = [&](double t, double w_b) {
        return std::array<double, 2>{p[a] + t * (P - p[a]), p[b] + t * (w_b - p[b])};
    };
    std::vector<std::array<double, 2>> poly = {vertex(t1, wb[0]), vertex(t2, wb[0]),
                                               vertex(t2, wb[1]), vertex(t1, wb[1])};
    // Clip against the four half-planes of the panel.
    for (int k = 0; k < 4; ++k) {
        const int axis = k / 2;  // 0: a, 1: b
        const double bound = axis == 0 ? (k % 2 ? hi[a] : lo[a]) : (k % 2 ? hi[b] : lo[b]);
        auto inside = [&](const std::array<double, 2>& q) {
            return k % 2 ? q[std::size_t(axis)] <= bound : q[std::size_t(axis)] >= bound;
        };
        std::vector<std::array<double, 2>> out;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const auto& cur = poly[i];
            const auto& prev = poly[(i + poly.size() - 1) % poly.size()];
            if (inside(cur) != inside(prev)) {
                const double f = (bound - prev[std::size_t(axis)]) /
                                 (cur[std::size_t(axis)] - prev[std::size_t(axis)]);
                out.push_back({prev[0] + f * (cur[0] - prev[0]), prev[1] + f * (cur[1] - prev[1])});
            }
            if (inside(cur)) out.push_back(cur);
        }
        poly = out;
        if (poly.empty()) return box;
    }
    box.empty = false;
    box.a_lo = box.b_lo = 1e300;
    box.a_hi = box.b_hi = -1e300;
    for (const auto& q : poly) {
        box.a_lo = std::min(box.a_lo, q[0]);
        box.a_hi = std::max(box.a_hi, q[0]);
        box.b_lo = std::min(box.b_lo, q[1]);
        box.b_hi = std::max(box.b_hi, q[1]);
    }
    return box;
}

// The in-plane (U, V) axes of a face normal to each axis.
constexpr int U_OF[3] = {1, 0, 0};

void check_perpendicular(std::mt19937& rng, int a, int c, int trials) {
    // a: the parent's normal; c: the child's normal; b: the axis both faces contain.
    const int b = 3 - a - c;
    const char parent_orientation = "XYZ"[a];
    std::uniform_real_distribution<double> U(-5, 5);
    int nonempty = 0, empties = 0;
    for (int trial = 0; trial < trials; ++trial) {
        // Parent face at 0 on a, image on either side; window and panel at random.
        const double side = U(rng) < 0 ? -1 : 1;
        Vec3 p;
        p[a] = REAL(side * (0.5 + std::fabs(U(rng))));
        p[b] = REAL(U(rng));
        p[c] = REAL(U(rng));
        auto range = [&] {
            double lo = U(rng), hi = U(rng);
            if (hi < lo) std::swap(lo, hi);
            return std::array<REAL, 2>{REAL(lo), REAL(hi)};
        };
        const auto wb = range(), wc = range();
        IMAGE_RECORD parent;
        parent.LOCATION = p;
        parent.ORIENTATION = parent_orientation;
        parent.POSITION = 0;
        parent.WINDOW_U = U_OF[a] == b ? wb : wc;
        parent.WINDOW_V = U_OF[a] == b ? wc : wb;
        const REAL face = REAL(U(rng));
        Vec3 lo, hi;
        lo[c] = hi[c] = face;
        const auto pa_range = range(), pb_range = range();
        lo[a] = pa_range[0];
        hi[a] = pa_range[1];
        lo[b] = pb_range[0];
        hi[b] = pb_range[1];
        const WALL_GEOMETRY g = panel(lo, hi, 0);
        if (std::fabs(double(p[c]) - face) < 1e-3) continue;
        IMAGE_RECORD child;
        child.ORIENTATION = "XYZ"[c];
        child.POSITION = face;
        int empty = -1;
        FIND_THE_WINDOW(g, parent, child, empty);

        const double pd[3] = {p.x, p.y, p.z};
        const double lod[3] = {lo.x, lo.y, lo.z}, hid[3] = {hi.x, hi.y, hi.z};
        const Box ref = reference_box(pd, a, b, c, 0.0, wb, wc, face, lod, hid);
        ASSERT_EQ(empty, ref.empty ? 1 : 0) << "trial " << trial;
        if (ref.empty) {
            ++empties;
            continue;
        }
        ++nonempty;
        const auto& wa = U_OF[c] == a ? child.WINDOW_U : child.WINDOW_V;
        const auto& wbb = U_OF[c] == a ? child.WINDOW_V : child.WINDOW_U;
        const double tol = 1e-4;
        EXPECT_NEAR(wa[0], ref.a_lo, tol) << "trial " << trial;
        EXPECT_NEAR(wa[1], ref.a_hi, tol) << "trial " << trial;
        EXPECT_NEAR(wbb[0], ref.b_lo, tol) << "trial " << trial;
        EXPECT_NEAR(wbb[1], ref.b_hi, tol) << "trial " << trial;
        // Inside the panel, and holding the box (rounded outward, not inward; the slack
        // covers the reference's own rounding).
        EXPECT_GE(wa[0], lo[a]);
        EXPECT_LE(wa[1], hi[a]);
        EXPECT_GE(wbb[0], lo[b]);
        EXPECT_LE(wbb[1], hi[b]);
        EXPECT_LE(wa[0], ref.a_lo + 1e-12)
            << std::setprecision(17) << double(wa[0]) << " " << ref.a_lo << " " << trial;
        EXPECT_GE(wa[1], ref.a_hi - 1e-12);
        EXPECT_LE(wbb[0], ref.b_lo + 1e-12);
        EXPECT_GE(wbb[1], ref.b_hi - 1e-12)
            << std::setprecision(17) << double(wbb[1]) << " " << ref.b_hi << " " << trial;
    }
    // Both outcomes were exercised.
    EXPECT_GT(nonempty, trials / 10);
    EXPECT_GT(empties, trials / 10);
}

TEST_F(WindowsTest, PerpendicularPanelsHoldExactlyTheRaysThatReachThem) {
    std::mt19937 rng(20030217);
    for (int a = 0; a < 3; ++a) {
        for (int c = 0; c < 3; ++c) {
            if (a != c) check_perpendicular(rng, a, c, 1000);
        }
    }
}

}  // namespace

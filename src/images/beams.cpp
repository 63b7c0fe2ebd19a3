// The beam's cross-section on an image's face.
//
// Let e be the parent image, h = P - e_a the distance from it to the parent's face
// (coordinate P on axis a) and X a point of the child's face. The line from e through X
// meets the parent's face at y = e + (X - e) / t with t = (X_a - e_a) / h, and X lies on
// a real ray of the parent when t >= 1 (X at or beyond the parent's face) and y lies in
// the parent's beam. The beam is convex, so y lies in it when L(y) >= 0 for the line
// L(y) = n . (y - y_i) of each edge (n its inward normal in the parent's (U, V)). Since
// t > 0,
//   L(y) >= 0  <=>  t L(e) + n . (X - e) >= 0     (n . X over the parent's (U, V)),
// which is linear in X: on the child's face, one half-plane per edge. The child's beam is
// its window cut by these half-planes and by t >= 1. Each cut of a convex polygon by a
// half-plane is a convex polygon (Sutherland-Hodgman clipping), so the work is a few
// multiplications per vertex and edge. Computed in double.
#include "images/beams.h"

#include <algorithm>
#include <cmath>

namespace THE_IMAGE_TREE {

namespace {

// Vertices closer than this (m), or a vertex this close to the chord of its neighbours,
// carry nothing but rounding and are merged; an edge this short has no reliable
// direction. Far below BEAM_MARGIN, so the polygon never loses a point that matters.
constexpr double RESOLUTION = 1e-7;

// The half-plane A u + B v + C >= 0 of a face, from an affine function that must not be
// negative on it.
struct HALF_PLANE {
    double A = 0, B = 0, C = 0;
};

HALF_PLANE on_face(const AFFINE& f, int axis, double position) {
    return {f.W[FACE_U_AXIS[axis]], f.W[FACE_V_AXIS[axis]], f.W[axis] * position + f.W0};
}

// Cuts the convex polygon poly to the half-plane h, in place (out is scratch); the
// result is still counter-clockwise. A polygon of one or two vertices (a point or a
// segment) is cut the same way.
void clip(std::vector<BEAM_POINT>& poly, const HALF_PLANE& h, std::vector<BEAM_POINT>& out) {
    auto value = [&h](const BEAM_POINT& p) { return h.A * p.U + h.B * p.V + h.C; };
    // Most cuts keep the whole polygon: then it stays as it is.
    if (std::all_of(poly.begin(), poly.end(), [&](const BEAM_POINT& p) { return value(p) >= 0; }))
        return;
    const std::vector<BEAM_POINT>& in = poly;
    out.clear();
    const std::size_t n = in.size();
    // Each vertex's value is worked out once and serves both edges that meet there.
    const double first = value(in[0]);
    double fp = first;
    for (std::size_t i = 0; i < n; ++i) {
        const bool last = i + 1 == n;
        const BEAM_POINT& p = in[i];
        const BEAM_POINT& q = in[last ? 0 : i + 1];
        const double fq = last ? first : value(q);
        if (fp >= 0) out.push_back(p);
        if ((fp >= 0) != (fq >= 0)) {
            const double s = fp / (fp - fq);
            out.push_back({p.U + s * (q.U - p.U), p.V + s * (q.V - p.V)});
        }
        fp = fq;
    }
    poly.swap(out);
}

double distance(const BEAM_POINT& p, const BEAM_POINT& q) {
    const double du = q.U - p.U, dv = q.V - p.V;
    return std::sqrt(du * du + dv * dv);
}

// Whether p and q lie closer than RESOLUTION. Farther apart than twice that on either
// axis they do not, whatever the rounding of the distance's terms: that much is seen
// without the square root.
bool closer_than_resolution(const BEAM_POINT& p, const BEAM_POINT& q) {
    if (std::fabs(q.U - p.U) > 2 * RESOLUTION || std::fabs(q.V - p.V) > 2 * RESOLUTION) {
        return false;
    }
    return distance(p, q) < RESOLUTION;
}

// Whether cur lies within RESOLUTION of the chord from prev to next (at least RESOLUTION
// long): |cross| / chord is its distance from the chord. A cross product at least twice
// RESOLUTION times |du| + |dv|, which is no less than the chord, keeps it off the chord
// whatever the rounding: that much is seen without the square root.
bool on_chord(const BEAM_POINT& prev, const BEAM_POINT& cur, const BEAM_POINT& next) {
    const double du = next.U - prev.U, dv = next.V - prev.V;
    const double cross = du * (cur.V - prev.V) - dv * (cur.U - prev.U);
    if (std::fabs(cross) >= 2 * RESOLUTION * (std::fabs(du) + std::fabs(dv))) return false;
    const double chord = distance(prev, next);
    return chord >= RESOLUTION && std::fabs(cross) < RESOLUTION * chord;
}

// A point or a segment widened by RESOLUTION on every side: a small square or a thin
// rectangle along the segment, counter-clockwise.
void widen(std::span<const BEAM_POINT> points, std::vector<BEAM_POINT>& box) {
    const BEAM_POINT& p = points.front();
    const BEAM_POINT& q = points.back();
    const double length = distance(p, q);
    // Unit direction along the segment (any, for a point) and its left normal.
    const double du = length > 0 ? (q.U - p.U) / length : 1.0;
    const double dv = length > 0 ? (q.V - p.V) / length : 0.0;
    const double r = RESOLUTION;
    auto at = [&](const BEAM_POINT& o, double along, double left) {
        return BEAM_POINT{o.U + r * (along * du - left * dv), o.V + r * (along * dv + left * du)};
    };
    box.assign({at(p, -1, -1), at(q, 1, -1), at(q, 1, 1), at(p, -1, 1)});
}

}  // namespace

void SIMPLIFY_BEAM(std::vector<BEAM_POINT>& poly) {
    bool changed = true;
    while (changed && poly.size() > 1) {
        changed = false;
        for (std::size_t i = 0; i < poly.size() && poly.size() > 1; ++i) {
            const std::size_t n = poly.size();
            const BEAM_POINT& prev = poly[i == 0 ? n - 1 : i - 1];
            const BEAM_POINT& cur = poly[i];
            const BEAM_POINT& next = poly[i + 1 == n ? 0 : i + 1];
            if (closer_than_resolution(cur, next) || (n >= 3 && on_chord(prev, cur, next))) {
                poly.erase(poly.begin() + std::ptrdiff_t(i));
                changed = true;
            }
        }
    }
}

void WINDOW_BEAM(const IMAGE_RECORD& image, std::vector<BEAM_POINT>& beam) {
    const double u1 = image.WINDOW_U[0], u2 = image.WINDOW_U[1];
    const double v1 = image.WINDOW_V[0], v2 = image.WINDOW_V[1];
    beam.assign({{u1, v1}, {u2, v1}, {u2, v2}, {u1, v2}});
    SIMPLIFY_BEAM(beam);
}

bool BEAM_CUTS(const IMAGE_RECORD& parent, std::span<const BEAM_POINT> parent_beam,
               std::vector<AFFINE>& cuts) {
    cuts.clear();
    const int a = IMAGE_ORIENTATION_AXIS(parent.ORIENTATION);
    if (a < 0 || parent_beam.empty()) return false;
    const double e[3] = {parent.LOCATION.x, parent.LOCATION.y, parent.LOCATION.z};
    const double h = double(parent.POSITION) - e[a];
    if (h == 0.0) return false;
    const int pu = FACE_U_AXIS[a], pv = FACE_V_AXIS[a];

    // At or beyond the parent's face: sign(h) (X_a - P) >= -margin. The margin stays
    // below half the image's distance to its face, so that t > 0 wherever it holds.
    AFFINE beyond;
    const double s = h > 0 ? 1.0 : -1.0;
    beyond.W[a] = s;
    beyond.W0 = -s * double(parent.POSITION) + std::min(BEAM_MARGIN, 0.5 * std::fabs(h));
    cuts.push_back(beyond);

    // One half-plane per edge of the parent's beam, the edge moved out by the margin. A
    // beam of one or two vertices (a point or a segment, as on the line where two panels
    // meet) has no edges that bound it on every side: it is widened by the resolution.
    thread_local std::vector<BEAM_POINT> widened;
    std::span<const BEAM_POINT> outline = parent_beam;
    if (parent_beam.size() < 3) {
        widen(parent_beam, widened);
        outline = widened;
    }
    const std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        const BEAM_POINT& p = outline[i];
        const BEAM_POINT& q = outline[(i + 1) % n];
        const double length = distance(p, q);
        if (length < RESOLUTION) continue;
        // Inward normal of a counter-clockwise edge: to its left.
        const double nu = -(q.V - p.V) / length, nv = (q.U - p.U) / length;
        const double at_image = nu * (e[pu] - p.U) + nv * (e[pv] - p.V) + BEAM_MARGIN;
        AFFINE edge;
        edge.W[pu] = nu;
        edge.W[pv] = nv;
        edge.W[a] += at_image / h;
        edge.W0 = -nu * e[pu] - nv * e[pv] - at_image * e[a] / h;
        cuts.push_back(edge);
    }
    return true;
}

void FIND_THE_BEAM(std::span<const AFFINE> cuts, const IMAGE_RECORD& child,
                   std::vector<BEAM_POINT>& beam) {
    beam.clear();
    const int c = IMAGE_ORIENTATION_AXIS(child.ORIENTATION);
    if (c < 0 || cuts.empty()) return;
    const double face = child.POSITION;
    thread_local std::vector<BEAM_POINT> cut;
    WINDOW_BEAM(child, beam);
    for (std::size_t i = 0; i < cuts.size() && !beam.empty(); ++i) {
        clip(beam, on_face(cuts[i], c, face), cut);
    }
    SIMPLIFY_BEAM(beam);
}

void FIND_THE_BEAM(const IMAGE_RECORD& parent, std::span<const BEAM_POINT> parent_beam,
                   const IMAGE_RECORD& child, std::vector<BEAM_POINT>& beam) {
    thread_local std::vector<AFFINE> cuts;
    if (!BEAM_CUTS(parent, parent_beam, cuts)) {
        beam.clear();
        return;
    }
    FIND_THE_BEAM(cuts, child, beam);
}

}  // namespace THE_IMAGE_TREE

#include "paths/path_field.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "sources/sources.h"
#include "walls/wall_field.h"

namespace PATH_AND_FIELD_CALCULATION {

namespace {

// Direction and length of the segment a-b; fail = 1 when it has no length.
void UNIT_DIRECTION(const Vec3& a, const Vec3& b, Vec3& u, REAL& len, int& fail) {
    u = b - a;
    len = VECTOR_OPERATIONS::MAG(u);
    if (len != 0.0f) {
        u = {u.x / len, u.y / len, u.z / len};
        fail = 0;
    } else {
        fail = 1;
    }
}

// |e| = sqrt(sum |e_k|^2), in double.
double magnitude(const CVec3& e) {
    return std::sqrt(std::norm(std::complex<double>(e.x)) + std::norm(std::complex<double>(e.y)) +
                     std::norm(std::complex<double>(e.z)));
}

// The bound of PATH_SPLIT while a path is recorded: the product of the source's field and
// the walls' factors so far, and the smallest bound met after a segment.
struct PATH_BOUND {
    const PATH_SPLIT* split;
    double product = 0;
    double tightest = std::numeric_limits<double>::infinity();

    // The factor of wall iw met at cosine c: its construction's bound there, at most 1.
    static double factor(const std::vector<FIELD_BOUND::REFLECTION_BOUND>& bounds, int bound,
                         REAL c) {
        return std::min(1.0, double(bounds[std::size_t(bound)].OVER(c, c)));
    }
    void transmission(int iw, const PANEL& panel, const Vec3& u) {
        if (!split) return;
        const REAL c = WALL_FIELD::cos_of_incidence(panel.normal(), u);
        product *= factor(split->TRANSMISSION, split->BOUND_OF[std::size_t(iw - 1)], c);
    }
    void reflection(int iw, const PANEL& panel, const Vec3& u) {
        if (!split) return;
        const REAL c = WALL_FIELD::cos_of_incidence(panel.normal(), u);
        // A grazing ray passes the wall unchanged (PATH_BATCH::add_reflection).
        if (!WALL_FIELD::reflects(c)) return;
        product *= factor(split->REFLECTION, split->BOUND_OF[std::size_t(iw - 1)], c);
    }
    // After a segment: the path is at least `length` long. Whether it is still strong.
    bool strong_after(double length) {
        tightest = std::min(tightest, product * (1.0 + FIELD_BOUND::REACH_SLACK) / length);
        return tightest >= split->LEVEL;
    }
};

// The transmissions of every panel the segment p_from-p_to (direction u) crosses.
void record_crossings(const PANEL_TABLE& panels, const Vec3& p_from, const Vec3& p_to,
                      const Vec3& u, std::vector<int>& crossed, PATH_BATCH& batch,
                      PATH_BOUND& bound) {
    panels.crossed_panels(p_from, p_to, u, crossed);
    for (const int iw : crossed) {
        const PANEL& panel = panels.PANELS[std::size_t(iw - 1)];
        batch.add_transmission(panel, u);
        bound.transmission(iw, panel, u);
    }
}

// Whether the path is strong: its walls met in the order FIND_PATH_FIELD records them, the
// same bound after each segment, but nothing recorded, and left at the first segment
// after which the bound falls below the level. A path with a segment of no length (which
// brings no field) is taken as strong, to be recorded as the dead path it is.
bool is_strong(const PANEL_TABLE& panels, const RAY_PATH& path, const Vec3& r,
               std::vector<int>& crossed, const PATH_SPLIT& split) {
    PATH_BOUND bound{&split};
    const Vec3 s = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    const int n = path.NUM_PATH_NODES;
    CVec3 field;
    Vec3 u;
    int fail = 0;
    auto crossings = [&](const Vec3& p_from, const Vec3& p_to) {
        panels.crossed_panels(p_from, p_to, u, crossed);
        for (const int iw : crossed) bound.transmission(iw, panels.PANELS[std::size_t(iw - 1)], u);
    };
    if (n == 0) {
        ALL_SOURCES_CLASS::FIND_SOURCE_FIELD(r, field);
        REAL pathlen = 0.0f;
        UNIT_DIRECTION(s, r, u, pathlen, fail);
        if (fail == 1) return true;
        bound.product = magnitude(field);
        crossings(s, r);
        return bound.strong_after(1.0);
    }
    REAL pathlen = 0.0f;
    Vec3 p_from = s;
    Vec3 p_to = path.THE_PATH[n - 1].POINT;
    ALL_SOURCES_CLASS::FIND_NORMED_SOURCE_FIELD(p_to, field, pathlen);
    bound.product = magnitude(field);
    REAL segment = 0.0f;
    for (int k = n; k >= 0; --k) {
        p_to = k >= 1 ? path.THE_PATH[k - 1].POINT : r;
        UNIT_DIRECTION(p_from, p_to, u, segment, fail);
        if (fail == 1) return true;
        if (k < n) pathlen = pathlen + segment;
        crossings(p_from, p_to);
        if (k >= 1) {
            const int iw = path.THE_PATH[k - 1].WALL_NUMBER;
            bound.reflection(iw, panels.PANELS[std::size_t(iw - 1)], u);
        }
        if (!bound.strong_after(double(pathlen) + double(VECTOR_OPERATIONS::MAG(r - p_to)))) {
            return false;
        }
        p_from = p_to;
    }
    return true;
}

// At the end of a split path: its bound and class.
void mark(const PATH_BOUND& bound, PATH_BATCH& batch) {
    if (bound.split) batch.set_bound(bound.tightest, bound.tightest < bound.split->LEVEL);
}

}  // namespace

std::optional<PATH_SPLIT> PATH_SPLIT::MAKE(double level, bool drop_weak) {
    std::optional<FIELD_BOUND::WALL_BOUNDS> walls = FIELD_BOUND::MAKE_WALL_BOUNDS(0.0);
    if (!walls) return std::nullopt;
    PATH_SPLIT split;
    split.LEVEL = level;
    split.REFLECTION = std::move(walls->DISTINCT);
    split.TRANSMISSION = std::move(walls->TRANSMISSION);
    split.BOUND_OF = std::move(walls->BOUND_OF);
    split.DROP_WEAK = drop_weak;
    return split;
}

bool FIND_PATH_FIELD(const PANEL_TABLE& panels, const RAY_PATH& path, const Vec3& r,
                     std::vector<int>& crossed, PATH_BATCH& batch, const PATH_SPLIT* split) {
    if (split && split->DROP_WEAK) {
        // Most paths are weak: they are told apart before anything is recorded.
        if (!is_strong(panels, path, r, crossed, *split)) return false;
        split = nullptr;
    }
    PATH_BOUND bound{split};
    const Vec3 s = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    const int n = path.NUM_PATH_NODES;
    CVec3 field;
    Vec3 u;
    int fail = 0;
    if (n == 0) {
        ALL_SOURCES_CLASS::FIND_SOURCE_FIELD(r, field);
        batch.start_path(field);
        REAL pathlen = 0.0f;
        UNIT_DIRECTION(s, r, u, pathlen, fail);
        if (fail == 1) {
            batch.end_dead_path();
            return true;
        }
        // The direct ray's field at the receiver already holds its spreading.
        if (split) bound.product = magnitude(field);
        record_crossings(panels, s, r, u, crossed, batch, bound);
        if (split) bound.strong_after(1.0);
        batch.end_path(pathlen, false);
        mark(bound, batch);
        return true;
    }

    // Leave the source toward the first reflection point (the one nearest the source).
    REAL pathlen = 0.0f;
    Vec3 p_from = s;
    Vec3 p_to = path.THE_PATH[n - 1].POINT;
    ALL_SOURCES_CLASS::FIND_NORMED_SOURCE_FIELD(p_to, field, pathlen);
    batch.start_path(field);
    if (split) bound.product = magnitude(field);
    REAL segment = 0.0f;
    // Each segment toward a reflection point ends with that reflection; the last one
    // reaches the receiver.
    for (int k = n; k >= 0; --k) {
        p_to = k >= 1 ? path.THE_PATH[k - 1].POINT : r;
        UNIT_DIRECTION(p_from, p_to, u, segment, fail);
        if (fail == 1) {
            batch.end_dead_path();
            return true;
        }
        // The source's field already holds the first segment's length.
        if (k < n) pathlen = pathlen + segment;
        record_crossings(panels, p_from, p_to, u, crossed, batch, bound);
        if (k >= 1) {
            const int iw = path.THE_PATH[k - 1].WALL_NUMBER;
            const PANEL& panel = panels.PANELS[std::size_t(iw - 1)];
            batch.add_reflection(panel, u);
            bound.reflection(iw, panel, u);
        }
        // The rest of the path is no shorter than the straight line to the receiver.
        if (split) bound.strong_after(double(pathlen) + double(VECTOR_OPERATIONS::MAG(r - p_to)));
        p_from = p_to;
    }
    batch.end_path(pathlen, true);
    mark(bound, batch);
    return true;
}

}  // namespace PATH_AND_FIELD_CALCULATION

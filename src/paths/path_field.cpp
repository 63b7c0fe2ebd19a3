#include "paths/path_field.h"

#include <algorithm>
#include <array>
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

// The bound of PATH_SPLIT per unit of the source's field |E_0|: the products of the
// reflections' and the transmissions' factors (each in the order the path meets its
// walls) over the path's length, the segments' lengths summed in double. The path's bound
// is |E_0| times that; the products only fall as walls are added, so with the whole length
// known the bound after any wall is an upper bound of the finished path's.
struct PATH_BOUND {
    const PATH_SPLIT* split;
    double reflections = 1, transmissions = 1;
    double length = 0;

    // The factor of wall iw met at cosine c: its construction's bound there, at most 1.
    static double factor(const std::vector<FIELD_BOUND::REFLECTION_BOUND>& bounds, int bound,
                         REAL c) {
        return std::min(1.0, double(bounds[std::size_t(bound)].AT(c)));
    }
    void transmission(int iw, const PANEL& panel, const Vec3& u) {
        if (!split) return;
        const REAL c = WALL_FIELD::cos_of_incidence(panel.normal(), u);
        transmissions *= factor(split->TRANSMISSION, split->BOUND_OF[std::size_t(iw - 1)], c);
    }
    void reflection(int iw, const PANEL& panel, const Vec3& u) {
        if (!split) return;
        const REAL c = WALL_FIELD::cos_of_incidence(panel.normal(), u);
        // A grazing ray passes the wall unchanged (PATH_BATCH::add_reflection).
        if (!WALL_FIELD::reflects(c)) return;
        reflections *= factor(split->REFLECTION, split->BOUND_OF[std::size_t(iw - 1)], c);
    }
    double per_source_field() const {
        return reflections * transmissions * (1.0 + FIELD_BOUND::REACH_SLACK) / length;
    }
    // Whether a source field of at most source_field keeps the path at the level.
    bool may_reach(double source_field) const {
        return source_field * per_source_field() >= split->LEVEL;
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

// Whether the path is strong: the bound FIND_PATH_FIELD records, worked out with nothing
// recorded. The source's largest field stands for the path's own until the end, so that
// most weak paths are left early: after the reflections (whose points are known), or at
// the first segment whose crossings take the bound below the level, before the source's
// field is worked out. A path with a segment of no length (which brings no field) is taken
// as strong, to be recorded as the dead path it is.
bool is_strong(const PANEL_TABLE& panels, const RAY_PATH& path, const Vec3& r,
               std::vector<int>& crossed, const PATH_SPLIT& split) {
    PATH_BOUND bound{&split};
    const Vec3 s = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    const int n = path.NUM_PATH_NODES;
    CVec3 field;
    int fail = 0;
    auto crossings = [&](const Vec3& p_from, const Vec3& p_to, const Vec3& u) {
        panels.crossed_panels(p_from, p_to, u, crossed);
        for (const int iw : crossed) bound.transmission(iw, panels.PANELS[std::size_t(iw - 1)], u);
    };
    if (n == 0) {
        Vec3 u;
        REAL pathlen = 0.0f;
        UNIT_DIRECTION(s, r, u, pathlen, fail);
        if (fail == 1) return true;
        crossings(s, r, u);
        bound.length = 1.0;  // the field at the receiver holds the spreading
        ALL_SOURCES_CLASS::FIND_SOURCE_FIELD(r, field);
        return bound.may_reach(magnitude(field));
    }
    // The segments from the source on (segment n first), their reflections and length.
    std::array<Vec3, MAX_PATH_NODES + 1> direction;
    auto point = [&](int k) { return k >= 1 ? path.THE_PATH[std::size_t(k - 1)].POINT : r; };
    Vec3 p_from = s;
    REAL segment = 0.0f;
    for (int k = n; k >= 0; --k) {
        const Vec3 p_to = point(k);
        Vec3& u = direction[std::size_t(k)];
        UNIT_DIRECTION(p_from, p_to, u, segment, fail);
        if (fail == 1) return true;
        bound.length += double(segment);
        if (k >= 1) {
            const int iw = path.THE_PATH[std::size_t(k - 1)].WALL_NUMBER;
            bound.reflection(iw, panels.PANELS[std::size_t(iw - 1)], u);
        }
        p_from = p_to;
    }
    if (!bound.may_reach(split.SOURCE_PEAK)) return false;
    p_from = s;
    for (int k = n; k >= 0; --k) {
        const Vec3 p_to = point(k);
        crossings(p_from, p_to, direction[std::size_t(k)]);
        if (!bound.may_reach(split.SOURCE_PEAK)) return false;
        p_from = p_to;
    }
    ALL_SOURCES_CLASS::FIND_NORMED_SOURCE_FIELD(point(n), field, segment);
    return bound.may_reach(magnitude(field));
}

// At the end of a split path: its bound and class.
void mark(const PATH_BOUND& bound, double source_field, PATH_BATCH& batch) {
    batch.set_bound(source_field * bound.per_source_field(), !bound.may_reach(source_field));
}

}  // namespace

std::optional<PATH_SPLIT> PATH_SPLIT::MAKE(double level, bool drop_weak) {
    std::optional<FIELD_BOUND::WALL_BOUNDS> walls = FIELD_BOUND::MAKE_WALL_BOUNDS(0.0);
    if (!walls) return std::nullopt;
    PATH_SPLIT split;
    split.LEVEL = level;
    // Widened a little, so that a source field rounded up to the peak stays below it.
    split.SOURCE_PEAK = ALL_SOURCES_CLASS::PEAK_NORMED_SOURCE_FIELD() * (1.0 + 1e-6);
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
        record_crossings(panels, s, r, u, crossed, batch, bound);
        bound.length = 1.0;  // the field at the receiver holds the spreading
        batch.end_path(pathlen, false);
        if (split) mark(bound, magnitude(field), batch);
        return true;
    }

    // Leave the source toward the first reflection point (the one nearest the source).
    REAL pathlen = 0.0f;
    Vec3 p_from = s;
    Vec3 p_to = path.THE_PATH[n - 1].POINT;
    ALL_SOURCES_CLASS::FIND_NORMED_SOURCE_FIELD(p_to, field, pathlen);
    batch.start_path(field);
    const double source_field = split ? magnitude(field) : 0.0;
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
        if (split) bound.length += double(segment);  // as is_strong sums it
        p_from = p_to;
    }
    batch.end_path(pathlen, true);
    if (split) mark(bound, source_field, batch);
    return true;
}

}  // namespace PATH_AND_FIELD_CALCULATION

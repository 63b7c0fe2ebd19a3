#include "paths/path_field.h"

#include "sources/sources.h"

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

// The transmissions of every panel the segment p_from-p_to (direction u) crosses.
void record_crossings(const PANEL_TABLE& panels, const Vec3& p_from, const Vec3& p_to,
                      const Vec3& u, std::vector<int>& crossed, PATH_BATCH& batch) {
    panels.crossed_panels(p_from, p_to, u, crossed);
    for (const int iw : crossed) batch.add_transmission(panels.PANELS[std::size_t(iw - 1)], u);
}

}  // namespace

void FIND_PATH_FIELD(const PANEL_TABLE& panels, const RAY_PATH& path, const Vec3& r,
                     std::vector<int>& crossed, PATH_BATCH& batch) {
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
            return;
        }
        record_crossings(panels, s, r, u, crossed, batch);
        batch.end_path(pathlen, false);
        return;
    }

    // Leave the source toward the first reflection point (the one nearest the source).
    REAL pathlen = 0.0f;
    Vec3 p_from = s;
    Vec3 p_to = path.THE_PATH[n - 1].POINT;
    ALL_SOURCES_CLASS::FIND_NORMED_SOURCE_FIELD(p_to, field, pathlen);
    batch.start_path(field);
    REAL segment = 0.0f;
    // Each segment toward a reflection point ends with that reflection; the last one
    // reaches the receiver.
    for (int k = n; k >= 0; --k) {
        p_to = k >= 1 ? path.THE_PATH[k - 1].POINT : r;
        UNIT_DIRECTION(p_from, p_to, u, segment, fail);
        if (fail == 1) {
            batch.end_dead_path();
            return;
        }
        // The source's field already holds the first segment's length.
        if (k < n) pathlen = pathlen + segment;
        record_crossings(panels, p_from, p_to, u, crossed, batch);
        if (k >= 1)
            batch.add_reflection(panels.PANELS[std::size_t(path.THE_PATH[k - 1].WALL_NUMBER - 1)],
                                 u);
        p_from = p_to;
    }
    batch.end_path(pathlen, true);
}

}  // namespace PATH_AND_FIELD_CALCULATION

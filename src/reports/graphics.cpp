// The floor-plan drawing PLAN.LAB and its primitives. Metres map to integer drawing
// units by U = SCALE*x + UOFFSET, V = SCALE*y + VOFFSET; the elevation view draws a
// point (x, y, z) at (x, ZSHIFT + z), above the plan.
#include "reports/graphics.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "io/output_files.h"
#include "io/console.h"
#include "io/records.h"
#include "results/receivers.h"
#include "results/transmitter_grid.h"
#include "scene/floor_plan.h"
#include "scene/points.h"
#include "sources/sources.h"

namespace THE_GRAPHICS {

State& state() {
    static State s;
    return s;
}

void reset() {
    State& s = state();
    s.PLAN.release();
    s.SCALE = s.UOFFSET = s.VOFFSET = s.ZSHIFT = s.UCURRENT = s.VCURRENT = 0;
}

void CLOSE_PLAN() {
    state().PLAN.close();
}

namespace {

// Nearest whole drawing unit, halves away from zero. A value that is not a number or
// is far too large for any field becomes one that the records facility writes as
// asterisks.
std::int64_t nearest(REAL value) {
    const double r = std::round(double(value));
    if (!(std::fabs(r) < 1e15)) return std::numeric_limits<std::int32_t>::max();
    return std::int64_t(r);
}

// Longer than the 6-column fields span (-99999 to 999999) on both axes.
constexpr REAL MAX_DASHED_LENGTH = 2.0e6f;

void put(std::string_view record) {
    state().PLAN << record << '\n';
}

REAL map_u(REAL x) {
    const State& s = state();
    return s.SCALE * x + s.UOFFSET;
}

REAL map_v(REAL y) {
    const State& s = state();
    return s.SCALE * y + s.VOFFSET;
}

// The extent of one axis over the named points. A missing or zero extent gets one
// metre, centred on the points' common coordinate (or on 0 without points), so that
// the scale stays finite.
void usable_extent(REAL& low, REAL& high) {
    if (high < low) {  // no points at all
        low = -0.5f;
        high = 0.5f;
    } else if (high == low) {
        const REAL centre = low;
        low = centre - 0.5f;
        high = centre + 0.5f;
    }
}

// Units per metre that fit the given extent into the given number of units; an extent
// too small to widen in single precision counts as one metre.
REAL fit(REAL units, REAL low, REAL high) {
    const REAL width = high - low;
    return units / (width > 0 ? width : 1.0f);
}

}  // namespace

void GRAPHICS_SETUP() {
    State& s = state();
    REAL xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    THE_POINTS::FIND_XY_SIZE(xmin, xmax, ymin, ymax);
    usable_extent(xmin, xmax);
    usable_extent(ymin, ymax);
    const REAL sx = fit(3500.0f, xmin, xmax);
    const REAL sy = fit(2500.0f, ymin, ymax);
    s.SCALE = sx < sy ? sx : sy;
    // The plan is centred on the drawing origin; the elevation's z = 0 lies one metre
    // above the plan's upper edge.
    s.UOFFSET = -(xmax + xmin) * (s.SCALE * 0.5f);
    s.VOFFSET = -(ymax + ymin) * (s.SCALE * 0.5f);
    s.ZSHIFT = ymax + 1.0f;

    s.PLAN.open("PLAN.LAB");
    put("CM");
    put("CM");
    put("SC MODE BAR");
    put("SC BAR   7");
}

void DRAW_UV_LINE(REAL u1, REAL v1, REAL u2, REAL v2) {
    const RECORDS::Destination to("PLAN.LAB");
    put(RECORDS::FMT("('LI',4I6,'     0')", {nearest(u1), nearest(v1), nearest(u2), nearest(v2)}));
}

void DRAW_BOX(REAL x1, REAL y1, REAL x2, REAL y2) {
    const REAL u1 = map_u(x1), v1 = map_v(y1);
    const REAL u2 = map_u(x2), v2 = map_v(y2);
    DRAW_UV_LINE(u1, v1, u2, v1);
    DRAW_UV_LINE(u2, v1, u2, v2);
    DRAW_UV_LINE(u2, v2, u1, v2);
    DRAW_UV_LINE(u1, v2, u1, v1);
}

void DRAW_CIRCLE(REAL x, REAL y, REAL r) {
    const std::int64_t iu = nearest(map_u(x));
    const std::int64_t iv = nearest(map_v(y));
    const std::int64_t ir = nearest(state().SCALE * r);
    const RECORDS::Destination to("PLAN.LAB");
    put(RECORDS::FMT("('CI',6I6)", {iu, iv, iu + ir, iv + ir, iu + ir, iv + ir}));
}

void DRAW_CROSS(REAL x, REAL y) {
    const REAL u = map_u(x), v = map_v(y);
    DRAW_UV_LINE(u - 10, v - 10, u + 10, v + 10);
    DRAW_UV_LINE(u - 10, v + 10, u + 10, v - 10);
}

void START_LINE(REAL x, REAL y) {
    State& s = state();
    s.UCURRENT = map_u(x);
    s.VCURRENT = map_v(y);
}

void JOIN_WITH_SOLID_LINE(REAL x, REAL y) {
    State& s = state();
    const REAL u = map_u(x), v = map_v(y);
    DRAW_UV_LINE(s.UCURRENT, s.VCURRENT, u, v);
    s.UCURRENT = u;
    s.VCURRENT = v;
}

void JOIN_WITH_DASHED_LINE(REAL x, REAL y) {
    State& s = state();
    const REAL u0 = s.UCURRENT, v0 = s.VCURRENT;
    const REAL u1 = map_u(x), v1 = map_v(y);
    const REAL length = std::sqrt((u1 - u0) * (u1 - u0) + (v1 - v0) * (v1 - v0));
    if (length == 0) return;
    const REAL du = (u1 - u0) / length, dv = (v1 - v0) / length;
    // Dashes cover 0-25, 50-75, ... units from the pen; the last piece always reaches
    // the end point. A line longer than any sheet the 6-column fields can describe (an
    // elevation far outside the plan's scale) is drawn in one piece: dashing it would
    // take millions of records, or never end once 50 units no longer change the sum.
    const REAL dash = REAL(DASH_LENGTH);
    const bool dashed = length <= MAX_DASHED_LENGTH;
    for (REAL at = dash; dashed && at < length; at += 2 * dash) {
        const REAL ue = u0 + du * at, ve = v0 + dv * at;
        DRAW_UV_LINE(s.UCURRENT, s.VCURRENT, ue, ve);
        if (at + dash <= length) {
            s.UCURRENT = u0 + du * (at + dash);
            s.VCURRENT = v0 + dv * (at + dash);
        } else {
            s.UCURRENT = ue;
            s.VCURRENT = ve;
        }
    }
    DRAW_UV_LINE(s.UCURRENT, s.VCURRENT, u1, v1);
    s.UCURRENT = u1;
    s.VCURRENT = v1;
}

void DRAW_DASHED_LINE(const Vec3& p1, const Vec3& p2) {
    const REAL z = state().ZSHIFT;
    START_LINE(p1.x, p1.y);
    JOIN_WITH_DASHED_LINE(p2.x, p2.y);
    START_LINE(p1.x, z + p1.z);
    JOIN_WITH_DASHED_LINE(p2.x, z + p2.z);
}

void DRAW_DASHED_BOX(const Vec3& p1, const Vec3& p2) {
    const REAL z = state().ZSHIFT;
    START_LINE(p1.x, p1.y);
    JOIN_WITH_DASHED_LINE(p2.x, p1.y);
    JOIN_WITH_DASHED_LINE(p2.x, p2.y);
    JOIN_WITH_DASHED_LINE(p1.x, p2.y);
    JOIN_WITH_DASHED_LINE(p1.x, p1.y);
    START_LINE(p1.x, z + p1.z);
    JOIN_WITH_DASHED_LINE(p2.x, z + p1.z);
    JOIN_WITH_DASHED_LINE(p2.x, z + p2.z);
    JOIN_WITH_DASHED_LINE(p1.x, z + p2.z);
    JOIN_WITH_DASHED_LINE(p1.x, z + p1.z);
}

}  // namespace THE_GRAPHICS

namespace OUTPUT_DRAWING {

using namespace THE_GRAPHICS;

void DRAW_THE_FLOOR_PLAN() {
    const REAL zshift = state().ZSHIFT;
    state().PLAN << "ERASE" << '\n';

    // The transmitter: a circle of 10 drawing units in both views.
    const Vec3 source = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    const REAL r = 10.0f / state().SCALE;
    DRAW_CIRCLE(source.x, source.y, r);
    DRAW_CIRCLE(source.x, zshift + source.z, r);

    // A line or grid of receivers by its first and last receivers; a single receiver is
    // marked later, with the rays that reach it.
    const THE_RECEIVERS::State& receivers = THE_RECEIVERS::state();
    int kind = 0;
    THE_RECEIVERS::RCVR_TYPE(kind);
    const int n = receivers.NUM_RECEIVERS < int(receivers.RECEIVER_LIST.size())
                      ? receivers.NUM_RECEIVERS
                      : int(receivers.RECEIVER_LIST.size());
    if (n >= 1 && (kind == 1 || kind == 2)) {
        const Vec3 first = receivers.RECEIVER_LIST.front().LOCATION;
        const Vec3 last = receivers.RECEIVER_LIST[std::size_t(n - 1)].LOCATION;
        if (kind == 1) {
            DRAW_DASHED_LINE(first, last);
        } else {
            DRAW_DASHED_BOX(first, last);
        }
    }

    // Each wall as a box of its thickness in the view that shows its edge, and as its
    // whole face in the view parallel to it.
    const int num_walls = THE_FLOOR_PLAN::state().NUM_WALLS;
    for (int i = 1; i <= num_walls; ++i) {
        WALL_GEOMETRY g;
        THE_FLOOR_PLAN::GET_GEOM(i, g);
        const REAL t = g.THICKNESS / 2;
        const Vec3 p1 = g.POINT1, p2 = g.POINT2;
        if (g.NORMAL.x == 1) {
            DRAW_BOX(p1.x - t, p1.y, p2.x + t, p2.y);
            DRAW_BOX(p1.x - t, zshift + p1.z, p2.x + t, zshift + p2.z);
        } else if (g.NORMAL.y == 1) {
            DRAW_BOX(p1.x, p1.y - t, p2.x, p2.y + t);
            DRAW_BOX(p1.x, zshift + p1.z, p2.x, zshift + p2.z);
        } else if (g.NORMAL.z == 1) {
            DRAW_BOX(p1.x, p1.y, p2.x, p2.y);
            DRAW_BOX(p1.x, zshift + p1.z - t, p2.x, zshift + p2.z + t);
        }
    }
}

void DRAW_XMIT_GRID_LOCATION() {
    const TRANSMITTER_GRID::State& s = TRANSMITTER_GRID::state();
    Vec3 c1, c2;
    THE_POINTS::RETURN_COORDS(s.POINT1, c1);
    THE_POINTS::RETURN_COORDS(s.POINT2, c2);
    DRAW_DASHED_BOX(c1, c2);
}

}  // namespace OUTPUT_DRAWING

// The floor-plan drawing PLAN.LAB: plan view (x, y) and, above it, the elevation (x, z).
#pragma once


#include "core/vector_operations.h"
#include "io/output_files.h"

namespace THE_GRAPHICS {

inline constexpr int DASH_LENGTH = 25;  // drawing units; the gaps are as long

struct State {
    REAL SCALE = 0;    // drawing units per metre
    REAL UOFFSET = 0;  // drawing units
    REAL VOFFSET = 0;
    REAL ZSHIFT = 0;    // m: a point is drawn in the elevation at (x, ZSHIFT + z)
    REAL UCURRENT = 0;  // pen, drawing units
    REAL VCURRENT = 0;
    OUTPUT_FILES::OUTPUT_FILE PLAN;  // PLAN.LAB, open from GRAPHICS_SETUP to the end of the run
};

State& state();
void reset();

// Scaling from the named points' extent, then PLAN.LAB created with its first records.
void GRAPHICS_SETUP();
// Closes PLAN.LAB and checks that all its records reached the file; nothing when it is
// not open.
void CLOSE_PLAN();
void DRAW_UV_LINE(REAL u1, REAL v1, REAL u2, REAL v2);
void DRAW_BOX(REAL x1, REAL y1, REAL x2, REAL y2);
void DRAW_CIRCLE(REAL x, REAL y, REAL r);
void DRAW_CROSS(REAL x, REAL y);
void START_LINE(REAL x, REAL y);
void JOIN_WITH_SOLID_LINE(REAL x, REAL y);
void JOIN_WITH_DASHED_LINE(REAL x, REAL y);
void DRAW_DASHED_LINE(const Vec3& p1, const Vec3& p2);
void DRAW_DASHED_BOX(const Vec3& p1, const Vec3& p2);

}  // namespace THE_GRAPHICS

namespace OUTPUT_DRAWING {

void DRAW_THE_FLOOR_PLAN();
// The outline of the transmitter grid: a dashed box between its two named corners.
void DRAW_XMIT_GRID_LOCATION();

}  // namespace OUTPUT_DRAWING

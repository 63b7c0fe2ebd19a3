// The receivers: one point, a line or a grid, and the choice of optional result files.
#pragma once

#include <span>
#include <vector>

#include "core/vector_operations.h"
#include "io/fixed_text.h"
#include "io/output_files.h"
#include "paths/receiver_points.h"

inline constexpr int MAX_RECEIVERS = 1000000;

struct RECEIVER_RECORD {
    Vec3 LOCATION;  // m
    CVec3 FIELD;    // V/m
};

namespace THE_RECEIVERS {

struct State {
    std::vector<RECEIVER_RECORD> RECEIVER_LIST;  // receiver i (1-based) is element i-1
    int NUM_RECEIVERS = 0;
    int IRCVR_SEMAPHORE = 0;  // 0 none, 1 line, 2 grid, 3 point
    REAL SEPARATION = 0;      // m
    REAL UST = 0, VST = 0;
    int NUMU = 0, NUMV = 0;
    FixedText<2> RCVR_PLANE;
    int RPLFLAG = 0;
    int RPLVARIABLE = 0;  // 0 along the line, 1 along an axis, 2 from the antenna
    int TBLFLAG = 0;
    Name14 RCVRFILE{"RCVR.DAT"};
    Name14 RPLFILE{"RCVR.RPL"};
    // The rays file ("RAYS.DAT" or "RAYS.RPL"): open from OPEN_RAYS_FILE until
    // CLOSE_RAYS_FILE; reset() releases it.
    OUTPUT_FILES::OUTPUT_FILE RAYS;
    // Receivers outside the building's box (THE_FLOOR_PLAN::BUILDING_BOX) and receivers
    // inside a horizontal panel (a floor, a ceiling or a horizontal wall, faces included,
    // so with no field in RCVR.DAT), counted by FIND_MISPLACED_RECEIVERS.
    int RECEIVERS_OUTSIDE_BUILDING = 0;
    int RECEIVERS_INSIDE_SLAB = 0;
    bool MISPLACED_RECEIVERS_FOUND = false;
};

State& state();
void reset();

void READ_RCVRPOINT(const DeckLine& line);
void READ_RCVRLINE(const DeckLine& line);
void READ_RCVRGRID(const DeckLine& line);
void SET_RPL_FLAG(const DeckLine& line);
void SET_TBL_FLAG();
void RCVR_TYPE(int& kind);
void ZERO_RECEIVER_FIELDS();
// The receivers as the receiver loop takes them: locations is filled with their positions
// (it must outlive the result), and a grid gives its shape.
PATH_AND_FIELD_CALCULATION::RECEIVER_POINTS LOOP_RECEIVERS(std::vector<Vec3>& locations);
// The field of receiver i (0-based) := fields[i], for the receivers of LOOP_RECEIVERS.
void STORE_RECEIVER_FIELDS(std::span<const CVec3> fields);
// True when the location lies inside a wall panel or on its faces or edges.
bool INSIDE_A_WALL(const Vec3& location);
void ZERO_RECEIVERS_INSIDE_WALLS();
// Counts the receivers outside the building and those inside a horizontal panel, once the
// walls are complete (the floor and the ceiling stretched over the points).
void FIND_MISPLACED_RECEIVERS();
void CHECK_FOR_RECEIVERS();

// |c| = sqrt(re^2 + im^2), summed in double and rounded once.
REAL MODULUS(COMPLEX c);
// Et = sqrt(|Ex|^2 + |Ey|^2 + |Ez|^2) of a field vector, V/m.
REAL TOTAL_FIELD(const CVec3& field);

}  // namespace THE_RECEIVERS

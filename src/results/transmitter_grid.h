// A grid of candidate transmitter positions: the largest receiver field at each.
#pragma once

#include <span>
#include <vector>

#include "core/vector_operations.h"
#include "io/fixed_text.h"
#include "io/output_files.h"

inline constexpr int MAX_GRID_XMITTERS = 100000;

struct XMITTER_RECORD {
    Vec3 LOCATION;
    REAL MAX_FIELD = 0;  // V/m
};

// Received power over the receivers for one transmitter position, dBm for an isotropic
// receiving antenna (P = |E|^2 lambda^2 / (8 pi eta0), |E| the peak field). P95, P90 and
// P50 are the powers that 95 %, 90 % and 50 % of the receivers reach or exceed; MEAN is
// the mean power (averaged in watts). Receivers inside a wall are left out. NO_FIELD_DBM
// stands for no field at all.
inline constexpr double NO_FIELD_DBM = -999.99;

struct POWER_STATISTICS {
    double P95 = NO_FIELD_DBM, P90 = NO_FIELD_DBM, P50 = NO_FIELD_DBM;
    double MEAN = NO_FIELD_DBM, MAX = NO_FIELD_DBM;
};

namespace TRANSMITTER_GRID {

// One transmitter-grid line of the deck: its plane and shape, and its positions, FIRST
// (numbered from 1 in grid order) to FIRST + COUNT - 1.
struct GRID_LINE {
    FixedText<2> PLANE;
    int NUMU = 0, NUMV = 0;
    REAL SEPARATION = 0;  // m
    int FIRST = 0, COUNT = 0;
    // -1, or the axis (0 x, 1 y, 2 z) of a straight line of positions: corners that share
    // two coordinates make a grid of one row or one column.
    int LINE_AXIS = -1;
};

struct State {
    std::vector<XMITTER_RECORD> GRID_XMITTER_LIST;  // position i (1-based) is element i-1
    int NUM_GRID_XMITTERS = 0;
    int XMIT_GRID_FLAG = 0;
    Name10 POINT1, POINT2;
    REAL SEPARATION = 0;
    REAL UST = 0, VST = 0;
    int NUMU = 0, NUMV = 0;
    FixedText<2> XMIT_PLANE;
    Name14 XMITFILE{"MIF.TBL"};
    // The statistics of position i (1-based) are element i-1, filled by SAVE_MAX_FIELD
    // and written to XMITSTATS.DAT with MIF.TBL.
    std::vector<POWER_STATISTICS> STATISTICS;
    Name14 STATSFILE{"XMITSTATS.DAT"};
    // Receivers inside a wall (1 = inside), found at the first position.
    std::vector<char> RECEIVER_INSIDE_WALL;
    // Et of every receiver (0 inside a wall, as RCVR.DAT gives it) at the position last
    // computed by SAVE_MAX_FIELD; one row of XMITFIELDS.npy.
    std::vector<REAL> POSITION_FIELDS;
    Name14 FIELDSFILE{"XMITFIELDS.npy"};
    // XMITFIELDS.npy: open from OPEN_XMIT_FIELDS_FILE until WRITE_XMIT_LOCATION_FIELDS;
    // reset() releases it.
    OUTPUT_FILES::OUTPUT_FILE FIELDS;
    // The 1-based numbers of the positions that lie inside a wall, in grid order, once
    // FIND_POSITIONS_INSIDE_WALLS has looked (the walls complete, floor and ceiling too).
    std::vector<int> POSITIONS_INSIDE_WALLS;
    bool POSITIONS_INSIDE_WALLS_FOUND = false;
    // The same for the positions outside THE_FLOOR_PLAN::BUILDING_BOX (beyond the walls,
    // above the ceiling, below the floor).
    std::vector<int> POSITIONS_OUTSIDE_BUILDING;
    bool POSITIONS_OUTSIDE_BUILDING_FOUND = false;
    // Every grid line in deck order; NUMU, NUMV, SEPARATION, UST, VST and XMIT_PLANE above
    // describe the last one, the grid MIF.TBL lays out.
    std::vector<GRID_LINE> GRID_LINES;
};

State& state();
void reset();

void READ_XMIT_GRID(const DeckLine& line);
void VERIFY_TRANSMITTER_POSITIONS();
// Finds the positions that lie inside a wall panel's slab (faces and edges included, the
// test that zeroes receivers inside walls). Their fields are computed all the same.
void FIND_POSITIONS_INSIDE_WALLS();
// Finds the positions outside the building's box. Without walls (only a floor and a
// ceiling) there is no box, and none is found.
void FIND_POSITIONS_OUTSIDE_BUILDING();
// Keeps the largest receiver field of position i and its received-power statistics, and
// leaves its receivers' Et in POSITION_FIELDS.
void SAVE_MAX_FIELD(int i);
// Keeps both for position i as found elsewhere (by another process of the run).
void KEEP_POSITION_RESULT(int i, REAL max_field, const POWER_STATISTICS& statistics);
// The statistics of a set of received powers in watts (any order).
POWER_STATISTICS POWER_STATISTICS_OF(std::vector<double> watts);
// Received power in dBm of a peak field of e V/m for an isotropic receiving antenna.
double RECEIVED_POWER_DBM(double e);
// Creates XMITFIELDS.npy with its header: one row per position, one column per receiver.
void OPEN_XMIT_FIELDS_FILE();
// Appends the row of the next position (in grid order) to XMITFIELDS.npy.
void WRITE_POSITION_FIELDS(std::span<const REAL> row);
// Closes XMITFIELDS.npy without stopping the run (after a stop).
void RELEASE_XMIT_FIELDS_FILE();
// Closes XMITFIELDS.npy, then writes MIF.TBL and XMITSTATS.DAT.
void WRITE_XMIT_LOCATION_FIELDS();
// Removes MIF.TBL, XMITSTATS.DAT and XMITFIELDS.npy.
void DELETE_XMIT_FILES();

}  // namespace TRANSMITTER_GRID

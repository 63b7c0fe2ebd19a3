// A grid of candidate transmitter positions: the largest receiver field at each.
#pragma once

#include <vector>

#include "driver/vector_operations.h"
#include "io/fixed_text.h"

inline constexpr int MAX_GRID_XMITTERS = 10000;

struct XMITTER_RECORD {
    Vec3 LOCATION;
    REAL MAX_FIELD = 0;  // V/m
};

namespace TRANSMITTER_GRID {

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
};

State& state();
void reset();

void READ_XMIT_GRID(const DeckLine& line);
void VERIFY_TRANSMITTER_POSITIONS();
void DRAW_XMIT_GRID_LOCATION();
void SAVE_MAX_FIELD(int i);
void WRITE_XMIT_LOCATION_FIELDS();
void DELETE_XMIT_FILES();

}  // namespace TRANSMITTER_GRID

// Tables of every wall type's reflection and transmission coefficients against angle of
// incidence (ANGLEnn.DAT) and against frequency at normal incidence (FREQnn.DAT).
#pragma once

#include "core/vector_operations.h"
#include "io/fixed_text.h"

namespace PANEL_CHARACTERISTICS {

struct State {
    int IREFANGLEFLAG = 0;
    int IREFFREQFLAG = 0;
    REAL FREQ_START = 0;  // MHz
    REAL FREQ_STOP = 0;
};

State& state();
void reset();

void SET_PANEL_REFANGLE_FLAG();
void SET_PANEL_REFFREQ_FLAG(const DeckLine& line);
void OUTPUT_PANEL_REF_FREQ();
void OUTPUT_PANEL_REF_ANGLE();

}  // namespace PANEL_CHARACTERISTICS

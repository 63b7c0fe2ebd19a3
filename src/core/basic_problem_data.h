// Quantities the whole computation shares: free-space constants, the operating
// frequency and what derives from it, the threshold, the run flags, titles and date.
#pragma once

#include "core/vector_operations.h"
#include "io/fixed_text.h"

namespace BASIC_PROBLEM_DATA {

struct State {
    REAL MU0 = 1.256637E-06f;   // H/m, nearest single-precision value to 4*pi*1e-7
    REAL EPS0 = 8.854188E-12f;  // F/m
    REAL PI2 = 0;               // pi/2
    REAL TPI = 0;               // 2*pi
    REAL CLIGHT = 0;            // m/s
    REAL ETA0 = 0;              // impedance of free space, ohm
    REAL ETA_OVER_FOUR_PI = 0;  // ETA0/(4 pi)
    REAL FREQ_MHZ = 0;          // operating frequency, MHz
    REAL WAVE = 0;              // free-space wavelength, m
    REAL BETA0 = 0;             // free-space wavenumber, rad/m
    REAL TOLERANCE = 0;         // geometric tolerance: a hundredth of a wavelength, m
    REAL ETHRESHOLD = 0;        // dB below the isotropic level at which rays are dropped
    REAL ECUTOFF = 0;           // cutoff field strength, V/m
    int IRAYLIST_FLAG = 0;      // 1: list every ray in RAYLISTS.DAT
    char GEOMETRY_FLAG = 'N';   // 'Y': draw the geometry and stop
    FixedText<80> MAINTITLE;
    Name14 INPUT_FILE;
    FixedText<3> EXTENSION{"wvi"};
    FixedText<11> DAY{"not set"};
};

State& state();
void reset();

void INITIALIZE_CONSTANTS();
// FREQUENCY line: one real in columns 10-80, MHz.
void READ_THE_FREQ(const DeckLine& line);
// ETHRESHOLD line: one real in columns 11-80, dB.
void READ_THRESHOLD(const DeckLine& line);
void SET_RAY_LIST_FLAG();
void SET_GEOMETRY_ONLY_FLAG();
// Date, wavelength, tolerance and wavenumber from the deck's frequency.
void BASIC_INITIALIZATION();
// Today's local date as "dd-Mon-yyyy" (day right-justified in two columns).
void RT11DATE(FixedText<11>& day);
// The same for a given date (year, month 1-12, day 1-31).
FixedText<11> FORMAT_RT11DATE(int year, int month, int day);

// Stops the run when a computation is about to use the wavelength without a positive
// frequency having been given.
void REQUIRE_POSITIVE_FREQUENCY();

}  // namespace BASIC_PROBLEM_DATA

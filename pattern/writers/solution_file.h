// The "solution" file that the deck's IMPORT line reads: the antenna's far field on a
// grid of the building's directions, theta from +z and phi from +x towards +y.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pattern/model/antenna_gain.h"
#include "pattern/model/mounting.h"

namespace wavix_pattern {

// The grid the program reads: 21 polar angles and 73 azimuths, 0 to 360 in steps of 5
// (the first and last describe the same direction).
constexpr std::array<double, 21> SOLUTION_THETAS = {
    0, 25, 37, 45, 53, 60, 66, 72, 78, 84, 90, 96, 102, 108, 114, 120, 127, 135, 143, 155, 180};
constexpr int SOLUTION_PHIS = 73;
constexpr double SOLUTION_PHI_STEP = 5;

// Free-space wave impedance, ohm.
constexpr double ETA0 = 376.730313668;

enum class Polarisation {
    Vertical,    // along the antenna frame's theta-hat (its up axis is +z when on a wall)
    Horizontal,  // along the antenna frame's phi-hat
};

// The field times the distance, r*E (peak, volts), resolved on the building's theta-hat
// and phi-hat; both are real (phase 0 or 180 degrees).
struct SolutionPoint {
    double etheta = 0, ephi = 0;
};
using SolutionGrid = std::array<std::array<SolutionPoint, SOLUTION_PHIS>, SOLUTION_THETAS.size()>;

// |r*E| in a direction of gain G (dBi) of an antenna fed power_w watts:
// |E|^2 / (2 eta0) = G P / (4 pi r^2)  =>  |r*E| = sqrt(eta0 G P / (2 pi)), about sqrt(60 G P).
double field_times_distance(double gain_dbi, double power_w);

// For each grid direction: turned into the antenna frame, its gain looked up, the
// polarisation vector turned back into the building's frame.
SolutionGrid solution_grid(const AntennaGain& gain, const AntennaFrame& frame,
                           Polarisation polarisation, double power_w);

struct SolutionHeader {
    std::vector<std::string> comments;  // written first, each after one blank
    double frequency_mhz = 0;
    double radiated_power_w = 1;  // the power that belongs to the grid's fields
};

// The gain in every grid direction as the program sees the written file: from the two
// magnitudes as written (3 significant digits) against the RADIATED POWER as written,
// G = 2 pi |r*E|^2 / (eta0 P), in dBi (minus infinity where the file holds no field).
using GainGrid = std::array<std::array<double, SOLUTION_PHIS>, SOLUTION_THETAS.size()>;
GainGrid written_gains(const SolutionGrid& grid, double radiated_power_w);

// The whole file: comments, FREQUENCY (columns 11-23), RADIATED POWER (from column 28),
// then 21 blocks of an RP header (theta in columns 3-14, 73 in columns 52-55) and 73
// points (|Etheta| E9.3, |Ephi| E10.3, phases F6.1, F6.1 in degrees).
std::string solution_text(const SolutionHeader& header, const SolutionGrid& grid);

}  // namespace wavix_pattern

#include "pattern/writers/solution_file.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "io/records.h"

namespace wavix_pattern {

namespace {
constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;

// Components this far below the peak are rounding noise of a zero: written as zero with
// phase 0, so that the program does not interpolate towards a meaningless phase.
constexpr double NOISE = 1e-9;

// Within POLE degrees of the antenna's up axis the polarisation is taken NUDGE radians
// along the grid's meridian.
constexpr double POLE = 1e-6;
constexpr double NUDGE = 1e-5;

std::string point_record(const SolutionPoint& p, double peak) {
    auto magnitude = [&](double v) { return std::fabs(v) <= NOISE * peak ? 0.0 : std::fabs(v); };
    auto phase = [&](double v) { return magnitude(v) > 0 && v < 0 ? 180.0 : 0.0; };
    return RECORDS::FMT_E(magnitude(p.etheta), 9, 3) + RECORDS::FMT_E(magnitude(p.ephi), 10, 3) +
           RECORDS::FMT_F(phase(p.etheta), 6, 1) + RECORDS::FMT_F(phase(p.ephi), 6, 1);
}

// The largest |r*E| of the grid: the scale of what counts as rounding noise.
double largest_field(const SolutionGrid& grid) {
    double peak = 0;
    for (const auto& row : grid)
        for (const SolutionPoint& p : row) peak = std::max(peak, std::hypot(p.etheta, p.ephi));
    return peak;
}

std::string header_record(double theta) {
    std::string filler = "  DEG; PHI 0 TO 360 DEG, STEP 5";
    filler.resize(37, ' ');
    return "RP" + RECORDS::FMT_F(theta, 12, 1) + filler + RECORDS::FMT_I(SOLUTION_PHIS, 4);
}

}  // namespace

double field_times_distance(double gain_dbi, double power_w) {
    return std::sqrt(ETA0 * std::pow(10.0, gain_dbi / 10) * power_w / (2 * PI));
}

SolutionGrid solution_grid(const AntennaGain& gain, const AntennaFrame& frame,
                           Polarisation polarisation, double power_w) {
    SolutionGrid grid{};
    for (std::size_t k = 0; k < SOLUTION_THETAS.size(); ++k) {
        const double t = SOLUTION_THETAS[k] * DEG;
        for (int n = 0; n < SOLUTION_PHIS; ++n) {
            const double p = n * SOLUTION_PHI_STEP * DEG;
            const Vector direction{std::sin(t) * std::cos(p), std::sin(t) * std::sin(p),
                                   std::cos(t)};
            const Vector theta_hat{std::cos(t) * std::cos(p), std::cos(t) * std::sin(p),
                                   -std::sin(t)};
            const Vector phi_hat{-std::sin(p), std::cos(p), 0};
            double az = 0, el = 0;
            frame.to_antenna(direction, az, el);
            const double magnitude = field_times_distance(gain.gain_dbi(az, el), power_w);
            // Along the antenna's up axis its theta-hat and phi-hat have no direction of
            // their own: take them a hair's breadth into this column, so that the program,
            // which interpolates each component's magnitude and phase between the rows,
            // finds the same sign as in the neighbouring row.
            if (std::fabs(el) > 90 - POLE) {
                const double nudged = t + (k + 1 == SOLUTION_THETAS.size() ? -NUDGE : NUDGE);
                frame.to_antenna({std::sin(nudged) * std::cos(p), std::sin(nudged) * std::sin(p),
                                  std::cos(nudged)},
                                 az, el);
            }
            const Vector e =
                magnitude * (polarisation == Polarisation::Vertical ? frame.theta_hat(az, el)
                                                                    : frame.phi_hat(az));
            grid[k][std::size_t(n)] = {dot(e, theta_hat), dot(e, phi_hat)};
        }
    }
    return grid;
}

GainGrid written_gains(const SolutionGrid& grid, double radiated_power_w) {
    const double peak = largest_field(grid);
    const double power = std::stod(RECORDS::FMT_E(radiated_power_w, 15, 7));
    GainGrid gains{};
    for (std::size_t k = 0; k < grid.size(); ++k) {
        for (std::size_t n = 0; n < grid[k].size(); ++n) {
            // The magnitudes exactly as the point record holds them.
            const std::string record = point_record(grid[k][n], peak);
            const double field =
                std::hypot(std::stod(record.substr(0, 9)), std::stod(record.substr(9, 10)));
            gains[k][n] = 10 * std::log10(2 * PI * field * field / (ETA0 * power));
        }
    }
    return gains;
}

std::string solution_text(const SolutionHeader& header, const SolutionGrid& grid) {
    const double peak = largest_field(grid);
    std::string text;
    for (const std::string& comment : header.comments) text += " " + comment + "\n";
    text += "FREQUENCY " + RECORDS::FMT_F(header.frequency_mhz, 13, 3) + " MHz\n";
    text += "            RADIATED POWER " + RECORDS::FMT_E(header.radiated_power_w, 15, 7) + " W\n";
    for (std::size_t k = 0; k < SOLUTION_THETAS.size(); ++k) {
        text += header_record(SOLUTION_THETAS[k]) + "\n";
        for (const SolutionPoint& p : grid[k]) text += point_record(p, peak) + "\n";
    }
    return text;
}

}  // namespace wavix_pattern

/*
 * Combines the two cuts into a gain for any direction and integrates that gain over the sphere.
 * The constructor copies both cuts and fixes the deepest attenuation once; gain_dbi caps the
 * summed attenuations with it, and over_the_sphere samples gain_dbi cell by cell.
 */
#include "pattern/model/antenna_gain.h"

#include <algorithm>
#include <cmath>

namespace wavix_pattern {

namespace {
constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;
}  // namespace

AntennaGain::AntennaGain(const MsiPattern& pattern)
    : horizontal_(pattern.horizontal),
      vertical_(pattern.vertical),
      peak_dbi_(pattern.gain_dbi),
      deepest_db_(std::max(pattern.horizontal.deepest(), pattern.vertical.deepest())) {}

double AntennaGain::gain_dbi(double azimuth_deg, double elevation_deg) const {
    double az = std::fmod(azimuth_deg, 360.0);
    if (az > 180) az -= 360;
    if (az <= -180) az += 360;
    // A negative v is left to attenuation_at to wrap: el 30 gives -30 in front, read as 330, and
    // 210 behind.
    const double v = std::fabs(az) <= 90 ? -elevation_deg : 180 + elevation_deg;
    const double sum = horizontal_.attenuation_at(az) + vertical_.attenuation_at(v);
    return peak_dbi_ - std::min(sum, deepest_db_);
}

AntennaGain::Sphere AntennaGain::over_the_sphere() const {
    // Cells of half a degree; cos(el) is a cell's area per square radian.
    constexpr int STEPS_PER_DEGREE = 2;
    constexpr double STEP = 1.0 / STEPS_PER_DEGREE;
    double sum = 0;
    double largest = -1e300;
    for (int i = 0; i < 180 * STEPS_PER_DEGREE; ++i) {
        const double el = -90 + (i + 0.5) * STEP;
        double ring = 0;
        for (int j = 0; j < 360 * STEPS_PER_DEGREE; ++j) {
            // Samples lie at cell centres, so the nearest to the boresight are 0.25 degrees off it
            // in each angle and largest can miss a sharp peak there.
            const double g = gain_dbi(-180 + (j + 0.5) * STEP, el);
            largest = std::max(largest, g);
            ring += std::pow(10.0, g / 10);
        }
        sum += ring * std::cos(el * DEG);
    }
    Sphere s;
    s.mean_gain = sum * (STEP * DEG) * (STEP * DEG) / (4 * PI);
    s.largest_dbi = largest;
    s.directivity_dbi = largest - 10 * std::log10(s.mean_gain);
    return s;
}

}  // namespace wavix_pattern

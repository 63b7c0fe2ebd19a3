// The antenna's gain in every direction of its own frame, built from the two cuts.
//
// Antenna frame: boresight +x, +z up, +y to the left of the boresight seen from above.
// A direction is given by its azimuth az (degrees, counter-clockwise from the boresight
// seen from above, the horizontal cut's angle) and its elevation el (degrees above the
// horizon x-y). The vertical cut's angle v runs from the horizon at the boresight (0)
// down (90 straight down) to the horizon behind the antenna (180) and up (270 straight
// up): in front (|az| <= 90) v = -el, behind it v = 180 + el.
//
// G(az, el) = GAIN - min(A_h(az) + A_v(v), A_deepest)   (dBi)
//
// the attenuations of the two cuts added in dB, the vertical cut read on the side the
// direction lies on, and the sum held at the deepest attenuation either cut tabulates, so
// that behind the antenna, where both cuts already hold the front-to-back ratio, the gain
// stays at the level the file gives instead of falling by that ratio twice.
#pragma once

#include "pattern/readers/msi_file.h"

namespace wavix_pattern {

class AntennaGain {
  public:
    explicit AntennaGain(const MsiPattern& pattern);

    double gain_dbi(double azimuth_deg, double elevation_deg) const;
    double peak_dbi() const { return peak_dbi_; }

    // The gain over the whole sphere, on a half-degree grid (midpoint rule).
    struct Sphere {
        double mean_gain = 0;        // (1/4 pi) * integral of G (linear) over the sphere:
                                     // the power radiated per unit power fed at this gain
        double largest_dbi = 0;      // the largest gain found
        double directivity_dbi = 0;  // largest over mean
    };
    Sphere over_the_sphere() const;

  private:
    Cut horizontal_, vertical_;
    double peak_dbi_ = 0;
    double deepest_db_ = 0;
};

}  // namespace wavix_pattern

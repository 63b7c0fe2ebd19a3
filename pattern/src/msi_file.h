// Reader of antenna pattern files in the MSI/Planet text format: header lines of a key and
// a value, then a HORIZONTAL and a VERTICAL block of "angle attenuation" lines.
#pragma once

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wavix_pattern {

// A file that is not a pattern; what() is "file:LINE: error: ...".
class PatternFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One cut of the pattern: attenuations in dB below the peak gain at strictly increasing
// angles in [0, 360) degrees.
struct Cut {
    std::vector<double> angles;
    std::vector<double> attenuations;

    // Attenuation at any angle (degrees, any value): linear in dB between the tabulated
    // angles, the last joined to the first across 360.
    double attenuation_at(double degrees) const;
    double deepest() const;
};

// How a GAIN line without a unit is read. dBd is the format's traditional unit.
enum class UnitlessGain { Dbd, Dbi };

struct MsiPattern {
    std::string name, make, polarisation, tilt;
    std::optional<double> frequency_mhz;
    double gain_dbi = 0;
    bool gain_had_unit = true;
    Cut horizontal, vertical;
};

// Half-wave dipole gain over isotropic: dBi = dBd + 2.15.
constexpr double DBD_TO_DBI = 2.15;

// Reads a whole file; file_name is used in the messages. Warnings (a GAIN without unit, a
// negative attenuation) are added to warnings as "file:LINE: warning: ...".
MsiPattern read_msi(std::istream& in, const std::string& file_name, UnitlessGain unitless,
                    std::vector<std::string>& warnings);

}  // namespace wavix_pattern

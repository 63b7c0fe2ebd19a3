// Reader of antenna pattern files in the MSI/Planet text format: header lines of a key and
// a value, then a HORIZONTAL and a VERTICAL block of "angle attenuation" lines.
#pragma once

#include <cstddef>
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

// The values a file may give: far beyond any antenna, and within what the solution file's
// fields and the program's single precision hold for every gain they combine to (at most
// GAIN less both cuts' least attenuations, 300 dBi, an r*E of 8e15 V). FREQUENCY is
// written in MHz with 3 decimals in 13 columns: from 0.1 MHz it is within 1 % of the value
// (the program wants the deck's within 1 %), and up to 999999999 MHz it fits.
constexpr double LOWEST_GAIN_DBI = -100, HIGHEST_GAIN_DBI = 100;
constexpr double LEAST_ATTENUATION_DB = -100, DEEPEST_ATTENUATION_DB = 1000;
constexpr double LOWEST_FREQUENCY_MHZ = 0.1, HIGHEST_FREQUENCY_MHZ = 999999999;

// A pattern file is text of short lines: 36000 data lines a cut at most, and a few header
// lines. A line that has not ended after MAX_LINE_BYTES (a binary file, a file without line
// ends) or more than MAX_LINES lines end the reading at once.
constexpr std::size_t MAX_LINE_BYTES = 64 * 1024;
constexpr long long MAX_LINES = 100000;

// Reads a whole file; file_name is used in the messages. Warnings (a GAIN without unit, a
// negative attenuation) are added to warnings as "file:LINE: warning: ...". A failing read
// of the stream's buffer (std::ios_base::failure) is passed on.
MsiPattern read_msi(std::istream& in, const std::string& file_name, UnitlessGain unitless,
                    std::vector<std::string>& warnings);

}  // namespace wavix_pattern

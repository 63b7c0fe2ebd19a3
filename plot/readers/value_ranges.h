// The physical range of each kind of value the result files hold. A run in a building writes
// nothing outside them; a value outside (a damaged or forged file) is refused where it is read,
// before it can size a picture, a colour scale or a count.
#pragma once

#include <string>
#include <string_view>

#include "plot/readers/text_file.h"

namespace wavix_plot {

struct PhysicalRange {
    double low = 0.0;
    double high = 0.0;
    const char* unit = "";  // "m", "V/m", "dBm", or empty for a count
};

// A coordinate or a distance: within 1000 km of the origin. The result files write
// coordinates in ten columns with three decimals, which hold no more, and no building is
// larger.
inline constexpr PhysicalRange kCoordinateRange{-1e6, 1e6, "m"};
// A peak field: 0 (no field) up to 10^9 V/m, far above the 3 MV/m at which air breaks down.
inline constexpr PhysicalRange kFieldRange{0.0, 1e9, "V/m"};
// A received power: -999.99 dBm stands for no field; 200 dBm (10^14 kW) is far beyond what
// any transmitter radiates.
inline constexpr PhysicalRange kPowerRange{-999.99, 200.0, "dBm"};
// A transmitter position's number: from 1, in eight columns.
inline constexpr PhysicalRange kPositionNumberRange{1.0, 99999999.0, ""};

// `value`, read from `text` (a piece of `line.text`) as the `what` of a record ("the field",
// "the P90 power"). Throws MalformedFile naming the file, the line and the columns of `text`
// when the value lies outside `range`:
// "XMITSTATS.DAT line 9: the P90 power 1.0E30 dBm in columns 49-58 is out of range (-999.99
// to 200 dBm)".
double in_range(double value, const PhysicalRange& range, const std::string& what,
                std::string_view text, const TextLine& line, const std::string& file);

// The 1-based columns "49-58" of `text`, a piece of `record`.
std::string columns_of(std::string_view text, std::string_view record);

}  // namespace wavix_plot

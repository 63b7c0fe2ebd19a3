// The wall coefficient tables "ANGLEnn.DAT" (|R| and |T| for both polarisations against the
// angle of incidence) and "FREQnn.DAT" (|R| and |T| at normal incidence against frequency), and
// the picture of one wall type: both tables side by side, magnitudes on a linear axis with their
// level in dB beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wavix_plot {

struct CoefficientTable {
    std::string file;
    std::string wall_type;             // from "CM Wall type: ..."
    std::vector<std::string> columns;  // COLUMN1 (the abscissa), COLUMN2, ...
    std::vector<std::vector<double>> rows;
};

// Throws MalformedFile naming the line of the first bad record.
CoefficientTable read_coefficient_table(const std::filesystem::path& path,
                                        const std::string& display_name);

// Each coefficient is a <polyline class="coefficient">; needs at least one of the two tables.
std::string wall_type_svg(const std::optional<CoefficientTable>& angle,
                          const std::optional<CoefficientTable>& frequency);

}  // namespace wavix_plot

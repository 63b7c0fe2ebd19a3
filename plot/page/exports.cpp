/*
 * Writes a run's results as text for other programs: receivers and transmitter-position statistics
 * as CSV, and a receiver grid as a VTK image. Each function builds the whole file in memory and
 * returns it, leaving the saving to the caller. They share one number format but mark a missing
 * field differently: "nan" in the CSV files, kNoFieldDbm in the decibel arrays of the image.
 */
#include "plot/page/exports.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace wavix_plot {

namespace {

// Infinities become "nan" as well. Seven significant digits are about what a 32-bit float holds,
// and the longest such text fits the buffer easily.
std::string csv_number(double value) {
    if (!std::isfinite(value)) return "nan";
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value);
    return text;
}

std::string db_or(double value, double no_field, bool has_field) {
    return has_field ? csv_number(value) : csv_number(no_field);
}

}  // namespace

std::string receivers_csv(const std::vector<ReceiverRow>& rows, const FieldConversion& power) {
    std::ostringstream out;
    out << "x_m,y_m,z_m,ex_V_per_m,ey_V_per_m,ez_V_per_m,et_V_per_m,et_dBuV_per_m,power_dBm\n";
    const double nan = std::nan("");
    for (const ReceiverRow& row : rows) {
        // A zero field has no logarithm, so both decibel columns depend on this test. The 120
        // turns V/m into uV/m: 0.001 V/m is -60 + 120 = 60 dBuV/m.
        const bool field = row.et > 0;
        out << csv_number(row.position[0]) << ',' << csv_number(row.position[1]) << ','
            << csv_number(row.position[2]) << ',' << csv_number(row.ex) << ',' << csv_number(row.ey)
            << ',' << csv_number(row.ez) << ',' << csv_number(row.et) << ','
            << db_or(field ? 20 * std::log10(row.et) + 120 : 0, nan, field) << ','
            << db_or(field ? power.value_of(row.et) : 0, nan, field) << '\n';
    }
    return out.str();
}

std::string statistics_csv(const std::vector<PositionStatistics>& rows, double rx_gain_dbi) {
    std::ostringstream out;
    out << "position,x_m,y_m,z_m,p95_dBm,p90_dBm,p50_dBm,mean_dBm,max_dBm\n";
    for (const PositionStatistics& row : rows) {
        out << row.number;
        for (const double c : row.position) out << ',' << csv_number(c);
        // The marker for no field is tested before the gain is added; afterwards a positive gain
        // would lift it above kNoFieldDbm and it would pass for a level.
        for (const double level : {row.p95, row.p90, row.p50, row.mean, row.max})
            out << ',' << (level <= kNoFieldDbm ? "nan" : csv_number(level + rx_gain_dbi));
        out << '\n';
    }
    return out.str();
}

std::string grid_vti(const std::vector<ReceiverRow>& rows, const ReceiverSet& receivers,
                     const FieldConversion& power) {
    const int nu = receivers.columns, nv = receivers.rows;
    const std::array<int, 3> axes = plane_axes(receivers.plane);
    // Points run along x first, then y, then z: along u first, then v, whatever the plane.
    std::array<int, 3> last_index{0, 0, 0};
    // Extents are last indices, not counts: 41 columns by 25 rows along x and y give "0 40 0 24 0
    // 0", the third axis staying one point thick.
    last_index[static_cast<std::size_t>(axes[0])] = nu - 1;
    last_index[static_cast<std::size_t>(axes[1])] = nv - 1;
    std::ostringstream extent;
    for (std::size_t k = 0; k < 3; ++k) extent << (k ? " " : "") << "0 " << last_index[k];
    // The first row must be the grid's first corner, as all other places follow from it and the
    // spacing.
    const Point3 origin = rows.empty() ? Point3{} : rows.front().position;
    const double h = receivers.separation;

    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n"
        << "<VTKFile type=\"ImageData\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
        << "  <ImageData WholeExtent=\"" << extent.str() << "\" Origin=\"" << csv_number(origin[0])
        << ' ' << csv_number(origin[1]) << ' ' << csv_number(origin[2]) << "\" Spacing=\""
        << csv_number(h) << ' ' << csv_number(h) << ' ' << csv_number(h) << "\">\n"
        << "    <Piece Extent=\"" << extent.str() << "\">\n"
        << "      <PointData Scalars=\"Et\">\n";
    const auto array = [&](const char* name, auto value_of) {
        out << "        <DataArray type=\"Float32\" Name=\"" << name << "\" format=\"ascii\">\n";
        for (int r = 0; r < nv; ++r) {
            out << "         ";
            for (int c = 0; c < nu; ++c) {
                // The rows are stored column after column while VTK wants u to run fastest, so the
                // index is transposed: with 25 rows, column 2, row 3 is entry 53. Entries missing
                // at the end are written as 0 to keep the point count equal to the extent.
                const std::size_t k = static_cast<std::size_t>(c) * static_cast<std::size_t>(nv) +
                                      static_cast<std::size_t>(r);
                out << ' ' << csv_number(k < rows.size() ? value_of(rows[k]) : 0.0);
            }
            out << '\n';
        }
        out << "        </DataArray>\n";
    };
    // Chosen by the field, not by the value, since 0 dB is a valid level.
    const auto db = [](double value, double et) { return et > 0 ? value : kNoFieldDbm; };
    array("Et", [](const ReceiverRow& row) { return row.et; });
    array("Ex", [](const ReceiverRow& row) { return row.ex; });
    array("Ey", [](const ReceiverRow& row) { return row.ey; });
    array("Ez", [](const ReceiverRow& row) { return row.ez; });
    array("Et_dBuV_per_m", [&](const ReceiverRow& row) {
        return db(row.et > 0 ? 20 * std::log10(row.et) + 120 : 0, row.et);
    });
    array("P_dBm", [&](const ReceiverRow& row) {
        return db(row.et > 0 ? power.value_of(row.et) : 0, row.et);
    });
    out << "      </PointData>\n      <CellData/>\n    </Piece>\n  </ImageData>\n</VTKFile>\n";
    return out.str();
}

}  // namespace wavix_plot

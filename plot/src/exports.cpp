/*
 * Turns the text output of a run into rows, and the rows into CSV text or a VTK image. Both
 * readers go line by line, skip the lines with the keyword "CM" and pass the others through
 * record_values, which parses the items and checks their ranges if their number fits. The three
 * writers only build and return strings, so saving them is left to the caller. The rows keep the
 * order of the input lines, and grid_vti depends on that order, since it finds a receiver by its
 * index and not by its position.
 */
#include "exports.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "text_file.h"
#include "value_ranges.h"

namespace wavix_plot {

namespace {

// The values of a free-format record, each within the range its place in the record gives
// it; records of another length are returned unchecked for the caller to refuse.
struct RangedItem {
    // Points at one of the shared range constants and does not own it.
    const PhysicalRange* range;
    const char* what;
};

// Parses all items before any range check, so a word that is no number is reported ahead of a
// number out of range. The item's own text goes into the message, which shows the user what the
// input really holds.
std::vector<double> record_values(const TextLine& line, const std::string& file,
                                  const std::vector<RangedItem>& ranges) {
    const std::vector<std::string_view> items = split_items(line.text);
    std::vector<double> values;
    for (const std::string_view item : items) {
        const auto value = parse_real(item);
        if (!value)
            throw MalformedFile(file, line.number,
                                "the value " + in_quotes(item) + " is not a valid number");
        values.push_back(*value);
    }
    // The ranges are matched by place, so they mean something only if the count fits. With another
    // count the loop would also index past the end of one of the lists.
    if (items.size() == ranges.size())
        for (std::size_t k = 0; k < items.size(); ++k)
            in_range(values[k], *ranges[k].range, ranges[k].what, items[k], line, file);
    return values;
}

// A receiver record: its place (a coordinate, or the distance along a line) and the moduli of
// the field and its components.
const std::vector<RangedItem> kReceiverItems = {
    {&kCoordinateRange, "the coordinate"}, {&kFieldRange, "the field |Ex|"},
    {&kFieldRange, "the field |Ey|"},      {&kFieldRange, "the field |Ez|"},
    {&kFieldRange, "the field Et"}};
// The record that opens a grid column holds one value, the coordinate along u that the receiver
// records after it share.
const std::vector<RangedItem> kColumnItems = {{&kCoordinateRange, "the coordinate"}};

// The order is that of the values in the record, and read_position_statistics picks them out by
// the same indices.
const std::vector<RangedItem> kPositionItems = {
    {&kPositionNumberRange, "the position number"},
    {&kCoordinateRange, "the coordinate x"},
    {&kCoordinateRange, "the coordinate y"},
    {&kCoordinateRange, "the coordinate z"},
    {&kPowerRange, "the P95 power"},
    {&kPowerRange, "the P90 power"},
    {&kPowerRange, "the P50 power"},
    {&kPowerRange, "the mean power"},
    {&kPowerRange, "the largest power"}};

// Seven significant digits are kept, so 1234.56789 becomes "1234.568". Infinities and NaN both
// become "nan", which gives the column one spelling for a missing number.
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

std::vector<ReceiverRow> read_receiver_rows(const std::filesystem::path& path,
                                            const std::string& display_name,
                                            const ReceiverSet& receivers) {
    const bool grid = receivers.kind == "grid";
    const std::array<int, 3> axes = plane_axes(receivers.plane);
    // A single point has no last receiver, so it ends where it starts and the length below becomes
    // 0.
    const Point3 first = receivers.first.value_or(Point3{});
    const Point3 last = receivers.last.value_or(first);
    const double length = std::hypot(last[0] - first[0], last[1] - first[1], last[2] - first[2]);

    std::vector<ReceiverRow> rows;
    // Tells whether a column record has been seen yet, since u has no meaning before the first
    // one.
    bool column_open = false;
    double u = 0.0;
    for (const TextLine& line : read_text_lines(path, display_name)) {
        if (has_keyword(line.text, "CM")) continue;
        // A lone value in a grid is checked as a column record. Any other record is checked as a
        // receiver, which leaves a wrong length for the test further down.
        const std::vector<double> values =
            record_values(line, display_name, grid && split_items(line.text).size() == 1
                                                  ? kColumnItems
                                                  : kReceiverItems);
        // The column's coordinate stays in u until the next column record replaces it, and no row
        // is added for it.
        if (grid && values.size() == 1) {
            u = values[0];
            column_open = true;
            continue;
        }
        if (values.size() != 5 || (grid && !column_open))
            throw MalformedFile(display_name, line.number,
                                "a record of five values expected" +
                                    std::string(grid ? " after a column record" : ""));
        ReceiverRow row;
        if (grid) {
            // The axes say which of x, y and z are u, v and the fixed direction, so one piece of
            // code serves each plane.
            row.position[static_cast<std::size_t>(axes[0])] = u;
            row.position[static_cast<std::size_t>(axes[1])] = values[0];
            row.position[static_cast<std::size_t>(axes[2])] = receivers.fixed_coordinate;
        } else {
            // The distance is shared out along the line's direction. From (0, 0, 0) to (3, 4, 0)
            // the length is 5, so a distance of 2.5 lands on (1.5, 2, 0). With a length of 0 the
            // receiver stays at the first point, which avoids a division by zero.
            for (std::size_t k = 0; k < 3; ++k)
                row.position[k] =
                    first[k] + (length > 0 ? values[0] * (last[k] - first[k]) / length : 0.0);
        }
        row.ex = values[1], row.ey = values[2], row.ez = values[3], row.et = values[4];
        rows.push_back(row);
    }
    return rows;
}

std::vector<PositionStatistics> read_position_statistics(const std::filesystem::path& path,
                                                         const std::string& display_name) {
    std::vector<PositionStatistics> rows;
    for (const TextLine& line : read_text_lines(path, display_name)) {
        if (has_keyword(line.text, "CM")) continue;
        const std::vector<double> values = record_values(line, display_name, kPositionItems);
        if (values.size() != 9)
            throw MalformedFile(display_name, line.number, "a record of nine values expected");
        // The number is parsed as a real, so 3.0 passes and 3.5 is refused here. Without this test
        // the cast below would silently drop the fraction.
        if (values[0] != std::floor(values[0]))
            throw MalformedFile(display_name, line.number,
                                "the position number " + in_quotes(split_items(line.text)[0]) +
                                    " is not a whole number");
        PositionStatistics row;
        row.number = static_cast<int>(values[0]);
        row.position = {values[1], values[2], values[3]};
        row.p95 = values[4], row.p90 = values[5], row.p50 = values[6];
        row.mean = values[7], row.max = values[8];
        rows.push_back(row);
    }
    return rows;
}

std::string receivers_csv(const std::vector<ReceiverRow>& rows, const FieldConversion& power) {
    std::ostringstream out;
    out << "x_m,y_m,z_m,ex_V_per_m,ey_V_per_m,ez_V_per_m,et_V_per_m,et_dBuV_per_m,power_dBm\n";
    const double nan = std::nan("");
    for (const ReceiverRow& row : rows) {
        // A logarithm needs a positive field, so both decibel columns hang on this one test. A
        // field of 0.001 V/m gives 20 * (-3) + 120 = 60 dBuV/m.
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
        // The mark for no field is tested before the gain is added. Added first, a gain of 2 dBi
        // would turn -999.99 into -997.99 and the mark would pass for a level.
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
    // Extents count from 0, so 5 columns end at index 4. The fixed direction keeps 0 and is one
    // point thick: 5 columns and 3 rows in the x-y plane give "0 4 0 2 0 0".
    last_index[static_cast<std::size_t>(axes[0])] = nu - 1;
    last_index[static_cast<std::size_t>(axes[1])] = nv - 1;
    std::ostringstream extent;
    for (std::size_t k = 0; k < 3; ++k) extent << (k ? " " : "") << "0 " << last_index[k];
    // The first row has to be the corner with the lowest u and v, because the spacing written
    // below is positive and the image grows from its origin.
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
    // Writes one array over the whole grid, with value_of choosing the quantity. The output runs
    // along u within each v, while the rows come column by column, so the two loops swap the
    // order.
    const auto array = [&](const char* name, auto value_of) {
        out << "        <DataArray type=\"Float32\" Name=\"" << name << "\" format=\"ascii\">\n";
        for (int r = 0; r < nv; ++r) {
            out << "         ";
            for (int c = 0; c < nu; ++c) {
                // Each column holds nv receivers in a row. With nv = 3, column 2 and row 1 give k
                // = 2 * 3 + 1 = 7.
                const std::size_t k = static_cast<std::size_t>(c) * static_cast<std::size_t>(nv) +
                                      static_cast<std::size_t>(r);
                out << ' ' << csv_number(k < rows.size() ? value_of(rows[k]) : 0.0);
            }
            out << '\n';
        }
        out << "        </DataArray>\n";
    };
    // An ASCII Float32 array needs a number in each place, so no field is written as the mark
    // -999.99 here and not as the "nan" of the CSV.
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

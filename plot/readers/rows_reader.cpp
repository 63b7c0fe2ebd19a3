/*
 * Converts free-format numeric records into typed rows, one per receiver or per transmitter
 * position. Both readers skip comment records and pass the others through a shared parser that
 * checks each value against the range for its place in the record. Receiver rows carry only one or
 * two coordinates' worth of information, so their positions are completed from the receiver set;
 * in a grid this depends on record order, as a one-value record sets the coordinate for the rows
 * after it.
 */
#include "plot/readers/rows_reader.h"

#include <cmath>

#include "plot/readers/text_file.h"
#include "plot/readers/value_ranges.h"

namespace wavix_plot {

namespace {

// The values of a free-format record, each within the range its place in the record gives
// it; records of another length are returned unchecked for the caller to refuse.
struct RangedItem {
    // Points to a range defined elsewhere, which must outlive the tables below.
    const PhysicalRange* range;
    const char* what;
};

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
    // Ranges are matched by place, so they mean nothing for a record of another length. Each
    // caller must therefore test the count before using the values.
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
const std::vector<RangedItem> kColumnItems = {{&kCoordinateRange, "the coordinate"}};

// The order here must match the order in which read_position_statistics takes the values.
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

}  // namespace

std::vector<ReceiverRow> read_receiver_rows(const std::filesystem::path& path,
                                            const std::string& display_name,
                                            const ReceiverSet& receivers) {
    const bool grid = receivers.kind == "grid";
    const std::array<int, 3> axes = plane_axes(receivers.plane);
    // Without a first receiver the origin is used, and without a last one the first, which makes
    // `length` 0 and puts the rows of a set that is no grid at the first place.
    const Point3 first = receivers.first.value_or(Point3{});
    const Point3 last = receivers.last.value_or(first);
    const double length = std::hypot(last[0] - first[0], last[1] - first[1], last[2] - first[2]);

    std::vector<ReceiverRow> rows;
    // Tells whether a column record has been read, since a `u` of 0 is also a valid coordinate.
    bool column_open = false;
    double u = 0.0;
    for (const TextLine& line : read_text_lines(path, display_name)) {
        if (has_keyword(line.text, "CM")) continue;
        // The table is chosen before parsing because a lone value in a grid is a column
        // coordinate. In other receiver kinds a lone value matches no table length and is refused
        // below.
        const std::vector<double> values =
            record_values(line, display_name, grid && split_items(line.text).size() == 1
                                                  ? kColumnItems
                                                  : kReceiverItems);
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
            // The first two axes span the plane and the third is normal to it, so the three
            // assignments fill the whole position.
            row.position[static_cast<std::size_t>(axes[0])] = u;
            row.position[static_cast<std::size_t>(axes[1])] = values[0];
            row.position[static_cast<std::size_t>(axes[2])] = receivers.fixed_coordinate;
        } else {
            // Moves from the first receiver by the distance in the record: from (0, 0, 0) towards
            // (3, 4, 0), `length` is 5 and a distance of 2.5 gives (1.5, 2, 0). The test of
            // `length` avoids a division by zero when both ends coincide.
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
        // Must come before any use of `values[0]`, which a record without values would not have.
        if (values.size() != 9)
            throw MalformedFile(display_name, line.number, "a record of nine values expected");
        // The conversion to int below would silently drop a fraction: 2.5 would become position 2.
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

}  // namespace wavix_plot

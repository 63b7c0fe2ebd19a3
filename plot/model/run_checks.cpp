/*
 * Compares result files already read, or their size on disk, with what the run's manifest says
 * about them, and throws MalformedFile at the first disagreement. The checks are independent of
 * each other and return nothing on success. Counts are compared before positions, so the position
 * checks can index or take the first and last entry without looking again. Where the manifest
 * lacks the figure to compare with, most checks pass silently.
 */
#include "plot/model/run_checks.h"

#include <cmath>

#include "plot/readers/number_text.h"
#include "plot/readers/text_file.h"

namespace wavix_plot {

namespace {

// Ends the messages about a wrong size or count, where a truncated file is as likely as a foreign
// one; the messages about a wrong place blame only a foreign file.
constexpr const char* kNotThisRun = ": the file is cut short or is not this run's";

std::string count_text(std::size_t found, std::size_t expected, const std::string& what) {
    return std::to_string(found) + " of " + std::to_string(expected) + " " + what;
}

std::string grid_text(int columns, int rows) {
    return std::to_string(columns) + " x " + std::to_string(rows);
}

std::string place_text(double u, double v) {
    return "(" + number_text("%g", u) + ", " + number_text("%g", v) + ") m";
}

// Coordinates written with four or five significant digits agree with the run's to a
// thousandth of their size, or of the grid's spacing near zero.
bool same_place(double found, double expected, double spacing) {
    // For 12.3456 m written as 12.35 at 0.5 m spacing, the difference 0.0044 is within 0.0128. At
    // an expected 0 the spacing alone allows 0.0005, and with no spacing only the 1e-6 is left. A
    // NaN compares false and so counts as a different place.
    return std::abs(found - expected) <= 1e-3 * (std::abs(expected) + std::abs(spacing)) + 1e-6;
}

// A grid's cell (u, v) against the receiver of the run at `expected`.
void check_cell_place(const std::string& file, const char* which, double u, double v,
                      const Point3& expected, const ReceiverSet& receivers) {
    // The table knows only u and v; the plane tells which two of the receiver's x, y, z they are.
    // The third coordinate is not compared.
    const std::array<int, 3> axes = plane_axes(receivers.plane);
    const double eu = expected[static_cast<std::size_t>(axes[0])];
    const double ev = expected[static_cast<std::size_t>(axes[1])];
    if (same_place(u, eu, receivers.separation) && same_place(v, ev, receivers.separation)) return;
    throw MalformedFile(file, 0,
                        std::string("the ") + which + " cell lies at " + place_text(u, v) +
                            ", the run's " + which + " receiver at " + place_text(eu, ev) +
                            ": the file is not this run's");
}

}  // namespace

void check_listed_size(const std::filesystem::path& path, const ListedFile& listed,
                       std::uintmax_t limit) {
    // Without a listed size there is nothing to compare, and the file is not looked at here.
    if (!listed.bytes) return;
    const std::uintmax_t size = checked_file_size(path, listed.name, limit);
    if (size == *listed.bytes) return;
    throw MalformedFile(listed.name, 0,
                        std::to_string(size) + " bytes, but the run wrote " +
                            std::to_string(*listed.bytes) + kNotThisRun);
}

void check_receiver_table(const FieldTable& table, const ReceiverSet& receivers) {
    // Only a grid with known dimensions can be compared. Past this line both are at least 1, so
    // the cell count is never zero.
    if (receivers.kind != "grid" || receivers.columns <= 0 || receivers.rows <= 0) return;
    // Widened before multiplying: 50000 x 50000 cells would overflow a 32-bit int.
    const std::size_t cells = static_cast<std::size_t>(receivers.columns) *
                              static_cast<std::size_t>(receivers.rows);
    const std::string grid = " of the run's " + grid_text(receivers.columns, receivers.rows) +
                             " receiver grid";
    // Must come before the corner checks: equality with a positive cell count guarantees that
    // front() and back() exist.
    if (table.points.size() != cells)
        throw MalformedFile(table.file, 0,
                            count_text(table.points.size(), cells, "cells") + grid + kNotThisRun);
    // An equal cell count does not prove an equal shape: 3 x 4 and 2 x 6 both hold 12 cells.
    if (table.column_count != receivers.columns)
        throw MalformedFile(table.file, 0,
                            count_text(static_cast<std::size_t>(table.column_count),
                                       static_cast<std::size_t>(receivers.columns), "columns") +
                                grid + kNotThisRun);
    // The two ends catch a grid of the same shape that was shifted or scaled, without comparing
    // each cell.
    if (receivers.first)
        check_cell_place(table.file, "first", table.points.front().u, table.points.front().v,
                         *receivers.first, receivers);
    if (receivers.last)
        check_cell_place(table.file, "last", table.points.back().u, table.points.back().v,
                         *receivers.last, receivers);
}

// Compares the shape only, cells first and then columns; unlike the receiver table, no corner
// positions are compared.
void check_transmitter_table(const FieldTable& table, const RunManifest& run) {
    const int columns = run.transmitter_columns, rows = run.transmitter_rows;
    if (columns <= 0 || rows <= 0) return;
    const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    const std::string grid = " of the run's " + grid_text(columns, rows) + " transmitter grid";
    if (table.points.size() != cells)
        throw MalformedFile(table.file, 0,
                            count_text(table.points.size(), cells, "cells") + grid + kNotThisRun);
    if (table.column_count != columns)
        throw MalformedFile(table.file, 0,
                            count_text(static_cast<std::size_t>(table.column_count),
                                       static_cast<std::size_t>(columns), "columns") +
                                grid + kNotThisRun);
}

// A grid's expected number is the product of its dimensions, any other kind's is its count. Here
// the rows carry full positions, so x, y and z are compared directly, without going through the
// plane.
void check_receiver_rows(const std::vector<ReceiverRow>& rows, const ReceiverSet& receivers,
                         const std::string& file) {
    const bool grid = receivers.kind == "grid";
    const std::size_t expected =
        grid ? static_cast<std::size_t>(receivers.columns) * static_cast<std::size_t>(receivers.rows)
             : static_cast<std::size_t>(receivers.count);
    if (rows.size() != expected)
        throw MalformedFile(file, 0, count_text(rows.size(), expected, "receivers") + kNotThisRun);
    // Zero rows where zero are expected is valid, but front() and back() below need at least one.
    if (rows.empty()) return;
    const auto check = [&](const char* which, const Point3& found, const Point3& run) {
        for (std::size_t k = 0; k < 3; ++k)
            if (!same_place(found[k], run[k], receivers.separation))
                throw MalformedFile(file, 0,
                                    std::string("the ") + which + " receiver lies at " +
                                        place_text(found[0], found[1]) + ", z = " +
                                        number_text("%g", found[2]) + " m, not where the run's " +
                                        which + " receiver is: the file is not this run's");
    };
    if (receivers.first) check("first", rows.front().position, *receivers.first);
    if (receivers.last) check("last", rows.back().position, *receivers.last);
}

// Here the manifest lists each transmitter, so the rows are compared one by one in the same order,
// not just at the ends; a reordered file fails too.
void check_position_statistics(const std::vector<PositionStatistics>& rows, const RunManifest& run,
                               const std::string& file) {
    if (run.transmitters.empty()) return;
    // Equal lengths make index k valid in both lists below.
    if (rows.size() != run.transmitters.size())
        throw MalformedFile(file, 0,
                            count_text(rows.size(), run.transmitters.size(),
                                       "transmitter positions") +
                                kNotThisRun);
    // No spacing is given, so the tolerance is a thousandth of the coordinate plus 1e-6 m: about
    // 0.01 m at 10 m. The message counts positions from 1.
    for (std::size_t k = 0; k < rows.size(); ++k)
        for (std::size_t axis = 0; axis < 3; ++axis)
            if (!same_place(rows[k].position[axis], run.transmitters[k][axis], 0.0))
                throw MalformedFile(file, 0,
                                    "position " + std::to_string(k + 1) +
                                        " is not the run's transmitter position " +
                                        std::to_string(k + 1) + ": the file is not this run's");
}

// Each curve must have one point per receiver of the line, and the message names the first curve
// that does not. Only the number of points is compared, not where they lie.
void check_receiver_line(const PlotFile& line, const ReceiverSet& receivers) {
    if (receivers.kind != "line") return;
    const auto expected = static_cast<std::size_t>(receivers.count);
    for (const Curve& curve : line.curves)
        if (curve.points.size() != expected)
            throw MalformedFile(line.file, 0,
                                count_text(curve.points.size(), expected, "receivers") +
                                    " in curve " + curve.legend + kNotThisRun);
}

}  // namespace wavix_plot

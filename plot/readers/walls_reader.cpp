/*
 * Parses the wall listing into panels and works out the outline of a panel in plan. The whole file
 * is read first, then one index walks the lines: each wall takes an empty record, a heading and
 * six geometry records in fixed order. A record out of place throws, so the caller gets the
 * complete list or nothing. plan_rectangle stands apart from the parsing and needs just one
 * finished panel.
 */
#include "plot/readers/walls_reader.h"

#include <string_view>

#include "plot/readers/text_file.h"
#include "plot/readers/value_ranges.h"

namespace wavix_plot {

namespace {

struct GeometryRecord {
    std::string_view keyword;
    std::size_t value_count;
};

// The order here is the order required in the file. value_count must stay at 3 or less, the size
// of the array that read_geometry_record fills.
constexpr GeometryRecord kGeometryRecords[] = {{"POINT1", 3}, {"POINT2", 3}, {"THICKNESS", 1},
                                               {"NORMAL", 3}, {"FRONT", 1},  {"BACK", 1}};

std::array<double, 3> read_geometry_record(const TextLine& line, const GeometryRecord& expected,
                                           const std::string& file) {
    const std::vector<std::string_view> items = split_items(line.text);
    if (items.empty() || items.front() != expected.keyword)
        throw MalformedFile(file, line.number,
                            "expected the " + std::string(expected.keyword) + " record, found " +
                                in_quotes(trim(line.text)));
    // The count includes the keyword: POINT1 needs four items.
    if (items.size() != expected.value_count + 1)
        throw MalformedFile(file, line.number,
                            std::string(expected.keyword) + " needs " +
                                std::to_string(expected.value_count) + " value(s), found " +
                                std::to_string(items.size() - 1));
    // A record with one value leaves the other two at 0.
    std::array<double, 3> values{};
    for (std::size_t k = 0; k < expected.value_count; ++k) {
        const auto value = parse_real(items[k + 1]);
        if (!value)
            throw MalformedFile(file, line.number,
                                "the value " + in_quotes(items[k + 1]) + " is not a valid number");
        // Points, a thickness in metres, a unit normal: coordinates each.
        values[k] = in_range(*value, kCoordinateRange, "the value", items[k + 1], line, file);
    }
    return values;
}

bool is_wall_heading(std::string_view record) {
    record = trim(record);
    return record == "Solid wall:" || record == "Layered wall:";
}

}  // namespace

std::vector<WallPanel> read_walls_file(const std::filesystem::path& path,
                                       const std::string& display_name) {
    std::vector<TextLine> lines;
    try {
        lines = read_text_lines(path, display_name);
    } catch (const MalformedFile& problem) {
        // A run whose scene has no wall writes an empty listing.
        std::error_code error;
        if (problem.line() == 0 && std::filesystem::file_size(path, error) == 0 && !error)
            return {};
        throw;
    }
    std::vector<WallPanel> walls;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (!trim(lines[i].text).empty())
            throw MalformedFile(display_name, lines[i].number,
                                "expected the empty record that opens a wall, found " +
                                    in_quotes(trim(lines[i].text)));
        ++i;
        // An empty record at the very end also fails here, since it opens a wall without a
        // heading.
        if (i >= lines.size() || !is_wall_heading(lines[i].text))
            throw MalformedFile(display_name,
                                i < lines.size() ? lines[i].number : lines.back().number,
                                "expected \" Solid wall:\" or \" Layered wall:\"");
        ++i;
        WallPanel wall;
        for (const GeometryRecord& expected : kGeometryRecords) {
            if (i >= lines.size())
                throw MalformedFile(display_name, lines.back().number,
                                    "the file ends inside a wall's geometry");
            const std::array<double, 3> values =
                read_geometry_record(lines[i], expected, display_name);
            // FRONT and BACK are checked like the rest but not stored.
            if (expected.keyword == "POINT1") wall.point1 = values;
            if (expected.keyword == "POINT2") wall.point2 = values;
            if (expected.keyword == "THICKNESS") wall.thickness = values[0];
            if (expected.keyword == "NORMAL") wall.normal = values;
            ++i;
        }
        walls.push_back(wall);
    }
    return walls;
}

bool plan_rectangle(const WallPanel& wall, PlanRectangle& rectangle) {
    const double t = wall.thickness / 2;
    const auto& p1 = wall.point1;
    const auto& p2 = wall.point2;
    // A wall facing x is widened along x by half its thickness on either side: points (2, 0) and
    // (2, 5) with thickness 0.2 give 1.9, 0, 2.1, 5. The normal's component must be exactly 1.0.
    if (wall.normal[0] == 1.0) {
        rectangle = {p1[0] - t, p1[1], p2[0] + t, p2[1]};
        return true;
    }
    if (wall.normal[1] == 1.0) {
        rectangle = {p1[0], p1[1] - t, p2[0], p2[1] + t};
        return true;
    }
    // Any other normal leaves rectangle unchanged, so the caller must test the result before using
    // it.
    return false;
}

}  // namespace wavix_plot

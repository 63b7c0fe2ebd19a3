// Reader of the walls listing "AllWalls.dat": per wall an empty record, " Solid wall:" or
// " Layered wall:", then six geometry records POINT1, POINT2 (three reals each, metres),
// THICKNESS, NORMAL (three reals), FRONT and BACK.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace wavix_plot {

struct WallPanel {
    std::array<double, 3> point1{};  // smaller coordinates (m)
    std::array<double, 3> point2{};  // larger coordinates (m)
    double thickness = 0.0;          // m
    std::array<double, 3> normal{};  // a unit axis vector
};

// Throws MalformedFile naming the line of the first bad record. An empty file is no wall at all.
std::vector<WallPanel> read_walls_file(const std::filesystem::path& path,
                                       const std::string& display_name);

// The axis-aligned rectangle a wall covers seen from above, in metres: a vertical wall as a box of
// its thickness. Walls with a vertical normal (floors, ceilings, box lids) have none.
struct PlanRectangle {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
};
bool plan_rectangle(const WallPanel& wall, PlanRectangle& rectangle);

}  // namespace wavix_plot

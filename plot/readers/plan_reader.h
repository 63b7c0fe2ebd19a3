// Reader of the floor-plan drawing "PLAN.LAB".
//
// The drawing is made of "LI" records (a line from (U1, V1) to (U2, V2), four 6-column integers in
// drawing units) and "CI" records (a circle: centre U, V, then U+R, V+R twice). Dashed lines,
// crosses and ray paths are all drawn as LI records. Both views share one sheet: the plan
// (x across, y up) and, above it, the elevation (x across, z up).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wavix_plot {

struct DrawnLine {
    long u1 = 0, v1 = 0, u2 = 0, v2 = 0;
};

struct DrawnCircle {
    long u = 0, v = 0, radius = 0;
};

struct PlanDrawing {
    std::vector<DrawnLine> lines;
    std::vector<DrawnCircle> circles;
    // Records whose coordinates did not fit their 6 columns (written as asterisks): they cannot be
    // placed and are left out of the picture.
    int overflowed_records = 0;
};

// Reads a drawing; throws MalformedFile naming the line of the first bad record.
PlanDrawing read_plan_file(const std::filesystem::path& path, const std::string& display_name);

}  // namespace wavix_plot

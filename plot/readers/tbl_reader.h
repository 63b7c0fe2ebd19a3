// Reader of the contour tables "EX.TBL", "EY.TBL", "EZ.TBL", "ET.TBL" and "MIF.TBL".
//
// A table is a header block of keyword records ending in "END  ", then a data block: a record of
// one 11-column real u opens each column of the grid, and each following record of two 11-column
// reals gives v and the field (V/m) of one point of that column.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "plot/readers/run_facts.h"

namespace wavix_plot {

struct GridPoint {
    double u = 0.0;
    double v = 0.0;
    double field = 0.0;  // V/m, never negative; 0 for a receiver inside a wall
};

struct FieldTable {
    std::string file;                 // "ET.TBL"
    std::vector<std::string> titles;  // TITLE1, TITLE2, ... texts in file order
    std::string x_title;              // "Distance in x"
    std::string y_title;              // "Distance in y"
    std::string z_title;              // "Electric Field Strength (V/m)"
    std::vector<RunFact> facts;       // from the comment records
    int column_count = 0;
    std::vector<GridPoint> points;  // in file order
};

// Reads a table; `display_name` names it in messages. Throws MalformedFile naming the line.
FieldTable read_tbl_file(const std::filesystem::path& path, const std::string& display_name);

// True when the table's u axis is x and its v axis is y (its titles end in "x" and "y"): the grid
// then lies in a horizontal plane and the walls can be drawn over it.
bool lies_in_xy_plane(const FieldTable& table);

}  // namespace wavix_plot

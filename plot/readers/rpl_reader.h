// Readers of the plot files: "RCVR.RPL" (field against distance along a receiver line, curves A0
// to A3) and the rays file, "RAYS.RPL" in the same layout or "RAYS.DAT" (comment records, then
// one free-format record of two reals per ray: path length in metres and field in V/m).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "plot/readers/run_facts.h"

namespace wavix_plot {

struct CurvePoint {
    double x = 0.0;
    double y = 0.0;
};

struct Curve {
    int index = 0;       // n of the "An" data records and of the "LEAn" legend record
    std::string legend;  // from LEAn, or "An" when the file has no legend for it
    std::vector<CurvePoint> points;
};

struct PlotFile {
    std::string file;
    std::vector<std::string> titles;  // T1, T2, T3
    std::string x_title;              // XA
    std::string y_title;              // YA
    std::vector<RunFact> facts;
    std::vector<Curve> curves;  // by index; only curves that have a legend or a point
};

// Reads an RPL plot file. Throws MalformedFile naming the line of the first bad record.
PlotFile read_rpl_file(const std::filesystem::path& path, const std::string& display_name);

// Reads "RAYS.DAT" as a plot file of one curve A0, with the axis titles of the rays plot.
PlotFile read_rays_dat_file(const std::filesystem::path& path, const std::string& display_name);

}  // namespace wavix_plot

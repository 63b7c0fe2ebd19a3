// The sections of index.html, each the work of one routine, in the order the page shows them.
// Each reads the files of the run it draws (checked against the manifest), writes its pictures
// or exports beside them and adds its captions, facts, remarks and notes to `tool`; a file it
// cannot use is noted or refused there and the next section goes on. Each returns false only
// when a file could not be written, which ends the run of the tool.
#pragma once

#include <string>

#include "plot/run/picture_run.h"

namespace wavix_plot {

// The run's facts from its manifest (frequency, antenna, power, threshold, cutoff, ...) and the
// unit of the heat maps. False when the folder must not be drawn: the manifest cannot be read,
// or the run did not end normally (without --unfinished).
bool read_run_facts(PictureRun& tool);

// "WAVIX run of office.wvi", with the run's status when it did not finish.
std::string page_heading(const PictureRun& tool);

// plan.svg in metres from the manifest, and PLAN.LAB as drawing.svg (or plan.svg without it).
bool draw_plan(PictureRun& tool);

// The heat maps of the receiver grid (et.svg, et-mean.svg, ex/ey/ez.svg) and of the largest
// receiver power from each transmitter position (mif.svg).
bool draw_field_maps(PictureRun& tool);

// placement.svg: the power 90 % of the receivers reach from each transmitter position, the
// best positions numbered.
bool draw_placement(PictureRun& tool);

// The access points of --aps or --ap-positions: aps.csv, their maps and a section of the page.
bool draw_access_point_plan(PictureRun& tool);

// rcvr.svg along the receiver line and rays.svg of the rays reaching one receiver.
bool draw_curves(PictureRun& tool);

// The wall reports: one picture per wall type, walltypeNN.svg.
bool draw_wall_types(PictureRun& tool);

// --export: receivers.csv and et.vti, or xmitstats.csv of a transmitter grid.
bool export_files(PictureRun& tool);

}  // namespace wavix_plot

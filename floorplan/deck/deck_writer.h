// The deck fragment: a POINT line for each corner and a DEFINEWALL line for each panel,
// named by a short code of the layer and a number, after the header deck (when given) and
// comment lines. The same panels give the same bytes.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "floorplan/geometry/panel.h"
#include "floorplan/reading/layer_map.h"

namespace wavix_floorplan {

// The code each layer's panels are named by, for the layers that make panels (wall,
// window, slab; empty for the others): up to `length` letters and digits, upper case, the
// first of the layer name's last word (A-WALL-EXT: EXT). A name is the code, the panel's
// number and A or B, so no two codes may read alike once numbered: neither the same nor one
// the other followed by digits (EXT and EXT2 would both give EXT21A). On a clash the end of
// the code becomes a number (PAR2), then a letter (PARA); a layer left without a code gets
// an empty one.
std::vector<std::string> layer_codes(const std::vector<LayerRule>& rules, std::size_t length);

struct DeckLines {
    std::string text;
    std::vector<std::string> point_names;
};

// comments: whole lines, written after a blank (a deck reads such a line as a comment);
// prefix starts every point name (a storey's, so that storeys joined keep unique names).
DeckLines deck_text(const std::string& header, const std::vector<std::string>& comments,
                    const std::vector<Panel>& panels, const std::vector<std::string>& codes,
                    const std::string& prefix);

// x with 3 decimals, never "-0.000".
std::string metres(double x);

}  // namespace wavix_floorplan

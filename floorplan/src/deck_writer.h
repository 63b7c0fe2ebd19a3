// The deck fragment: a POINT line for each corner and a DEFINEWALL line for each panel,
// named by a short code of the layer and a number, after the header deck (when given) and
// comment lines. The same panels give the same bytes.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "layer_map.h"
#include "panel.h"

namespace wavix_floorplan {

// Up to 4 letters and digits per layer, upper case, unique: the first of the layer name's
// last word (A-WALL-EXT: EXT), a digit replacing the last letter on a clash.
std::vector<std::string> layer_codes(const std::vector<LayerRule>& rules);

struct DeckLines {
    std::string text;
    std::vector<std::string> point_names;
};

// comments: whole lines, written after a blank (a deck reads such a line as a comment).
DeckLines deck_text(const std::string& header, const std::vector<std::string>& comments,
                    const std::vector<Panel>& panels, const std::vector<std::string>& codes);

// x with 3 decimals, never "-0.000".
std::string metres(double x);

}  // namespace wavix_floorplan

// The layer map: what each DXF layer of the drawing becomes in the deck.
//   LAYER wall WALLTYPE BOTTOM TOP      walls from BOTTOM to TOP (m above the storey)
//   LAYER window WALLTYPE SILL HEAD     openings in walls, filled from SILL to HEAD
//   LAYER door HEAD                     openings from the floor to HEAD, left open
//   LAYER slab WALLTYPE THICKNESS       closed outlines become horizontal panels (m)
//   LAYER ignore                        drawn nowhere
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace wavix_floorplan {

enum class LayerRole { Wall, Window, Door, Slab, Ignore };

struct LayerRule {
    std::string layer;
    LayerRole role = LayerRole::Ignore;
    std::string wall_type;       // wall, window, slab
    double low = 0, high = 0;    // wall: bottom, top; window: sill, head; door: 0, head
    double slab_thickness = 0;   // slab (m)
    int line = 0;                // of the map
};

struct LayerMap {
    std::vector<LayerRule> rules;  // in the map's order
    // The rule of a DXF layer (names compared without regard to case, as CAD does).
    const LayerRule* find(const std::string& layer) const;
};

// Throws InputError "file:line: ..." for an unknown role, a missing or extra value, a value
// that is not a number, heights out of order, or a layer named twice.
LayerMap read_layer_map(std::istream& in, const std::string& file_name);

const char* role_name(LayerRole role);

}  // namespace wavix_floorplan

// DXF reading: dxflib's callbacks collected into the drawing's entities as the file gives
// them (model space and block definitions, in drawing units, no transform applied), each
// with its layer and the line of the file it starts on.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "floorplan/geometry/plan_geometry.h"

namespace wavix_floorplan {

enum class EntityKind { Line, Polyline, Arc, Circle, Insert };

struct PolylineVertex {
    Vec2 point;
    double bulge = 0;  // tan(quarter of the arc's angle) to the next vertex; 0 = straight
};

struct DxfEntity {
    EntityKind kind = EntityKind::Line;
    std::string layer;
    int line = 0;
    std::vector<PolylineVertex> vertices;  // Line: two; Polyline: all
    bool closed = false;
    Vec2 centre;  // Arc, Circle
    double radius = 0, start_deg = 0, end_deg = 360;
    std::string block;  // Insert: the block's name, its placement below
    Vec2 position;
    double scale_x = 1, scale_y = 1, rotation_deg = 0;
    int columns = 1, rows = 1;
    double column_spacing = 0, row_spacing = 0;
};

struct DxfBlock {
    Vec2 base;
    int line = 0;
    std::vector<DxfEntity> entities;
};

struct DxfDrawing {
    std::optional<int> insunits;
    int insunits_line = 0;
    std::map<std::string, DxfBlock> blocks;  // by upper-case name (DXF names ignore case)
    std::vector<DxfEntity> entities;         // model space
    int lines = 0;                           // lines in the file
};

// The drawing in text, the DXF file named file_name (for the messages). Throws InputError
// for a file that is not an ASCII DXF, a binary DXF, or one cut short.
DxfDrawing read_dxf(const std::string& text, const std::string& file_name);

std::string upper_case(std::string text);

}  // namespace wavix_floorplan

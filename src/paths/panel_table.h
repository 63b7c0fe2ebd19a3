// The wall panels as the ray loop reads them: one flat record per panel, and per axis
// the panels normal to it sorted by plane coordinate, so that a segment is tested only
// against the panels whose plane lies between its ends.
#pragma once

#include <array>
#include <vector>

#include "core/vector_operations.h"
#include "scene/floor_plan.h"
#include "walls/layered_wall.h"
#include "walls/solid_wall.h"

namespace PATH_AND_FIELD_CALCULATION {

struct PANEL {
    int AXIS = 2;  // axis of the normal; z when no normal component is exactly 1
    Vec3 LO, HI;   // POINT1 and POINT2
    const SOLID_WALL_RECORD* SOLID = nullptr;  // the record, by kind
    const LAYERED_WALL_RECORD* LAYERED = nullptr;
    // Panels of one class have records that give the same coefficients to the last bit
    // (the same wall type); numbered from 0 in the order of their first panel.
    int CLASS = 0;
    const Vec3& normal() const { return SOLID ? SOLID->GEOMETRY.NORMAL : LAYERED->GEOMETRY.NORMAL; }
};

// Panel iw (1-based) of the current floor plan (of class 0).
PANEL MAKE_PANEL(int iw);

struct PANEL_TABLE {
    std::vector<PANEL> PANELS;  // wall number i is PANELS[i-1]
    // Per axis, the wall numbers of the panels normal to it, by ascending plane coordinate
    // (PLANES holds those coordinates), and the panels whose two corners do not share
    // their plane coordinate (never from the readers), which every segment is tested
    // against.
    std::array<std::vector<REAL>, 3> PLANES;
    std::array<std::vector<int>, 3> WALL_OF_PLANE;
    std::vector<int> UNSORTED;

    // The table of the current floor plan; valid while the wall tables do not change.
    static PANEL_TABLE build();

    // The wall numbers of every panel whose mid-plane the segment p_from-p_to (direction
    // dir) crosses, ends and rectangle bounds included, ascending; returns their count.
    // Every panel of a plan fits: none is ever left out.
    static constexpr int MAX_CROSSED =
        THE_FLOOR_PLAN::MAX_SOLID_WALLS + THE_FLOOR_PLAN::MAX_LAYERED_WALLS;
    using CROSSED = std::array<int, MAX_CROSSED>;
    int crossed_panels(const Vec3& p_from, const Vec3& p_to, const Vec3& dir,
                       CROSSED& crossed) const;
};

}  // namespace PATH_AND_FIELD_CALCULATION

// The wall panels as the ray loop reads them: one flat record per panel, and per axis
// the planes of the panels normal to it, by coordinate, each with its panels' rectangles
// in order along the plane's first in-plane axis. A segment finds its crossing point on
// each plane between its ends once, and tests only the panels whose extent on that axis
// holds the point.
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
    // The record's normal, copied so that a wall interaction reads it without a lookup.
    Vec3 NORMAL;
    const Vec3& normal() const { return NORMAL; }
};

// Panel iw (1-based) of the current floor plan (of class 0).
PANEL MAKE_PANEL(int iw);

// The panels of one plane normal to an axis, in ascending order of their lower bound on
// the plane's first in-plane axis U: wall number, its rectangle's bounds on U and on the
// second in-plane axis V, and the largest upper bound on U of this panel and the ones
// before it (so a search for the panels holding a point stops where none before can
// reach it).
struct PLANE_ENTRY {
    int WALL = 0;
    REAL LO_U = 0, REACH_U = 0;
    REAL HI_U = 0, LO_V = 0, HI_V = 0;
    // Whether the point (u, v) of the plane lies in the rectangle, bounds included.
    bool holds(REAL u, REAL v) const { return LO_U <= u && u <= HI_U && LO_V <= v && v <= HI_V; }
};

struct PANEL_TABLE {
    std::vector<PANEL> PANELS;  // wall number i is PANELS[i-1]
    // Per axis, the distinct plane coordinates of the panels normal to it, ascending,
    // then +infinity up to a whole number of groups of four (at least one), so that the
    // first plane a segment reaches is found four planes at a time with no test of the
    // end; plane j < num_planes(a) holds ENTRIES[a][FIRST_ENTRY[a][j] ..
    // FIRST_ENTRY[a][j + 1]). And the panels whose two corners do not share their plane
    // coordinate (never from the readers), which every segment is tested against.
    std::array<std::vector<REAL>, 3> PLANES;
    std::array<std::vector<int>, 3> FIRST_ENTRY;
    std::array<std::vector<PLANE_ENTRY>, 3> ENTRIES;
    std::vector<int> UNSORTED;
    int num_planes(int a) const { return int(FIRST_ENTRY[std::size_t(a)].size()) - 1; }

    // The table of the current floor plan; valid while the wall tables do not change.
    static PANEL_TABLE build();
    // The table of the given panels (wall number i is panels[i-1]), classes as given.
    static PANEL_TABLE indexed(std::vector<PANEL> panels);

    // The wall numbers of every panel whose mid-plane the segment p_from-p_to (direction
    // dir) crosses, ends and rectangle bounds included, ascending, into crossed (a buffer
    // of the caller's thread, which keeps its memory: it grows once to the number of
    // panels).
    void crossed_panels(const Vec3& p_from, const Vec3& p_to, const Vec3& dir,
                        std::vector<int>& crossed) const;
};

}  // namespace PATH_AND_FIELD_CALCULATION

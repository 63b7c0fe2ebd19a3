// The wall panels as the ray loop reads them: one flat record per panel, and per axis
// the panels normal to it sorted by plane coordinate, so that a segment is tested only
// against the panels whose plane lies between its ends.
#pragma once

#include <array>
#include <vector>

#include "core/vector_operations.h"
#include "walls/layered_wall.h"
#include "walls/solid_wall.h"

namespace PATH_AND_FIELD_CALCULATION {

struct PANEL {
    int AXIS = 2;  // axis of the normal; z when no normal component is exactly 1
    Vec3 LO, HI;   // POINT1 and POINT2
    const SOLID_WALL_RECORD* SOLID = nullptr;  // the record, by kind
    const LAYERED_WALL_RECORD* LAYERED = nullptr;
};

// Panel iw (1-based) of the current floor plan.
PANEL MAKE_PANEL(int iw);
// The reflection, or transmission, of the panel applied to efield.
void REFLECT(const PANEL& panel, const Vec3& dir, CVec3& efield);
void TRANSMIT(const PANEL& panel, const Vec3& dir, CVec3& efield);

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

    // The reflection of wall iwall (1-based) applied to efield.
    void reflect(int iwall, const Vec3& dir, CVec3& efield) const {
        REFLECT(PANELS[iwall - 1], dir, efield);
    }
    // Transmission of every panel whose mid-plane the segment p_from-p_to crosses, ends
    // and rectangle bounds included, in ascending wall number.
    void transmit_segment(const Vec3& p_from, const Vec3& p_to, const Vec3& dir,
                          CVec3& efield) const;
};

}  // namespace PATH_AND_FIELD_CALCULATION

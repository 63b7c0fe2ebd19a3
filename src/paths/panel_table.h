// The wall panels as the ray loop reads them: one flat record per panel, and per axis
// the panels normal to it sorted by plane coordinate, so that a segment is tested only
// against the panels whose plane lies between its ends.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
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

// The panel's reflection or transmission coefficients at cosine of incidence cos_inc.
WALL_FIELD::COEFFICIENTS PANEL_COEFFICIENTS(const PANEL& panel, bool transmitted, REAL cos_inc);

// The last coefficients worked out for each class, kind and axis of panel, by the bits of
// their cosine of incidence. A wall's coefficients depend on its class and the cosine
// alone, so a repeated cosine takes them from here to the last bit: parallel panels of one
// type crossed by one segment, and the walls of a box met again after reflections in
// walls at right angles to them, often repeat a cosine exactly. Each thread keeps its own.
class COEFFICIENT_MEMO {
  public:
    static constexpr int MAX_CLASSES = 16;  // later classes are always worked out

    WALL_FIELD::COEFFICIENTS get(const PANEL& panel, bool transmitted, REAL cos_inc) {
        if (panel.CLASS >= MAX_CLASSES) return PANEL_COEFFICIENTS(panel, transmitted, cos_inc);
        SLOT& slot = slots_[(panel.CLASS * 2 + int(transmitted)) * 3 + panel.AXIS];
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(cos_inc);
        if (slot.cos_bits != bits) {
            slot.value = PANEL_COEFFICIENTS(panel, transmitted, cos_inc);
            slot.cos_bits = bits;
        }
        return slot.value;
    }

  private:
    // A cosine is never negative, so no cosine has all bits set.
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFFu;
    struct SLOT {
        std::uint32_t cos_bits = EMPTY;
        WALL_FIELD::COEFFICIENTS value;
    };
    std::array<SLOT, MAX_CLASSES * 2 * 3> slots_;
};

// The reflection, or transmission, of the panel applied to efield.
void REFLECT(const PANEL& panel, const Vec3& dir, CVec3& efield, COEFFICIENT_MEMO& memo);
void TRANSMIT(const PANEL& panel, const Vec3& dir, CVec3& efield, COEFFICIENT_MEMO& memo);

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
    void reflect(int iwall, const Vec3& dir, CVec3& efield, COEFFICIENT_MEMO& memo) const {
        REFLECT(PANELS[iwall - 1], dir, efield, memo);
    }
    // The wall numbers of every panel whose mid-plane the segment p_from-p_to (direction
    // dir) crosses, ends and rectangle bounds included, ascending; returns their count.
    // Every panel of a plan fits: none is ever left out.
    static constexpr int MAX_CROSSED =
        THE_FLOOR_PLAN::MAX_SOLID_WALLS + THE_FLOOR_PLAN::MAX_LAYERED_WALLS;
    using CROSSED = std::array<int, MAX_CROSSED>;
    int crossed_panels(const Vec3& p_from, const Vec3& p_to, const Vec3& dir,
                       CROSSED& crossed) const;
    // Transmission of every panel the segment crosses, in ascending wall number.
    void transmit_segment(const Vec3& p_from, const Vec3& p_to, const Vec3& dir, CVec3& efield,
                          COEFFICIENT_MEMO& memo) const;
};

}  // namespace PATH_AND_FIELD_CALCULATION

// The coefficients of one wall at many cosines of incidence at once: out[i] holds what
// reflection_coefficients / transmission_coefficients give at cosines[i], bit for bit.
// The cosines go through the arithmetic several at a time, in the widest vector
// registers the processor has, which a ray loop with many wall interactions needs: one
// cosine at a time spends most of its time waiting on chains of divisions and roots.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "walls/layered_wall.h"
#include "walls/solid_wall.h"

namespace COEFFICIENT_BATCH {

// cosines and out have the same length; any length.
void SOLID(const SOLID_WALL_RECORD& wall, bool transmitted, std::span<const REAL> cosines,
           std::span<WALL_FIELD::COEFFICIENTS> out);
void LAYERED(const LAYERED_WALL_RECORD& wall, bool transmitted, std::span<const REAL> cosines,
             std::span<WALL_FIELD::COEFFICIENTS> out);

// Many wall interactions, a component per array (so that several are read at once). The
// arrays hold whole groups of lanes; entries beyond size() are never used.
class INTERACTIONS {
  public:
    std::size_t size() const { return count_; }
    void add(const Vec3& normal, const Vec3& dir, bool reflected) {
        if (count_ == REFLECTED.size()) grow();
        for (int a = 0; a < 3; ++a) {
            NORMAL[std::size_t(a)][count_] = normal[a];
            DIR[std::size_t(a)][count_] = dir[a];
        }
        REFLECTED[count_] = reflected ? 1.0f : 0.0f;
        ++count_;
    }
    void clear() { count_ = 0; }

    std::array<std::vector<REAL>, 3> NORMAL, DIR;  // x, y and z components
    std::vector<REAL> REFLECTED;                   // 1 for a reflection, 0 otherwise

  private:
    void grow();
    std::size_t count_ = 0;
};

// Their bases, a component per array: P[a][i] is component a of interaction i's p.
struct BASES_OF {
    std::array<std::vector<REAL>, 3> P, Q_IN, Q_OUT;
    WALL_FIELD::BASIS operator[](std::size_t i) const {
        return {{P[0][i], P[1][i], P[2][i]},
                {Q_IN[0][i], Q_IN[1][i], Q_IN[2][i]},
                {Q_OUT[0][i], Q_OUT[1][i], Q_OUT[2][i]}};
    }
};

// The bases of many interactions: out[i] = WALL_FIELD::basis(interaction i), bit for bit
// (the arrays may hold more entries, left from an earlier, larger call).
void BASES(const INTERACTIONS& interactions, BASES_OF& out);

}  // namespace COEFFICIENT_BATCH

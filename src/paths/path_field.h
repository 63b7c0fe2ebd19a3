// The field a ray path delivers at its receiver: the source's field, changed by every
// wall the path reflects in or passes through, spread over the unfolded length.
#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "core/vector_operations.h"
#include "images/field_bound.h"
#include "paths/panel_table.h"
#include "paths/path_batch.h"
#include "paths/ray_path.h"

namespace PATH_AND_FIELD_CALCULATION {

// The split of the paths into strong and weak ones at a pruning level E_p (the deck line
// WEAK_PATHS_GRID). Each path's field has the upper bound
//
//   |E| <= |E_0| * prod_k max(|R_perp,k|, |R_par,k|) * prod_j max(|T_perp,j|, |T_par,j|) / L
//
// with |E_0| the source's field leaving along the path (normed to 1 m; for the direct ray
// the field at the receiver, which holds 1/L), each factor the construction's sampled
// bound (images/field_bound.h) at the cosine the path meets the wall at, taken no larger
// than 1 (a passive slab between air half-spaces has |R| <= 1 and |T| <= 1), and L the
// sum of the segments' lengths. Each wall changes the magnitude of the field by at most
// the larger of its two coefficients, hence the bound; its relative slack REACH_SLACK
// covers the rounding of the single-precision arithmetic. Since no factor exceeds 1, the
// bound with only some of the walls counted, and with the source's largest field for
// |E_0|, is an upper bound too: a path can be told weak before all its walls are sought.
// A path is strong when its bound is at or above E_p, weak otherwise.
struct PATH_SPLIT {
    double LEVEL = 0;  // E_p, V/m
    // The source's largest normed field (V/m at 1 m), which no path's source field passes:
    // it stands for it until the path's end.
    double SOURCE_PEAK = 0;
    std::vector<FIELD_BOUND::REFLECTION_BOUND> REFLECTION, TRANSMISSION;  // per construction
    std::vector<int> BOUND_OF;  // by wall number - 1: the construction
    // A weak path is left as soon as its bound falls below the level, nothing of it
    // recorded (fine receivers: only the strong paths are summed); otherwise every path
    // is recorded to its end and marked weak or strong.
    bool DROP_WEAK = false;

    // The split of the current floor plan's walls at the level, or nothing when their
    // bounds cannot be proven (see FIELD_BOUND::MAKE_WALL_BOUNDS).
    static std::optional<PATH_SPLIT> MAKE(double level, bool drop_weak);
};

// Records in the batch the field the path delivers at r, and its unfolded length (m):
// the source's field toward the first reflection point, changed by every wall on the
// way, times e^{-j*BETA0*L}/L. The batch works the field out (PATH_BATCH::evaluate).
// crossed: the thread's buffer for the panels a segment crosses. With a split the path's
// bound is recorded too (PATH_BATCH::bound), or, when the split drops the weak paths, a
// weak path is left unrecorded and false returned.
bool FIND_PATH_FIELD(const PANEL_TABLE& panels, const RAY_PATH& path, const Vec3& r,
                     std::vector<int>& crossed, PATH_BATCH& batch,
                     const PATH_SPLIT* split = nullptr);

}  // namespace PATH_AND_FIELD_CALCULATION

// The field a ray path delivers at its receiver: the source's field, changed by every
// wall the path reflects in or passes through, spread over the unfolded length.
#pragma once

#include <vector>

#include "core/vector_operations.h"
#include "paths/panel_table.h"
#include "paths/path_batch.h"
#include "paths/ray_path.h"

namespace PATH_AND_FIELD_CALCULATION {

// Records in the batch the field the path delivers at r, and its unfolded length (m):
// the source's field toward the first reflection point, changed by every wall on the
// way, times e^{-j*BETA0*L}/L. The batch works the field out (PATH_BATCH::evaluate).
// crossed: the thread's buffer for the panels a segment crosses.
void FIND_PATH_FIELD(const PANEL_TABLE& panels, const RAY_PATH& path, const Vec3& r,
                     std::vector<int>& crossed, PATH_BATCH& batch);

}  // namespace PATH_AND_FIELD_CALCULATION

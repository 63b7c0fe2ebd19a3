// A ray path from a receiver back to the source: its reflection points and the walls
// they lie on.
#pragma once

#include <array>

#include "core/vector_operations.h"

namespace PATH_AND_FIELD_CALCULATION {

inline constexpr int MAX_PATH_NODES = 400;

struct PATH_NODE {
    Vec3 POINT;
    int WALL_NUMBER = 0;
};

// One ray path: THE_PATH[0] is the reflection nearest the receiver, THE_PATH[n-1] the one
// nearest the source. Each thread that traces paths owns one.
struct RAY_PATH {
    std::array<PATH_NODE, MAX_PATH_NODES> THE_PATH;
    int NUM_PATH_NODES = 0;  // 0: the direct ray
};

}  // namespace PATH_AND_FIELD_CALCULATION

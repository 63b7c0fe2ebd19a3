// One image of the source: where it lies, which panel mirrors it, on which face, and the
// window on that face through which its rays pass.
#pragma once

#include <array>

#include "core/vector_operations.h"
#include "io/fixed_text.h"

// In-plane axes (U, V) of a face: "X" -> (y, z), "Y" -> (x, z), "Z" -> (x, y).
struct IMAGE_RECORD {
    Vec3 LOCATION;                   // m
    int WALL_NUMBER = 0;             // wall that mirrors this image; 0 for the source
    char ORIENTATION = ' ';          // 'X', 'Y' or 'Z': the axis normal to that panel
    REAL POSITION = 0;               // coordinate of the mirroring face on that axis
    std::array<REAL, 2> WINDOW_U{};  // U1 <= U2
    std::array<REAL, 2> WINDOW_V{};  // V1 <= V2

    friend bool operator==(const IMAGE_RECORD&, const IMAGE_RECORD&) = default;
};

// In-plane axes of a face normal to axis a (0 x, 1 y, 2 z): U is FACE_U_AXIS[a] and V is
// FACE_V_AXIS[a].
inline constexpr int FACE_U_AXIS[3] = {1, 0, 0};
inline constexpr int FACE_V_AXIS[3] = {2, 2, 1};

// Whether point lies in the image's window on its face normal to axis (bounds included).
// Inline: it is the innermost test of every ray path.
template <int AXIS>
inline bool WINDOW_HOLDS_ON(const IMAGE_RECORD& image, const Vec3& point) {
    const REAL u = point.at<FACE_U_AXIS[AXIS]>(), v = point.at<FACE_V_AXIS[AXIS]>();
    return image.WINDOW_U[0] <= u && u <= image.WINDOW_U[1] && image.WINDOW_V[0] <= v &&
           v <= image.WINDOW_V[1];
}
inline bool WINDOW_HOLDS(const IMAGE_RECORD& image, int axis, const Vec3& point) {
    switch (axis) {
        case 0: return WINDOW_HOLDS_ON<0>(image, point);
        case 1: return WINDOW_HOLDS_ON<1>(image, point);
        default: return WINDOW_HOLDS_ON<2>(image, point);
    }
}

// Axis (0 x, 1 y, 2 z) named by an orientation letter; -1 for any other character.
inline int IMAGE_ORIENTATION_AXIS(char orientation) {
    return orientation == 'X' ? 0 : orientation == 'Y' ? 1 : orientation == 'Z' ? 2 : -1;
}

// Node names: level in columns 1-8 and sequence number in columns 9-16 (2I8).
Name16 IMAGE_NODE_NAME(int level, int sequence);

inline const Name16 FOREST_ROOT_NAME{"forest_root"};

// Where the antenna's own frame lies in the building's coordinates (x, y, z; z up).
//
// The antenna is first set up as on a wall: boresight along +x, its up axis along +z.
// It is then tilted down by the downtilt (about its left axis, +y) and turned by the
// azimuth about +z, from +x towards +y. A file in the ceiling frame hangs as set up, with
// no tilt: its horizontal cut is the building's horizontal plane. A file that describes a
// ceiling antenna by its boresight takes the downtilt of 90 degrees: the boresight points
// straight down (-z) and the antenna's up axis lies along the azimuth's direction in the
// horizontal plane.
#pragma once

namespace wavix_pattern {

struct Vector {
    double x = 0, y = 0, z = 0;
};
inline Vector operator*(double s, Vector a) {
    return {s * a.x, s * a.y, s * a.z};
}
inline Vector operator+(Vector a, Vector b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline double dot(Vector a, Vector b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct Mounting {
    double azimuth_deg = 0;    // boresight turned about +z, from +x towards +y
    double downtilt_deg = 90;  // boresight below the horizon; 90 points it straight down
};

// The antenna's axes in building coordinates: boresight, left and up.
struct AntennaFrame {
    Vector boresight, left, up;

    // Building direction (unit vector) to the antenna's azimuth and elevation, degrees.
    void to_antenna(Vector direction, double& azimuth_deg, double& elevation_deg) const;
    // The antenna frame's theta-hat and phi-hat (theta from its up axis, phi from the
    // boresight towards the left) at azimuth and elevation, in building coordinates.
    Vector theta_hat(double azimuth_deg, double elevation_deg) const;
    Vector phi_hat(double azimuth_deg) const;
};

AntennaFrame antenna_frame(const Mounting& mounting);

}  // namespace wavix_pattern

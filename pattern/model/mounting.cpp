#include "pattern/model/mounting.h"

#include <algorithm>
#include <cmath>

namespace wavix_pattern {

namespace {
constexpr double DEG = 3.14159265358979323846 / 180.0;
}  // namespace

AntennaFrame antenna_frame(const Mounting& mounting) {
    const double a = mounting.azimuth_deg * DEG, t = mounting.downtilt_deg * DEG;
    const double ca = std::cos(a), sa = std::sin(a), ct = std::cos(t), st = std::sin(t);
    return {{ct * ca, ct * sa, -st}, {-sa, ca, 0}, {st * ca, st * sa, ct}};
}

void AntennaFrame::to_antenna(Vector direction, double& azimuth_deg, double& elevation_deg) const {
    const double x = dot(direction, boresight), y = dot(direction, left), z = dot(direction, up);
    // Straight up or down (to rounding) the azimuth is that of the boresight, not an
    // angle of rounding noise.
    azimuth_deg = std::hypot(x, y) < 1e-12 ? 0.0 : std::atan2(y, x) / DEG;
    elevation_deg = std::atan2(z, std::hypot(x, y)) / DEG;
}

Vector AntennaFrame::theta_hat(double azimuth_deg, double elevation_deg) const {
    // theta = 90 - el: theta-hat = (cos phi cos theta, sin phi cos theta, -sin theta).
    const double p = azimuth_deg * DEG, e = elevation_deg * DEG;
    return (std::cos(p) * std::sin(e)) * boresight + (std::sin(p) * std::sin(e)) * left +
           (-std::cos(e)) * up;
}

Vector AntennaFrame::phi_hat(double azimuth_deg) const {
    const double p = azimuth_deg * DEG;
    return (-std::sin(p)) * boresight + std::cos(p) * left;
}

}  // namespace wavix_pattern

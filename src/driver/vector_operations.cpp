/*
 * Vector products, and the amplitude and phase of a complex number, worked out in double and
 * rounded to REAL only at the end.
 */
#include "driver/vector_operations.h"

#include <cmath>

namespace VECTOR_OPERATIONS {

REAL DOT(const Vec3& a, const Vec3& b) {
    double s = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    return REAL(s);
}

Vec3 CROSS(const Vec3& a, const Vec3& b) {
    return {REAL(double(a.y) * b.z - double(a.z) * b.y),
            REAL(double(a.z) * b.x - double(a.x) * b.z),
            REAL(double(a.x) * b.y - double(a.y) * b.x)};
}

REAL MAG(const Vec3& a) {
    return REAL(std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z));
}

// As r is real, the real and imaginary parts of e are projected separately, with no conjugate.
COMPLEX CDOT(const CVec3& e, const Vec3& r) {
    double re = double(e.x.real()) * r.x + double(e.y.real()) * r.y + double(e.z.real()) * r.z;
    double im = double(e.x.imag()) * r.x + double(e.y.imag()) * r.y + double(e.z.imag()) * r.z;
    return {REAL(re), REAL(im)};
}

void MAGPH(COMPLEX z, REAL& amplitude, REAL& phase) {
    const double x = z.real(), y = z.imag();
    amplitude = REAL(std::sqrt(x * x + y * y));
    // Phase is in degrees, exact on the axes: z = (0, -2) gives -90, and zero gives 0.
    if (x == 0.0) {
        phase = y > 0.0 ? 90.0f : y < 0.0 ? -90.0f : 0.0f;
    } else if (y == 0.0) {
        // A negative real z gives 180 even for y = -0.0, where atan2 would give -180.
        phase = x > 0.0 ? 0.0f : 180.0f;
    } else {
        phase = REAL(std::atan2(y, x) * 57.29578);
    }
}

}  // namespace VECTOR_OPERATIONS

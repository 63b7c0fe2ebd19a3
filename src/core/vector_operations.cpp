/*
 * Converts a complex number to amplitude and phase, working in double precision.
 */
#include "core/vector_operations.h"

#include <cmath>

namespace VECTOR_OPERATIONS {

void MAGPH(COMPLEX z, REAL& amplitude, REAL& phase) {
    const double x = z.real(), y = z.imag();
    amplitude = REAL(std::sqrt(x * x + y * y));
    if (x == 0.0) {
        phase = y > 0.0 ? 90.0f : y < 0.0 ? -90.0f : 0.0f;
    } else if (y == 0.0) {
        // A negative zero y with negative x gives 180 here; atan2 would give -180.
        phase = x > 0.0 ? 0.0f : 180.0f;
    } else {
        phase = REAL(std::atan2(y, x) * 57.29578);
    }
}

}  // namespace VECTOR_OPERATIONS

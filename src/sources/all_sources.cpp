/*
 * Passes each request for the source to the dipole or the imported source, chosen by ISOURCE_TYPE
 * in the shared state: 1 for the dipole, 2 for the imported one. That number must be set before
 * the calls, because each function looks at it afresh. A new kind of source needs a case in every
 * switch here.
 */
#include "io/console.h"
#include "io/records.h"
#include "sources/sources.h"

namespace ALL_SOURCES_CLASS {

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

// Without a source this does nothing.
void INITIALIZE_SOURCE() {
    switch (state().ISOURCE_TYPE) {
        case 1:
            DIPOLE_SOURCE_CLASS::INITIALIZE_DIPOLE_SOURCE();
            break;
        case 2:
            IMPORTED_SOURCE_CLASS::INITIALIZE_IMPORTED_SOURCE();
            break;
        default:
            break;
    }
}

void FIND_SOURCE_FIELD(const Vec3& point, CVec3& efield) {
    switch (state().ISOURCE_TYPE) {
        case 1:
            DIPOLE_SOURCE_CLASS::FIND_DIPOLE_FIELD(point, efield);
            break;
        case 2:
            IMPORTED_SOURCE_CLASS::FIND_IMPORTED_SOURCE_FIELD(point, efield);
            break;
        default:
            // Unlike the other functions, this one stops the run when no source is set.
            CONSOLE::FATAL({RECORDS::FREE("Fatal error: no source has been defined!")});
    }
}

void FIND_NORMED_SOURCE_FIELD(const Vec3& point, CVec3& efield, REAL& r) {
    switch (state().ISOURCE_TYPE) {
        case 1:
            DIPOLE_SOURCE_CLASS::FIND_NORMED_DIPOLE_FIELD(point, efield, r);
            break;
        case 2:
            IMPORTED_SOURCE_CLASS::FIND_NORMED_IMPORTED_SOURCE_FIELD(point, efield, r);
            break;
        // efield and r keep the values the caller gave them.
        default:
            // No source: nothing to give; FIND_SOURCE_FIELD reports it.
            break;
    }
}

double PEAK_NORMED_SOURCE_FIELD() {
    switch (state().ISOURCE_TYPE) {
        case 1: return DIPOLE_SOURCE_CLASS::PEAK_NORMED_DIPOLE_FIELD();
        case 2: return IMPORTED_SOURCE_CLASS::PEAK_NORMED_IMPORTED_FIELD();
        default: return 0.0;
    }
}

}  // namespace ALL_SOURCES_CLASS

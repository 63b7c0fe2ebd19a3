// Solid walls: one homogeneous slab. The wall-type text, the permittivity at the run's
// frequency, the listing block, and the slab coefficients.
#include "walls/solid_wall.h"

#include <cmath>
#include <ostream>
#include <utility>

#include "core/basic_problem_data.h"
#include "io/console.h"
#include "io/records.h"
#include "walls/coefficient_kernels.h"
#include "walls/wall_field.h"

namespace THE_SOLID_WALLS {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

void GET_SOLID_WALL_INFO(const Text80& text, Name10& material, REAL& thickness) {
    const std::string_view t = text.view();
    std::size_t first = 0;
    while (first < t.size() && is_blank(t[first])) ++first;
    std::size_t end = first;
    while (end < t.size() && !is_blank(t[end])) ++end;

    // The thickness is read from the column after the material word to column 80; a text
    // with no word, or a word that runs to column 80, leaves nothing to read.
    REAL value = thickness;
    const bool found = first < t.size();
    if (!found || !RECORDS::READ_LIST(t, int(end) + 1, 80, value)) {
        CONSOLE::FATAL(
            {RECORDS::FREE("Fatal error reading a wall definition."), RECORDS::FREE(text)});
    }
    material = Name10(t.substr(first, end - first));
    thickness = value;
}

void SOLID_WALL_INITIALIZATION(SOLID_WALL_RECORD& wall) {
    WALL::INITIALIZE_WALL_GEOMETRY(wall.GEOMETRY);
    wall.EPSC = WALL_FIELD::complex_permittivity(wall.EPSR, wall.SIGMA);
}

void WRITE_SOLID_WALL(const SOLID_WALL_RECORD& wall, std::ostream& listing) {
    listing << RECORDS::FREE() << '\n' << RECORDS::FREE("Solid wall:") << '\n';
    WALL::WRITE_WALL_GEOMETRY(wall.GEOMETRY, listing);
}

WALL_FIELD::COEFFICIENTS reflection_coefficients(const SOLID_WALL_RECORD& wall, REAL cos_inc) {
    return COEFFICIENT_KERNELS::as_coefficients(
        COEFFICIENT_KERNELS::solid_reflection(wall, cos_inc));
}

WALL_FIELD::COEFFICIENTS transmission_coefficients(const SOLID_WALL_RECORD& wall, REAL cos_inc) {
    return COEFFICIENT_KERNELS::as_coefficients(
        COEFFICIENT_KERNELS::solid_transmission(wall, cos_inc));
}

void SOLID_REFLECTION_COEFF(const SOLID_WALL_RECORD& wall, const Vec3& dir, CVec3& efield) {
    WALL_FIELD::reflect(wall.GEOMETRY.NORMAL, dir, efield,
                        [&wall](REAL c) { return reflection_coefficients(wall, c); });
}

void SOLID_TRANSMISSION_COEFF(const SOLID_WALL_RECORD& wall, const Vec3& dir, CVec3& efield) {
    WALL_FIELD::transmit(wall.GEOMETRY.NORMAL, dir, efield,
                         [&wall](REAL c) { return transmission_coefficients(wall, c); });
}

}  // namespace THE_SOLID_WALLS

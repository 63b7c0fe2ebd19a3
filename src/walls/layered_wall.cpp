// Layered walls: a stack of homogeneous layers. Reading of a layered wall type's text,
// the permittivities at the run's frequency, the listing
// block, and the multilayer coefficients.
#include "walls/layered_wall.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <utility>

#include "core/basic_problem_data.h"
#include "io/console.h"
#include "io/records.h"
#include "walls/coefficient_kernels.h"
#include "walls/wall_field.h"

namespace THE_LAYERED_WALLS {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// Works through blank-separated words: "2 BRICK 10 GLASS 0.5" gives n = 2, BRICK with 10 and GLASS
// with 0.5. Each layer is stored once its thickness is read, n only after the last; elements
// beyond the count keep their old values.
void GET_LAYERED_WALL_INFO(const Text80& text, int& n, std::array<Name10, MAX_LAYERS>& names,
                           std::array<REAL, MAX_LAYERS>& thicknesses) {
    auto stop = [&text](std::string_view message) {
        CONSOLE::FATAL({RECORDS::FREE(message), RECORDS::FREE(text)});
    };
    const std::string_view t = text.view();

    int count = n;
    if (!RECORDS::READ_LIST(t, 1, 80, count))
        stop("Fatal error! Cannot read layered wall definition:");
    // Must precede the loop: the arrays hold MAX_LAYERS elements, so a count of 8 would index one
    // past the end.
    if (count > MAX_LAYERS) stop("Fatal Error: a layered wall has too many layers!");
    if (count < 1) stop("Fatal error: layered wall with no layers.");

    // Every scan stops at column 80: a list shorter than its count is reported, not read
    // past its end.
    std::size_t i = 0;
    auto skip_blanks = [&] {
        while (i < t.size() && is_blank(t[i])) ++i;
    };
    // Gives an empty view once the text is used up, and leaves i just past the word, which
    // first_col below relies on.
    auto next_word = [&]() -> std::string_view {
        skip_blanks();
        const std::size_t start = i;
        while (i < t.size() && !is_blank(t[i])) ++i;
        return t.substr(start, i - start);
    };
    next_word();  // the count
    for (int k = 0; k < count; ++k) {
        const std::string_view name = next_word();
        const std::string_view value = next_word();
        if (name.empty() || value.empty()) {
            stop("Fatal error! Layered wall definition lists fewer layers than its count:");
        }
        // The thickness is read from its own word only.
        REAL thickness = thicknesses[k];
        // i, the 0-based index just past the value, equals the 1-based column of its last
        // character. In "1 BRICK 10" i is 10 and the value has 2 characters, so columns 9 to 10
        // are read.
        const int first_col = int(i - value.size()) + 1;
        if (!RECORDS::READ_LIST(t, first_col, int(i), thickness)) {
            stop("Fatal error! Cannot read layered wall definition:");
        }
        names[k] = Name10(name);
        thicknesses[k] = thickness;
    }
    n = count;
}

// Needs the corners, thickness, layer constants and wavelength set beforehand; the permittivities
// depend on WAVE and must be recomputed if it changes.
void LAYERED_WALL_INITIALIZATION(LAYERED_WALL_RECORD& wall) {
    WALL::INITIALIZE_WALL_GEOMETRY(wall.GEOMETRY);
    // Keeps k inside the arrays: a NUM_LAYERS of 0 or less computes nothing, one above 7 stops at
    // 7.
    const int n = std::clamp(wall.NUM_LAYERS, 0, MAX_LAYERS);
    for (int k = 0; k < n; ++k) {
        wall.LAYER_EPSC[k] =
            WALL_FIELD::complex_permittivity(wall.LAYER_EPSR[k], wall.LAYER_SIGMA[k]);
    }
}

void WRITE_LAYERED_WALL(const LAYERED_WALL_RECORD& wall, std::ostream& listing) {
    listing << RECORDS::FREE() << '\n' << RECORDS::FREE("Layered wall:") << '\n';
    WALL::WRITE_WALL_GEOMETRY(wall.GEOMETRY, listing);
}

WALL_FIELD::COEFFICIENTS reflection_coefficients(const LAYERED_WALL_RECORD& wall, REAL cos_inc) {
    return COEFFICIENT_KERNELS::as_coefficients(
        COEFFICIENT_KERNELS::layered_reflection(COEFFICIENT_KERNELS::plan_stack(wall), cos_inc));
}

WALL_FIELD::COEFFICIENTS transmission_coefficients(const LAYERED_WALL_RECORD& wall, REAL cos_inc) {
    return COEFFICIENT_KERNELS::as_coefficients(
        COEFFICIENT_KERNELS::layered_transmission(COEFFICIENT_KERNELS::plan_stack(wall),
                                                  wall.GEOMETRY.THICKNESS, cos_inc));
}

// Below GRAZING_COS the lambda is not called and efield stays as it is.
void LAYERED_REFLECTION_COEFF(const LAYERED_WALL_RECORD& wall, const Vec3& dir, CVec3& efield) {
    WALL_FIELD::reflect(wall.GEOMETRY.NORMAL, dir, efield,
                        [&wall](REAL c) { return reflection_coefficients(wall, c); });
}

// Unlike reflection there is no grazing cut-off, so the coefficients are evaluated even at cosine
// 0.
void LAYERED_TRANSMISSION_COEFF(const LAYERED_WALL_RECORD& wall, const Vec3& dir, CVec3& efield) {
    WALL_FIELD::transmit(wall.GEOMETRY.NORMAL, dir, efield,
                         [&wall](REAL c) { return transmission_coefficients(wall, c); });
}

}  // namespace THE_LAYERED_WALLS

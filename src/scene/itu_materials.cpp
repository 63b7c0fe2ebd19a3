/*
 * Gives a building material's permittivity and conductivity at a frequency from a constant table
 * of power-law coefficients. A caller turns a word into a table index with FIND_KIND, then hands
 * that entry to EVALUATE or IN_RANGE. Both only compute: reacting to a frequency outside the
 * fitted range is left to the caller.
 */
#include "scene/itu_materials.h"

#include <cmath>

namespace ITU_MATERIALS {

const std::array<KIND, NUM_KINDS> KINDS = {{
    {"vacuum", 1.0, 0.0, 0.0, 0.0, 0.001, 100},
    {"concrete", 5.24, 0.0, 0.0462, 0.7822, 1, 100},
    {"brick", 3.91, 0.0, 0.0238, 0.16, 1, 40},
    {"plasterboard", 2.73, 0.0, 0.0085, 0.9395, 1, 100},
    {"wood", 1.99, 0.0, 0.0047, 1.0718, 0.001, 100},
    {"glass", 6.31, 0.0, 0.0036, 1.3394, 0.1, 100},
    {"ceiling_board", 1.48, 0.0, 0.0011, 1.0750, 1, 100},
    {"chipboard", 2.58, 0.0, 0.0217, 0.7800, 1, 100},
    {"plywood", 2.71, 0.0, 0.33, 0.0, 1, 40},
    {"marble", 7.074, 0.0, 0.0055, 0.9262, 1, 60},
    {"floorboard", 3.66, 0.0, 0.0044, 1.3515, 50, 100},
    {"metal", 1.0, 0.0, 1.0e7, 0.0, 1, 100},
    {"very_dry_ground", 3.0, 0.0, 0.00015, 2.52, 1, 10},
    {"medium_dry_ground", 15.0, -0.1, 0.035, 1.63, 1, 10},
    {"wet_ground", 30.0, -0.4, 0.15, 1.30, 1, 10},
}};

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Equal lengths, checked above, keep b[i] in bounds for every i of a.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

int FIND_KIND(std::string_view word) {
    for (int k = 0; k < NUM_KINDS; ++k) {
        if (same_ignoring_case(word, KINDS[std::size_t(k)].NAME)) return k;
    }
    return -1;
}

PARAMETERS EVALUATE(const KIND& kind, double f_ghz) {
    // An exponent of 0 makes the power 1 and the value independent of frequency: concrete at 2 GHz
    // has EPSR 5.24, while SIGMA is 0.0462 * 2^0.7822, about 0.079.
    return {kind.A * std::pow(f_ghz, kind.B), kind.C * std::pow(f_ghz, kind.D)};
}

bool IN_RANGE(const KIND& kind, double f_ghz) {
    return f_ghz >= kind.LOW_GHZ && f_ghz <= kind.HIGH_GHZ;
}

std::string KIND_LIST() {
    std::string list;
    for (const KIND& k : KINDS) {
        if (!list.empty()) list += ", ";
        list += k.NAME;
    }
    return list;
}

}  // namespace ITU_MATERIALS

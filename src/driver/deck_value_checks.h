// Numbers and columns: each deck line compared with how its command reads it (the command
// word, tabs, the columns its values are read from and up to, decimal commas, names cut to
// their length), and the values read in the units they are written in (a frequency in GHz,
// a negative power, a material's constants, a wall type defined twice).
#pragma once

#include <string_view>

namespace DECK_DIAGNOSTICS {

// A frequency below this (MHz) is most likely written in GHz: indoor radio is above it.
constexpr double PROBABLY_GHZ_BELOW_MHZ = 100;

// Before a line is read: a line that keyword k matched, and one that no keyword matched.
// beyond: the first characters after column 120, which no command sees.
void check_matched(int k, std::string_view line, int number, std::string_view beyond);
void check_unmatched(std::string_view line, int number);

// After a FREQUENCY line, and after an ITU_MATERIAL line.
void check_frequency_unit(int line);
void check_itu_range(int line);

// After the deck: the frequency and the power, the materials, the wall types.
void check_frequency_and_power();
void check_materials();
void check_wall_types();

}  // namespace DECK_DIAGNOSTICS

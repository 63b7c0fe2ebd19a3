// The deck's commands as users write them: spellings, the column their values are read
// from, the kinds of the values and how to write the line; and the words of a deck line.
// What the deck diagnostics compare a line with.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "driver/input_file.h"

namespace DECK_COMMANDS {

// Kinds of the values of a command, one letter per value: N a 10-character name, T a
// 20-character wall-type name, W any word, R a number, I an integer; a lower-case letter
// is an optional value and a final '+' lets any number of values follow.
struct Command {
    std::string_view word;                  // the usual spelling
    std::array<std::string_view, 2> forms;  // other accepted spellings of the first word
    int first_column;                       // where the values are read from; 0: none
    int last_column;                        // the last column read; 0: none
    std::string_view values;
    std::string_view syntax;  // how to write the line
};

// One per keyword of the deck reader, in its order.
extern const std::array<Command, THE_INPUT_FILE::NUM_KEYWORDS> COMMANDS;

// Keyword numbers that the diagnostics refer to.
enum Keyword : int {
    K_FREQUENCY = 0, K_SOURCE_POWER, K_SOURCE_LOCAT, K_DIPOLE, K_IMPORT, K_ETHRESHOLD,
    K_MATERIAL, K_POINT, K_FLOOR, K_CEILING, K_SOLID_WALL, K_SOLID_BOX, K_LAYERED_WALL,
    K_RCVRLINE, K_RPLFILE, K_RCVRGRID, K_TBLFILE, K_RCVRPOINT, K_XMITGRID, K_XMIT_GRID,
    K_WALLTYPE, K_WALL_TYPE, K_DEFINEWA, K_DEFINE_WA, K_GEOMETRY, K_RAYLIST, K_REFANGLE,
    K_REFFREQ, K_PRUNE_BELOW_CUTOFF, K_ITU_MATERIAL, K_WEAK_PATHS_GRID
};

// Whether word is one of the command's spellings.
bool is_form_of(const Command& c, std::string_view word);

// A word of a line and the 1-based column of its first character.
struct Token {
    std::string text;
    int column;  // 1-based column of its first character
};

// The words of line from column first on, split at blanks, tabs and (unless told
// otherwise) commas.
std::vector<Token> tokens(std::string_view line, int first, bool commas = true);
bool is_number(const std::string& text);
// From column 1 to the first blank or tab (empty when the line begins with one).
std::string_view first_word(std::string_view line);
std::string upper(std::string_view text);
// Whether the values after the first word have the kinds and the count the command
// takes: what tells a mistyped command from a comment line that begins with a similar
// word.
bool values_fit(const Command& c, std::string_view line);
// Levenshtein distance with adjacent transpositions counted as one edit.
int edit_distance(std::string_view a, std::string_view b);

}  // namespace DECK_COMMANDS

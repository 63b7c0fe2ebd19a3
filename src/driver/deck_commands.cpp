/*
 * Holds the table of how each deck command is written, and the text helpers that compare a line
 * with it. The table's rows are matched to the keyword numbers by position alone, so a row moved
 * or inserted here has to move in the reader's keyword table and the Keyword enum too. The main
 * check cuts a line into its first word and the tokens after it, then holds those against the
 * value letters of one row. The helpers keep no state between calls, and comparisons are
 * case-sensitive unless the caller converts the text first.
 */
#include "driver/deck_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace DECK_COMMANDS {

// In the order of the deck reader's keyword table.
const std::array<Command, THE_INPUT_FILE::NUM_KEYWORDS> COMMANDS = {{
    {"FREQUENCY", {}, 10, 80, "R", "FREQUENCY f   (MHz, from column 10)"},
    {"SOURCE_POWER", {}, 14, 120, "R", "SOURCE_POWER p   (radiated power in mW, from column 14)"},
    {"SOURCE_LOCATION", {"SOURCE_LOCAT"}, 16, 120, "N",
     "SOURCE_LOCATION name   (a POINT name, from column 16)"},
    {"DIPOLE", {}, 15, 80, "RRR", "DIPOLE        ux uy uz   (the dipole's axis, from column 15)"},
    {"IMPORT", {}, 17, 120, "W", "IMPORT          file   (the solution file's name, from column 17)"},
    {"ETHRESHOLD", {}, 11, 80, "R", "ETHRESHOLD t   (dB below the isotropic level, from column 11)"},
    {"MATERIAL", {}, 9, 80, "NRRR",
     "MATERIAL name eps_r sigma mu_r   (sigma in mS/m, from column 9)"},
    {"POINT", {}, 6, 80, "NRRR", "POINT name x y z   (metres, from column 6)"},
    {"FLOOR", {}, 6, 80, "NR", "FLOOR material thickness   (cm, from column 6)"},
    {"CEILING", {}, 8, 80, "NRR", "CEILING material thickness height   (cm, m, from column 8)"},
    {"SOLID_WALL", {}, 12, 80, "NNNR",
     "SOLID_WALL point1 point2 material thickness   (cm, from column 12)"},
    {"SOLID_BOX", {}, 12, 80, "NNNR",
     "SOLID_BOX  point1 point2 material thickness   (two blanks after SOLID_BOX, cm)"},
    {"LAYERED_WALL", {}, 14, 120, "NNI+",
     "LAYERED_WALL point1 point2 n material1 thickness1 ... materialn thicknessn   (cm)"},
    {"RCVRLINE", {}, 9, 80, "NNR", "RCVRLINE point1 point2 separation   (cm, from column 9)"},
    {"RPLFILE", {}, 9, 120, "w", "RPLFILE [S|X|Y|R]   (distance along the line, an axis or from the antenna)"},
    {"RCVRGRID", {}, 9, 80, "NNR", "RCVRGRID corner1 corner2 separation   (cm, from column 9)"},
    {"TBLFILE", {}, 0, 0, "", "TBLFILE"},
    {"RCVRPOINT", {}, 10, 80, "N", "RCVRPOINT name   (a POINT name, from column 10)"},
    {"XMITGRID", {}, 10, 80, "NNR", "XMITGRID corner1 corner2 separation   (cm, from column 10)"},
    {"XMIT_GRID", {}, 10, 80, "NNR", "XMIT_GRID corner1 corner2 separation   (cm, from column 10)"},
    {"WALLTYPE", {}, 11, 120, "TW+",
     "WALLTYPE  name SOLID material thickness | LAYERED n material1 thickness1 ...   (name from column 11)"},
    {"WALL_TYPE", {}, 11, 120, "TW+",
     "WALL_TYPE name SOLID material thickness | LAYERED n material1 thickness1 ...   (name from column 11)"},
    {"DEFINEWALL", {"DEFINEWA"}, 12, 120, "NNT", "DEFINEWALL point1 point2 walltype   (from column 12)"},
    {"DEFINE_WALL", {"DEFINE_WA"}, 12, 120, "NNT", "DEFINE_WALL point1 point2 walltype   (from column 13)"},
    {"GEOMETRY_ONLY", {"GEOMETRY_"}, 0, 0, "", "GEOMETRY_ONLY"},
    {"RAYLIST", {}, 0, 0, "", "RAYLIST"},
    {"REFANGLE", {}, 0, 0, "", "REFANGLE"},
    {"REFFREQ", {}, 8, 120, "RR", "REFFREQ start stop   (MHz, from column 8)"},
    {"PRUNE_BELOW_CUTOFF", {}, 19, 80, "r",
     "PRUNE_BELOW_CUTOFF [m]   (drop the paths whose field bound stays m dB below the cutoff; "
     "m from column 19, default 18)"},
    {"ITU_MATERIAL", {}, 13, 80, "NW",
     "ITU_MATERIAL name kind   (an ITU-R P.2040-3 material, e.g. concrete, after FREQUENCY)"},
    {"WEAK_PATHS_GRID", {}, 17, 80, "R",
     "WEAK_PATHS_GRID s   (the weak paths' power on a coarse grid s cm apart, from column 17; "
     "receiver grids only)"},
}};

// Unused slots of forms are empty views. Without the empty tests, the empty first word of a line
// that begins with a blank would match every command that has a free slot.
bool is_form_of(const Command& c, std::string_view word) {
    return word == c.word || (!c.forms[0].empty() && word == c.forms[0]) ||
           (!c.forms[1].empty() && word == c.forms[1]);
}

namespace {

bool is_separator(char c, bool commas) {
    return c == ' ' || c == '\t' || (commas && c == ',');
}


}  // namespace

std::vector<Token> tokens(std::string_view line, int first, bool commas) {
    std::vector<Token> out;
    // Turns the 1-based column into an index, with anything below 1 taken as column 1. A start
    // beyond the end of the line gives no tokens.
    std::size_t i = std::size_t(std::max(first, 1) - 1);
    while (i < line.size()) {
        while (i < line.size() && is_separator(line[i], commas)) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_separator(line[i], commas)) ++i;
        // Separators at the end of the line leave start equal to i, so no empty token is added. In
        // "POINT A 1" read from column 6, A starts at index 6 and is stored with column 7.
        if (i > start) out.push_back({std::string(line.substr(start, i - start)), int(start) + 1});
    }
    return out;
}

// The whole text must be consumed by strtod: "1.5" passes, "1.5m" does not. Empty text needs its
// own test, because there end also equals the end of the text.
bool is_number(const std::string& text) {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// The result is a view into line and must not outlive its characters. A comma does not end the
// word, unlike in tokens.
std::string_view first_word(std::string_view line) {
    const std::size_t end = line.find_first_of(" \t");
    return line.substr(0, end == std::string_view::npos ? line.size() : end);
}

// Changes only ASCII letters, whatever the locale; other bytes pass through.
std::string upper(std::string_view text) {
    std::string u(text);
    for (char& c : u) {
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    }
    return u;
}

bool values_fit(const Command& c, std::string_view line) {
    // Values are taken from right after the first word, not from the command's first_column, so a
    // line with misplaced columns can still fit.
    const std::vector<Token> t = tokens(line, int(first_word(line).size()) + 1);
    std::size_t required = 0;
    std::size_t letters = 0;
    bool open_ended = false;
    for (const char k : c.values) {
        if (k == '+') {
            open_ended = true;
        } else {
            ++letters;
            if (k >= 'A' && k <= 'Z') ++required;
        }
    }
    // For "w" no value or one fits; for "NNI+" three or more do.
    if (t.size() < required || (!open_ended && t.size() > letters)) return false;
    // Values beyond the letters, which only '+' lets through, are not checked for kind.
    for (std::size_t i = 0; i < std::min(t.size(), letters); ++i) {
        const char k = char(std::toupper(c.values[i]));
        const bool number = is_number(t[i].text);
        // Names and words must not read as numbers: a POINT named 12 does not fit "NRRR".
        if ((k == 'R' || k == 'I') != number) return false;
    }
    return true;
}

// Cell d[i][j] holds the fewest edits that turn the first i characters of a into the first j of b,
// so the last cell is the answer.
int edit_distance(std::string_view a, std::string_view b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = int(i);
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = int(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Swapped neighbours cost one edit on top of the prefixes before the pair: PIONT
            // against POINT gives d[1][1] + 1 = 1 at i = j = 3, where two substitutions would give
            // 2. The tests on i and j keep the indexes from going below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}

}  // namespace DECK_COMMANDS

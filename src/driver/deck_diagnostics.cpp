#include "driver/deck_diagnostics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "core/basic_problem_data.h"
#include "driver/deck_commands.h"
#include "driver/input_file.h"
#include "images/image_tree.h"
#include "io/console.h"
#include "io/records.h"
#include "results/receivers.h"
#include "results/transmitter_grid.h"
#include "scene/floor_plan.h"
#include "scene/itu_materials.h"
#include "scene/points.h"
#include "scene/wall.h"
#include "sources/sources.h"

namespace DECK_DIAGNOSTICS {

namespace {

using namespace DECK_COMMANDS;


// ---- State of one run ------------------------------------------------------------------

struct Counts {
    int walls = 0, points = 0, materials = 0, wall_types = 0;
};

Counts counts_now() {
    return {THE_FLOOR_PLAN::state().NUM_WALLS, THE_POINTS::state().NUM_POINTS,
            THE_MATERIALS::state().NUM_MATERIALS,
            WALL_TYPE_DEFINITIONS::state().NUM_WALL_DEFINITIONS};
}

struct Settings {
    std::ostream* stream = &std::cerr;
    bool quiet = false;
};

Settings& settings() {
    static Settings s;
    return s;
}

struct State {
    std::string path;  // the deck as opened
    int lines = 0;
    int warnings = 0;
    bool deck_read = false;
    bool byte_order_mark = false;
    Counts before;
    // Line of each entry, by its 0-based position in its table.
    std::vector<int> wall_line, point_line, material_line, wall_type_line;
    // The line of the last command of each keyword (0: none in the deck).
    std::array<int, THE_INPUT_FILE::NUM_KEYWORDS> last_line{};
    // Wall-type names as written (before they are cut), for the comparison of cut names.
    std::vector<std::string> wall_type_written;
    // Each transmitter-grid line and the number of grid positions once it was read.
    struct GridLine {
        int line = 0;
        int positions_after = 0;
    };
    std::vector<GridLine> grid_lines;
    // Warnings of one kind (the same text but for its numbers and quoted words), in the
    // order of their first appearance; only the first MAX_ALIKE of a kind are written.
    struct Alike {
        std::string kind;
        int count = 0;
        int first_hidden = 0, last_hidden = 0;  // lines of the warnings not written
        std::string hidden_text;                // the first warning not written
    };
    std::vector<Alike> alike;
};

constexpr int MAX_ALIKE = 20;

State& state() {
    static State s;
    return s;
}

// ---- Writing ---------------------------------------------------------------------------

void say(int line, std::string_view kind, const std::string& text) {
    std::ostream& out = *settings().stream;
    out << state().path;
    if (line > 0) out << ':' << line;
    out << ": " << kind << text << '\n';
    out.flush();
}

// The kind of a warning: its text with every number and every quoted word left out, so
// that the same mistake on many lines is one kind.
std::string kind_of(const std::string& text) {
    std::string kind;
    bool in_quote = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            in_quote = !in_quote;
            if (in_quote) kind += '?';
        } else if (!in_quote && std::isdigit((unsigned char)c)) {
            if (kind.empty() || kind.back() != '#') kind += '#';
        } else if (!in_quote) {
            kind += c;
        }
    }
    return kind;
}

void warn(int line, const std::string& text) {
    State& s = state();
    ++s.warnings;
    const std::string kind = kind_of(text);
    auto it = std::find_if(s.alike.begin(), s.alike.end(),
                           [&](const State::Alike& a) { return a.kind == kind; });
    if (it == s.alike.end()) {
        s.alike.emplace_back();
        s.alike.back().kind = kind;
        it = s.alike.end() - 1;
    }
    if (++it->count <= MAX_ALIKE) {
        say(line, "warning: ", text);
        return;
    }
    if (it->hidden_text.empty()) {
        it->hidden_text = text;
        it->first_hidden = line;
    }
    it->last_hidden = line;
}

// One line for each kind of warning that came more than MAX_ALIKE times.
void summarise_alike_warnings() {
    for (State::Alike& a : state().alike) {
        const int hidden = a.count - MAX_ALIKE;
        if (hidden <= 0 || a.hidden_text.empty()) continue;
        std::string lines;
        if (a.first_hidden > 0) {
            lines = a.first_hidden == a.last_hidden
                        ? " (line " + std::to_string(a.first_hidden) + ")"
                        : " (lines " + std::to_string(a.first_hidden) + " to " +
                              std::to_string(a.last_hidden) + ")";
        }
        say(0, "warning: ", "... and " + std::to_string(hidden) + " more warning" +
                                (hidden == 1 ? "" : "s") + " like this one" + lines + ": " +
                                a.hidden_text);
        a.hidden_text.clear();
        a.count = MAX_ALIKE;
    }
}

void explain(int line, const std::string& text) {
    say(line, "error: ", text);
}

std::string quoted(std::string_view text) {
    std::string q;
    q.reserve(text.size() + 2);
    q += '\'';
    q += text;
    q += '\'';
    return q;
}

std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// ---- Warnings on one line --------------------------------------------------------------

// A line whose first word looks like a command but which no keyword matched.
void check_unmatched(std::string_view line, int number) {
    const std::string_view word = first_word(line);
    if (word.empty()) return;
    const std::string up = upper(word);
    for (const Command& c : COMMANDS) {
        if (is_form_of(c, word)) {
            // The word itself is right: what follows it is not.
            const char after = word.size() < line.size() ? line[word.size()] : ' ';
            std::string how = after == '\t' ? "it is followed by a tab, not a blank"
                                            : "it must be followed by two blanks";
            warn(number, "the line is taken as a comment: " + std::string(c.word) +
                             " is a command but " + how + ". Write: " + std::string(c.syntax));
            return;
        }
    }
    for (const Command& c : COMMANDS) {
        if (!values_fit(c, line)) continue;
        if (is_form_of(c, up)) {
            warn(number, "the line is taken as a comment: commands are read in capitals only. "
                         "Write " + std::string(c.word) + " instead of " + std::string(word) +
                             ": " + std::string(c.syntax));
            return;
        }
    }
    // A misspelt command: only words long enough that two edits do not reach ordinary
    // words, and only when the values after it fit the command.
    if (up.size() < 5) return;
    for (const Command& c : COMMANDS) {
        const int allowed = c.word.size() <= 6 ? 1 : 2;
        if (edit_distance(up, c.word) <= allowed && values_fit(c, line)) {
            warn(number, quoted(word) + " is not a command, so the line is taken as a comment. "
                         "Did you mean " + std::string(c.word) + "? " + std::string(c.syntax));
            return;
        }
    }
}

// A 1,5 written for 1.5 reads as two numbers. Only the words where the command's values
// stand are looked at (a comment may follow the values).
// On a line of one number the comma ends the number and the rest is not read at all.
void check_decimal_comma(const Command& c, const std::vector<Token>& words, int number) {
    const std::size_t letters = std::size_t(std::count_if(
        c.values.begin(), c.values.end(), [](char k) { return k != '+'; }));
    const bool open_ended = c.values.find('+') != std::string_view::npos;
    const bool one_number = c.values == "R" || c.values == "r";
    if (words.empty() || (!one_number && words.size() < 2)) return;
    for (std::size_t w = 0; w < words.size() && (open_ended || w < letters); ++w) {
        const std::string& t = words[w].text;
        const std::size_t comma = t.find(',');
        if (comma == std::string::npos || comma == 0 || comma + 1 == t.size()) continue;
        const std::string dotted = t.substr(0, comma) + "." + t.substr(comma + 1);
        if (!is_number(t.substr(0, comma)) || !is_number(t.substr(comma + 1)) ||
            !std::isdigit((unsigned char)t[comma - 1]) ||
            !std::isdigit((unsigned char)t[comma + 1])) {
            continue;
        }
        if (one_number) {
            // 1,000 may be a thousands separator rather than a decimal comma.
            const bool thousands = t.size() - comma - 1 == 3;
            warn(number, std::string(c.word) + " " + t + ": the comma ends the number, so " +
                             t.substr(0, comma) + " is read; write " + dotted +
                             (thousands ? ", or " + t.substr(0, comma) + t.substr(comma + 1) +
                                              " if the comma separates thousands"
                                        : std::string()));
            continue;
        }
        warn(number, quoted(t) + " is read as two values, " + t.substr(0, comma) + " and " +
                         t.substr(comma + 1) +
                         " (a comma separates values). For a decimal number write " + dotted);
    }
}

// Names are cut to their length (10 characters, 20 for a wall type).
void check_name_lengths(const Command& c, std::string_view line, int number) {
    const std::vector<Token> t = tokens(line, c.first_column);
    for (std::size_t i = 0; i < std::min(t.size(), c.values.size()); ++i) {
        const char k = c.values[i];
        const std::size_t length = k == 'N' ? 10 : k == 'T' ? 20 : 0;
        if (length == 0 || t[i].text.size() <= length) continue;
        warn(number, "the name " + quoted(t[i].text) + " is longer than " +
                         std::to_string(length) + " characters and is read as " +
                         quoted(t[i].text.substr(0, length)) +
                         "; names that agree in their first " + std::to_string(length) +
                         " characters are the same name");
    }
}

bool separates_values(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '/';
}

// Whether the command reads its value number `index` (0-based) of the line: every value
// of a command whose count depends on the line, the first few of the others.
bool reads_value(const Command& c, std::size_t index) {
    if (c.values.find('+') != std::string_view::npos) return true;
    return index < c.values.size();
}

// A value that runs on past the last column its command reads is cut there, silently:
// 1000 in columns 119-122 of SOURCE_POWER reads as 10.
void check_last_column(const Command& c, std::string_view line, std::string_view beyond,
                       int number) {
    // RPLFILE looks for a letter anywhere in its columns rather than reading values.
    if (c.last_column == 0 || c.values == "w") return;
    std::string full(line);
    if (!beyond.empty()) {
        full.resize(DeckLine::size(), ' ');
        full += beyond;
    }
    const std::size_t last = std::size_t(c.last_column);
    if (full.size() <= last || separates_values(full[last - 1]) || separates_values(full[last])) {
        return;
    }
    std::size_t start = last - 1;
    while (start > 0 && !separates_values(full[start - 1])) --start;
    if (int(start) + 1 < c.first_column) return;
    std::size_t end = last;
    while (end < full.size() && !separates_values(full[end])) ++end;
    std::size_t index = 0;
    for (const Token& t : tokens(line, c.first_column)) {
        if (t.column < int(start) + 1) ++index;
    }
    if (!reads_value(c, index)) return;
    const std::string value = full.substr(start, end - start);
    const std::string cut = full.substr(start, last - start);
    warn(number, "the value " + quoted(value) + " runs past column " + std::to_string(last) +
                     ", the last column " + std::string(c.word) + " reads: only " + quoted(cut) +
                     " (columns " + std::to_string(start + 1) + "-" + std::to_string(last) +
                     ") is read, and " + quoted(full.substr(last, end - last)) + " (from column " +
                     std::to_string(last + 1) + ") is not seen. Move the value to the left");
}

// PRUNE_BELOW_CUTOFF's margin may be left out, so a word that is not a number where it
// stands (a mistyped 1O) is taken for a comment and the default margin applies.
void check_optional_margin(const Command& c, std::string_view line, int line_number) {
    const std::vector<Token> t = tokens(line, c.first_column);
    if (t.empty() || is_number(t[0].text) || t[0].text.starts_with('/')) return;
    warn(line_number, quoted(t[0].text) + " is not a number, so it is read as a comment and " +
                          std::string(c.word) + " keeps its default margin of " +
                          number(THE_IMAGE_TREE::DEFAULT_PRUNE_MARGIN_DB) +
                          " dB. Write: " + std::string(c.syntax));
}

void check_matched(int k, std::string_view line, int number, std::string_view beyond) {
    const Command& c = COMMANDS[std::size_t(k)];
    const std::string_view word = first_word(line);
    if (!is_form_of(c, word)) {
        warn(number, "the word " + quoted(word) + " is read as the command " +
                         std::string(THE_INPUT_FILE::KEYWORD_CHARACTERS(k)) +
                         " (only its first characters are compared). If the line is a "
                         "comment, begin it with a blank");
    }
    // A tab between the command word and its first value.
    const std::size_t value = line.find_first_not_of(" \t", word.size());
    if (line.substr(word.size(), value - word.size()).find('\t') != std::string_view::npos) {
        warn(number, "a tab follows the command word: tabs do not separate values and do not "
                     "count as columns; use blanks");
    }
    if (c.first_column == 0) return;
    const std::size_t from = std::min(word.size(), line.size());
    const std::size_t to = std::min(std::size_t(c.first_column - 1), line.size());
    for (std::size_t i = from; i < to; ++i) {
        if (line[i] == ' ') continue;
        const std::vector<Token> read = tokens(line, c.first_column);
        warn(number, std::string(c.word) + " reads its values from column " +
                         std::to_string(c.first_column) + ", but this line has " +
                         quoted(line.substr(i, to - i)) +
                         (to == i + 1 ? " in column " + std::to_string(to) + ", which is"
                                      : " in columns " + std::to_string(i + 1) + "-" +
                                            std::to_string(to) + ", which are") +
                         " not read" +
                         (read.empty() ? std::string(" (nothing is read)")
                                       : "; the values read begin with " + quoted(read[0].text)) +
                         ". Write: " + std::string(c.syntax));
        break;
    }
    check_decimal_comma(c, tokens(line, c.first_column, false), number);
    check_name_lengths(c, line, number);
    check_last_column(c, line, beyond, number);
    if (k == K_PRUNE_BELOW_CUTOFF) check_optional_margin(c, line, number);
}

// ---- Explanations of fatal stops ------------------------------------------------------

// The fatal message the run stopped with: its lines, from the last one that announces an
// error on.
std::string fatal_message() {
    const auto& recent = CONSOLE::console().recent_lines();
    auto first = recent.end();
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (it->find("atal") != std::string::npos || it->find("Error") != std::string::npos) {
            first = it;
        }
    }
    std::string message;
    for (auto it = first; it != recent.end(); ++it) message += *it + "\n";
    return message;
}

std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text after "Cannot find: " in the recent lines (the missing name).
std::string missing_name() {
    const auto& recent = CONSOLE::console().recent_lines();
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
        const std::size_t p = it->find("Cannot find: ");
        if (p != std::string::npos) return trim(it->substr(p + 13));
        const std::size_t q = it->find("Wall type=");
        if (q != std::string::npos) return trim(it->substr(q + 10));
    }
    return {};
}

bool has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

std::string read_failure(int k, std::string_view line) {
    if (k < 0) return "a value of this line cannot be read";
    const Command& c = COMMANDS[std::size_t(k)];
    std::string text = "the values of this " + std::string(c.word) +
                       " line cannot be read (a missing value, or text where a number "
                       "belongs). Write: " + std::string(c.syntax);
    const std::vector<Token> all = tokens(line, int(first_word(line).size()) + 1);
    if (c.first_column > 0 && !all.empty() && all[0].column < c.first_column) {
        text += ". Here the values start in column " + std::to_string(all[0].column) +
                ", before column " + std::to_string(c.first_column) + ", and are not all seen";
    }
    return text;
}

// A number of the line that single precision cannot hold (beyond about 3.4e38 in size,
// or inf and nan, which strtod reads but the deck reader does not), explained; empty when
// there is none. Only the columns and the places where the command reads numbers count.
std::string out_of_range_value(int k, std::string_view line) {
    if (k < 0) return {};
    const Command& c = COMMANDS[std::size_t(k)];
    if (c.first_column == 0) return {};
    const std::vector<Token> t = tokens(line, c.first_column);
    for (std::size_t i = 0; i < t.size() && t[i].column <= c.last_column; ++i) {
        const char kind = i < c.values.size() ? c.values[i] : '+';
        if (kind != 'R' && kind != 'I' && kind != '+') continue;
        const std::string& word = t[i].text;
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (word.empty() || end != word.c_str() + word.size()) continue;
        if (!std::isfinite(value)) {
            if (kind == '+') continue;  // perhaps a name
            return quoted(word) + " in column " + std::to_string(t[i].column) +
                   " is not a number WAVIX can compute with: write a finite number";
        }
        const bool too_large = kind == 'I' ? std::fabs(value) > double(INT_MAX)
                                           : std::fabs(value) > double(FLT_MAX);
        if (too_large) {
            return "the value " + quoted(word) + " in column " + std::to_string(t[i].column) +
                   (kind == 'I' ? " is too large for a count (at most " +
                                      std::to_string(INT_MAX) + ")"
                                : " is beyond the range of single precision, in which WAVIX "
                                  "computes (at most about 3.4e38 in size)");
        }
    }
    return {};
}

// A frequency below this (MHz) is most likely written in GHz: indoor radio is above it.
constexpr double PROBABLY_GHZ_BELOW_MHZ = 100;

// An IMPORT whose solution file is for another frequency than the deck's: most often a
// FREQUENCY line written in GHz, which the solution file is not to blame for.
std::string import_frequency() {
    const double deck = BASIC_PROBLEM_DATA::state().FREQ_MHZ;
    const double file = IMPORTED_SOURCE_CLASS::state().FILE_FREQUENCY;
    if (!(deck > 0)) {
        return "the solution file is for " + number(file) + " MHz, but no FREQUENCY line above "
               "this one gives the deck's frequency: put FREQUENCY (MHz) before IMPORT";
    }
    if (deck < PROBABLY_GHZ_BELOW_MHZ) {
        return "the deck's FREQUENCY is " + number(deck) + " MHz and the solution file is for " +
               number(file) + " MHz: frequencies are written in MHz, so " + number(deck) +
               " GHz is FREQUENCY " + number(deck * 1000) +
               " (the FREQUENCY line, not the solution file, is to be corrected)";
    }
    return "the solution file is for " + number(file) + " MHz, more than 1 % from the deck's " +
           "FREQUENCY of " + number(deck) + " MHz: convert the antenna at the deck's frequency "
           "(wavix-pattern --frequency " + number(deck) + ") or correct the FREQUENCY line";
}

// The plain explanation of a fatal message caused by the deck line (k: its keyword).
std::string explanation(const std::string& message, int k, std::string_view line) {
    const std::string range = out_of_range_value(k, line);
    if (!range.empty()) return range;
    struct Rule {
        std::string_view part;
        std::string text;
    };
    const auto more_than = [](int capacity, std::string_view what) {
        return "more than " + std::to_string(capacity) + " " + std::string(what);
    };
    static const Rule RULES[] = {
        {"too many point definitions",
         more_than(THE_POINTS::MAX_POINTS, "points (each SOLID_BOX also makes two points)")},
        {"points must have unique names",
         "this point's name is already used by an earlier POINT line (names are cut to 10 "
         "characters, so names that agree in their first 10 characters are the same)"},
        {"too many material definitions",
         more_than(THE_MATERIALS::MAX_MATERIALS, "materials")},
        {"materials must have unique names",
         "this material's name is already used by an earlier MATERIAL line (names are cut to "
         "10 characters)"},
        {"too many solid walls",
         more_than(THE_FLOOR_PLAN::MAX_SOLID_WALLS,
                   "solid walls (FLOOR and CEILING count as one each, a SOLID_BOX as two)")},
        {"too many layered walls",
         more_than(THE_FLOOR_PLAN::MAX_LAYERED_WALLS, "layered walls")},
        {"layered wall with only one layer",
         "a LAYERED_WALL needs 2 to 7 layers; a wall of one material is a SOLID_WALL"},
        {"line is allowed", "a deck has at most one FLOOR and one CEILING line"},
        {"two points defining a wall",
         "the two corner points of this wall are at the same place: a wall needs two opposite "
         "corners"},
        {"in the yz plane",
         "the corners share x, so the wall stands across x (a yz wall), but they also share y "
         "or z: the wall has no area. The two corners must differ in y and in z"},
        {"in the xz plane",
         "the corners share y, so the wall stands across y (an xz wall), but they also share x "
         "or z: the wall has no area. The two corners must differ in x and in z"},
        {"in the xy plane",
         "the corners share z, so the panel is horizontal (an xy panel), but they also share x "
         "or y: the panel has no area. The two corners must differ in x and in y"},
        {"defining a SOLID_BOX",
         "the two points of a box must share x or y (within 1 mm): the box is built on the "
         "upright wall between them, which must stand across x or across y"},
        {"too many wall definitions",
         more_than(WALL_TYPE_DEFINITIONS::MAX_WALL_DEFINITIONS, "wall types")},
        {"must be either",
         "after the wall type's name comes SOLID or LAYERED in capitals (its first letter, S "
         "or L, decides)"},
        {"too many layers", "a layered wall has at most 7 layers"},
        {"layered wall with no layers", "the layer count of a layered wall must be 2 to 7"},
        {"fewer layers than its count",
         "the wall type lists fewer material-thickness pairs than its layer count says"},
        {"reading a wall definition",
         "the definition of the wall type used here cannot be read: a SOLID wall type takes a "
         "material name and a thickness in cm"},
        {"too many receivers",
         more_than(MAX_RECEIVERS,
                   "receivers: choose a larger separation (cm) or a smaller area")},
        {"receiver already defined",
         "a deck has one set of receivers: one RCVRPOINT, RCVRLINE or RCVRGRID line"},
        {"but not both",
         "a deck has one set of receivers: one RCVRPOINT, RCVRLINE or RCVRGRID line"},
        {"separation of the reciever",
         "the separation of the receivers (the third value, in cm) must be positive"},
        {"endpoints of the line",
         "the two end points of the receiver line are at the same place"},
        {"grid of receivers must lie",
         "the two corners of a receiver grid must share x, y or z: the grid is a rectangle "
         "in a plane across one axis (for a floor grid, give both corners the same height)"},
        {"receiver grid cannot have",
         "the two corners of the receiver grid share two coordinates: the grid has no area "
         "(for receivers along a straight line write RCVRLINE point1 point2 separation)"},
        {"too many transmitters",
         more_than(MAX_GRID_XMITTERS, "transmitter positions: choose a larger separation (cm)")},
        {"separation of the transmitter",
         "the separation of the transmitter positions (the third value, in cm) must be "
         "positive"},
        {"grid of transmit locations must",
         "the two corners of a transmitter grid must share x, y or z (for a horizontal grid, "
         "give both corners the same height)"},
        {"transmit grid cannot have",
         "the two corners of the transmitter grid are one point: give two opposite corners "
         "(two corners that share two coordinates make a straight line of positions)"},
        {"polarization unit vector",
         "the dipole's axis (three numbers from column 15) is zero: give its direction, e.g. "
         "0 0 1 for a vertical dipole"},
        {"reading the source location",
         "SOURCE_LOCATION reads the name of a POINT from column 16"},
        {"solution file name is blank",
         "IMPORT reads the solution file's name from column 17 (nothing was found there)"},
        {"cannot open the solution file",
         "the solution file named here cannot be opened: it is looked for in the directory "
         "the program was started in, by a name of at most 14 characters"},
        {"solution", "the solution file named on this line is not a valid pattern file (see "
                     "the message on standard output)"},
        {"radiated power", "the solution file named on this line is not a valid pattern file "
                           "(see the message on standard output)"},
        {"radiation pattern", "the solution file named on this line is not a valid pattern "
                              "file (see the message on standard output)"},
        {"field scale factor", "the solution file named on this line gives a zero pattern"},
        {"REFFREQ sweep", "the REFFREQ start and stop frequencies (MHz) must both be positive"},
        {"must follow the FREQUENCY",
         "ITU_MATERIAL evaluates its material at the deck's frequency: put a FREQUENCY line "
         "(MHz, positive) above this line"},
    };
    if (has(message, "frequency in the solution file")) return import_frequency();
    if (has(message, "Cannot read") || has(message, "reading input line") ||
        has(message, "reading a DEFINEWALL")) {
        return read_failure(k, line);
    }
    if (has(message, "cannot find a named point")) {
        return "no POINT line before this one defines the point " + quoted(missing_name()) +
               " (names are case-sensitive and cut to 10 characters; a point must be defined "
               "above the line that uses it)";
    }
    if (has(message, "cannot find a named material")) {
        return "no MATERIAL line before this one defines the material " +
               quoted(missing_name()) +
               " (names are case-sensitive and cut to 10 characters; a material must be "
               "defined above the line that uses it)";
    }
    if (has(message, "unknown ITU material kind")) {
        const std::vector<Token> words = tokens(line, COMMANDS[K_ITU_MATERIAL].first_column);
        return (words.size() > 1 ? quoted(words[1].text) : std::string("the kind")) +
               " is not a material of ITU-R P.2040-3; the kinds (in any case) are: " +
               ITU_MATERIALS::KIND_LIST();
    }
    if (has(message, "Wall type has not been defined")) {
        return "no WALLTYPE line before this one defines the wall type " +
               quoted(missing_name()) + " (names are case-sensitive, up to 20 characters)";
    }
    // The first line names the error; the lines after it (a deck line, values) only
    // when the first says too little.
    const std::string first_line = message.substr(0, message.find('\n'));
    for (const std::string* text : {&first_line, &message}) {
        for (const Rule& r : RULES) {
            if (has(*text, r.part)) return r.text;
        }
    }
    return "the run stopped on this line (the message is on standard output)";
}

// ---- Checks of the deck as a whole ----------------------------------------------------

int line_of(const std::vector<int>& lines, int index0) {
    return index0 >= 0 && index0 < int(lines.size()) ? lines[std::size_t(index0)] : 0;
}

const WALL_GEOMETRY& geometry_of(int wall) {
    return THE_FLOOR_PLAN::GEOM(wall);
}

bool is_floor_or_ceiling(int wall) {
    const THE_FLOOR_PLAN::State& f = THE_FLOOR_PLAN::state();
    const THE_FLOOR_PLAN::WALL_ENTRY& e = f.WALLS[std::size_t(wall - 1)];
    return e.KIND == 'S' && (e.INDEX == f.IFLOOR || e.INDEX == f.ICEILING);
}

// The axis the two corners share (the wall's normal), or -1.
int shared_axis(const WALL_GEOMETRY& g) {
    for (int a = 0; a < 3; ++a) {
        if (g.POINT1[a] == g.POINT2[a]) return a;
    }
    return -1;
}

const char* AXIS = "xyz";

// The plane axis = coordinate as one key; planes at 0 and -0 are one plane.
std::uint64_t plane_key(int axis, REAL coordinate) {
    return (std::uint64_t(axis) << 32) | std::bit_cast<std::uint32_t>(coordinate + 0.0f);
}

// Whether two panels normal to the axis overlap with a positive area in the plane's
// coordinates (rectangles that only share an edge do not).
bool rectangles_overlap(const WALL_GEOMETRY& a, const WALL_GEOMETRY& b, int axis) {
    for (int u = 0; u < 3; ++u) {
        if (u == axis) continue;
        if (std::min(a.POINT2[u], b.POINT2[u]) <= std::max(a.POINT1[u], b.POINT1[u])) {
            return false;
        }
    }
    return true;
}

// A panel parallel to another whose plane lies strictly inside the other's slab (not in
// its plane) and whose rectangle overlaps the other's: most often a window or a door put
// beside its wall's plane rather than in it. Rays then meet both panels as two surfaces a
// few centimetres apart. The panels of each orientation are sorted by plane coordinate, so
// that each panel looks only at the planes within the thickest slab of its orientation,
// leaving out its own plane (whose overlaps are the same-plane warning).
void check_panels_in_thickness() {
    const THE_FLOOR_PLAN::State& f = THE_FLOOR_PLAN::state();
    struct Plane {
        REAL coordinate;
        int wall;
    };
    std::array<std::vector<Plane>, 3> by_axis;
    std::array<REAL, 3> thickest{};
    for (int i = 1; i <= f.NUM_WALLS; ++i) {
        if (is_floor_or_ceiling(i)) continue;
        const WALL_GEOMETRY& g = geometry_of(i);
        const int axis = shared_axis(g);
        if (axis < 0 || !std::isfinite(g.POINT1[axis]) || !(g.THICKNESS > 0)) continue;
        by_axis[axis].push_back({g.POINT1[axis] + 0.0f, i});
        thickest[axis] = std::max(thickest[axis], g.THICKNESS);
    }
    const auto before = [](const Plane& a, const Plane& b) {
        return a.coordinate < b.coordinate || (a.coordinate == b.coordinate && a.wall < b.wall);
    };
    const auto below = [](const Plane& p, double c) { return p.coordinate < c; };
    const auto above = [](double c, const Plane& p) { return c < p.coordinate; };
    // The host of each wall: the first wall, in wall order, whose slab holds its plane.
    std::vector<int> host(std::size_t(f.NUM_WALLS) + 1, 0);
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<Plane>& planes = by_axis[axis];
        std::sort(planes.begin(), planes.end(), before);
        const double reach = 0.5 * double(thickest[axis]);
        for (const Plane& p : planes) {
            const WALL_GEOMETRY& a = geometry_of(p.wall);
            const double c = p.coordinate;
            // The planes within reach on either side, without this panel's own plane.
            const auto first = std::lower_bound(planes.begin(), planes.end(), c - reach, below);
            const auto own_first = std::lower_bound(planes.begin(), planes.end(), c, below);
            const auto own_last = std::upper_bound(planes.begin(), planes.end(), c, above);
            const auto last = std::upper_bound(planes.begin(), planes.end(), c + reach, above);
            int& found = host[std::size_t(p.wall)];
            const auto look = [&](auto from, auto to) {
                for (auto q = from; q != to; ++q) {
                    if (found != 0 && q->wall > found) continue;
                    const WALL_GEOMETRY& b = geometry_of(q->wall);
                    if (std::fabs(c - double(q->coordinate)) >= 0.5 * double(b.THICKNESS)) continue;
                    if (rectangles_overlap(a, b, axis)) found = q->wall;
                }
            };
            look(first, own_first);
            look(own_last, last);
        }
    }
    const State& s = state();
    for (int i = 1; i <= f.NUM_WALLS; ++i) {
        const int h = host[std::size_t(i)];
        if (h == 0) continue;
        const WALL_GEOMETRY& b = geometry_of(h);
        const int axis = shared_axis(b);
        const double offset_cm =
            std::round((double(geometry_of(i).POINT1[axis]) - double(b.POINT1[axis])) * 10000) /
            100;
        const int host_line = line_of(s.wall_line, h - 1);
        const std::string plane = std::string(1, AXIS[axis]) + " = " + number(b.POINT1[axis]);
        warn(line_of(s.wall_line, i - 1),
             "wall # " + std::to_string(i) + " lies " + number(std::fabs(offset_cm)) +
                 " cm off the plane " + plane + " of wall # " + std::to_string(h) +
                 (host_line > 0 ? " (line " + std::to_string(host_line) + ")" : std::string()) +
                 ", inside its " + number(std::round(double(b.THICKNESS) * 10000) / 100) +
                 " cm thickness, and the two overlap: rays meet them as two surfaces. A window "
                 "or door belongs in its wall's plane (" + plane + ")");
    }
}

void check_walls() {
    const THE_FLOOR_PLAN::State& f = THE_FLOOR_PLAN::state();
    const State& s = state();
    for (int i = 1; i <= f.NUM_WALLS; ++i) {
        const int line = line_of(s.wall_line, i - 1);
        const THE_FLOOR_PLAN::WALL_ENTRY& e = f.WALLS[std::size_t(i - 1)];
        if (e.KIND == 'L') {
            const LAYERED_WALL_RECORD& w = f.LAYERED_WALLS[std::size_t(e.INDEX - 1)];
            for (int k = 0; k < w.NUM_LAYERS; ++k) {
                if (w.LAYER_THICKNESS[std::size_t(k)] <= 0) {
                    warn(line, "layer " + std::to_string(k + 1) + " of this wall has a thickness "
                               "of " + number(w.LAYER_THICKNESS[std::size_t(k)] * 100) +
                               " cm; a layer must be thicker than 0");
                }
            }
        } else if (geometry_of(i).THICKNESS <= 0) {
            warn(line, "this wall has a thickness of " + number(geometry_of(i).THICKNESS * 100) +
                           " cm; a wall must be thicker than 0 (thicknesses are in cm)");
        }
    }
    // Two walls in one plane whose rectangles overlap: a ray meets both at once. Each wall
    // is compared with the earlier walls of its own plane only, so that a building of
    // thousands of walls is checked in about linear time.
    std::unordered_map<std::uint64_t, std::vector<int>> walls_of_plane;
    for (int i = 1; i <= f.NUM_WALLS; ++i) {
        if (is_floor_or_ceiling(i)) continue;
        const WALL_GEOMETRY& a = geometry_of(i);
        const int axis = shared_axis(a);
        if (axis < 0 || std::isnan(a.POINT1[axis])) continue;
        std::vector<int>& same_plane = walls_of_plane[plane_key(axis, a.POINT1[axis])];
        same_plane.push_back(i);
        for (const int j : same_plane) {
            if (j == i) break;
            const WALL_GEOMETRY& b = geometry_of(j);
            if (!rectangles_overlap(a, b, axis)) continue;
            const int other = line_of(s.wall_line, j - 1);
            warn(line_of(s.wall_line, i - 1),
                 "this wall overlaps wall # " + std::to_string(j) +
                     (other > 0 ? " (line " + std::to_string(other) + ")" : std::string()) +
                     " in the same plane " + AXIS[axis] + " = " + number(a.POINT1[axis]) +
                     ": rays reflect in and pass through both. Split the walls so that they "
                     "only meet at their edges");
            break;
        }
    }
    check_panels_in_thickness();
}

void check_materials() {
    const THE_MATERIALS::State& m = THE_MATERIALS::state();
    for (int i = 0; i < m.NUM_MATERIALS; ++i) {
        const THE_MATERIALS::MATERIAL_ENTRY& e = m.MATERIAL[std::size_t(i)];
        const int line = line_of(state().material_line, i);
        const std::string name = quoted(e.NAME.trimmed());
        if (e.EPSR < 1) {
            warn(line, "material " + name + " has a relative permittivity of " +
                           number(e.EPSR) + ", below 1 (that of free space)");
        }
        if (e.SIGMA < 0) {
            warn(line, "material " + name + " has a negative conductivity (" +
                           number(e.SIGMA * 1000) + " mS/m)");
        }
        if (e.ITU_KIND >= 0 && e.ITU_FREQ_MHZ != BASIC_PROBLEM_DATA::state().FREQ_MHZ) {
            warn(line, "material " + name + " was evaluated at " + number(e.ITU_FREQ_MHZ) +
                           " MHz, the frequency above its ITU_MATERIAL line; a later FREQUENCY "
                           "line sets " + number(BASIC_PROBLEM_DATA::state().FREQ_MHZ) +
                           " MHz, which the material does not follow. Put FREQUENCY "
                           "first");
        }
        if (e.MUR <= 0) {
            warn(line, "material " + name + " has a relative permeability of " +
                           number(e.MUR) + "; it must be positive (1 for most building "
                           "materials)");
        }
    }
}

// The material an ITU_MATERIAL line has just added, at a frequency outside the range its
// formulas were fitted over.
void check_itu_range(int line) {
    const THE_MATERIALS::State& m = THE_MATERIALS::state();
    if (m.MATERIAL.empty() || m.MATERIAL.back().ITU_KIND < 0) return;
    const THE_MATERIALS::MATERIAL_ENTRY& e = m.MATERIAL.back();
    const ITU_MATERIALS::KIND& kind = ITU_MATERIALS::KINDS[std::size_t(e.ITU_KIND)];
    const double f_ghz = double(e.ITU_FREQ_MHZ) / 1000.0;
    if (ITU_MATERIALS::IN_RANGE(kind, f_ghz)) return;
    warn(line, "material " + quoted(e.NAME.trimmed()) + ": " + std::string(kind.NAME) +
                     " is tabulated for " + number(kind.LOW_GHZ) + "-" +
                     number(kind.HIGH_GHZ) + " GHz; at " + number(f_ghz) +
                     " GHz its formulas are extrapolated (eps_r " + number(e.EPSR) +
                     ", sigma " + number(e.SIGMA) + " S/m)");
}

void check_wall_types() {
    const WALL_TYPE_DEFINITIONS::State& t = WALL_TYPE_DEFINITIONS::state();
    for (int i = 1; i < t.NUM_WALL_DEFINITIONS; ++i) {
        for (int j = 0; j < i; ++j) {
            if (!(t.DEFINED_WALLS[std::size_t(i)].NAME == t.DEFINED_WALLS[std::size_t(j)].NAME)) {
                continue;
            }
            warn(line_of(state().wall_type_line, i),
                 "the wall type " + quoted(t.DEFINED_WALLS[std::size_t(i)].NAME.trimmed()) +
                     " is already defined on line " +
                     std::to_string(line_of(state().wall_type_line, j)) +
                     " (names are cut to 20 characters); DEFINEWALL lines use the first "
                     "definition");
            break;
        }
    }
}

// The box the building's walls span (THE_FLOOR_PLAN::BUILDING_BOX); false without walls.
bool scene_box(Vec3& low, Vec3& high) {
    const std::optional<THE_FLOOR_PLAN::BOX> box = THE_FLOOR_PLAN::BUILDING_BOX();
    if (!box) return false;
    low = box->LOW;
    high = box->HIGH;
    return true;
}

// Whether the point lies inside the wall's slab (its faces excluded).
bool inside_wall(int wall, const Vec3& p) {
    const WALL_GEOMETRY& g = geometry_of(wall);
    const int axis = shared_axis(g);
    if (axis < 0 || g.THICKNESS <= 0) return false;
    if (std::fabs(p[axis] - g.POINT1[axis]) >= g.THICKNESS * 0.5f) return false;
    if (is_floor_or_ceiling(wall)) return true;
    for (int u = 0; u < 3; ++u) {
        if (u != axis && (p[u] <= g.POINT1[u] || p[u] >= g.POINT2[u])) return false;
    }
    return true;
}

std::string point_text(const Vec3& p) {
    std::ostringstream out;
    out << '(' << p.x << ", " << p.y << ", " << p.z << ')';
    return out.str();
}

// " (beyond the walls, above the ceiling or below the floor: the building spans (..) to
// (..))".
std::string outside_text(const THE_FLOOR_PLAN::BOX& box) {
    return " (beyond the walls, above the ceiling or below the floor: the building spans " +
           point_text(box.LOW) + " to " + point_text(box.HIGH) + ")";
}

// "3 of the 40 receivers lie", "the receiver lies".
std::string receivers_text(int n, int total) {
    if (total == 1) return "the receiver lies";
    return std::to_string(n) + " of the " + std::to_string(total) + " receivers lie";
}

// The grid positions of the list (numbered from 1, in order), counted on the grid line
// that made them: "3 of the 6 transmitter positions <what>".
void warn_positions_per_grid_line(const std::vector<int>& positions, const std::string& what) {
    int first = 1;  // the first position of a grid line, numbered from 1
    for (const State::GridLine& grid : state().grid_lines) {
        const int last = grid.positions_after;
        const auto from = std::lower_bound(positions.begin(), positions.end(), first);
        const auto to = std::upper_bound(positions.begin(), positions.end(), last);
        const long n = std::max<long>(to - from, 0);
        if (n > 0) {
            warn(grid.line, std::to_string(n) + " of the " + std::to_string(last - first + 1) +
                                " transmitter positions " + what);
        }
        first = last + 1;
    }
}

// A transmitter grid whose corners share two coordinates, taken as one row or one column.
void check_straight_grid(int line) {
    const TRANSMITTER_GRID::State& g = TRANSMITTER_GRID::state();
    if (g.GRID_LINES.empty() || g.GRID_LINES.back().LINE_AXIS < 0) return;
    const TRANSMITTER_GRID::GRID_LINE& grid = g.GRID_LINES.back();
    warn(line, "the corners " + quoted(g.POINT1.trimmed()) + " and " +
                   quoted(g.POINT2.trimmed()) + " share two coordinates: the " +
                   std::to_string(grid.COUNT) + " positions lie on a straight line along " +
                   AXIS[grid.LINE_AXIS] + ", taken as a grid of " + std::to_string(grid.NUMU) +
                   (grid.NUMU == 1 ? " column" : " columns") + " and " +
                   std::to_string(grid.NUMV) + (grid.NUMV == 1 ? " row" : " rows") +
                   " in the " + std::string(grid.PLANE.view()) + " plane");
}

// Several transmitter-grid lines: every position is computed, but MIF.TBL has the shape of
// the last grid only, and lays the first positions' maxima on its coordinates.
void check_several_grids() {
    const std::vector<State::GridLine>& lines = state().grid_lines;
    const TRANSMITTER_GRID::State& g = TRANSMITTER_GRID::state();
    if (lines.size() < 2) return;
    const int shown = g.NUMU * g.NUMV;
    warn(lines.back().line,
         std::to_string(lines.size()) + " transmitter-grid lines: all " +
             std::to_string(g.NUM_GRID_XMITTERS) + " positions are computed and "
             "XMITSTATS.DAT and XMITFIELDS.npy hold every one, but MIF.TBL and mif.svg "
             "describe the last grid only: they lay out the largest fields of positions 1 "
             "to " + std::to_string(shown) + " on the last grid's " + std::to_string(g.NUMU) +
             " x " + std::to_string(g.NUMV) + " coordinates");
}

void check_transmitter() {
    const int line = state().last_line[K_SOURCE_LOCAT];
    if (line == 0) return;
    const Vec3 tx = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    Vec3 low, high;
    if (scene_box(low, high)) {
        for (int a = 0; a < 3; ++a) {
            if (tx[a] < low[a] || tx[a] > high[a]) {
                warn(line, "the transmitter " + point_text(tx) + " is outside the building: "
                           "the walls span " + point_text(low) + " to " + point_text(high));
                break;
            }
        }
    }
    for (int i = 1; i <= THE_FLOOR_PLAN::state().NUM_WALLS; ++i) {
        if (inside_wall(i, tx)) {
            const int wall_line = line_of(state().wall_line, i - 1);
            warn(line, "the transmitter " + point_text(tx) + " is inside wall # " +
                           std::to_string(i) +
                           (wall_line > 0 ? " (line " + std::to_string(wall_line) + ")"
                                          : std::string()) +
                           ": move it out of the wall's thickness");
            break;
        }
    }
}

// A FREQUENCY line just read whose value looks like GHz: said at once, since an IMPORT or
// ITU_MATERIAL line below it may stop the run or use it.
void check_frequency_unit(int line) {
    const double f = BASIC_PROBLEM_DATA::state().FREQ_MHZ;
    if (!(f > 0 && f < PROBABLY_GHZ_BELOW_MHZ)) return;
    warn(line, "FREQUENCY " + number(f) + ": the frequency is in MHz; did you mean " +
                   number(f * 1000) + "?");
}

// Above this threshold (dB) the image tree of an ordinary building outgrows any memory.
constexpr double STEEP_THRESHOLD = 40;

// How the tree grows with the threshold, in numbers measured on examples/office.wvi (14
// walls): 9,103 images at 20 dB, 198,788 (26 MB) at 25 dB, a factor 1.85 for every dB.
std::string steep_threshold(double threshold) {
    constexpr double IMAGES_AT_25_DB = 198788, BYTES_PER_IMAGE = 26e6 / 198788, PER_DB = 1.85;
    const double log_images = std::log10(IMAGES_AT_25_DB) + (threshold - 25) * std::log10(PER_DB);
    const double log_bytes = log_images + std::log10(BYTES_PER_IMAGE);
    // 10^l with two significant digits (1.8e+09), or as a power of ten when it is huge.
    auto power_of_ten = [](double l) {
        if (l >= 15) return "10^" + std::to_string(int(std::floor(l)));
        const double unit = std::pow(10.0, std::floor(l) - 1);
        return number(std::round(std::pow(10.0, l) / unit) * unit);
    };
    return "a threshold of " + number(threshold) +
           " dB lets rays travel " + power_of_ten(threshold / 20) +
           " m: the image tree about doubles with every dB (on examples/office.wvi, 14 walls: "
           "9,103 images at 20 dB, 198,788 and 26 MB at 25 dB, 1.85 times more for each dB "
           "above), so expect some " + power_of_ten(log_images) + " images and " +
           power_of_ten(log_bytes - 9) + " GB on a building like it; PRUNE_BELOW_CUTOFF keeps "
           "only the paths that can reach the cutoff, and wavix --check --level X names the "
           "threshold a planning level of X dBm needs and sizes the tree at it";
}

// Whether every wall's material is passive (sigma >= 0; mu_r > 0 in a layered wall, the
// only walls that use it): what the field bound of PRUNE_BELOW_CUTOFF needs.
bool passive_walls() {
    const THE_FLOOR_PLAN::State& f = THE_FLOOR_PLAN::state();
    for (const SOLID_WALL_RECORD& w : f.SOLID_WALLS) {
        if (w.SIGMA < 0) return false;
    }
    for (const LAYERED_WALL_RECORD& w : f.LAYERED_WALLS) {
        for (int k = 0; k < std::clamp(w.NUM_LAYERS, 0, MAX_LAYERS); ++k) {
            if (w.LAYER_SIGMA[k] < 0 || !(w.LAYER_MUR[k] > 0)) return false;
        }
    }
    return true;
}

void check_run_settings() {
    const State& s = state();
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    const int f = s.last_line[K_FREQUENCY];
    // A frequency that looks like GHz is warned on its own line as it is read.
    const bool ghz = basic.FREQ_MHZ > 0 && basic.FREQ_MHZ < PROBABLY_GHZ_BELOW_MHZ;
    if (f > 0 && !ghz && (basic.FREQ_MHZ < 30 || basic.FREQ_MHZ > 100000)) {
        warn(f, "the frequency is " + number(basic.FREQ_MHZ) +
                    " MHz, outside 30 MHz to 100 GHz: frequencies are written in MHz (2.4 GHz "
                    "is FREQUENCY 2400)");
    }
    const int p = s.last_line[K_SOURCE_POWER];
    if (p > 0 && SOURCE_BASE_CLASS::state().SOURCE_POWER < 0) {
        warn(p, "the radiated power is negative; it is written in mW");
    }
    if (basic.GEOMETRY_FLAG == 'Y') return;
    if (p > 0 && SOURCE_BASE_CLASS::state().SOURCE_POWER == 0) {
        warn(p, "the radiated power is 0 mW, so every field is zero; the power is written in mW "
                "(e.g. SOURCE_POWER 100)");
    }
    const int t = s.last_line[K_ETHRESHOLD];
    // The growth of the exact tree; a pruned tree grows far slower (the check sizes it).
    if (t > 0 && basic.ETHRESHOLD > STEEP_THRESHOLD && s.last_line[K_PRUNE_BELOW_CUTOFF] == 0) {
        warn(t, steep_threshold(basic.ETHRESHOLD));
    }
    if (p == 0) {
        warn(0, "no SOURCE_POWER line: the radiated power is 0 mW and every field is zero. "
                "Add e.g. SOURCE_POWER 100 (mW)");
    }
    if (s.last_line[K_ETHRESHOLD] == 0) {
        warn(0, "no ETHRESHOLD line: the threshold is 0 dB below the isotropic level, so only "
                "rays shorter than about 1 m count and few reflections are found. Add e.g. "
                "ETHRESHOLD 20 (dB)");
    }
    const int prune = s.last_line[K_PRUNE_BELOW_CUTOFF];
    if (prune > 0 && !passive_walls()) {
        warn(prune, "PRUNE_BELOW_CUTOFF is ignored: a wall's material has sigma < 0 or mu_r <= 0, "
                    "so no bound of the field holds and the exact tree is built");
    }
    if (s.last_line[K_SOURCE_LOCAT] == 0 && TRANSMITTER_GRID::state().XMIT_GRID_FLAG == 0) {
        warn(0, "no SOURCE_LOCATION line: the transmitter stands at (0, 0, 0). Add a POINT and "
                "SOURCE_LOCATION name");
    }
}

// A result too large for its field. In the drawing, the points' extent fills the sheet, so
// a wall much thicker than the building is drawn far off it: that wall is named.
void explain_overflow(bool drawing) {
    const State& s = state();
    Vec3 low, high;
    if (drawing && scene_box(low, high)) {
        const double extent = std::max(double(high.x) - low.x, double(high.y) - low.y);
        int thickest = 0;
        for (int i = 1; i <= THE_FLOOR_PLAN::state().NUM_WALLS; ++i) {
            if (thickest == 0 || geometry_of(i).THICKNESS > geometry_of(thickest).THICKNESS) {
                thickest = i;
            }
        }
        if (thickest > 0 && geometry_of(thickest).THICKNESS > 100 * extent) {
            explain(line_of(s.wall_line, thickest - 1),
                    "this wall is " + number(geometry_of(thickest).THICKNESS * 100.0) +
                        " cm thick, far more than the building (" + number(extent) +
                        " m): the drawing cannot show it. Thicknesses are in cm");
            return;
        }
    }
    // Coordinates are written with two or three decimals in ten columns: a point a million
    // metres out does not fit.
    const THE_POINTS::State& points = THE_POINTS::state();
    int farthest = -1;
    float far = 0;
    for (int i = 0; i < points.NUM_POINTS && i < int(points.XYZPOINT.size()); ++i) {
        const Vec3& p = points.XYZPOINT[std::size_t(i)].XYZ;
        const float m = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        if (m > far) {
            far = m;
            farthest = i;
        }
    }
    if (!drawing && farthest >= 0 && far >= 1e5f) {
        const THE_POINTS::POINT_ENTRY& p = points.XYZPOINT[std::size_t(farthest)];
        explain(line_of(s.point_line, farthest),
                "the point " + quoted(p.NAME.trimmed()) + " at " + point_text(p.XYZ) +
                    " lies too far out: the result files write coordinates in ten columns "
                    "with two or three decimals, which hold less than 100 km on the negative "
                    "side and 1000 km on the positive one. Keep the points near the building");
        return;
    }
    explain(0, "a number of the results is too large for the columns its record gives it "
               "(or is not a number), so it cannot be written; the deck's values lead to it: "
               "look for a very large coordinate, thickness, power or threshold");
}

// The window of an image could not be found: a plane seen from an image so far away that,
// in single precision, the rays to its corners run parallel to it. The transmitter (where
// the tree starts) is the usual cause.
void explain_failed_window() {
    const State& s = state();
    const bool grid = TRANSMITTER_GRID::state().XMIT_GRID_FLAG == 1;
    const int line = grid ? std::max(s.last_line[K_XMITGRID], s.last_line[K_XMIT_GRID])
                          : s.last_line[K_SOURCE_LOCAT];
    const Vec3 tx = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    Vec3 low, high;
    const std::string what = std::string(grid ? "the transmitter position " : "the transmitter ") +
                             point_text(tx);
    if (scene_box(low, high)) {
        double outside = 0, size = 0;
        for (int a = 0; a < 3; ++a) {
            outside = std::max({outside, double(low[a]) - tx[a], double(tx[a]) - high[a]});
            size = std::max(size, double(high[a]) - low[a]);
        }
        if (outside > 0) {
            explain(line, "the image tree cannot be built: " + what + " lies " +
                              number(outside) + " m outside the walls, which span " +
                              point_text(low) + " to " + point_text(high) + " (" +
                              number(size) + " m). Seen from that far, in single precision, "
                              "the rays to a wall's corners run parallel to the wall, and the "
                              "part of the wall an image lights cannot be found. Place the "
                              "transmitter in or near the building");
            return;
        }
    }
    explain(line, "the image tree cannot be built: the part of a wall that an image of " + what +
                      " lights cannot be found in single precision (a wall far larger than its "
                      "distance from the transmitter, or coordinates far from the origin)");
}

}  // namespace

// ---- Public ---------------------------------------------------------------------------

void set_stream(std::ostream* s) {
    settings().stream = s ? s : &std::cerr;
}

std::ostream& stream() {
    return *settings().stream;
}

void set_quiet(bool q) {
    settings().quiet = q;
}

bool quiet() {
    return settings().quiet;
}

void reset() {
    state() = State{};
}

int LINE_OF_COMMAND(int k) {
    const auto& lines = state().last_line;
    return k >= 0 && std::size_t(k) < lines.size() ? lines[std::size_t(k)] : 0;
}

void EXPLAIN(int line, const std::string& text) {
    explain(line, text);
}

int WARNINGS() {
    return state().warnings;
}

void NOTE(std::string_view text) {
    stream() << "wavix: " << text << '\n';
    stream().flush();
}

void START_DECK(const std::string& path) {
    state().path = path;
}

void BYTE_ORDER_MARK_REMOVED() {
    state().byte_order_mark = true;
}

void BEFORE_LINE(const DeckLine& line, int number, std::string_view beyond) {
    State& s = state();
    if (number == 1 && s.byte_order_mark) {
        warn(1, "the deck begins with a UTF-8 byte-order mark (invisible in most editors); it "
                "was removed before the first line was read. Save the deck without it");
    }
    s.before = counts_now();
    const std::string_view text = line.trimmed();
    const int k = THE_INPUT_FILE::MATCHING_KEYWORD(line);
    if (k >= 0) {
        check_matched(k, text, number, beyond);
    } else {
        check_unmatched(text, number);
    }
}

void AFTER_LINE(const DeckLine& line, int number) {
    State& s = state();
    s.lines = number;
    const int k = THE_INPUT_FILE::MATCHING_KEYWORD(line);
    if (k >= 0) s.last_line[std::size_t(k)] = number;
    if (k == K_ITU_MATERIAL) check_itu_range(number);
    if (k == K_FREQUENCY) check_frequency_unit(number);
    if (k == K_XMITGRID || k == K_XMIT_GRID) {
        s.grid_lines.push_back({number, TRANSMITTER_GRID::state().NUM_GRID_XMITTERS});
        check_straight_grid(number);
    }
    const Counts now = counts_now();
    s.wall_line.resize(std::size_t(now.walls), number);
    s.point_line.resize(std::size_t(now.points), number);
    s.material_line.resize(std::size_t(now.materials), number);
    s.wall_type_line.resize(std::size_t(now.wall_types), number);
}

void EXPLAIN_FATAL_ON_LINE(const DeckLine& line, int number) {
    summarise_alike_warnings();
    const int k = THE_INPUT_FILE::MATCHING_KEYWORD(line);
    explain(number, explanation(fatal_message(), k, line.trimmed()));
}

void EXPLAIN_UNOPENED_DECK(const std::string& given, const Name14& completed) {
    if (given.empty()) {
        NOTE("cannot open the deck " + quoted(completed.trimmed()) +
             " (at the prompt a name has at most 14 characters and is looked for in the "
             "current directory; a longer name or a path can be given on the command line)");
    } else {
        NOTE("cannot open the deck " + quoted(given) + " (no such readable file)");
    }
}

void EXPLAIN_UNREADABLE_DECK(int number, const std::string& why) {
    summarise_alike_warnings();
    explain(number, why);
}

void CHECK_DECK() {
    State& s = state();
    s.deck_read = true;
    check_run_settings();
    check_materials();
    check_wall_types();
    check_walls();
    check_transmitter();
    check_several_grids();
    summarise_alike_warnings();
}

void WARN_MISPLACED_POSITIONS() {
    const TRANSMITTER_GRID::State& g = TRANSMITTER_GRID::state();
    warn_positions_per_grid_line(g.POSITIONS_INSIDE_WALLS, "lie inside walls");
    if (const std::optional<THE_FLOOR_PLAN::BOX> box = THE_FLOOR_PLAN::BUILDING_BOX()) {
        warn_positions_per_grid_line(g.POSITIONS_OUTSIDE_BUILDING,
                                     "lie outside the building" + outside_text(*box));
    }
    summarise_alike_warnings();
}

void WARN_MISPLACED_RECEIVERS() {
    const State& s = state();
    const THE_RECEIVERS::State& r = THE_RECEIVERS::state();
    const int line = std::max({s.last_line[K_RCVRPOINT], s.last_line[K_RCVRLINE],
                               s.last_line[K_RCVRGRID]});
    const std::optional<THE_FLOOR_PLAN::BOX> box = THE_FLOOR_PLAN::BUILDING_BOX();
    if (box && r.RECEIVERS_OUTSIDE_BUILDING > 0) {
        warn(line, receivers_text(r.RECEIVERS_OUTSIDE_BUILDING, r.NUM_RECEIVERS) +
                       " outside the building" + outside_text(*box));
    }
    if (r.RECEIVERS_INSIDE_SLAB > 0) {
        warn(line, receivers_text(r.RECEIVERS_INSIDE_SLAB, r.NUM_RECEIVERS) +
                       " inside a floor, a ceiling or another horizontal panel (its faces "
                       "included), so " + (r.NUM_RECEIVERS == 1 ? "it gets" : "they get") +
                       " no field: put receivers between the floor's upper face and the "
                       "ceiling, e.g. 1.2 m above the floor");
    }
    summarise_alike_warnings();
}

void SUMMARY() {
    if (quiet()) return;
    const State& s = state();
    const THE_FLOOR_PLAN::State& f = THE_FLOOR_PLAN::state();
    const BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    std::ostream& out = stream();
    const int solid = f.NUM_SOLID_WALLS - (f.IFLOOR ? 1 : 0) - (f.ICEILING ? 1 : 0);
    out << s.path << ": read " << s.lines << " lines: " << THE_POINTS::state().NUM_POINTS
        << " points, " << THE_MATERIALS::state().NUM_MATERIALS << " materials, "
        << WALL_TYPE_DEFINITIONS::state().NUM_WALL_DEFINITIONS << " wall types\n";
    out << "  walls: " << f.NUM_WALLS << " (" << solid << " solid, " << f.NUM_LAYERED_WALLS
        << " layered" << (f.IFLOOR ? ", a floor" : "") << (f.ICEILING ? ", a ceiling" : "")
        << ")\n";
    const THE_RECEIVERS::State& r = THE_RECEIVERS::state();
    static const char* KIND[] = {"none", "a line", "a grid", "a point"};
    out << "  receivers: " << r.NUM_RECEIVERS << " ("
        << KIND[std::clamp(r.IRCVR_SEMAPHORE, 0, 3)] << ")";
    const TRANSMITTER_GRID::State& g = TRANSMITTER_GRID::state();
    if (g.XMIT_GRID_FLAG == 1) {
        out << "; transmitter positions: " << g.NUM_GRID_XMITTERS << " (a grid)\n";
    } else {
        out << "; transmitter: " << point_text(SOURCE_BASE_CLASS::state().SOURCE_LOCATION)
            << "\n";
    }
    out << "  frequency: " << number(basic.FREQ_MHZ) << " MHz";
    if (basic.FREQ_MHZ > 0) out << " (wavelength " << number(299.792458 / basic.FREQ_MHZ) << " m)";
    out << "\n";
    // A ray is kept while its field, spreading as 1/r from the isotropic level at 1 m,
    // stays above the cutoff: path lengths up to 10^(threshold/20) m before wall losses.
    const double reach = std::pow(10.0, basic.ETHRESHOLD / 20.0);
    out << "  threshold: " << number(basic.ETHRESHOLD) << " dB: rays are followed up to about "
        << number(std::round(reach * 10) / 10)
        << " m of path before wall losses; every 5 dB more lets them go 1.8 times farther "
           "and multiplies the images (wavix --check counts them)\n";
    out.flush();
}

void EXPLAIN_FATAL_AFTER_DECK() {
    const State& s = state();
    if (!s.deck_read) return;
    const std::string message = fatal_message();
    const THE_FLOOR_PLAN::State& f = THE_FLOOR_PLAN::state();
    if (has(message, "INITIALIZE_WALL_GEOMETRY")) {
        for (int i = 1; i <= f.NUM_WALLS; ++i) {
            if (shared_axis(geometry_of(i)) >= 0) continue;
            explain(line_of(s.wall_line, i - 1),
                    "the two corners of this wall differ in all three coordinates: walls are "
                    "axis-aligned rectangles, so the corners must share x (a wall across x), "
                    "y (a wall across y) or z (a horizontal panel)");
            return;
        }
    }
    const std::size_t hash = message.find("wall # ");
    if (hash != std::string::npos && (has(message, "floor") || has(message, "ceiling"))) {
        const int i = std::atoi(message.c_str() + hash + 7);
        const std::string where =
            has(message, "floor")
                ? "below z = 0, the upper face of the floor (walls stand on the floor at z = 0)"
                : "above z = " + number(f.CEILING_HEIGHT) +
                      ", the lower face of the ceiling (the CEILING line's height)";
        explain(line_of(s.wall_line, i - 1), "this wall (wall # " + std::to_string(i) +
                                                 ") reaches " + where);
        return;
    }
    if (has(message, "frequency must be positive")) {
        const int line = s.last_line[K_FREQUENCY];
        if (line > 0) {
            explain(line, "the frequency must be positive (MHz)");
        } else {
            explain(0, "the deck has no FREQUENCY line: add e.g. FREQUENCY 2400 (MHz)");
        }
        return;
    }
    if (has(message, "no source has been defined")) {
        explain(0, "the deck has no DIPOLE or IMPORT line, so there is no antenna: add e.g. "
                   "DIPOLE        0 0 1");
        return;
    }
    if (has(message, "please define some")) {
        explain(0, "the deck has no receivers: add a RCVRPOINT, RCVRLINE or RCVRGRID line");
        return;
    }
    if (has(message, "FIND_INTERSECTION")) {
        explain_failed_window();
        return;
    }
    if (has(message, "does not fit its field")) {
        explain_overflow(has(message, "PLAN.LAB"));
        return;
    }
    if (has(message, "out of memory") || has(message, "run out of memory")) {
        const int line = s.last_line[K_ETHRESHOLD];
        explain(line, "the image tree outgrew the memory: a lower ETHRESHOLD (fewer dB) keeps "
                      "fewer images; wavix --check sizes the tree before a run");
    }
}

}  // namespace DECK_DIAGNOSTICS

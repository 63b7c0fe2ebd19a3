#include "driver/deck_value_checks.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/basic_problem_data.h"
#include "driver/deck_commands.h"
#include "driver/deck_report.h"
#include "driver/input_file.h"
#include "images/image_tree.h"
#include "scene/itu_materials.h"
#include "scene/points.h"
#include "scene/wall.h"
#include "sources/sources.h"

namespace DECK_DIAGNOSTICS {

using namespace DECK_COMMANDS;

namespace {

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

}  // namespace

// ---- A line as its command reads it ----------------------------------------------------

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

// ---- Values in their units -------------------------------------------------------------

// A FREQUENCY line just read whose value looks like GHz: said at once, since an IMPORT or
// ITU_MATERIAL line below it may stop the run or use it.
void check_frequency_unit(int line) {
    const double f = BASIC_PROBLEM_DATA::state().FREQ_MHZ;
    if (!(f > 0 && f < PROBABLY_GHZ_BELOW_MHZ)) return;
    warn(line, "FREQUENCY " + number(f) + ": the frequency is in MHz; did you mean " +
                   number(f * 1000) + "?");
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

// A frequency outside radio's usual range, and a negative power: most often a unit
// mistaken.
void check_frequency_and_power() {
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

}  // namespace DECK_DIAGNOSTICS

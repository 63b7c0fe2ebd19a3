// Plain explanations of fatal stops: the fatal message the run stopped with, read back from
// the console, explained on the deck line that caused it (a line the reader stopped on, or
// the line of the wall, point, transmitter or threshold behind a stop after the deck).
#include "driver/deck_diagnostics.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/basic_problem_data.h"
#include "driver/deck_commands.h"
#include "driver/deck_geometry_checks.h"
#include "driver/deck_report.h"
#include "driver/deck_value_checks.h"
#include "io/console.h"
#include "results/receivers.h"
#include "results/transmitter_grid.h"
#include "scene/floor_plan.h"
#include "scene/itu_materials.h"
#include "scene/points.h"
#include "scene/wall.h"
#include "sources/sources.h"

namespace DECK_DIAGNOSTICS {

using namespace DECK_COMMANDS;

namespace {

// The fatal message the run stopped with: its lines, from the last one that announces an
// error on.
std::string fatal_message() {
    const auto& recent = CONSOLE::console().recent_lines();
    // Starting at the end means that without any announcing line the loop below adds nothing and
    // the message is empty.
    auto first = recent.end();
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        // "atal" matches both "Fatal" and "fatal". The scan does not stop at a match, so a later
        // announcement replaces an earlier one.
        if (it->find("atal") != std::string::npos || it->find("Error") != std::string::npos) {
            first = it;
        }
    }
    // Each line keeps a newline at its end, which explanation() relies on to separate the first
    // line from the rest.
    std::string message;
    for (auto it = first; it != recent.end(); ++it) message += *it + "\n";
    return message;
}

// Strips spaces only, not tabs, from both ends. Text made up of spaces gives an empty string; the
// early return also keeps npos out of the substr arithmetic.
std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text after "Cannot find: " in the recent lines (the missing name).
std::string missing_name() {
    const auto& recent = CONSOLE::console().recent_lines();
    // Searches from the newest line back, so that a name reported earlier in the run is not taken
    // for the one behind this stop.
    for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
        const std::size_t p = it->find("Cannot find: ");
        // 13 is the length of "Cannot find: ", and 10 below is that of "Wall type=", the form used
        // for an undefined wall type. Both must change together with their texts.
        if (p != std::string::npos) return trim(it->substr(p + 13));
        const std::size_t q = it->find("Wall type=");
        if (q != std::string::npos) return trim(it->substr(q + 10));
    }
    return {};
}

// A case-sensitive search, so the fragments looked for must match the console's messages letter
// for letter, unusual spellings included.
bool has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// Builds the text from the command's entry in COMMANDS, its word and its syntax, and adds a hint
// when the values start too far left.
std::string read_failure(int k, std::string_view line) {
    // Tested before the table is used: a negative k cast to size_t would index far beyond
    // COMMANDS.
    if (k < 0) return "a value of this line cannot be read";
    const Command& c = COMMANDS[std::size_t(k)];
    std::string text = "the values of this " + std::string(c.word) +
                       " line cannot be read (a missing value, or text where a number "
                       "belongs). Write: " + std::string(c.syntax);
    // Starts at the column just after the keyword, not at the command's first value column, so
    // that values placed too early are found too. After a six-letter keyword the search starts in
    // column 7.
    const std::vector<Token> all = tokens(line, int(first_word(line).size()) + 1);
    // A first_column of 0 gives no column to compare with. Otherwise, if values belong from column
    // 15 on and the first one is found in column 10, the hint names both columns.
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
    // A token counts if it starts at or before the last column, even when it runs past it.
    for (std::size_t i = 0; i < t.size() && t[i].column <= c.last_column; ++i) {
        // The entry in values tells what the i-th token is: 'I' a count, 'R' a real number. Tokens
        // beyond the list are treated as '+', which may be a number or a name; other kinds are
        // skipped.
        const char kind = i < c.values.size() ? c.values[i] : '+';
        if (kind != 'R' && kind != 'I' && kind != '+') continue;
        const std::string& word = t[i].text;
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // strtod has to use up the whole word. Something like "12cm" is not a number here and is
        // left to the other explanations.
        if (word.empty() || end != word.c_str() + word.size()) continue;
        // Catches more than the words inf and nan: a decimal such as 1e999 overflows even double
        // precision, and strtod returns infinity for it.
        if (!std::isfinite(value)) {
            if (kind == '+') continue;  // perhaps a name
            return quoted(word) + " in column " + std::to_string(t[i].column) +
                   " is not a number WAVIX can compute with: write a finite number";
        }
        // Compared in double, which holds both limits exactly, so the test itself cannot overflow.
        // A count of 3000000000 exceeds INT_MAX (2147483647), and 1e39 exceeds FLT_MAX.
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

// An IMPORT whose solution file is for another frequency than the deck's: most often a
// FREQUENCY line written in GHz, which the solution file is not to blame for.
std::string import_frequency() {
    const double deck = BASIC_PROBLEM_DATA::state().FREQ_MHZ;
    const double file = IMPORTED_SOURCE_CLASS::state().FILE_FREQUENCY;
    // Written as a negation so that a NaN also lands here. It has to come before the GHz test,
    // which an unset frequency of 0 would otherwise pass, leading to the advice to write FREQUENCY
    // 0.
    if (!(deck > 0)) {
        return "the solution file is for " + number(file) + " MHz, but no FREQUENCY line above "
               "this one gives the deck's frequency: put FREQUENCY (MHz) before IMPORT";
    }
    // A deck frequency this low is taken for GHz. For 2.4 the text proposes FREQUENCY 2400, the
    // same number times 1000.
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
    // Comes before any matching of the message, because a value out of range can surface as an
    // ordinary read error, and naming the value and its column says more.
    const std::string range = out_of_range_value(k, line);
    if (!range.empty()) return range;
    // A fragment of a fatal message and the explanation given when it is found. The table is
    // searched in order and the first match wins, so a specific fragment must stand before a
    // general one: "cannot open the solution file" before plain "solution".
    struct Rule {
        std::string_view part;
        std::string text;
    };
    // Puts the actual capacity constant into the text, so the explanation follows when a limit is
    // changed.
    const auto more_than = [](int capacity, std::string_view what) {
        return "more than " + std::to_string(capacity) + " " + std::string(what);
    };
    // Built on the first call and kept for the later ones, so no text here may depend on the deck
    // line or on the current run. Explanations that quote a name or a value are made by the tests
    // below the table.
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
    // Has to be tested before the table is searched, where the general fragment "solution" would
    // match this message and call the file invalid.
    if (has(message, "frequency in the solution file")) return import_frequency();
    if (has(message, "Cannot read") || has(message, "reading input line") ||
        has(message, "reading a DEFINEWALL")) {
        return read_failure(k, line);
    }
    // The fatal text does not have to hold the name itself: missing_name() looks it up in the
    // console's recent lines. The same holds for materials and wall types below.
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
        // The kind is the second word from the first value column on. A line with fewer words has
        // no kind to quote, so "the kind" stands in its place.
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
    // Tries every rule on the first line before any rule on the whole message. Otherwise a word in
    // an echoed deck line, such as "solution" in a name, could select a rule that stands earlier
    // in the table than the right one.
    for (const std::string* text : {&first_line, &message}) {
        for (const Rule& r : RULES) {
            if (has(*text, r.part)) return r.text;
        }
    }
    // Reached when no rule matches, so a new fatal message still gets its deck line named even
    // before it has a rule.
    return "the run stopped on this line (the message is on standard output)";
}

// A result too large for its field. In the drawing, the points' extent fills the sheet, so
// a wall much thicker than the building is drawn far off it: that wall is named.
void explain_overflow(bool drawing) {
    // Looks for a cause in turn: for the drawing a wall of extreme thickness, for the other
    // outputs a point far out, and failing these a general text for the deck as a whole.
    const State& s = state();
    Vec3 low, high;
    if (drawing && scene_box(low, high)) {
        // Only x and y count, as the drawing is a plan seen from above; the height of the building
        // plays no part.
        const double extent = std::max(double(high.x) - low.x, double(high.y) - low.y);
        // Walls are numbered from 1 here, so 0 can mean that none has been found. The line records
        // count from 0, hence the thickest - 1 below.
        int thickest = 0;
        for (int i = 1; i <= THE_FLOOR_PLAN::state().NUM_WALLS; ++i) {
            if (thickest == 0 || geometry_of(i).THICKNESS > geometry_of(thickest).THICKNESS) {
                thickest = i;
            }
        }
        // Both sides are in metres. For a building 10 m across, a wall is named only when it is
        // more than 1000 m thick, which is 100000 on a deck line in cm.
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
    // Stays -1 when there are no points or all of them lie at the origin, because far starts at 0
    // and only a larger value replaces it.
    int farthest = -1;
    float far = 0;
    // Bounded by the count and by the size of the array, so the index stays inside the array even
    // if the two disagree.
    for (int i = 0; i < points.NUM_POINTS && i < int(points.XYZPOINT.size()); ++i) {
        const Vec3& p = points.XYZPOINT[std::size_t(i)].XYZ;
        // The largest single coordinate, not the distance from the origin, since each coordinate
        // is written in a field of its own.
        const float m = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        if (m > far) {
            far = m;
            farthest = i;
        }
    }
    // The limit is that of the negative side: with three decimals -99999.999 just fills ten
    // columns and -100000.000 needs eleven. On the positive side 999999.999 still fits.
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
    // Chooses between two texts: with the transmitter outside the box of the scene, its distance
    // is the explanation; otherwise, or when there is no box, a general one is given.
    const State& s = state();
    const bool grid = TRANSMITTER_GRID::state().XMIT_GRID_FLAG == 1;
    // The grid keyword has two spellings with separate records. The larger number is the later
    // line, and a spelling that was not used counts as 0.
    const int line = grid ? std::max(s.last_line[K_XMITGRID], s.last_line[K_XMIT_GRID])
                          : s.last_line[K_SOURCE_LOCAT];
    const Vec3 tx = SOURCE_BASE_CLASS::state().SOURCE_LOCATION;
    Vec3 low, high;
    const std::string what = std::string(grid ? "the transmitter position " : "the transmitter ") +
                             point_text(tx);
    if (scene_box(low, high)) {
        double outside = 0, size = 0;
        for (int a = 0; a < 3; ++a) {
            // On each axis one of the two differences is positive only when the transmitter is
            // beyond that side. With walls from 0 to 10 m in x and the transmitter at x = 5000,
            // they are -5000 and 4990, so outside becomes 4990. It is the largest overshoot along
            // one axis, not a straight-line distance.
            outside = std::max({outside, double(low[a]) - tx[a], double(tx[a]) - high[a]});
            size = std::max(size, double(high[a]) - low[a]);
        }
        // Inside the box, or exactly on its edge, outside is still 0 and the general text below is
        // used.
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

// For a stop while the deck is being read. The summary of alike warnings is written here first,
// since CHECK_DECK, which writes it after a complete read, is not reached. The keyword is then
// matched again to find the command's table entry.
void EXPLAIN_FATAL_ON_LINE(const DeckLine& line, int number) {
    summarise_alike_warnings();
    const int k = THE_INPUT_FILE::MATCHING_KEYWORD(line);
    explain(number, explanation(fatal_message(), k, line.trimmed()));
}

void EXPLAIN_UNOPENED_DECK(const std::string& given, const Name14& completed) {
    // An empty given name means the name was typed at the prompt, so the completed name is quoted
    // along with the prompt's restrictions. A name from the command line is quoted as it was
    // given.
    if (given.empty()) {
        NOTE("cannot open the deck " + quoted(completed.trimmed()) +
             " (at the prompt a name has at most 14 characters and is looked for in the "
             "current directory; a longer name or a path can be given on the command line)");
    } else {
        NOTE("cannot open the deck " + quoted(given) + " (no such readable file)");
    }
}

// The reason comes from the caller, so the console is not searched for a fatal message as it is
// for a stop on a command.
void EXPLAIN_UNREADABLE_DECK(int number, const std::string& why) {
    summarise_alike_warnings();
    explain(number, why);
}

// Matches the fatal message against known causes one after another and returns at the first that
// applies. When none does, nothing is written, and the message on the console stands alone.
void EXPLAIN_FATAL_AFTER_DECK() {
    const State& s = state();
    // A stop during reading belongs to EXPLAIN_FATAL_ON_LINE; without this return it could be
    // explained twice.
    if (!s.deck_read) return;
    const std::string message = fatal_message();
    const THE_FLOOR_PLAN::State& f = THE_FLOOR_PLAN::state();
    if (has(message, "INITIALIZE_WALL_GEOMETRY")) {
        // The message is not asked for the wall's number: the walls are tested again, and the
        // first whose corners share no coordinate is named. If every wall passes, the search for a
        // cause goes on below.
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
    // A wall number alone is not enough: the message must also mention the floor or the ceiling,
    // which decides the text. If it mentions both, the floor is chosen.
    if (hash != std::string::npos && (has(message, "floor") || has(message, "ceiling"))) {
        // 7 is the length of "wall # ". atoi stops at the first character that is not a digit, so
        // "wall # 12 reaches" gives 12, whose line is in entry 11.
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
        // One message has two causes. A recorded line means that its value is zero or negative; 0
        // means that the deck has no FREQUENCY line and the frequency was never set.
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
        // The name PLAN.LAB in the message tells that the drawing was being written, which makes
        // explain_overflow look at wall thickness instead of distant points.
        explain_overflow(has(message, "PLAN.LAB"));
        return;
    }
    if (has(message, "out of memory") || has(message, "run out of memory")) {
        // Without an ETHRESHOLD line this is 0, and the advice is given for the deck as a whole.
        const int line = s.last_line[K_ETHRESHOLD];
        explain(line, "the image tree outgrew the memory: a lower ETHRESHOLD (fewer dB) keeps "
                      "fewer images; wavix --check sizes the tree before a run");
    }
}

}  // namespace DECK_DIAGNOSTICS

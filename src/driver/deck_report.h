// The shared part of the deck diagnostics: what is known of the deck while it is read (the
// line of every entry and of every command) and the reporting of a line on the diagnostics'
// stream ("deck.wvi:12: warning: ..."), with warnings of one kind counted rather than
// repeated. The files of the diagnostics use it; other code includes deck_diagnostics.h.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/vector_operations.h"
#include "driver/input_file.h"

namespace DECK_DIAGNOSTICS {

// Of each kind of warning, only the first MAX_ALIKE are written; the others are counted.
constexpr int MAX_ALIKE = 20;

struct State {
    std::string path;  // the deck as opened
    int lines = 0;
    int warnings = 0;
    bool deck_read = false;
    bool byte_order_mark = false;
    // Line of each entry, by its 0-based position in its table.
    std::vector<int> wall_line, point_line, material_line, wall_type_line;
    // The line of the last command of each keyword (0: none in the deck).
    std::array<int, THE_INPUT_FILE::NUM_KEYWORDS> last_line{};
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

// The deck of this run (reset() starts it afresh).
State& state();

// A warning on the deck line (0: the deck as a whole), counted in WARNINGS().
void warn(int line, const std::string& text);
// One line for each kind of warning that came more than MAX_ALIKE times.
void summarise_alike_warnings();
// A fatal stop explained, on the deck line (0: the deck as a whole).
void explain(int line, const std::string& text);

// The line of the entry at the 0-based index of a table of lines; 0 when there is none.
int line_of(const std::vector<int>& lines, int index0);

// Words of the messages: 'text', a number as the stream writes it, (x, y, z).
std::string quoted(std::string_view text);
std::string number(double value);
std::string point_text(const Vec3& p);

}  // namespace DECK_DIAGNOSTICS

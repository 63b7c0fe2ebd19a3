#include "driver/input_file.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "driver/basic_problem_data.h"
#include "io/console.h"
#include "io/records.h"
#include "reports/panel_characteristics.h"
#include "results/receivers.h"
#include "results/transmitter_grid.h"
#include "scene/floor_plan.h"
#include "scene/points.h"
#include "scene/wall.h"
#include "sources/sources.h"

namespace THE_INPUT_FILE {

State& state() {
    static State s;
    return s;
}

void reset() {
    state() = State{};
}

namespace {

using RECORDS::FREE;

void console_line(std::string_view text) {
    CONSOLE::console().line(text);
}

void set_dipole_source(const DeckLine& line) {
    ALL_SOURCES_CLASS::state().ISOURCE_TYPE = 1;
    DIPOLE_SOURCE_CLASS::READ_DIPOLE_SOURCE(line);
}

void set_imported_source(const DeckLine& line) {
    ALL_SOURCES_CLASS::state().ISOURCE_TYPE = 2;
    IMPORTED_SOURCE_CLASS::READ_IMPORTED_SOURCE(line);
}

struct Keyword {
    std::string_view characters;  // compared with the first columns of the line
    void (*action)(const DeckLine&);
};

// Tested in this order; the first match wins. A keyword matches when the line's first
// columns equal it exactly, blanks and case included.
const std::array<Keyword, 28> KEYWORDS = {{
    {"FREQUENCY", BASIC_PROBLEM_DATA::READ_THE_FREQ},
    {"SOURCE_POWER", SOURCE_BASE_CLASS::READ_SOURCE_POWER},
    {"SOURCE_LOCAT", SOURCE_BASE_CLASS::READ_SOURCE_LOCATION},
    {"DIPOLE", set_dipole_source},
    {"IMPORT", set_imported_source},
    {"ETHRESHOLD", BASIC_PROBLEM_DATA::READ_THRESHOLD},
    {"MATERIAL", THE_MATERIALS::READ_MATERIAL},
    {"POINT", THE_POINTS::READ_POINT},
    {"FLOOR", THE_FLOOR_PLAN::ADD_THE_FLOOR},
    {"CEILING", THE_FLOOR_PLAN::ADD_THE_CEILING},
    {"SOLID_WALL ", THE_FLOOR_PLAN::ADD_ANOTHER_SOLID_WALL},
    {"SOLID_BOX  ", THE_FLOOR_PLAN::READ_SOLID_BOX},
    {"LAYERED_WALL ", THE_FLOOR_PLAN::ADD_ANOTHER_LAYERED_WALL},
    {"RCVRLINE", THE_RECEIVERS::READ_RCVRLINE},
    {"RPLFILE", THE_RECEIVERS::SET_RPL_FLAG},
    {"RCVRGRID", THE_RECEIVERS::READ_RCVRGRID},
    {"TBLFILE", [](const DeckLine&) { THE_RECEIVERS::SET_TBL_FLAG(); }},
    {"RCVRPOINT", THE_RECEIVERS::READ_RCVRPOINT},
    {"XMITGRID", TRANSMITTER_GRID::READ_XMIT_GRID},
    {"XMIT_GRID", TRANSMITTER_GRID::READ_XMIT_GRID},
    {"WALLTYPE", WALL_TYPE_DEFINITIONS::READ_WALL_DEFINITION},
    {"WALL_TYPE", WALL_TYPE_DEFINITIONS::READ_WALL_DEFINITION},
    {"DEFINEWA", THE_FLOOR_PLAN::READ_DEFINE_WALL},
    {"DEFINE_WA", THE_FLOOR_PLAN::READ_DEFINE_WALL},
    {"GEOMETRY_", [](const DeckLine&) { BASIC_PROBLEM_DATA::SET_GEOMETRY_ONLY_FLAG(); }},
    {"RAYLIST", [](const DeckLine&) { BASIC_PROBLEM_DATA::SET_RAY_LIST_FLAG(); }},
    {"REFANGLE", [](const DeckLine&) { PANEL_CHARACTERISTICS::SET_PANEL_REFANGLE_FLAG(); }},
    {"REFFREQ", PANEL_CHARACTERISTICS::SET_PANEL_REFFREQ_FLAG},
}};

void write_banner() {
    console_line(FREE("WAVIX Program - WAVIX"));
    console_line(FREE());
    console_line(FREE(BASIC_PROBLEM_DATA::state().MAINTITLE));
    console_line(FREE("Disclaimer:"));
    console_line(FREE("This software is provided \"as is\", without warranty of any kind."));
    console_line(FREE("The author and Vestrune disclaim all liability for"));
    console_line(FREE("direct, incidental, or consequential damages resulting from your"));
    console_line(FREE("use of this program."));
    console_line(FREE());
    console_line(FREE());
    console_line(FREE("What is the name of the input file?"));
}

// The answer to the file-name prompt: the command-line name when one was given,
// otherwise one console line.
std::string ask_for_file_name() {
    if (!state().PRESET_ANSWER.empty()) return state().PRESET_ANSWER;
    std::string answer;
    if (!CONSOLE::console().read_line(answer)) {
        CONSOLE::FATAL(
            {FREE("Fatal error: the console input ended before the name of the "
                  "input file was given.")});
    }
    return answer;
}

// One deck record, cut or padded to 120 columns. False at the end of the deck or on a
// read error, which ends the deck in the same way. Characters beyond column 120 are
// skipped without being kept, so a binary file of any size costs no memory.
bool read_deck_line(std::istream& deck, DeckLine& line) {
    std::streambuf* buffer = deck.rdbuf();
    std::string record;
    bool any = false;
    for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
        any = true;
        if (c == '\n') break;
        if (record.size() < DeckLine::size() + 1) record.push_back(char(c));
    }
    if (!any) return false;
    if (!record.empty() && record.back() == '\r') record.pop_back();
    // NUL characters of a binary file would garble the console echo.
    for (char& c : record) {
        if (c == '\0') c = ' ';
    }
    line.assign(record);
    return true;
}

}  // namespace

void DISPATCH_DECK_LINE(const DeckLine& line) {
    const std::string_view text = line.view();
    for (const Keyword& keyword : KEYWORDS) {
        if (text.substr(0, keyword.characters.size()) == keyword.characters) {
            keyword.action(line);
            return;
        }
    }
}

void READ_INPUT() {
    BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    write_banner();
    basic.INPUT_FILE = Name14(ask_for_file_name());
    console_line(FREE("Reading the input file..."));
    AFFIX_STANDARD_EXTENSION(basic.INPUT_FILE, basic.EXTENSION);

    const std::string file_name(basic.INPUT_FILE.trimmed());
    std::ifstream deck;
    std::error_code not_a_directory;
    if (!file_name.empty() && !std::filesystem::is_directory(file_name, not_a_directory)) {
        deck.open(file_name);
    }
    if (!deck.is_open()) {
        CONSOLE::FATAL({FREE("Fatal error: cannot open file: ", basic.INPUT_FILE)});
    }

    DeckLine line;
    // The title line is echoed, then tested for a keyword like every other line.
    const bool have_first = read_deck_line(deck, line);
    console_line(FREE(line));
    if (!have_first) return;
    do {
        DISPATCH_DECK_LINE(line);
    } while (read_deck_line(deck, line));
}

void AFFIX_STANDARD_EXTENSION(Name14& name, const FixedText<3>& standard) {
    FixedText<3> found;
    GET_EXTENSION(name, found);
    if (found.is_blank()) {
        FixedText<3> extension = standard;
        ADD_EXTENSION(name, extension);
    }
}

void GET_EXTENSION(const Name14& name, FixedText<3>& found) {
    found = FixedText<3>();
    for (std::size_t p = 0; p < 11; ++p) {
        if (name[p] == '.') {
            found.assign(name.view().substr(p + 1, 3));
            return;
        }
    }
}

void ADD_EXTENSION(Name14& name, FixedText<3>& extension) {
    DNCASE14(name);
    NAMELEFT(name);
    if (name[0] == '\0') {
        name = Name14();
        return;
    }
    if (name[0] == ' ') return;
    if (extension[0] == ' ') return;
    std::size_t p = 0;
    for (; p < 11; ++p) {
        if (name[p] == '.') break;
        if (name[p] == ' ') {
            name[p] = '.';
            break;
        }
    }
    if (p == 11) return;
    DNCASE3(extension);
    for (std::size_t k = 0; k < 3; ++k) name[p + 1 + k] = extension[k];
    for (std::size_t k = p + 4; k < 14; ++k) name[k] = ' ';
}

void NAMELEFT(Name14& name) {
    std::size_t q = 0;
    while (q < 14 && name[q] == ' ') ++q;
    if (q == 14 || q == 0) return;
    const std::string moved(name.view().substr(q));
    name.assign(moved);
}

namespace {
template <std::size_t N>
void lower_case(FixedText<N>& text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = char(text[i] + 32);
    }
}
}  // namespace

void DNCASE14(Name14& text) {
    lower_case(text);
}

void DNCASE3(FixedText<3>& text) {
    lower_case(text);
}

}  // namespace THE_INPUT_FILE

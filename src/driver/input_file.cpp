#include "driver/input_file.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/basic_problem_data.h"
#include "driver/deck_diagnostics.h"
#include "images/image_tree.h"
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
const std::array<Keyword, NUM_KEYWORDS> KEYWORDS = {{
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
    // Commands beyond the specified deck: no specified keyword begins like them.
    {"PRUNE_BELOW_CUTOFF", [](const DeckLine&) { THE_IMAGE_TREE::SET_PRUNE_FLAG(); }},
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

// The answer to the file-name prompt: the command-line deck's own file name (without
// its directories) when a path was given, otherwise one console line.
std::string ask_for_file_name() {
    const std::string& given = state().PRESET_ANSWER;
    if (!given.empty()) return std::filesystem::path(given).filename().string();
    std::string answer;
    if (!CONSOLE::console().read_line(answer)) {
        CONSOLE::FATAL(
            {FREE("Fatal error: the console input ended before the name of the "
                  "input file was given.")});
    }
    return answer;
}

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The files tried for the deck, in order. At the prompt: the completed name. For a
// path given on the command line: the completed name in the path's directory (what the
// prompt would open there), then the path exactly as given (a name of any length), then
// the path with the standard extension added.
std::vector<std::string> deck_candidates(const Name14& completed) {
    const std::string name(completed.trimmed());
    const std::string& given = state().PRESET_ANSWER;
    if (given.empty()) return {name};
    const std::filesystem::path path(given);
    std::vector<std::string> candidates;
    if (!name.empty() && path.filename().string().size() <= Name14::size()) {
        candidates.push_back((path.parent_path() / name).string());
    }
    candidates.push_back(given);
    if (!path.has_extension()) candidates.push_back(given + ".wvi");
    return candidates;
}

// One deck record, cut or padded to 120 columns. False at the end of the deck or on a
// read error, which ends the deck in the same way. Characters beyond column 120 are
// skipped without being kept, so a binary file of any size costs no memory.
bool read_deck_line(std::istream& deck, DeckLine& line, bool first) {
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
    if (first && record.rfind(BYTE_ORDER_MARK, 0) == 0) {
        record.erase(0, BYTE_ORDER_MARK.size());
        DECK_DIAGNOSTICS::BYTE_ORDER_MARK_REMOVED();
    }
    // NUL characters of a binary file would garble the console echo.
    for (char& c : record) {
        if (c == '\0') c = ' ';
    }
    line.assign(record);
    return true;
}

}  // namespace

int MATCHING_KEYWORD(const DeckLine& line) {
    const std::string_view text = line.view();
    for (std::size_t k = 0; k < KEYWORDS.size(); ++k) {
        const std::string_view characters = KEYWORDS[k].characters;
        if (text.substr(0, characters.size()) == characters) return int(k);
    }
    return -1;
}

std::string_view KEYWORD_CHARACTERS(int k) {
    return KEYWORDS.at(std::size_t(k)).characters;
}

void DISPATCH_DECK_LINE(const DeckLine& line) {
    const int k = MATCHING_KEYWORD(line);
    if (k >= 0) KEYWORDS[std::size_t(k)].action(line);
}

void READ_INPUT() {
    BASIC_PROBLEM_DATA::State& basic = BASIC_PROBLEM_DATA::state();
    State& s = state();
    write_banner();
    std::string answer, shared_text;
    const bool received = bool(s.RECEIVE_DECK);
    if (received) {
        s.RECEIVE_DECK(answer, shared_text);
    } else {
        answer = ask_for_file_name();
    }
    basic.INPUT_FILE = Name14(answer);
    console_line(FREE("Reading the input file..."));
    AFFIX_STANDARD_EXTENSION(basic.INPUT_FILE, basic.EXTENSION);

    std::ifstream file;
    if (!received) {
        for (const std::string& candidate : deck_candidates(basic.INPUT_FILE)) {
            std::error_code not_a_directory;
            if (std::filesystem::is_directory(candidate, not_a_directory)) continue;
            file.open(candidate);
            if (file.is_open()) {
                s.OPENED_PATH = candidate;
                break;
            }
        }
        if (!file.is_open()) {
            DECK_DIAGNOSTICS::EXPLAIN_UNOPENED_DECK(s.PRESET_ANSWER, basic.INPUT_FILE);
            CONSOLE::FATAL({FREE("Fatal error: cannot open file: ", basic.INPUT_FILE)});
        }
        if (s.SEND_DECK) {
            shared_text.assign(std::istreambuf_iterator<char>(file), {});
            s.SEND_DECK(answer, shared_text);
        }
    }
    std::istringstream shared(shared_text);
    std::istream& deck = received || s.SEND_DECK ? static_cast<std::istream&>(shared) : file;
    DECK_DIAGNOSTICS::START_DECK(s.OPENED_PATH);

    DeckLine line;
    // The title line is echoed, then tested for a keyword like every other line. A
    // UTF-8 byte-order mark, invisible in an editor, would hide a command there.
    const bool have_first = read_deck_line(deck, line, true);
    console_line(FREE(line));
    if (!have_first) return;
    int number = 1;
    try {
        do {
            DECK_DIAGNOSTICS::BEFORE_LINE(line, number);
            DISPATCH_DECK_LINE(line);
            DECK_DIAGNOSTICS::AFTER_LINE(line, number);
            ++number;
        } while (read_deck_line(deck, line, false));
    } catch (const CONSOLE::FatalStop&) {
        DECK_DIAGNOSTICS::EXPLAIN_FATAL_ON_LINE(line, number);
        throw;
    }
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

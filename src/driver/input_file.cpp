#include "driver/input_file.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/basic_problem_data.h"
#include "driver/deck_diagnostics.h"
#include "images/image_tree.h"
#include "io/console.h"
#include "io/interrupts.h"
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
    {"PRUNE_BELOW_CUTOFF", THE_IMAGE_TREE::READ_PRUNE_BELOW_CUTOFF},
    {"ITU_MATERIAL", THE_MATERIALS::READ_ITU_MATERIAL},
    {"WEAK_PATHS_GRID", THE_IMAGE_TREE::READ_WEAK_PATHS_GRID},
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
        INTERRUPTS::SAFE_POINT();  // the wait for the name ended by a signal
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

// A deck is text: a line that has not ended after a megabyte (a binary file, /dev/zero, a
// stream that never ends a line) or a NUL byte means the file is something else, and it
// is refused at once rather than read for ever.
constexpr std::size_t MAX_LINE_BYTES = std::size_t(1) << 20;
// Characters kept after column 120, to show a value that the last column cuts.
constexpr std::size_t KEPT_BEYOND_LAST_COLUMN = 40;

[[noreturn]] void refuse_deck(int number, const std::string& why, std::string_view message) {
    DECK_DIAGNOSTICS::EXPLAIN_UNREADABLE_DECK(number, why);
    CONSOLE::FATAL({FREE(message, BASIC_PROBLEM_DATA::state().INPUT_FILE)});
}

// Stops the run when byte c (of a line that has had line_bytes bytes before it) shows
// that the deck is not text.
void require_text(int c, std::size_t line_bytes, int number) {
    if (c == '\0') {
        refuse_deck(number, "the deck is not a text file: line " + std::to_string(number) +
                                " holds a NUL byte (column " + std::to_string(line_bytes + 1) +
                                ")",
                    "Fatal error: the input file is not a text file: ");
    }
    if (line_bytes >= MAX_LINE_BYTES) {
        refuse_deck(number, "the deck is not a text file: line " + std::to_string(number) +
                                " has not ended after 1 MB",
                    "Fatal error: the input file is not a text file: ");
    }
}

// The next byte of the deck; a failing read (a disk error, a file that cannot be read
// as a stream) stops the run instead of ending the deck early.
int next_byte(std::streambuf& buffer, int number) {
    try {
        const int c = buffer.sbumpc();
        // A signal ends the reading, not the deck: the run stops here.
        if (c == std::char_traits<char>::eof() && INTERRUPTS::REQUESTED()) {
            INTERRUPTS::SAFE_POINT();
        }
        return c;
    } catch (const std::ios_base::failure&) {
        const int error = errno;
        refuse_deck(number,
                    "reading the deck failed at line " + std::to_string(number) +
                        (error != 0 ? ": " + std::string(std::strerror(error)) : std::string()),
                    "Fatal error: cannot read file: ");
    }
}

// The deck candidate opened for reading, or -1 when there is no such file or it is a
// directory (passed over, as a name that the completion did not find). Anything else
// that is not a regular file (a FIFO, a device) stops the run before it is read.
int open_deck(const std::string& candidate) {
    std::string other;
    const int fd = INTERRUPTS::OPEN_REGULAR_FILE(candidate, other);
    if (fd >= 0 || other.empty() || other == "a directory") return fd;
    DECK_DIAGNOSTICS::START_DECK(candidate);
    refuse_deck(0, "the deck is not a regular file: it is " + other,
                "Fatal error: the input file is not a regular file: ");
}

// The opened deck's descriptor, closed when the reading ends.
struct DeckFile {
    int fd = -1;
    DeckFile() = default;
    DeckFile(const DeckFile&) = delete;
    DeckFile& operator=(const DeckFile&) = delete;
    ~DeckFile() {
        if (fd >= 0) ::close(fd);
    }
};

// One deck record, cut or padded to 120 columns, and the first characters that follow
// column 120. False at the end of the deck. Characters beyond those kept are skipped, so
// a long line costs no memory.
bool read_deck_line(std::istream& deck, DeckLine& line, std::string& beyond, int number) {
    std::streambuf& buffer = *deck.rdbuf();
    std::string record;
    std::size_t bytes = 0;
    bool any = false;
    for (int c = next_byte(buffer, number); c != std::char_traits<char>::eof();
         c = next_byte(buffer, number)) {
        any = true;
        if (c == '\n') break;
        require_text(c, bytes, number);
        ++bytes;
        if (record.size() < DeckLine::size() + KEPT_BEYOND_LAST_COLUMN) record.push_back(char(c));
    }
    if (!any) return false;
    if (!record.empty() && record.back() == '\r' && bytes == record.size()) record.pop_back();
    if (number == 1 && record.rfind(BYTE_ORDER_MARK, 0) == 0) {
        record.erase(0, BYTE_ORDER_MARK.size());
        DECK_DIAGNOSTICS::BYTE_ORDER_MARK_REMOVED();
    }
    line.assign(record);
    beyond = record.size() > DeckLine::size() ? record.substr(DeckLine::size()) : std::string();
    return true;
}

// The whole deck as text, for the processes that share the run.
std::string read_whole_deck(std::istream& deck) {
    std::streambuf& buffer = *deck.rdbuf();
    std::string text;
    int number = 1;
    std::size_t line_bytes = 0;
    for (int c = next_byte(buffer, number); c != std::char_traits<char>::eof();
         c = next_byte(buffer, number)) {
        text.push_back(char(c));
        if (c == '\n') {
            ++number;
            line_bytes = 0;
            continue;
        }
        require_text(c, line_bytes++, number);
    }
    return text;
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

    DeckFile opened;
    if (!received) {
        for (const std::string& candidate : deck_candidates(basic.INPUT_FILE)) {
            opened.fd = open_deck(candidate);
            if (opened.fd >= 0) {
                s.OPENED_PATH = candidate;
                break;
            }
        }
        if (opened.fd < 0) {
            DECK_DIAGNOSTICS::EXPLAIN_UNOPENED_DECK(s.PRESET_ANSWER, basic.INPUT_FILE);
            CONSOLE::FATAL({FREE("Fatal error: cannot open file: ", basic.INPUT_FILE)});
        }
    }
    INTERRUPTS::INPUT_BUFFER buffer(opened.fd);
    std::istream file(&buffer);
    DECK_DIAGNOSTICS::START_DECK(s.OPENED_PATH);
    if (!received && s.SEND_DECK) {
        shared_text = read_whole_deck(file);
        s.SEND_DECK(answer, shared_text);
    }
    std::istringstream shared(shared_text);
    std::istream& deck = received || s.SEND_DECK ? static_cast<std::istream&>(shared) : file;

    DeckLine line;
    std::string beyond;
    // The title line is echoed, then tested for a keyword like every other line. A
    // UTF-8 byte-order mark, invisible in an editor, would hide a command there.
    const bool have_first = read_deck_line(deck, line, beyond, 1);
    console_line(FREE(line));
    if (!have_first) return;
    for (int number = 1;; ++number) {
        try {
            DECK_DIAGNOSTICS::BEFORE_LINE(line, number, beyond);
            DISPATCH_DECK_LINE(line);
            DECK_DIAGNOSTICS::AFTER_LINE(line, number);
        } catch (const CONSOLE::FatalStop&) {
            DECK_DIAGNOSTICS::EXPLAIN_FATAL_ON_LINE(line, number);
            throw;
        }
        if (!read_deck_line(deck, line, beyond, number + 1)) break;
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

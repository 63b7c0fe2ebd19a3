// The start-up dialogue and the reader of the input deck.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "io/fixed_text.h"

namespace THE_INPUT_FILE {

struct State {
    // Path of the deck given on the command line; empty: ask the console. The prompt
    // is still shown; INPUT_FILE is formed from the file's own name.
    std::string PRESET_ANSWER;
    // The path of the deck file that was opened (for diagnostics).
    std::string OPENED_PATH;
    // A run shared by several processes: the process that reads the deck hands the answer
    // to the file-name prompt and the deck's text on (SEND_DECK); the others take both
    // from it (RECEIVE_DECK) instead of the console and the file.
    std::function<void(const std::string& answer, const std::string& text)> SEND_DECK;
    std::function<void(std::string& answer, std::string& text)> RECEIVE_DECK;
};

State& state();
void reset();

// Banner, file-name prompt, and the whole deck read and dispatched line by line.
void READ_INPUT();
// Hands one deck line to the routine of its command; lines without a keyword are
// skipped in silence.
void DISPATCH_DECK_LINE(const DeckLine& line);

// Number (0-based, in the order of testing) of the keyword that the line begins with,
// or -1 when the line holds no command.
int MATCHING_KEYWORD(const DeckLine& line);
// The characters compared for keyword number k (0-based).
std::string_view KEYWORD_CHARACTERS(int k);
inline constexpr int NUM_KEYWORDS = 31;

void AFFIX_STANDARD_EXTENSION(Name14& name, const FixedText<3>& standard);
void GET_EXTENSION(const Name14& name, FixedText<3>& found);
void ADD_EXTENSION(Name14& name, FixedText<3>& extension);
void NAMELEFT(Name14& name);
void DNCASE14(Name14& text);
void DNCASE3(FixedText<3>& text);

}  // namespace THE_INPUT_FILE

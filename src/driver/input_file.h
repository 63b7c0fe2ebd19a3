// The start-up dialogue and the reader of the input deck.
#pragma once

#include <string>

#include "io/fixed_text.h"

namespace THE_INPUT_FILE {

struct State {
    // Answer to the file-name prompt given on the command line; empty: ask the console.
    std::string PRESET_ANSWER;
};

State& state();
void reset();

// Banner, file-name prompt, and the whole deck read and dispatched line by line.
void READ_INPUT();
// Hands one deck line to the routine of its command; lines without a keyword are
// skipped in silence.
void DISPATCH_DECK_LINE(const DeckLine& line);

void AFFIX_STANDARD_EXTENSION(Name14& name, const FixedText<3>& standard);
void GET_EXTENSION(const Name14& name, FixedText<3>& found);
void ADD_EXTENSION(Name14& name, FixedText<3>& extension);
void NAMELEFT(Name14& name);
void DNCASE14(Name14& text);
void DNCASE3(FixedText<3>& text);

}  // namespace THE_INPUT_FILE

// What the program understood of the deck, said on standard error: warnings about lines
// that are read differently from what they look like, plain explanations of fatal stops
// caused by a deck line ("deck.wvi:12: ..."), and a summary of the deck. Standard output
// and the run's files are never touched.
//
// This is the one header other code includes. Behind it, each file holds what it checks:
// deck_value_checks the numbers and columns of each line and the values in their units,
// deck_geometry_checks the walls (thickness, overlaps, openings beside their wall's
// plane), deck_position_checks the transmitter, its grid and the receivers,
// deck_reach_checks the power, the threshold and pruning, deck_explanations the fatal
// stops; deck_report records the deck's lines and reports a line, and deck_diagnostics
// calls the checks in their order.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "io/fixed_text.h"

namespace DECK_DIAGNOSTICS {

// Where the diagnostics go (standard error unless a test installs its own stream) and
// whether the summary is shown. Settings of the process: reset() keeps them.
void set_stream(std::ostream* stream);
std::ostream& stream();
void set_quiet(bool quiet);
bool quiet();

// Forgets everything about the deck, for a fresh run.
void reset();

// While the deck is read.
void START_DECK(const std::string& path);
void BYTE_ORDER_MARK_REMOVED();
// beyond: the first characters of the line after column 120, which no command sees.
void BEFORE_LINE(const DeckLine& line, int number, std::string_view beyond = {});
void AFTER_LINE(const DeckLine& line, int number);
void EXPLAIN_FATAL_ON_LINE(const DeckLine& line, int number);
void EXPLAIN_UNOPENED_DECK(const std::string& given, const Name14& completed);
// The deck's bytes cannot be read as a deck (a read error, or not text): why, on the line.
void EXPLAIN_UNREADABLE_DECK(int number, const std::string& why);

// After the deck: warnings about the deck as a whole, then the summary.
void CHECK_DECK();
void SUMMARY();
// Once the walls are complete: the transmitter-grid positions that lie inside walls or
// outside the building (TRANSMITTER_GRID::FIND_POSITIONS_INSIDE_WALLS, ..._OUTSIDE_BUILDING),
// counted in one warning for each grid line of each kind.
void WARN_MISPLACED_POSITIONS();
// Once the walls are complete: the receivers outside the building and those inside a floor,
// ceiling or other horizontal panel (THE_RECEIVERS::FIND_MISPLACED_RECEIVERS), counted.
void WARN_MISPLACED_RECEIVERS();
// A fatal stop after the deck was read: names the deck line that caused it, when one did.
void EXPLAIN_FATAL_AFTER_DECK();

// The line of the last command of keyword k (0-based, the reader's order); 0: none.
int LINE_OF_COMMAND(int k);
// A fatal stop explained, on the given deck line (0: the deck as a whole).
void EXPLAIN(int line, const std::string& text);

// Warnings written so far in this run.
int WARNINGS();

// A general line on standard error ("wavix: " and the text).
void NOTE(std::string_view text);

}  // namespace DECK_DIAGNOSTICS

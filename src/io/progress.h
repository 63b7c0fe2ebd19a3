// A progress bar on standard error, for the image tree (level by level) and the receiver
// loop: percentage and time left. Shown only when it is switched on (standard error is a
// terminal and the user did not ask for quiet); never written into files or pipes.
#pragma once

#include <cstdint>

namespace PROGRESS {

// Off by default. The program switches it on for an interactive terminal.
void set_enabled(bool enabled);
bool enabled();

// The image tree has reached this level with this many images.
void TREE_LEVEL(int level, std::int64_t images);
// One more of total receivers is computed (any thread may report); the bar disappears
// when all are done.
void RECEIVER_DONE(std::int64_t total);
// The transmitter position being computed (1-based) of a grid of count positions; 0 ends
// the grid.
void POSITION(int position, int count);

// Removes the bar from the terminal line, so that a console line can be written there.
void CLEAR_LINE();

}  // namespace PROGRESS

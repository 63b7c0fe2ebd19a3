// The run's reach: what the deck lets the run find. The power it radiates, the threshold
// that bounds how far rays are followed (and how large the image tree grows), pruning and
// the walls it needs, and the settings a deck without them runs with.
#pragma once

namespace DECK_DIAGNOSTICS {

// After the deck; nothing for a geometry-only deck, which computes no field.
void check_reach();

}  // namespace DECK_DIAGNOSTICS

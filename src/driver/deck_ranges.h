// The deck's numbers against single precision and the fields that print them: a value
// that reads well but whose derived quantities overflow (a power of 1e38 mW gives an
// infinite field) or that its result records cannot hold stops the run before anything
// is computed or printed from it, with the deck line named on standard error.
#pragma once

namespace DECK_RANGES {

// After the deck is read, before the derived quantities are set.
void CHECK_DECK_RANGES();

}  // namespace DECK_RANGES

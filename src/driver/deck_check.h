// wavix --check: the deck read and checked, the image tree built and sized, and an
// estimate of the receiver loop, reported on standard error before any receiver is
// computed.
#pragma once

#include <cstdint>

namespace DECK_CHECK {

// Builds the image tree for the (first) transmitter position and reports its size, its
// memory and an estimate of the time the receiver loop would take.
void SIZE_THE_IMAGE_TREE();
// A geometry-only deck: nothing is computed, so there is no tree to size.
void REPORT_GEOMETRY_ONLY();

// Seconds per receiver and image of the receiver loop on one thread, measured on the
// office example (examples/office.wvi) with a release build: 78 ns at 20 dB (most
// images reach the receivers), 54 ns at 25 dB (most are culled or refused early). The
// estimate is good to a factor of two.
inline constexpr double SECONDS_PER_PATH = 65e-9;

// A deck without PRUNE_BELOW_CUTOFF whose tree holds at least LARGE_TREE images is sized
// with the line too, and the line is suggested. Its exact tree is counted up to
// COUNTED_IMAGES images (a few hundred MB), beyond which --check says it holds at least
// that many.
inline constexpr std::int64_t LARGE_TREE = 1'000'000;
inline constexpr std::int64_t COUNTED_IMAGES = 4'000'000;

}  // namespace DECK_CHECK

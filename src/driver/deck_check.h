// wavix --check: the deck read and checked, the image tree built and sized, and an
// estimate of the receiver loop, reported on standard error before any receiver is
// computed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace DECK_CHECK {

// Builds the image tree for the (first) transmitter position and reports its size, its
// memory and an estimate of the time the receiver loop would take; with a planning level
// (dBm), then SIZE_FOR_LEVEL, also when the deck's own tree passed the check's budget.
void SIZE_THE_IMAGE_TREE(std::optional<double> level_dbm = std::nullopt);
// A geometry-only deck: nothing is computed, so there is no tree to size.
void REPORT_GEOMETRY_ONLY();

// A planning level X (dBm, received by an isotropic antenna) is trusted when the cutoff's
// power lies at least LEVEL_TRUSTED_ABOVE_CUTOFF_DB below it; the threshold a level needs
// puts the cutoff LEVEL_ABOVE_CUTOFF_DB below it: the power at 1 m (dBm) - X + 15, rounded
// up to a whole dB.
inline constexpr double LEVEL_TRUSTED_ABOVE_CUTOFF_DB = 10;
inline constexpr double LEVEL_ABOVE_CUTOFF_DB = 15;
int THRESHOLD_FOR_LEVEL(double isotropic_dbm, double level_dbm);
// The deck's cutoff compared with the level, and the threshold the level needs (none when
// the deck radiates no power).
std::optional<int> REPORT_LEVEL(double level_dbm);
// REPORT_LEVEL, and the tree at the threshold the level needs,
// exact and pruned.
void SIZE_FOR_LEVEL(double level_dbm);

// Seconds per receiver and image of the receiver loop on one thread, measured on the
// office example (examples/office.wvi) with a release build: 78 ns at 20 dB (most
// images reach the receivers), 54 ns at 25 dB (most are culled or refused early). The
// estimate is good to a factor of two.
inline constexpr double SECONDS_PER_PATH = 65e-9;

// The most memory the check lets the tree take before it stops building and reports what
// it found: an eighth of the physical memory, at most 2 GB, so that a deck whose tree
// grows without bound (ETHRESHOLD 500) ends the check within a minute or so instead of
// filling the machine. A budget already set on the tree (by a test) is kept.
std::size_t CHECK_MEMORY_BUDGET();

// A deck without PRUNE_BELOW_CUTOFF whose tree holds at least LARGE_TREE images (or passes
// the check's memory budget) is sized with the line too, and the line is suggested.
inline constexpr std::int64_t LARGE_TREE = 1'000'000;

}  // namespace DECK_CHECK

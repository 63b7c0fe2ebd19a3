// Positions: the transmitter (outside the building, inside a wall), the transmitter grid
// (a straight line of positions, several grid lines, positions inside walls or outside
// the building) and the receivers (outside the building, inside a floor or ceiling). The
// warnings on misplaced positions and receivers, which need the walls complete, are the
// public WARN_MISPLACED_POSITIONS and WARN_MISPLACED_RECEIVERS.
#pragma once

namespace DECK_DIAGNOSTICS {

// After a transmitter-grid line.
void check_straight_grid(int line);

// After the deck.
void check_transmitter();
void check_several_grids();

}  // namespace DECK_DIAGNOSTICS

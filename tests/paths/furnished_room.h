// The furnished room of the receiver-loop tests, as deck lines.
#pragma once

// Brick room with a drywall partition ending short of a wall, a glass pane, a cabinet
// box, floor and ceiling; threshold 14 dB.
inline const char* const ROOM[] = {
    "FREQUENCY 2400", "SOURCE_POWER 100", "ETHRESHOLD 14",
    "MATERIAL BRICK 4.4 10 1", "MATERIAL CONCRETE 6 50 1", "MATERIAL GYPSUM 2.8 5 1",
    "MATERIAL AIR 1 0 1", "MATERIAL GLASS 6.3 0 1", "MATERIAL WOOD 2 2 1",
    "POINT P1 0 0 0", "POINT P2 8 0 3", "POINT P3 0 6 0", "POINT P4 8 6 3",
    "POINT P5 0 0 0", "POINT P6 0 6 3", "POINT P7 8 0 0", "POINT P8 8 6 3",
    "POINT Q1 3 0 0", "POINT Q2 3 4 3", "POINT W1 5 6 0.8", "POINT W2 7 6 2.2",
    "POINT K1 6 1 0", "POINT K2 7.5 1.6 1.8",
    "SOLID_WALL P1 P2 BRICK 24", "SOLID_WALL P3 P4 BRICK 24",
    "SOLID_WALL P5 P6 BRICK 24", "SOLID_WALL P7 P8 BRICK 24",
    "LAYERED_WALL Q1 Q2 3 GYPSUM 1.25 AIR 9 GYPSUM 1.25",
    "SOLID_WALL W1 W2 GLASS 1", "SOLID_BOX K1 K2 WOOD 2",
    "FLOOR CONCRETE 20", "CEILING CONCRETE 20 3.0",
    "POINT TX 1.5 2.2 2.4", "SOURCE_LOCATION TX", "DIPOLE        0 0.3 1",
    "POINT G1 0.2 0.2 1.1", "POINT G2 7.8 5.8 1.1", "RCVRGRID G1 G2 50"};

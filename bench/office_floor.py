#!/usr/bin/env python3
"""Writes the deck of an office floor of the size a planner models.

A corridor 2 m wide runs the length of the floor between two rows of N offices
(4 m x 5 m each, one 1 m door into the corridor), so the floor is 4N m x 12 m x 3 m.
Partitions and corridor walls are drywall stacks (gypsum 1.25 cm / air 9 cm / gypsum
1.25 cm), the outer walls 25 cm concrete, floor and ceiling concrete. A vertical 2.4 GHz
half-wave dipole hangs in the corridor near the middle of the floor; the receivers are a
0.5 m grid at 1.2 m over the whole floor. The floor has 6N + 4 panels: 4 outer walls,
floor and ceiling, 2(N - 1) partitions and 4N corridor-wall stretches beside the doors.

    bench/office_floor.py N [THRESHOLD_DB] [--prune [MARGIN_DB]] > deck.wvi
"""

import argparse


def office_floor(offices, threshold_db, prune):
    length = 4 * offices
    lines = [
        f"Office floor, {offices} offices each side of a corridor: {length} m x 12 m x 3 m,"
        f" {6 * offices + 4} panels",
        "  Written by bench/office_floor.py: 4 m x 5 m offices with 1 m doors, drywall",
        "  partitions, 25 cm concrete outer walls, a 2.4 GHz dipole in the corridor,",
        "  receivers every 50 cm at 1.2 m.",
        "FREQUENCY 2400",
        "SOURCE_POWER 100",
        f"ETHRESHOLD {threshold_db:g}",
        "MATERIAL CONCRETE  6.0   50.0   1.0",
        "MATERIAL GYPSUM    2.8    5.0   1.0",
        "MATERIAL AIR       1.0    0.0   1.0",
        "WALL_TYPE OUTER    SOLID   CONCRETE 25",
        "WALL_TYPE DRYWALL  LAYERED 3 GYPSUM 1.25 AIR 9 GYPSUM 1.25",
    ]
    if prune is not None:
        lines.append("PRUNE_BELOW_CUTOFF" + ("" if prune == "" else f" {prune}"))
    points = 0

    def wall(corner1, corner2, wall_type):
        nonlocal points
        names = []
        for x, y, z in (corner1, corner2):
            points += 1
            names.append(f"P{points}")
            lines.append(f"POINT {names[-1]:<6} {x:8.2f} {y:6.2f} {z:5.2f}")
        lines.append(f"DEFINEWALL {names[0]} {names[1]} {wall_type}")

    lines.append("  Outer walls")
    wall((0, 0, 0), (length, 0, 3), "OUTER")
    wall((0, 12, 0), (length, 12, 3), "OUTER")
    wall((0, 0, 0), (0, 12, 3), "OUTER")
    wall((length, 0, 0), (length, 12, 3), "OUTER")
    lines.append("  Partitions between offices, on both sides of the corridor")
    for i in range(1, offices):
        wall((4 * i, 0, 0), (4 * i, 5, 3), "DRYWALL")
        wall((4 * i, 7, 0), (4 * i, 12, 3), "DRYWALL")
    lines.append("  Corridor walls at y = 5 and y = 7: each office's stretch beside its door")
    for i in range(offices):
        x0 = 4 * i
        for y in (5, 7):
            wall((x0, y, 0), (x0 + 0.5, y, 3), "DRYWALL")
            wall((x0 + 1.5, y, 0), (x0 + 4, y, 3), "DRYWALL")
    lines += [
        "FLOOR CONCRETE 20",
        "CEILING CONCRETE 20 3.0",
        "  The access point in the corridor, a vertical half-wave dipole",
        f"POINT TX {length / 2 + 0.3:8.2f} 6.0 2.5",
        "SOURCE_LOCATION TX",
        "DIPOLE        0 0 1",
        "  Receivers 1.2 m above the floor, every 50 cm",
        "POINT G1 0.25 0.25 1.2",
        f"POINT G2 {length - 0.25:.2f} 11.75 1.2",
        "RCVRGRID G1 G2 50",
        "TBLFILE",
    ]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("offices", type=int, help="offices on each side of the corridor")
    parser.add_argument("threshold", type=float, nargs="?", default=20.0,
                        help="ETHRESHOLD, dB (default 20)")
    parser.add_argument("--prune", nargs="?", const="", default=None, metavar="MARGIN_DB",
                        help="add PRUNE_BELOW_CUTOFF, with the margin (dB) when given")
    args = parser.parse_args()
    if args.offices < 1:
        parser.error("at least one office a side")
    print(office_floor(args.offices, args.threshold, args.prune), end="")


if __name__ == "__main__":
    main()

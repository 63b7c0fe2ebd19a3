#!/usr/bin/env python3
"""Compares the receiver fields (Et) of two RCVR.DAT files of the same receivers.

usage: compare_rcvr.py A/RCVR.DAT B/RCVR.DAT [--db 0.5] [--share 0.95]

Prints how many receivers differ by at most --db decibels, the largest and the median
difference, and exits 1 when fewer than --share of the receivers are within --db.
Receivers with no field in either file (inside a wall) are left out.
"""
import argparse
import math
import sys


def receiver_fields(path):
    fields = []
    with open(path) as f:
        for line in f:
            values = line.split()
            if len(values) == 5:
                fields.append(float(values[4]))
    return fields


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--db", type=float, default=0.5)
    parser.add_argument("--share", type=float, default=0.95)
    args = parser.parse_args()
    a, b = receiver_fields(args.a), receiver_fields(args.b)
    if len(a) != len(b) or not a:
        print(f"{args.a} has {len(a)} receivers, {args.b} has {len(b)}")
        return 1
    differences = []
    for x, y in zip(a, b):
        if x == 0 and y == 0:
            continue
        differences.append(math.inf if x == 0 or y == 0 else abs(20 * math.log10(x / y)))
    if not differences:
        print("no receiver has a field")
        return 1
    differences.sort()
    within = sum(1 for d in differences if d <= args.db)
    share = within / len(differences)
    print(f"{within} of {len(differences)} receivers ({100 * share:.1f} %) within {args.db} dB; "
          f"median {differences[len(differences) // 2]:.3f} dB, "
          f"95th percentile {differences[int(0.95 * (len(differences) - 1))]:.3f} dB, "
          f"largest {differences[-1]:.3f} dB")
    return 0 if share >= args.share else 1


if __name__ == "__main__":
    sys.exit(main())

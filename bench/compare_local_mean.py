#!/usr/bin/env python3
"""Compares the local-mean power of two receiver-grid runs of one deck.

Reads two RCVR.DAT files of the same receiver grid (a column record holding u, then one
record per receiver of the column: v, |Ex|, |Ey|, |Ez|, Et), groups the receivers into
square blocks (2 m x 2 m by default) and compares the mean of Et^2 over each block: the
local-mean power, which fast fading does not move. Prints the share of blocks whose two
means agree within the tolerance (0.5 dB by default) and the spread of the differences;
exits 1 when fewer than the required share (90 % by default) agree.

    bench/compare_local_mean.py exact/RCVR.DAT pruned/RCVR.DAT [--block 2] [--db 0.5]
"""

import argparse
import math
import sys
from collections import defaultdict


def read_grid(path):
    """{(u, v): Et} of a grid's RCVR.DAT."""
    fields = {}
    u = None
    with open(path) as f:
        for line in f:
            values = [float(x) for x in line.split()]
            if len(values) == 1:
                u = values[0]
            elif len(values) == 5 and u is not None:
                fields[(u, values[0])] = values[4]
            elif values:
                raise SystemExit(f"{path}: not a receiver grid's RCVR.DAT: {line.strip()}")
    if not fields:
        raise SystemExit(f"{path}: no receivers")
    return fields


def block_means(fields, block):
    """Mean Et^2 of each block, keyed by the block's (column, row)."""
    sums = defaultdict(float)
    counts = defaultdict(int)
    for (u, v), et in fields.items():
        key = (math.floor(u / block), math.floor(v / block))
        sums[key] += et * et
        counts[key] += 1
    return {key: sums[key] / counts[key] for key in sums}


def percentile(sorted_values, share):
    index = min(len(sorted_values) - 1, max(0, math.ceil(share * len(sorted_values)) - 1))
    return sorted_values[index]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("reference", help="RCVR.DAT of the reference run (the exact mode)")
    parser.add_argument("other", help="RCVR.DAT of the run to compare")
    parser.add_argument("--block", type=float, default=2.0, help="block side, m (default 2)")
    parser.add_argument("--db", type=float, default=0.5, help="tolerance, dB (default 0.5)")
    parser.add_argument("--share", type=float, default=0.9,
                        help="share of blocks that must agree (default 0.9)")
    args = parser.parse_args()

    reference = read_grid(args.reference)
    other = read_grid(args.other)
    if reference.keys() != other.keys():
        raise SystemExit("the two files hold different receiver grids")
    a = block_means(reference, args.block)
    b = block_means(other, args.block)
    differences = []
    empty = 0
    for key in sorted(a):
        if a[key] == 0.0 and b[key] == 0.0:
            empty += 1  # every receiver inside a wall
            continue
        if a[key] == 0.0 or b[key] == 0.0:
            differences.append(math.inf)
            continue
        differences.append(10.0 * math.log10(b[key] / a[key]))
    magnitudes = sorted(abs(d) for d in differences)
    within = sum(1 for d in magnitudes if d <= args.db)
    share = within / len(magnitudes)
    mean = sum(d for d in differences if math.isfinite(d)) / max(1, len(differences))
    print(f"blocks: {len(differences)} of {args.block:g} m x {args.block:g} m"
          f" ({len(reference)} receivers; {empty} blocks with no field in either run)")
    print(f"within {args.db:g} dB: {within} ({100 * share:.1f} %)")
    print(f"local-mean difference (other - reference): mean {mean:+.3f} dB,"
          f" |diff| median {percentile(magnitudes, 0.5):.3f} dB,"
          f" 90th percentile {percentile(magnitudes, 0.9):.3f} dB,"
          f" largest {magnitudes[-1]:.3f} dB")
    return 0 if share >= args.share else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# The deck line WEAK_PATHS_GRID against the same deck without it, on one thread: user CPU
# of each run (alternated, RUNS times) and the local mean over 2 m blocks.
#
#   bench/weak_paths_grid.sh [OFFICES] [THRESHOLD_DB] [SPACING_CM] [RUNS]
#
# Writes the office floor of bench/office_floor.py (default 8 offices a side, 52 panels,
# 30 dB, pruned with the default margin), runs it with and without `WEAK_PATHS_GRID
# SPACING_CM` (default 200) with the wavix of build/, prints every run's user CPU, the
# median ratio and bench/compare_local_mean.py's comparison of the last two runs.
set -euo pipefail
cd "$(dirname "$0")/.."
offices=${1:-8}
threshold=${2:-30}
spacing=${3:-200}
runs=${4:-3}
wavix=$(realpath build/wavix)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 bench/office_floor.py "$offices" "$threshold" --prune > "$work/plain.wvi"
sed "s/^PRUNE_BELOW_CUTOFF\$/PRUNE_BELOW_CUTOFF\nWEAK_PATHS_GRID $spacing/" \
  "$work/plain.wvi" > "$work/weak.wvi"

# One run in its own directory; prints its user CPU seconds.
run() {
  local name=$1
  rm -rf "$work/$name" && mkdir -p "$work/$name" && cp "$work/$name.wvi" "$work/$name/deck.wvi"
  (cd "$work/$name" && WAVIX_THREADS=1 /usr/bin/time -f "%U" "$wavix" deck.wvi </dev/null \
    2>&1 >/dev/null | tail -n 1)
}

plain_times=() weak_times=()
for ((i = 1; i <= runs; i++)); do
  plain_times+=("$(run plain)")
  weak_times+=("$(run weak)")
  echo "run $i: without ${plain_times[-1]} s, with ${weak_times[-1]} s (user CPU)"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
p=$(median "${plain_times[@]}")
w=$(median "${weak_times[@]}")
echo "median: without $p s, with $w s: $(awk -v p="$p" -v w="$w" 'BEGIN {printf "%.2f", p / w}')x"
python3 bench/compare_local_mean.py "$work/plain/RCVR.DAT" "$work/weak/RCVR.DAT" || true

#!/usr/bin/env bash
# Times the whole run of this tree's wavix against an older revision's, side by side on one
# thread, and checks that both write the same result files.
#
#   bench/side_by_side.sh OLD_REVISION [RUNS] [DECK]
#
# Builds OLD_REVISION (Release, no tests) in a temporary worktree and this tree in
# build-side/, then runs the two in turn RUNS times (default 3) on DECK (default the
# reference office) and prints each time, the medians and minima and their ratio. The
# machine should be otherwise idle; a virtual machine's timings still scatter.
set -euo pipefail
cd "$(dirname "$0")/.."
old=${1:?usage: bench/side_by_side.sh OLD_REVISION [RUNS] [DECK]}
runs=${2:-3}
deck=$(realpath "${3:-bench/decks/reference_office.wvi}")
work=$(mktemp -d)
trap 'git worktree remove --force "$work/old" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

git worktree add --detach "$work/old" "$old" >/dev/null
cmake -S "$work/old" -B "$work/old/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAVIX_TESTS=OFF >/dev/null
cmake --build "$work/old/build" --target wavix >/dev/null
cmake -S . -B build-side -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAVIX_TESTS=OFF >/dev/null
cmake --build build-side --target wavix >/dev/null

# One run in a fresh directory; prints its wall seconds.
run() {
  local binary=$1 dir=$2
  rm -rf "$dir" && mkdir -p "$dir" && cp "$deck" "$dir/deck.wvi"
  (cd "$dir" && WAVIX_THREADS=1 /usr/bin/time -f "%e" "$binary" deck.wvi </dev/null 2>&1 >/dev/null | tail -n 1)
}
old_times=() new_times=()
for ((i = 1; i <= runs; i++)); do
  old_times+=("$(run "$work/old/build/wavix" "$work/run-old")")
  new_times+=("$(run "$PWD/build-side/wavix" "$work/run-new")")
  echo "run $i: old ${old_times[-1]} s, new ${new_times[-1]} s"
done
for f in $(cd "$work/run-old" && ls *.TBL *.DAT *.LAB 2>/dev/null); do
  cmp -s "$work/run-old/$f" "$work/run-new/$f" && echo "$f: same" || echo "$f: DIFFERS"
done
python3 - "${old_times[*]}" "${new_times[*]}" <<'PY'
import statistics, sys
old = [float(t) for t in sys.argv[1].split()]
new = [float(t) for t in sys.argv[2].split()]
mo, mn = statistics.median(old), statistics.median(new)
print(f"median: old {mo:.2f} s, new {mn:.2f} s, speed-up {mo / mn:.2f}x")
print(f"minimum: old {min(old):.2f} s, new {min(new):.2f} s, speed-up {min(old) / min(new):.2f}x")
PY

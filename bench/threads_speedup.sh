#!/usr/bin/env bash
# Times the whole run on one thread and on two, alternated, and checks that both write the
# same files byte for byte.
#
#   bench/threads_speedup.sh [RUNS] [DECK] [THREADS]
#
# Builds this tree (Release, no tests) in build-side/, then runs DECK (default the
# reference office) RUNS times (default 3) with WAVIX_THREADS=1 and WAVIX_THREADS=THREADS
# (default 2) in turn, and prints each run's wall and user seconds, the medians, and the
# speed-up (one thread's wall time over the other's). The console and every file but the
# manifest (which records the times) are compared. The load average before and after
# is printed too: the machine should be otherwise idle, or the speed-up means little.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
deck=$(realpath "${2:-bench/decks/reference_office.wvi}")
threads=${3:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S . -B build-side -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAVIX_TESTS=OFF >/dev/null
cmake --build build-side --target wavix >/dev/null
binary=$PWD/build-side/wavix

# One run in a fresh directory on the given number of threads; prints "wall user".
run() {
  local count=$1 dir=$2
  rm -rf "$dir" && mkdir -p "$dir" && cp "$deck" "$dir/deck.wvi"
  (cd "$dir" && WAVIX_THREADS=$count /usr/bin/time -f "%e %U" "$binary" deck.wvi </dev/null \
    2>&1 >"$dir.console" | tail -n 1)
}
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
one=() many=()
for ((i = 1; i <= runs; i++)); do
  one+=("$(run 1 "$work/one")")
  many+=("$(run "$threads" "$work/many")")
  echo "run $i: 1 thread ${one[-1]% *} s (user ${one[-1]#* } s)," \
    "$threads threads ${many[-1]% *} s (user ${many[-1]#* } s)"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
same=yes
cmp -s "$work/one.console" "$work/many.console" || { echo "console: DIFFERS"; same=no; }
for f in $(cd "$work/one" && ls); do
  [ "$f" = deck.wvi ] && continue
  # The manifest records the run's times; every other file must match byte for byte.
  case "$f" in *.json) continue ;; esac
  cmp -s "$work/one/$f" "$work/many/$f" || { echo "$f: DIFFERS"; same=no; }
done
echo "files the same on 1 and $threads threads: $same"
python3 - "$threads" "${one[*]}" "${many[*]}" <<'PY'
import statistics, sys
threads = sys.argv[1]
one = [float(t) for t in sys.argv[2].split()]
many = [float(t) for t in sys.argv[3].split()]
wall1, wall2 = statistics.median(one[0::2]), statistics.median(many[0::2])
user1, user2 = statistics.median(one[1::2]), statistics.median(many[1::2])
print(f"median wall: 1 thread {wall1:.2f} s, {threads} threads {wall2:.2f} s,"
      f" speed-up {wall1 / wall2:.2f}x")
print(f"median user: 1 thread {user1:.2f} s, {threads} threads {user2:.2f} s"
      f" ({user2 / user1:.2f} of one thread's)")
print(f"minimum wall: speed-up {min(one[0::2]) / min(many[0::2]):.2f}x")
PY

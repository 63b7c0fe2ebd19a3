#!/usr/bin/env bash
# Times a transmitter-grid run shared by MPI processes against threads on one process:
# bench/decks/office_xmitgrid16.wvi (240 positions over the office at 16 dB, 960 receivers)
# as 1 process x 1 thread, 1 process x 2 threads and 2 processes x 1 thread.
#
# Usage: bench/mpi_grid.sh [build-mpi]   (the MPI build of wavix, -DWAVIX_MPI=ON)
# Prints, per set-up, wall and user seconds, positions per second, and the parallel
# efficiency of the two-core set-ups (speed-up over one core, divided by 2), with the load
# of the machine before each run (a shared machine skews the figures).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-mpi}" && pwd)
deck=$here/decks/office_xmitgrid16.wvi
positions=240
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$deck" "$work/"
cd "$work"

run() {  # label, processes, threads
  local label=$1 processes=$2 threads=$3
  local load
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  local launcher=()
  if [ "$processes" -gt 1 ]; then
    launcher=(mpirun --allow-run-as-root --oversubscribe -n "$processes")
  fi
  /usr/bin/time -f '%e %U' -o times.txt env WAVIX_THREADS="$threads" \
    "${launcher[@]}" "$build/wavix" --batch --quiet office_xmitgrid16.wvi > console.out 2> console.err
  read -r wall user < times.txt
  cp MIF.TBL "MIF.$label"
  echo "$label $wall $user $load"
}

{
  run 1x1 1 1
  run 1x2 1 2
  run 2x1 2 1
} > results.txt
cmp -s MIF.1x1 MIF.1x2 && cmp -s MIF.1x1 MIF.2x1 || echo "warning: MIF.TBL differs between set-ups"
base=$(awk '$1 == "1x1" {print $2}' results.txt)
echo "set-up (processes x threads)  wall s  user s  positions/s  efficiency  load (1, 5, 15 min)"
while read -r label wall user l1 l5 l15; do
  awk -v label="$label" -v wall="$wall" -v user="$user" -v base="$base" -v n="$positions" \
      -v load="$l1 $l5 $l15" 'BEGIN {
        cores = (label == "1x1") ? 1 : 2
        printf "%-29s %7.1f %7.1f %12.2f %11.2f  %s\n", label, wall, user, n / wall,
               base / wall / cores, load }'
done < results.txt

#!/usr/bin/env bash
# Checks that a change of structure left the pictures alone: runs every example deck with an
# older revision's wavix and this tree's, and draws each run with both revisions' wavix-plot
# under a few option sets, then compares every file of the two output folders with cmp.
#
#   bench/compare_pictures.sh OLD_REVISION [BUILD_DIR]
#
# Builds OLD_REVISION's wavix and wavix-plot (Release, no tests) in a temporary worktree and
# this tree's in BUILD_DIR (default build/). For each deck of examples/ (a deck whose old run
# takes more than a minute is skipped):
#   - both wavix write their files in a folder of their own; the folders must be equal but
#     for the manifest's run date and elapsed times, which differ from run to run;
#   - the old run's folder is copied twice and drawn by the old and the new wavix-plot with
#     each option set (default; --level -67 --export; --aps 2 where the run wrote the fields
#     of a transmitter grid): the two folders, the console and the exit status must be equal
#     byte for byte.
# Prints one line per comparison and the differing files; exits 1 when any differ.
set -euo pipefail
cd "$(dirname "$0")/.."
old=${1:?usage: bench/compare_pictures.sh OLD_REVISION [BUILD_DIR]}
build=${2:-build}
work=$(mktemp -d)
trap 'git worktree remove --force "$work/old" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
git worktree add --detach "$work/old" "$old" >/dev/null
cmake -S "$work/old" -B "$work/old/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DWAVIX_TESTS=OFF "${launcher[@]}" >/dev/null
CCACHE_BASEDIR="$work/old" cmake --build "$work/old/build" --target wavix wavix-plot -j2 >/dev/null
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
fi
CCACHE_BASEDIR="$PWD" cmake --build "$build" --target wavix wavix-plot -j2 >/dev/null
old_wavix=$work/old/build/wavix
old_plot=$work/old/build/plot/wavix-plot
new_wavix=$PWD/$build/wavix
new_plot=$PWD/$build/plot/wavix-plot

differences=0
# Compares two folders file by file; `masked` names files compared after masking the run's
# date and elapsed times.
compare() {
  local what=$1 a=$2 b=$3 masked=${4:-}
  local bad=()
  if [ "$(cd "$a" && find . -type f | sort)" != "$(cd "$b" && find . -type f | sort)" ]; then
    bad+=("(the lists of files differ)")
  fi
  while IFS= read -r file; do
    [ -f "$b/$file" ] || continue
    if [ -n "$masked" ] && [ "$(basename "$file")" = "$masked" ]; then
      local mask='s/"date": "[^"]*"//; s/"elapsed_s": {[^}]*}//'
      cmp -s <(sed "$mask" "$a/$file") <(sed "$mask" "$b/$file") || bad+=("$file")
    else
      cmp -s "$a/$file" "$b/$file" || bad+=("$file")
    fi
  done < <(cd "$a" && find . -type f | sort)
  if [ ${#bad[@]} -eq 0 ]; then
    echo "same       $what ($(cd "$a" && find . -type f | wc -l) files)"
  else
    echo "DIFFERENT  $what: ${bad[*]}"
    differences=1
  fi
}

# Runs wavix on a deck in a fresh folder beside its antenna files; the console goes to files.
run_deck() {
  local wavix=$1 deck=$2 dir=$3
  mkdir -p "$dir"
  cp "$deck" examples/*.sol "$dir/"
  local status=0
  (cd "$dir" && timeout 60 "$wavix" "$(basename "$deck")" </dev/null >console.txt 2>stderr.txt) ||
    status=$?
  echo "$status" >"$dir/status.txt"
}

# Draws a copy of a run's folder; the tool's console and exit status land beside the folder.
draw() {
  local plot=$1 run=$2 dir=$3
  shift 3
  local status=0
  cp -r "$run" "$dir"
  (cd "$dir" && "$plot" "$@" . >"$dir.out" 2>&1) || status=$?
  echo "exit status $status" >>"$dir.out"
}

for deck in $(find examples -name '*.wvi' | sort); do
  name=$(basename "$deck" .wvi)
  runs=$work/runs/$name
  run_deck "$old_wavix" "$deck" "$runs/old"
  if [ "$(cat "$runs/old/status.txt")" = 124 ]; then
    echo "skipped    $deck (longer than a minute)"
    continue
  fi
  run_deck "$new_wavix" "$deck" "$runs/new"
  compare "$deck: wavix" "$runs/old" "$runs/new" wavix-run.json
  option_sets=("" "--level -67 --export")
  [ -f "$runs/old/XMITFIELDS.npy" ] && option_sets+=("--aps 2")
  for k in "${!option_sets[@]}"; do
    # shellcheck disable=SC2086
    {
      mkdir -p "$work/draw/$name.$k"
      draw "$old_plot" "$runs/old" "$work/draw/$name.$k/old" ${option_sets[$k]}
      draw "$new_plot" "$runs/old" "$work/draw/$name.$k/new" ${option_sets[$k]}
    }
    compare "$deck: wavix-plot ${option_sets[$k]:-(default)}" \
      "$work/draw/$name.$k/old" "$work/draw/$name.$k/new"
    if ! cmp -s "$work/draw/$name.$k/old.out" "$work/draw/$name.$k/new.out"; then
      echo "DIFFERENT  $deck: wavix-plot ${option_sets[$k]:-(default)}: console or exit status"
      differences=1
    fi
  done
done
exit $differences

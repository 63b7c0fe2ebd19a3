#!/bin/sh
# The half-wave dipole imported through wavix-pattern against the built-in DIPOLE, on a deck
# whose source is "DIPOLE        0 0 1" (default examples/office.wvi): converts
# examples/antennas/dipole.msi with --mount wall at the deck's frequency, runs the deck as it is and with an IMPORT
# line in place of the DIPOLE line, and compares the two RCVR.DAT files
# (bench/compare_rcvr.py: the share of receivers within 0.5 dB, at least 95 %).
#
# usage: bench/dipole_import_check.sh BUILD_DIR [DECK]
set -eu
build=$(cd "$1" && pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
deck=${2:-$repo/examples/office.wvi}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/dipole" "$work/import"
cp "$deck" "$work/dipole/deck.wvi"
grep -q '^DIPOLE        0 0 1$' "$deck" || { echo "no 'DIPOLE        0 0 1' line in $deck"; exit 1; }
sed 's/^DIPOLE        0 0 1$/IMPORT          dipole.sol/' "$deck" > "$work/import/deck.wvi"
mhz=$(sed -n 's/^FREQUENCY *\([0-9.]*\).*/\1/p' "$deck" | tail -n 1)
"$build/pattern/wavix-pattern" "$repo/examples/antennas/dipole.msi" --mount wall \
    --frequency "$mhz" -o "$work/import/dipole.sol" > /dev/null
(cd "$work/dipole" && "$build/wavix" --batch --quiet deck.wvi > /dev/null)
(cd "$work/import" && "$build/wavix" --batch --quiet deck.wvi > /dev/null)
python3 "$repo/bench/compare_rcvr.py" "$work/dipole/RCVR.DAT" "$work/import/RCVR.DAT"

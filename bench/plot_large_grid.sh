#!/usr/bin/env bash
# wavix-plot on a large receiver grid: writes the ET.TBL of a SIDE x SIDE grid (default 3000,
# about 210 MB) and its manifest into a scratch directory, draws it, and reports the time, the
# peak memory and the size of et.svg. Not a test: run it by hand on a quiet machine.
#   bench/plot_large_grid.sh [BUILD_DIR] [SIDE]
# KEEP=DIR writes the files into DIR and keeps them (to profile the tool on them).
set -euo pipefail
build=${1:-build}
side=${2:-3000}
tool="$build/plot/wavix-plot"
[ -x "$tool" ] || tool="$build/wavix-plot"  # a build of plot/ alone
[ -x "$tool" ] || { echo "no wavix-plot in $build: build the target wavix-plot first" >&2; exit 1; }
if [ -n "${KEEP:-}" ]; then
  work=$KEEP
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# A field that fades quickly, as a coherent sum of rays does, over a grid 0.01 m apart (its
# coordinates exact in the four digits of a table).
python3 - "$work" "$side" <<'PY'
import math, sys
work, side = sys.argv[1], int(sys.argv[2])
h = 0.01

def e11_4(x):
    # Fortran E11.4: " 0.dddd E+ee", the mantissa in [0.1, 1).
    if x == 0:
        return "  0.0000E+00"[-11:]
    e = math.floor(math.log10(abs(x))) + 1
    m = round(abs(x) / 10 ** e, 4)
    if m >= 1:
        m, e = m / 10, e + 1
    return ("-" if x < 0 else " ") + "0.%04dE%+03d" % (round(m * 1e4), e)

header = ["ET.TBL        "] + ["CM"] * 15 + [
    "SQUARE    1", "COLOR HOT-SCALE SPECTRUM",
    "ZTITLE         Electric Field Strength (V/m)       ",
    "TITLE1 Electric Field Strengths Computed by Program WAVIX",
    "TFLAG     0", "MODE      0", "YDIRN    UP",
    "XTITLE         Distance in x", "YTITLE         Distance in y", "END  "]
with open(f"{work}/ET.TBL", "w") as out:
    out.write("\n".join(header) + "\n")
    column = [e11_4(r * h) for r in range(side)]
    for c in range(side):
        u = c * h
        lines = [e11_4(u)]
        for r in range(side):
            v = r * h
            d = math.hypot(u - 12, v - 12) + 1
            field = 0.3 / d * (1.2 + math.sin(35 * u) * math.cos(25 * v))
            lines.append(column[r] + e11_4(field))
        out.write("\n".join(lines) + "\n")
last = (side - 1) * h
with open(f"{work}/wavix-run.json", "w") as out:
    out.write('{"status": "normal end", "deck": "large.wvi", "frequency_mhz": 2400, '
              '"wavelength_m": 0.124913521, "source_location_m": [12, 12, 1.5], '
              f'"receivers": {{"kind": "grid", "count": {side * side}, '
              f'"first_m": [0, 0, 1], "last_m": [{last}, {last}, 1], "separation_m": {h}, '
              f'"plane": "xy", "columns": {side}, "rows": {side}, "fixed_axis": "z", '
              '"fixed_coordinate_m": 1}, "files": ["ET.TBL"]}\n')
PY

echo "ET.TBL: $(stat -c %s "$work/ET.TBL") bytes, $side x $side cells"
/usr/bin/time -f "wavix-plot: %e s, peak memory %M kB" "$tool" "$work" > "$work/out.txt"
for picture in et.svg et-mean.svg; do
  if [ -f "$work/$picture" ]; then echo "$picture: $(stat -c %s "$work/$picture") bytes"; fi
done

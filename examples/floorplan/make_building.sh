#!/bin/sh
# Writes building.wvi: three storeys of office.dxf, 3.5 m apart, converted by
# wavix-floorplan with the slab layer of layers_storeys.txt and a point-name prefix of
# their own (S1, S2, S3), joined behind building_header.wvi.
#
#   examples/floorplan/make_building.sh build/floorplan/wavix-floorplan [OUTPUT]
set -eu
tool=${1:?usage: make_building.sh WAVIX_FLOORPLAN [OUTPUT]}
here=$(dirname "$0")
out=${2:-$here/building.wvi}
storeys=$(mktemp -d)
trap 'rm -rf "$storeys"' EXIT
convert() {  # storey number, elevation, more options
    n=$1
    z=$2
    shift 2
    "$tool" "$here/office.dxf" --layers "$here/layers_storeys.txt" --elevation "$z" \
        --prefix "S$n" "$@" -o "$storeys/storey$n.wvi"
}
convert 1 0 --header "$here/building_header.wvi"
convert 2 3.5
convert 3 7.0
cat "$storeys/storey1.wvi" "$storeys/storey2.wvi" "$storeys/storey3.wvi" > "$out"

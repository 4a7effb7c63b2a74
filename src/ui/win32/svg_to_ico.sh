#!/usr/bin/env bash
# Draws an SVG at several sizes and packs the pictures into one Windows icon file.
#   svg_to_ico.sh RSVG_CONVERT ICOTOOL OUT.ico IN.svg SIZE...
set -euo pipefail
rsvg=$1 icotool=$2 out=$3 svg=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pngs=()
for size in "$@"; do
  "$rsvg" -w "$size" -h "$size" -f png -o "$work/$size.png" "$svg"
  pngs+=("$work/$size.png")
done
"$icotool" -c -o "$out.tmp" "${pngs[@]}"
mv "$out.tmp" "$out"

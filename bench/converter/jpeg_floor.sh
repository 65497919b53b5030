#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The JPEG floor ratio: our converter's time on the corpus photos against the
# least decoding any converter built on libjpeg's reduced-scale decode must
# do, `djpeg -scale N/8` to /dev/null at the smallest N/8 that covers the
# thumbnail. Each converter and the floor take turns photo by photo, their
# order rotating, and each converter works on a fresh copy (the copy is not
# timed). Prints the sums of wall and processor time and the ratios to the
# floor.
#
# usage: bench/converter/jpeg_floor.sh [--percent P] [--rounds R] CORPUS_DIR CONVERTER...
#   CORPUS_DIR  holds the photos (*.jpg), e.g. the benchmark corpus
#   CONVERTER   one or more converters, measured alike (before and after)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
PERCENT=40
ROUNDS=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --percent) PERCENT=$2; shift 2 ;;
    --rounds) ROUNDS=$2; shift 2 ;;
    -*) echo "jpeg_floor.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[[ $# -ge 2 ]] || { echo "usage: jpeg_floor.sh [--percent P] [--rounds R] CORPUS_DIR CONVERTER..." >&2; exit 2; }
CORPUS=$1; shift
CONVERTERS=()
for c in "$@"; do CONVERTERS+=("$(realpath "$c")"); done
for tool in djpeg identify cc; do
  command -v "$tool" >/dev/null || { echo "jpeg_floor.sh: $tool is missing" >&2; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cc -O2 -o "$WORK/measure" "$ROOT/bench/converter/measure.c"

# The smallest N/8 whose output covers the thumbnail, as the decoder rounds.
floor_scale() {  # WIDTH HEIGHT
  local n tw th
  tw=$(( ($1 * PERCENT + 50) / 100 )); (( tw >= 1 )) || tw=1
  th=$(( ($2 * PERCENT + 50) / 100 )); (( th >= 1 )) || th=1
  for n in 1 2 3 4 5 6 7 8; do
    if (( ($1 * n + 7) / 8 >= tw && ($2 * n + 7) / 8 >= th )); then echo "$n"; return; fi
  done
}

mapfile -t PHOTOS < <(find "$CORPUS" -maxdepth 1 -name '*.jpg' | sort)
runners=(floor)
for i in "${!CONVERTERS[@]}"; do runners+=("$i"); done
declare -A WALL CPU
for r in "${runners[@]}"; do WALL[$r]=0; CPU[$r]=0; done
turn=0
for round in $(seq "$ROUNDS"); do
  for photo in "${PHOTOS[@]}"; do
    read -r w h < <(identify -format '%w %h\n' "$photo")
    scale=$(floor_scale "$w" "$h")
    for k in "${!runners[@]}"; do
      r=${runners[$(( (turn + k) % ${#runners[@]} ))]}
      if [[ $r == floor ]]; then
        read -r wall cpu _ _ < <("$WORK/measure" djpeg -scale "$scale/8" -outfile /dev/null "$photo")
      else
        cp "$photo" "$WORK/photo.jpg"
        read -r wall cpu _ status < <("$WORK/measure" "${CONVERTERS[$r]}" -resize "$PERCENT%" "$PERCENT%" "$WORK/photo.jpg")
        [[ $status == 0 ]] || echo "jpeg_floor.sh: ${CONVERTERS[$r]} failed on $photo" >&2
      fi
      WALL[$r]=$(echo "${WALL[$r]} + $wall" | bc -l)
      CPU[$r]=$(echo "${CPU[$r]} + $cpu" | bc -l)
    done
    turn=$((turn + 1))
  done
done

echo "== JPEG floor ratio: ${#PHOTOS[@]} photos x $ROUNDS at $PERCENT%, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) =="
printf "%-40s %9s %9s %11s %11s\n" "" "wall s" "cpu s" "wall/floor" "cpu/floor"
printf "%-40s %9.3f %9.3f\n" "djpeg -scale N/8 (the floor)" "${WALL[floor]}" "${CPU[floor]}"
for i in "${!CONVERTERS[@]}"; do
  label=${CONVERTERS[$i]}
  (( ${#label} <= 40 )) || label=...${label: -37}
  printf "%-40s %9.3f %9.3f %11.2f %11.2f\n" "$label" "${WALL[$i]}" "${CPU[$i]}" \
    "$(echo "${WALL[$i]} / ${WALL[floor]}" | bc -l)" "$(echo "${CPU[$i]} / ${CPU[floor]}" | bc -l)"
done

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Time and peak memory of the converter on large and hostile JPEG and BMP
# inputs: progressive JPEGs of 1,000 and 4,000 scans (cheap DC scans, or full
# refinements), 268-megapixel pictures, 1-bit BMPs with extreme sides. Each
# run works on a fresh copy, under a 4 GiB address-space limit and a 120 s
# timeout, and prints one line:
#   NAME PERCENT CONVERTER WALL_S CPU_S PEAK_RSS_MB EXIT FIRST_LINE_OF_STDERR
# (CPU is user plus system time, the steadier figure on a busy machine.)
#
# usage: bench/converter/jpeg_bmp_rows.sh [WORK_DIR] [CONVERTER...]
#   WORK_DIR   inputs and copies; default ${TMPDIR:-/tmp}/pictograve-jpeg-bmp-rows
#   CONVERTER  one or more converters to compare (e.g. an older build first);
#              default build/bin/pictograve-convert
#   ONLY       environment: run only the inputs whose name matches this regex
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WORK=$(realpath -m "${1:-${TMPDIR:-/tmp}/pictograve-jpeg-bmp-rows}")
shift || true
CONVERTERS=("$@")
[[ ${#CONVERTERS[@]} -gt 0 ]] || CONVERTERS=("$ROOT/build/bin/pictograve-convert")
case $WORK/ in "$ROOT"/*) echo "WORK_DIR must lie outside the repository" >&2; exit 1;; esac

mkdir -p "$WORK/inputs"
MAKE=$WORK/make_jpeg_bmp_rows
cc -O2 -o "$MAKE" "$ROOT/bench/converter/make_jpeg_bmp_rows.c" -ljpeg

input() {  # NAME GENERATOR-ARGUMENTS...
  local path=$WORK/inputs/$1
  shift
  if [[ ! -s $path ]]; then
    "$MAKE" "$@" "$path.part"
    mv "$path.part" "$path"
  fi
  echo "$path"
}

ROWS=(
  "dc-bomb-1000-scans.jpg 40 dcscans 16384 16384 1000"
  "dc-bomb-4000-scans.jpg 100 dcscans 16384 16384 4000"
  "bomb-1000-scans.jpg 40 scans 16384 16384 1000"
  "bomb-1000-scans.jpg 100 scans 16384 16384 1000"
  "bomb-4000-scans.jpg 40 scans 16384 16384 4000"
  "bomb-4000-scans.jpg 100 scans 16384 16384 4000"
  "268mp.jpg 40 jpeg 16384 16384"
  "268mp-8bit.bmp 40 bmp 16384 16384 8"
  "268mp-24bit.bmp 40 bmp 16384 16384 24"
  "1bit-268435456x1.bmp 1 bmp 268435456 1 1"
  "1bit-33554432x8.bmp 1 bmp 33554432 8 1"
  "1bit-4194304x64.bmp 1 bmp 4194304 64 1"
)

for row in "${ROWS[@]}"; do
  read -r name percent generator <<<"$row"
  [[ -z ${ONLY:-} || $name =~ $ONLY ]] || continue
  source_path=$(input "$name" $generator)
  for converter in "${CONVERTERS[@]}"; do
    copy=$WORK/copy-$name
    cp "$source_path" "$copy"
    set +e
    /usr/bin/time -v -o "$WORK/time.txt" prlimit --as=4294967296 timeout 120 \
      "$converter" -resize "$percent%" "$percent%" "$copy" 2>"$WORK/stderr.txt"
    status=$?
    set -e
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s}' "$WORK/time.txt")
    cpu=$(awk -F': ' '/(User|System) time/ {s += $2} END {printf "%.2f", s}' "$WORK/time.txt")
    peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$WORK/time.txt")
    printf '%s %s%% %s %ss cpu=%ss %sMB exit=%s %s\n' "$name" "$percent" "$converter" "$wall" "$cpu" "$peak" "$status" \
      "$(head -n 1 "$WORK/stderr.txt" | sed "s|$copy|FILE|")"
    rm -f "$copy"
  done
done

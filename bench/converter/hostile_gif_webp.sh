#!/usr/bin/env bash
# Time and peak memory of the converter on hostile GIF and WebP pictures (tiny
# files promising huge or many frames), for one or more converter builds side
# by side. Each run is capped (address space, wall time) so an old build that
# runs away cannot take the machine down with it.
#
# usage: bench/converter/hostile_gif_webp.sh CONVERTER... 
#   PICTOGRAVE_HOSTILE_DIR   where the pictures are made; default
#                            ${TMPDIR:-/tmp}/pictograve-hostile-gif-webp
#   PICTOGRAVE_HOSTILE_AS    address-space cap in bytes; default 4 GiB
#   PICTOGRAVE_HOSTILE_TIME  wall-time cap in seconds; default 120
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[[ $# -ge 1 ]] || { echo "usage: $0 CONVERTER..." >&2; exit 2; }
DIR=${PICTOGRAVE_HOSTILE_DIR:-${TMPDIR:-/tmp}/pictograve-hostile-gif-webp}
CAP_AS=${PICTOGRAVE_HOSTILE_AS:-4294967296}
CAP_TIME=${PICTOGRAVE_HOSTILE_TIME:-120}
python3 "$ROOT/bench/converter/make_hostile_gif_webp.py" "$DIR/pictures"
WORK=$DIR/run
mkdir -p "$WORK"

percent_for() {
  # A 2x2 picture at 99% keeps its size; at 50% every frame is also encoded.
  case $1 in *2x2*) echo 50;; *) echo 99;; esac
}

printf '%-30s %-28s %5s %9s %10s  %s\n' picture converter exit "wall s" "peak MB" "line"
for picture in "$DIR"/pictures/*; do
  name=$(basename "$picture")
  percent=$(percent_for "$name")
  for converter in "$@"; do
    copy=$WORK/$name
    cp "$picture" "$copy"
    set +e
    /usr/bin/time -v -o "$WORK/time.txt" prlimit --as="$CAP_AS" timeout "$CAP_TIME" \
      "$converter" -resize "$percent" "$percent" "$copy" 2>"$WORK/stderr.txt"
    status=$?
    set -e
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' "$WORK/time.txt")
    peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$WORK/time.txt")
    line=$({ grep -v '^Command ' "$WORK/stderr.txt" || true; } | head -c 110 | tr '\n' ' ')
    [[ $status -eq 124 ]] && line="(stopped after ${CAP_TIME} s) $line"
    printf '%-30s %-28s %5s %9s %10s  %s\n' "$name" "$(basename "$(dirname "$(dirname "$converter")")")/$(basename "$converter")" \
      "$status" "$wall" "$peak" "$line"
    rm -f "$copy"
  done
done

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Wall time, processor time and peak memory of converters on camera-sized
# multi-picture JPEGs (a stereo pair, an HDR photo with its gain map) and a
# single photo of the same size, made by make_multi_picture.py; each
# converter takes its turn on each picture, and the pictures in the result
# are counted with exiftool.
#
# usage: bench/converter/multi_picture.sh [--rounds N] CONVERTER...   (at 40%)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ROUNDS=3
if [[ ${1:-} == --rounds ]]; then
  ROUNDS=$2
  shift 2
fi
[[ $# -ge 1 ]] || { echo "usage: $0 [--rounds N] CONVERTER..." >&2; exit 2; }
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
python3 "$ROOT/bench/converter/make_multi_picture.py" "$DIR/pictures"

printf '%-28s %-40s %5s %8s %8s %9s %10s %8s\n' picture converter exit "wall s" "cpu s" "peak MB" bytes pictures
for picture in "$DIR"/pictures/*; do
  for round in $(seq "$ROUNDS"); do
    for converter in "$@"; do
      copy=$DIR/copy-$(basename "$picture")
      cp "$picture" "$copy"
      set +e
      /usr/bin/time -f '%e %U %S %M' -o "$DIR/time" "$converter" -resize 40% 40% "$copy" 2>"$DIR/line"
      status=$?
      set -e
      read -r wall user system peak_kb < <(tail -1 "$DIR/time")
      count=$(exiftool -s3 -NumberOfImages "$copy" 2>/dev/null || true)
      printf '%-28s %-40s %5s %8s %8.2f %9.1f %10s %8s  %s\n' "$(basename "$picture")" "$converter" "$status" \
        "$wall" "$(awk "BEGIN { print $user + $system }")" "$(awk "BEGIN { print $peak_kb / 1024 }")" \
        "$(stat -c %s "$copy")" "${count:-1}" "$(head -c 100 "$DIR/line")"
    done
  done
done

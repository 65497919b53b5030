#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Wall time, processor time and peak memory of the converter on animated
# PNGs (made by make_apng.py), each run capped at 4 GiB of address space and
# 120 s.
#
# usage: bench/converter/apng.sh CONVERTER [PERCENT]   (default 40)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[[ $# -ge 1 ]] || { echo "usage: $0 CONVERTER [PERCENT]" >&2; exit 2; }
CONVERTER=$(realpath "$1")
PERCENT=${2:-40}
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
python3 "$ROOT/bench/converter/make_apng.py" "$DIR/pictures"

printf '%-36s %5s %8s %8s %9s %10s\n' picture exit "wall s" "cpu s" "peak MB" "bytes"
for picture in "$DIR"/pictures/*; do
  copy=$DIR/$(basename "$picture")
  cp "$picture" "$copy"
  set +e
  /usr/bin/time -f '%e %U %S %M' -o "$DIR/time" \
    prlimit --as=4294967296 timeout 120 "$CONVERTER" -resize "$PERCENT%" "$PERCENT%" "$copy" 2>"$DIR/line"
  status=$?
  set -e
  read -r wall user system peak_kb < <(tail -1 "$DIR/time")
  printf '%-36s %5s %8s %8.2f %9.1f %10s  %s\n' "$(basename "$picture")" "$status" "$wall" \
    "$(awk "BEGIN { print $user + $system }")" "$(awk "BEGIN { print $peak_kb / 1024 }")" \
    "$(stat -c %s "$copy")" "$(head -c 120 "$DIR/line")"
done

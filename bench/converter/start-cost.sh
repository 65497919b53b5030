#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The converter's start cost: shrinking a 16x16 PNG to 40%, against starting
# /bin/true. The commands take turns run by run (so a busy spell of the machine
# hits them all alike), each on a fresh copy of the picture, timed by
# measure.c; the medians of wall and CPU time are printed with their ratio to
# /bin/true's. On a loaded machine the CPU medians are the ones to compare.
#
# usage: bench/converter/start-cost.sh [--runs N] [--before BIN] [--work DIR] [CONVERTER]
#   CONVERTER    converter to measure; default build/bin/pictograve-convert
#   --before BIN an older converter to measure in the same turns
#   --runs N     runs of each; default 300
#   --work DIR   scratch folder; default ${TMPDIR:-/tmp}/pictograve-start-cost
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BEFORE=
RUNS=300
WORK=${TMPDIR:-/tmp}/pictograve-start-cost
while [[ $# -gt 0 ]]; do
  case $1 in
    --before) BEFORE=$(realpath "$2"); shift 2 ;;
    --runs) RUNS=$2; shift 2 ;;
    --work) WORK=$2; shift 2 ;;
    -*) echo "start-cost.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
AFTER=$(realpath "${1:-$ROOT/build/bin/pictograve-convert}")
command -v convert >/dev/null || { echo "start-cost.sh: ImageMagick's convert is missing" >&2; exit 1; }

mkdir -p "$WORK"
cc -O2 -o "$WORK/measure" "$ROOT/bench/converter/measure.c"
convert -seed 7 -size 16x16 plasma:fractal "$WORK/tiny.png"

labels=(true converter)
commands=(/bin/true "$AFTER")
if [[ -n $BEFORE ]]; then
  labels+=(before)
  commands+=("$BEFORE")
fi
for label in "${labels[@]}"; do : >"$WORK/times-$label.txt"; done
for _ in $(seq "$RUNS"); do
  for i in "${!labels[@]}"; do
    if [[ ${labels[$i]} == true ]]; then
      "$WORK/measure" /bin/true
    else
      cp "$WORK/tiny.png" "$WORK/tiny-run.png"
      "$WORK/measure" "${commands[$i]}" -resize 40% 40% "$WORK/tiny-run.png"
    fi >>"$WORK/times-${labels[$i]}.txt"
  done
done

echo "A 16x16 PNG to 40%, $RUNS runs each, in turns (load average: $(cut -d' ' -f1-3 /proc/loadavg))"
python3 - "$WORK" "${labels[@]}" <<'PY'
import statistics, sys
work, labels = sys.argv[1], sys.argv[2:]
medians = {}
for label in labels:
    rows = [line.split() for line in open(f"{work}/times-{label}.txt")]
    failed = sum(row[3] != "0" for row in rows)
    wall = statistics.median(float(row[0]) for row in rows) * 1000
    cpu = statistics.median(float(row[1]) for row in rows) * 1000
    medians[label] = (wall, cpu)
    base = medians["true"]
    print(f"{label:<10} wall median {wall:6.3f} ms ({wall / base[0]:4.2f}x)   cpu median {cpu:6.3f} ms "
          f"({cpu / base[1]:4.2f}x)" + (f"   {failed} FAILED" if failed else ""))
PY

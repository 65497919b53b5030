#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures pictograve-convert against vipsthumbnail on 12-megapixel HEIC and
# AVIF pictures (4032x3024, photo-like synthetic pixels with noise, made by
# make_heif_inputs.c), the way the program uses a converter: copy the file,
# shrink the copy in place to 40%. The two take turns, round by round, in one
# session. Prints the median wall time, CPU time and peak memory of each, the
# output size, the PSNR of each output against an exact Lanczos resize of the
# decoded original (ImageMagick), and the start cost of a 16x16 PNG against
# /bin/true. BEFORE, an older converter, when given, takes its turn in both.
#
# usage: bench/converter/heif.sh [WORK_DIR [CONVERTER [ROUNDS [BEFORE]]]]
#   WORK_DIR   inputs and outputs; default ${TMPDIR:-/tmp}/pictograve-heif-bench
#   CONVERTER  default build/bin/pictograve-convert of this checkout
#   ROUNDS     rounds of each conversion (default 5); the PNG start cost is
#              measured 40 times as many
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WORK=$(realpath -m "${1:-${TMPDIR:-/tmp}/pictograve-heif-bench}")
CONVERTER=$(realpath "${2:-$ROOT/build/bin/pictograve-convert}")
ROUNDS=${3:-5}
BEFORE=${4:-}
WIDTH=4032
HEIGHT=3024
PERCENT=40
TW=$(((WIDTH * PERCENT + 50) / 100))
TH=$(((HEIGHT * PERCENT + 50) / 100))

for tool in vipsthumbnail convert compare cc; do
  command -v "$tool" >/dev/null || { echo "heif.sh: $tool is missing" >&2; exit 1; }
done
mkdir -p "$WORK"
cc -O2 -o "$WORK/measure" "$ROOT/bench/converter/measure.c"
cc -O2 -o "$WORK/make_heif_inputs" "$ROOT/bench/converter/make_heif_inputs.c" -lheif -lm
KINDS=(heic avif)
for kind in "${KINDS[@]}"; do
  # Quality 60 gives files of a phone's size for this noise.
  [[ -s $WORK/photo.$kind ]] || "$WORK/make_heif_inputs" "$WORK/photo.$kind" "$WIDTH" "$HEIGHT" 8 60
  [[ -s $WORK/reference-$kind.png ]] ||
    convert "$WORK/photo.$kind" -filter Lanczos -resize "${TW}x${TH}!" -depth 8 "$WORK/reference-$kind.png"
done

RESULTS=$WORK/results.txt
: > "$RESULTS"
PIPES=(ours vips)
[[ -n $BEFORE ]] && PIPES=(ours before vips)
for round in $(seq "$ROUNDS"); do
  # Each takes the first turn in its round.
  shift_by=$(((round - 1) % ${#PIPES[@]}))
  order=("${PIPES[@]:shift_by}" "${PIPES[@]:0:shift_by}")
  for kind in "${KINDS[@]}"; do
    for pipe in "${order[@]}"; do
      copy=$WORK/$pipe.$kind
      rm -f "$copy" "$WORK/vips-out.$kind"
      case $pipe in
        ours) line=$("$WORK/measure" cp "$WORK/photo.$kind" "$copy" :: "$CONVERTER" -resize $PERCENT% $PERCENT% "$copy") ;;
        before) line=$("$WORK/measure" cp "$WORK/photo.$kind" "$copy" :: "$BEFORE" -resize $PERCENT% $PERCENT% "$copy") ;;
        vips) line=$("$WORK/measure" cp "$WORK/photo.$kind" "$copy" :: \
                vipsthumbnail "$copy" -s "${TW}x${TH}!" --no-rotate -o "$WORK/vips-out.$kind" :: \
                mv "$WORK/vips-out.$kind" "$copy" 2>/dev/null) ;;
      esac
      echo "$kind $pipe $line $(stat -c %s "$copy")" >> "$RESULTS"
    done
  done
done

echo "== copy + shrink to 40% of ${WIDTH}x${HEIGHT}, $ROUNDS rounds, medians (machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)) =="
printf '%-5s %-6s %8s %8s %10s %10s %8s\n' kind pipe "wall s" "cpu s" "peak KiB" "bytes" "PSNR dB"
for kind in "${KINDS[@]}"; do
  for pipe in "${PIPES[@]}"; do
    # ImageMagick reads HEIF as YCbCr: compare in RGB.
    convert "$WORK/$pipe.$kind" -depth 8 "$WORK/$pipe-$kind.png"
    psnr=$(compare -metric PSNR "$WORK/$pipe-$kind.png" "$WORK/reference-$kind.png" null: 2>&1 || true)
    awk -v k="$kind" -v p="$pipe" -v psnr="$psnr" '
      $1 == k && $2 == p { n++; w[n] = $3; c[n] = $4; m[n] = $5; b = $7 }
      function median(a, n,   i, j, t) {
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
      END { printf "%-5s %-6s %8.3f %8.3f %10d %10d %8s\n", k, p, median(w, n), median(c, n), median(m, n), b, psnr }' "$RESULTS"
  done
done

echo
echo "== A 16x16 PNG, converter process alone, $((ROUNDS * 40)) runs each, taking turns =="
convert -seed 7 -size 16x16 plasma:fractal "$WORK/tiny.png"
programs=(true ours)
[[ -n $BEFORE ]] && programs+=(before)
for program in "${programs[@]}"; do : > "$WORK/tiny-$program.txt"; done
for run in $(seq $((ROUNDS * 40))); do
  for program in "${programs[@]}"; do
    cp "$WORK/tiny.png" "$WORK/tiny-$program.png"
    case $program in
      true) "$WORK/measure" /bin/true ;;
      ours) "$WORK/measure" "$CONVERTER" -resize 40% 40% "$WORK/tiny-$program.png" ;;
      before) "$WORK/measure" "$BEFORE" -resize 40% 40% "$WORK/tiny-$program.png" ;;
    esac >> "$WORK/tiny-$program.txt"
  done
done
for program in "${programs[@]}"; do
  sort -n -k2,2 "$WORK/tiny-$program.txt" | awk -v p="$program" '{ c[NR] = $2; w[NR] = $1 }
    END { printf "%-7s cpu median %6.3f ms", p, (NR % 2 ? c[(NR + 1) / 2] : (c[NR / 2] + c[NR / 2 + 1]) / 2) * 1000 }'
  sort -n -k1,1 "$WORK/tiny-$program.txt" | awk '{ w[NR] = $1 }
    END { printf ", wall median %6.3f ms\n", (NR % 2 ? w[(NR + 1) / 2] : (w[NR / 2] + w[NR / 2 + 1]) / 2) * 1000 }'
done

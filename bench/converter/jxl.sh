#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures pictograve-convert against vipsthumbnail on a 12-megapixel JPEG XL
# picture (4032x3024, photo-like synthetic pixels with noise, lossy at
# distance 1.0, made by make_jxl_inputs.c), the way the program uses a
# converter: copy the file, shrink the copy in place to 40%. The two take
# turns, round by round, in one session. Prints the median wall time, CPU time
# and peak memory of each, the output size, and the PSNR of each output
# against an exact Lanczos resize of the decoded original (decoded by libvips,
# resized by ImageMagick, which cannot read JPEG XL itself). The start cost of
# the other formats is start-cost.sh's to measure.
#
# usage: bench/converter/jxl.sh [WORK_DIR [CONVERTER [ROUNDS]]]
#   WORK_DIR   inputs and outputs; default ${TMPDIR:-/tmp}/pictograve-jxl-bench
#   CONVERTER  default build/bin/pictograve-convert of this checkout
#   ROUNDS     rounds of each conversion (default 5)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WORK=$(realpath -m "${1:-${TMPDIR:-/tmp}/pictograve-jxl-bench}")
CONVERTER=$(realpath "${2:-$ROOT/build/bin/pictograve-convert}")
ROUNDS=${3:-5}
WIDTH=4032
HEIGHT=3024
PERCENT=40
TW=$(((WIDTH * PERCENT + 50) / 100))
TH=$(((HEIGHT * PERCENT + 50) / 100))

for tool in vipsthumbnail vips convert compare cc; do
  command -v "$tool" >/dev/null || { echo "jxl.sh: $tool is missing" >&2; exit 1; }
done
mkdir -p "$WORK"
cc -O2 -o "$WORK/measure" "$ROOT/bench/converter/measure.c"
cc -O2 -o "$WORK/make_jxl_inputs" "$ROOT/bench/converter/make_jxl_inputs.c" -ljxl -lm
[[ -s $WORK/photo.jxl ]] || "$WORK/make_jxl_inputs" "$WORK/photo.jxl" "$WIDTH" "$HEIGHT" 1.0
if [[ ! -s $WORK/reference.png ]]; then
  vips copy "$WORK/photo.jxl" "$WORK/decoded.png"
  convert "$WORK/decoded.png" -filter Lanczos -resize "${TW}x${TH}!" -depth 8 "$WORK/reference.png"
fi

RESULTS=$WORK/results.txt
: > "$RESULTS"
for round in $(seq "$ROUNDS"); do
  order=(ours vips)
  ((round % 2 == 0)) && order=(vips ours)
  for pipe in "${order[@]}"; do
    copy=$WORK/$pipe.jxl
    rm -f "$copy" "$WORK/vips-out.jxl"
    case $pipe in
      ours) line=$("$WORK/measure" cp "$WORK/photo.jxl" "$copy" :: "$CONVERTER" -resize $PERCENT% $PERCENT% "$copy") ;;
      vips) line=$("$WORK/measure" cp "$WORK/photo.jxl" "$copy" :: \
              vipsthumbnail "$copy" -s "${TW}x${TH}!" --no-rotate -o "$WORK/vips-out.jxl" :: \
              mv "$WORK/vips-out.jxl" "$copy" 2>/dev/null) ;;
    esac
    echo "$pipe $line $(stat -c %s "$copy")" >> "$RESULTS"
  done
done

echo "== copy + shrink to 40% of ${WIDTH}x${HEIGHT} JPEG XL ($(stat -c %s "$WORK/photo.jxl") bytes), $ROUNDS rounds, medians (machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)) =="
printf '%-5s %8s %8s %10s %10s %8s\n' pipe "wall s" "cpu s" "peak KiB" "bytes" "PSNR dB"
for pipe in ours vips; do
  vips copy "$WORK/$pipe.jxl" "$WORK/$pipe.png"
  psnr=$(compare -metric PSNR "$WORK/$pipe.png" "$WORK/reference.png" null: 2>&1 || true)
  awk -v p="$pipe" -v psnr="$psnr" '
    $1 == p { n++; w[n] = $2; c[n] = $3; m[n] = $4; b = $6 }
    function median(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    END { printf "%-5s %8.3f %8.3f %10d %10d %8s\n", p, median(w, n), median(c, n), median(m, n), b, psnr }' "$RESULTS"
done

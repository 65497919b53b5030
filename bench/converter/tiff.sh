#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Measures pictograve-convert against vipsthumbnail and gm mogrify on TIFF
# pages as scanners and photo editors write them (made by make_tiff_pages.c:
# A4 at 300 dpi in RGB LZW, grey Deflate and bilevel G4, and a 16-bit RGB
# photo), the way the program uses a converter: copy the file, shrink the
# copy in place to 40%. The three pipelines take turns, their order rotating,
# ROUNDS times over each file in one session; the medians are printed.
#
# usage: bench/converter/tiff.sh [WORK_DIR] [CONVERTER] [BEFORE]
#   WORK_DIR   inputs and outputs; default ${TMPDIR:-/tmp}/pictograve-tiff-bench
#   CONVERTER  default build/bin/pictograve-convert
#   BEFORE     another converter (an earlier build), measured in the same turns
#   ROUNDS     environment; default 3
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WORK=$(realpath -m "${1:-${TMPDIR:-/tmp}/pictograve-tiff-bench}")
CONVERTER=$(realpath "${2:-$ROOT/build/bin/pictograve-convert}")
ROUNDS=${ROUNDS:-3}
PERCENT=40
PIPELINES=(ours vips gm)
BEFORE=${3:+$(realpath "$3")}
[[ -z $BEFORE ]] || PIPELINES=(ours before vips gm)

fail() { echo "tiff.sh: $*" >&2; exit 1; }
for tool in vipsthumbnail gm cc pkg-config; do
  command -v "$tool" >/dev/null || fail "$tool is missing (see scripts/debian-packages-bench.txt)"
done
[[ -x $CONVERTER ]] || fail "no converter at $CONVERTER; build first"
case $WORK/ in "$ROOT"/*) fail "WORK_DIR must lie outside the repository";; esac

mkdir -p "$WORK/inputs" "$WORK/out"
MEASURE=$WORK/measure
cc -O2 -o "$MEASURE" "$ROOT/bench/converter/measure.c"
if [[ ! -s $WORK/inputs/photo16.tif ]]; then
  cc -O2 -o "$WORK/make_tiff_pages" "$ROOT/bench/converter/make_tiff_pages.c" $(pkg-config --cflags --libs libtiff-4)
  "$WORK/make_tiff_pages" "$WORK/inputs"
fi
FILES=(rgb_lzw.tif grey_deflate.tif bilevel_g4.tif photo16.tif)
# vipsthumbnail is told the exact size and the source's compression (grey
# Deflate for the bilevel page, as ours writes it).
declare -A VIPS_OPTIONS=([rgb_lzw.tif]=compression=lzw [grey_deflate.tif]=compression=deflate,predictor=horizontal
  [bilevel_g4.tif]=compression=deflate [photo16.tif]=compression=deflate,predictor=horizontal)
declare -A SIZE
for f in "${FILES[@]}"; do
  read -r w h < <(vipsheader -f width "$WORK/inputs/$f" | tr '\n' ' '; vipsheader -f height "$WORK/inputs/$f")
  SIZE[$f]="$(( (w * PERCENT + 50) / 100 ))x$(( (h * PERCENT + 50) / 100 ))"
done
cat "$WORK"/inputs/*.tif > /dev/null   # same warm page cache for everyone

run_pipeline() {  # pipeline file -> "wall cpu peak status"
  local p=$1 f=$2 dest=$WORK/out/$1-$2
  case $p in
    ours) "$MEASURE" cp "$WORK/inputs/$f" "$dest" :: "$CONVERTER" -resize "$PERCENT%" "$PERCENT%" "$dest" ;;
    before) "$MEASURE" cp "$WORK/inputs/$f" "$dest" :: "$BEFORE" -resize "$PERCENT%" "$PERCENT%" "$dest" ;;
    vips) "$MEASURE" cp "$WORK/inputs/$f" "$dest" :: \
            vipsthumbnail "$dest" -s "${SIZE[$f]}!" --no-rotate -o "$WORK/out/tmp-$f[${VIPS_OPTIONS[$f]}]" :: \
            mv -f "$WORK/out/tmp-$f" "$dest" ;;
    gm)   "$MEASURE" cp "$WORK/inputs/$f" "$dest" :: gm mogrify -resize "$PERCENT%x$PERCENT%" "$dest" ;;
  esac
}

declare -A WALL CPU PEAK
i=0
for round in $(seq "$ROUNDS"); do
  for f in "${FILES[@]}"; do
    for k in "${!PIPELINES[@]}"; do
      p=${PIPELINES[$(( (i + k) % ${#PIPELINES[@]} ))]}
      read -r wall cpu peak status < <(run_pipeline "$p" "$f")
      [[ $status == 0 ]] || fail "$p failed on $f"
      WALL[$p,$f]+="$wall "; CPU[$p,$f]+="$cpu "; PEAK[$p,$f]+="$peak "
    done
    i=$((i + 1))
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "== copy + shrink to $PERCENT%, median of $ROUNDS rounds; ratios to vipsthumbnail =="
printf '%-17s %-5s %8s %8s %10s %10s   %6s %6s\n' file pipe "wall s" "cpu s" "peak KiB" "out bytes" wall peak
for f in "${FILES[@]}"; do
  vw=$(echo "${WALL[vips,$f]}" | median); vp=$(echo "${PEAK[vips,$f]}" | median)
  for p in "${PIPELINES[@]}"; do
    w=$(echo "${WALL[$p,$f]}" | median); c=$(echo "${CPU[$p,$f]}" | median); k=$(echo "${PEAK[$p,$f]}" | median)
    printf '%-17s %-5s %8.3f %8.3f %10d %10d   %6.2f %6.2f\n' "$f" "$p" "$w" "$c" "$k" \
      "$(stat -c %s "$WORK/out/$p-$f")" "$(awk "BEGIN { print $w / $vw }")" "$(awk "BEGIN { print $k / $vp }")"
  done
done

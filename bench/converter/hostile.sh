#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the converter on hostile pictures (made by make_hostile.py: tiny files
# whose headers or structure ask for gigabytes or minutes; by
# make_hostile_memory.py and make_hostile_animations.c: pictures inside every
# stated limit whose real memory or time the header formulas missed), plus a
# file cut short while it is read and a FIFO, each under /usr/bin/time -v, with
# a memory cap and a time limit so blow-ups are cut off and shown as such.
# Peak memory and processor time (user + system) are printed for each run;
# with vipsthumbnail installed, the 16-bit 16384x16384 PNG is also shrunk by
# it, for the processor time to compare with.
#
# usage: bench/converter/hostile.sh [--before BIN] [--cap BYTES] [--timeout S] [--work DIR] [CONVERTER]
#   CONVERTER    converter to measure; default build/bin/pictograve-convert
#   --before BIN an older converter to measure the same way, row by row
#   --cap BYTES  address-space limit for each run (prlimit --as); default 4 GiB
#   --timeout S  seconds before a run is stopped; default 120
#   --only REGEX run only the rows whose label matches (grep -E)
#   --work DIR   fixtures and scratch copies; default ${TMPDIR:-/tmp}/pictograve-hostile
#                (the fixtures take about 1 GB, 700 MB of it one APNG, and are kept for reruns)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BEFORE=
CAP=$((4 << 30))
TIMEOUT=120
ONLY=
WORK=${TMPDIR:-/tmp}/pictograve-hostile
while [[ $# -gt 0 ]]; do
  case $1 in
    --before) BEFORE=$(realpath "$2"); shift 2 ;;
    --cap) CAP=$2; shift 2 ;;
    --timeout) TIMEOUT=$2; shift 2 ;;
    --work) WORK=$2; shift 2 ;;
    --only) ONLY=$2; shift 2 ;;
    -*) echo "hostile.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
AFTER=$(realpath "${1:-$ROOT/build/bin/pictograve-convert}")
for tool in /usr/bin/time prlimit timeout python3 mkfifo cc; do
  command -v "$tool" >/dev/null || { echo "hostile.sh: $tool is missing" >&2; exit 1; }
done

FIXTURES=$WORK/fixtures
SCRATCH=$WORK/scratch
mkdir -p "$FIXTURES"
echo "making fixtures in $FIXTURES ..." >&2
python3 "$ROOT/bench/converter/make_hostile.py" "$FIXTURES" >/dev/null
python3 "$ROOT/bench/converter/make_hostile_memory.py" "$FIXTURES" >/dev/null
cc -O2 -o "$WORK/make_hostile_animations" "$ROOT/bench/converter/make_hostile_animations.c" -lwebpmux -lwebp -lgif -lm -lpthread
"$WORK/make_hostile_animations" "$FIXTURES"

# row label | fixture (or a special: shrinking, fifo) | percent
ROWS=(
  "PNG, 1000 zTXt of 7.9 MB each|png-ztxt-bomb.png|40"
  "PNG, 1000 iTXt of 7.9 MB each|png-itxt-bomb.png|40"
  "ICO, 8 entries -> that PNG|ico-8-entries-text-bomb.ico|40"
  "ICO, 65535 entries share 128x128|ico-65535-shared-bitmaps.ico|70"
  "GIF 16384^2 screen, one 1x1 frame|gif-16384-screen-1-frame.gif|99"
  "GIF 16384^2 screen, four 1x1 frames|gif-16384-screen-4-frames.gif|99"
  "GIF 1000^2 screen, 1073 frames|gif-1000-screen-1073-frames.gif|99"
  "GIF 2x2 screen, five 65535^2 frames|gif-2x2-five-65535-frames.gif|40"
  "GIF 2x2, 1,000,000 frames|gif-2x2-1000000-frames.gif|40"
  "PNG 268435456x1 grey|png-268435456x1-grey.png|1"
  "PNG 1x268435456 grey|png-1x268435456-grey.png|1"
  "PNG 67108864x4 grey|png-67108864x4-grey.png|1"
  "BMP 1-bit 268435456x1|bmp-268435456x1-1bit.bmp|40"
  "BMP 1-bit 33554432x8|bmp-33554432x8-1bit.bmp|40"
  "PNG 16384^2 RGBA 16-bit|png-16384-rgba16.png|99"
  "WebP 16383^2 lossless still|webp-16383-lossless.webp|99"
  "WebP 16383^2 4-frame animation|webp-16383-4-frames.webp|99"
  "WebP 2x2, 25k frames|webp-2x2-25000-frames.webp|40"
  "WebP 2x2, 50k frames|webp-2x2-50000-frames.webp|40"
  "WebP 2x2, 100k frames|webp-2x2-100000-frames.webp|40"
  "WebP 2x2, 200k frames|webp-2x2-200000-frames.webp|40"
  "JPEG 16384^2 progressive, 1000 scans|jpeg-16384-1000-scans.jpg|40"
  "JPEG 16384^2 progressive, 4000 scans|jpeg-16384-4000-scans.jpg|40"
  "PNG 268 megapixels (16384^2 RGB)|png-268-megapixels.png|40"
  "WebP 512x1024 noise + 1023 clear frames|webp-512x1024-1024-frames.webp|99"
  "WebP 512x1024 noise + 255 clear frames|webp-512x1024-256-frames.webp|99"
  "WebP 1024x384 noise + 1023 clear frames|webp-1024x384-1024-frames.webp|99"
  "PNG 4000x45000 RGBA16 shifted noise|png-4000x45000-rgba16-shifted-noise.png|99"
  "JPEG 16384^2 baseline 4:4:4 blank|jpeg-16384-444-blank.jpg|99"
  "JPEG 16384^2 baseline 4:2:0 blank|jpeg-16384-420-blank.jpg|99"
  "JPEG 16384^2 4 components 1x4/4x1|jpeg-16384-4-components-blank.jpg|99"
  "APNG led by 671 MB empty deflate|apng-700mb-empty-blocks.png|40"
  "PNG 16384^2 RGBA8 flat|png-16384-rgba8-flat.png|100"
  "PNG 16384^2 RGB16 flat|png-16384-rgb16-flat.png|100"
  "PNG 16384^2 RGBA16 flat|png-16384-rgba16.png|100"
  "WebP lossy+alpha 7300^2 noise tile|webp-7300-lossy-alpha-noise-tile.webp|99"
  "WebP lossless 5440^2 noise tile|webp-5440-lossless-noise-tile.webp|99"
  "APNG 6000^2 + 28 clear frames|apng-6000-29-frames.png|99"
  "APNG 6000^2 + 6 clear frames|apng-6000-7-frames.png|99"
  "GIF 2048^2 noise + 63 clear frames|gif-2048-64-frames.gif|99"
  "GIF 2048^2 noise + 255 clear frames|gif-2048-256-frames.gif|99"
  "BMP cut to 1 KB 50 ms after start|shrinking|40"
  "FIFO named .png|fifo|40"
)

# A 192 MB BMP (8000x8000, 24-bit) that is cut short while being converted.
make_shrinking_bmp() {
  python3 - "$1" <<'EOF'
import struct, sys
w = h = 8000
row = (w * 3 + 3) // 4 * 4
with open(sys.argv[1], "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 54 + row * h, 0, 0, 54))
    f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, row * h, 2835, 2835, 0, 0))
    f.write(bytes(range(256)) * (row * h // 256) + bytes(row * h % 256))
EOF
}

# Prints: exit code|wall seconds|processor seconds|peak MiB|reason
run_one() {
  local converter=$1 file=$2 percent=$3 special=$4
  local timing=$SCRATCH/time.txt errors=$SCRATCH/stderr.txt code=0
  local command=(/usr/bin/time -v -o "$timing" timeout "$TIMEOUT" prlimit --as="$CAP" "$converter"
                 -resize "$percent%" "$percent%" "$file")
  if [[ $special == shrinking ]]; then
    "${command[@]}" 2>"$errors" &
    local pid=$!
    sleep 0.05
    truncate -s 1000 "$file"
    wait "$pid" || code=$?
  else
    "${command[@]}" 2>"$errors" </dev/null || code=$?
  fi
  local wall cpu peak reason
  cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$timing")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.2f", s}' "$timing")
  peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$timing")
  reason=$(grep -v '^Command ' "$errors" | head -n 1 | sed "s|^$file: ||" || true)
  if [[ $code -eq 124 ]]; then
    reason="(stopped after ${TIMEOUT} s) $reason"
  elif [[ $code -gt 128 ]]; then
    reason="(killed by signal $((code - 128))) $reason"
  elif [[ $code -eq 0 ]]; then
    reason="(converted: $(stat -c %s "$file") bytes)"
  fi
  echo "$code|$wall|$cpu|$peak|$reason"
}

printf '%-44s %-6s %11s %5s %8s %8s %8s  %s\n' row binary "file bytes" exit "wall s" "cpu s" "peak MiB" "reason line"
for entry in "${ROWS[@]}"; do
  IFS='|' read -r label fixture percent <<<"$entry"
  [[ -z $ONLY ]] || grep -qE -- "$ONLY" <<<"$label" || continue
  for which in before after; do
    converter=$AFTER
    if [[ $which == before ]]; then
      [[ -n $BEFORE ]] || continue
      converter=$BEFORE
    fi
    rm -rf "$SCRATCH"
    mkdir -p "$SCRATCH"
    special=
    case $fixture in
      shrinking) special=shrinking; file=$SCRATCH/shrinking.bmp; make_shrinking_bmp "$file" ;;
      fifo) special=fifo; file=$SCRATCH/pipe.png; mkfifo "$file" ;;
      *) file=$SCRATCH/$fixture; cp --sparse=always "$FIXTURES/$fixture" "$file" ;;
    esac
    size=$([[ -p $file ]] && echo 0 || stat -c %s "$file")
    IFS='|' read -r code wall cpu peak reason < <(run_one "$converter" "$file" "$percent" "$special")
    printf '%-44s %-6s %11s %5s %8s %8s %8s  %s\n' "$label ($percent%)" "$which" "$size" "$code" "$wall" "$cpu" "$peak" "${reason:0:110}"
  done
done

# The processor time to meet on the 16-bit picture: vipsthumbnail's.
if command -v vipsthumbnail >/dev/null && { [[ -z $ONLY ]] || grep -qE -- "$ONLY" <<<"vipsthumbnail"; }; then
  rm -rf "$SCRATCH"
  mkdir -p "$SCRATCH"
  /usr/bin/time -v -o "$SCRATCH/time.txt" vipsthumbnail "$FIXTURES/png-16384-rgba16.png" --size 16220x16220 \
    -o "$SCRATCH/out.png" 2>/dev/null || true
  cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$SCRATCH/time.txt")
  peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$SCRATCH/time.txt")
  printf '%-44s %-6s %11s %5s %8s %8s %8s\n' "PNG 16384^2 RGBA 16-bit (99%)" vips - - - "$cpu" "$peak"
fi
rm -rf "$SCRATCH"

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# How close our thumbnails come to an exact shrink, for every format we write.
#
# The exact shrink R of a picture: the whole picture decoded at full size by
# ImageMagick (each picture of an icon, the first frame of an animation),
# resampled with the converter's own Lanczos-3 (exact_shrink.cpp, on 16-bit
# samples, alpha premultiplied) straight to the size of our thumbnail, and
# kept at 16 bits a sample, unencoded.
#   ours       PSNR of our thumbnail (decoded by ImageMagick) against R, over
#              every channel, alpha included.
#   yardstick  PSNR against R of R encoded as our thumbnail is: JPEG with the
#              thumbnail's own quantisation tables and chroma sampling
#              (jpeg_like.c); lossy WebP at quality 80 (cwebp), as we write it;
#              GIF and palette PNG with 256 colours (ImageMagick's
#              quantiser, dithered). Other PNG, BMP, ICO and lossless WebP
#              are lossless: R itself (shown as 99).
# Goal for JPEG: ours at most 0.5 dB below the yardstick, or 48 dB or more
# (within about one level: a thumbnail of a few pixels moves by tens of dB
# with one level of its quantisation).
# Pictures with alpha are shrunk with Mitchell, not Lanczos, by design (no
# halos at transparency edges); their figure includes that difference.
#
# Inputs: the benchmark corpus at 40%; small and tiny JPEGs (every side 1 to
# 17, 227x149, 531x373, 1680x1050; 4:4:4, 4:2:2, 4:2:0 and grey) at 7, 25
# and 50%; BMPs of every header and bit depth, PNG, GIF, WebP and ICO
# variants made from synthetic pixels, at 40%.
#
# usage: bench/converter/quality.sh [--before BIN] [--only SET] [--work DIR] [CONVERTER]
#   CONVERTER    converter to measure; default build/bin/pictograve-convert
#   --before BIN an older converter, measured on the same pictures
#   --only SET   one set of inputs: corpus, small or variants
#   --work DIR   corpus, fixtures and outputs; default ${TMPDIR:-/tmp}/pictograve-quality
#   PICTOGRAVE_MAKE_CORPUS  corpus generator; default ../shared/bench/make-corpus.sh
# Prints a table per format and input set: files, median and worst PSNR,
# and writes every measurement to WORK/quality.txt.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
MAKE_CORPUS=${PICTOGRAVE_MAKE_CORPUS:-$ROOT/../shared/bench/make-corpus.sh}
BEFORE=
ONLY=
WORK=${TMPDIR:-/tmp}/pictograve-quality
while [[ $# -gt 0 ]]; do
  case $1 in
    --before) BEFORE=$(realpath "$2"); shift 2 ;;
    --work) WORK=$2; shift 2 ;;
    --only) ONLY=$2; shift 2 ;;
    -*) echo "quality.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
AFTER=$(realpath "${1:-$ROOT/build/bin/pictograve-convert}")
fail() { echo "quality.sh: $*" >&2; exit 1; }
for tool in convert compare identify cwebp djpeg cc c++; do
  command -v "$tool" >/dev/null || fail "$tool is missing (see scripts/debian-packages-bench.txt)"
done
[[ -x $AFTER ]] || fail "no converter at $AFTER; build first"
WORK=$(realpath -m "$WORK")
case $WORK/ in "$ROOT"/*) fail "--work must lie outside the repository";; esac
mkdir -p "$WORK"

JPEG_LIKE=$WORK/jpeg_like
cc -O2 -o "$JPEG_LIKE" "$ROOT/bench/converter/jpeg_like.c" -ljpeg
EXACT_SHRINK=$WORK/exact_shrink
c++ -std=c++20 -O2 -I "$ROOT/converter" -o "$EXACT_SHRINK" "$ROOT/bench/converter/exact_shrink.cpp" \
  "$ROOT/converter/pixels/resizer.cpp"

CORPUS=$WORK/corpus
if [[ ! -d $CORPUS || $(find "$CORPUS" -type f | wc -l) -ne 85 ]]; then
  rm -rf "$CORPUS"
  bash "$MAKE_CORPUS" "$CORPUS" >&2
fi

# ---- synthetic pictures: seeded plasma with noise, never flat -----------------
SYNTH=$WORK/synthetic
if [[ ! -f $SYNTH/done ]]; then
  rm -rf "$SYNTH"
  mkdir -p "$SYNTH"/{jpeg,bmp,other}
  seed=1
  texture() {  # W H: a seeded plasma with noise and a hard-edged shape
    seed=$((seed + 1))
    TEXTURE=(-seed "$seed" -size "$1x$2" plasma:fractal -attenuate 0.4 +noise Gaussian
             -fill 'rgba(20,40,200,0.7)' -draw "rectangle $(($1 / 4)),$(($2 / 4)) $(($1 * 2 / 3)),$(($2 / 2))")
  }
  sizes=()
  for side in $(seq 1 17); do sizes+=("${side}x$side"); done
  sizes+=(227x149 531x373 1680x1050)
  for size in "${sizes[@]}"; do
    w=${size%x*}; h=${size#*x}
    for sampling in 1x1 2x1 2x2 grey; do
      texture "$w" "$h"
      if [[ $sampling == grey ]]; then
        convert "${TEXTURE[@]}" -colorspace Gray -type Grayscale -quality 90 "$SYNTH/jpeg/${size}_grey.jpg"
      else
        convert "${TEXTURE[@]}" -sampling-factor "$sampling" -quality 90 "$SYNTH/jpeg/${size}_$sampling.jpg"
      fi
    done
  done
  # BMPs of every header (OS/2 core, Windows 3 and version 5) and depth. An
  # even width: ImageMagick run-length codes 8-bit BMPs, and for an odd width
  # its rows run one pixel past the row, which we refuse as damaged.
  texture 68 45
  alpha=(-alpha set -channel A -fx 'i < w / 2 ? 1 : (j < h / 2 ? 0.5 : 0)' +channel)
  for header in BMP2 BMP3 BMP; do
    convert "${TEXTURE[@]}" -monochrome "$header:$SYNTH/bmp/${header}_1bit.bmp"
    convert "${TEXTURE[@]}" -colors 16 -type Palette "$header:$SYNTH/bmp/${header}_4bit.bmp"
    convert "${TEXTURE[@]}" -colors 200 -type Palette "$header:$SYNTH/bmp/${header}_8bit.bmp"
    convert "${TEXTURE[@]}" -type TrueColor "$header:$SYNTH/bmp/${header}_24bit.bmp"
  done
  convert "${TEXTURE[@]}" -colors 200 -type Palette -compress RLE "BMP3:$SYNTH/bmp/BMP3_8bit_rle.bmp"
  for subtype in RGB565 RGB555 ARGB1555 ARGB4444; do
    convert "${TEXTURE[@]}" "${alpha[@]}" -define "bmp:subtype=$subtype" "BMP:$SYNTH/bmp/BMP_16bit_$subtype.bmp"
  done
  convert "${TEXTURE[@]}" "${alpha[@]}" -type TrueColorAlpha "BMP3:$SYNTH/bmp/BMP3_32bit_alpha.bmp"
  convert "${TEXTURE[@]}" "${alpha[@]}" -type TrueColorAlpha "BMP:$SYNTH/bmp/BMP_32bit_alpha.bmp"
  # The other formats we write, with and without alpha.
  texture 301 203
  convert "${TEXTURE[@]}" "PNG24:$SYNTH/other/rgb.png"
  convert "${TEXTURE[@]}" "${alpha[@]}" "PNG32:$SYNTH/other/rgba.png"
  convert "${TEXTURE[@]}" -colorspace Gray "PNG8:$SYNTH/other/grey.png"
  convert "${TEXTURE[@]}" -colors 256 "PNG8:$SYNTH/other/palette.png"
  convert "${TEXTURE[@]}" -colors 256 "$SYNTH/other/still.gif"
  convert "${TEXTURE[@]}" -quality 80 "$SYNTH/other/lossy.webp"
  convert "${TEXTURE[@]}" "${alpha[@]}" -quality 80 "$SYNTH/other/lossy_alpha.webp"
  convert "${TEXTURE[@]}" -define webp:lossless=true "$SYNTH/other/lossless.webp"
  texture 256 256
  convert "${TEXTURE[@]}" "${alpha[@]}" -define icon:auto-resize=256,48,32,16 "$SYNTH/other/icon.ico"
  touch "$SYNTH/done"
fi

# ---- one measurement ------------------------------------------------------------
OUT=$WORK/out
rm -rf "$OUT"
mkdir -p "$OUT"
RESULTS=$WORK/quality.txt
: > "$RESULTS"

psnr() {  # A B: PSNR of A against B; 99 for identical pictures
  local value
  value=$(compare -metric PSNR "$1" "$2" null: 2>&1 || true)
  case $value in inf|*INF*) echo 99 ;; *) echo "${value%% *}" ;; esac
}

# Our thumbnail of SOURCE at PERCENT by converter BIN, in OUT/NAME.
shrink() {  # BIN SOURCE PERCENT NAME
  cp "$2" "$OUT/$4"
  "$1" -resize "$3%" "$3%" "$OUT/$4" 2>/dev/null || echo "quality.sh: $1 failed on $2" >&2
}

# One line per picture of SOURCE: set format name percent frame yardstick ours [before]
measure() {  # SET SOURCE PERCENT
  local set=$1 source=$2 percent=$3 name ext frames i format size reference yard line
  name=$(basename "$source"); ext=${name##*.}
  shrink "$AFTER" "$source" "$percent" "after-$percent-$name"
  [[ -n $BEFORE ]] && shrink "$BEFORE" "$source" "$percent" "before-$percent-$name"
  local after=$OUT/after-$percent-$name before=$OUT/before-$percent-$name
  frames=1
  [[ $ext == ico ]] && frames=$(identify "$after" | wc -l)
  for ((i = 0; i < frames; i++)); do
    format=$(identify -format '%m' "$after[$i]" | tr 'A-Z' 'a-z')
    format=${format%[23]}  # BMP2, BMP3: BMP
    size=$(identify -format '%wx%h' "$after[$i]")
    reference=$OUT/ref-$percent-$i-$name.pam
    if [[ $ext == jpg ]]; then  # decoded as the converter decodes it: libjpeg's defaults
      djpeg -pnm "$source" > "$OUT/whole.pam"
    else
      convert "$source[$i]" -depth 16 "$OUT/whole.pam"
    fi
    local plain=$OUT/ref-$percent-$i-$name.pnm
    if [[ $format == jpeg ]]; then  # also rounded to 8 bits, as the encoder's input
      "$EXACT_SHRINK" "$OUT/whole.pam" "${size%x*}" "${size#*x}" "$reference" "$plain"
    else
      "$EXACT_SHRINK" "$OUT/whole.pam" "${size%x*}" "${size#*x}" "$reference"
    fi
    case $format in
      jpeg)
        "$JPEG_LIKE" "$after" "$plain" "$OUT/yard-$percent-$name.jpg"
        yard=$(psnr "$OUT/yard-$percent-$name.jpg" "$reference") ;;
      webp)
        if [[ $name == lossless* ]]; then yard=99; else
          convert "$reference" -depth 8 "$OUT/ref-$percent-$name.png"
          cwebp -quiet -q 80 "$OUT/ref-$percent-$name.png" -o "$OUT/yard-$percent-$name.webp"
          yard=$(psnr "$OUT/yard-$percent-$name.webp" "$reference")
        fi ;;
      gif)
        convert "$reference" -colors 256 "$OUT/yard-$percent-$name.gif"
        yard=$(psnr "$OUT/yard-$percent-$name.gif" "$reference") ;;
      png)
        if [[ $(identify -verbose "$after" | grep -c 'png:IHDR.color-type-orig: 3') == 1 ]]; then
          convert "$reference" -colors 256 "PNG8:$OUT/yard-$percent-$name"
          yard=$(psnr "$OUT/yard-$percent-$name" "$reference")
        else
          yard=99
        fi ;;
      *) yard=99 ;;
    esac
    line="$set $format $name $percent $i $yard $(psnr "$after[$i]" "$reference")"
    if [[ -n $BEFORE ]]; then
      if [[ $(identify -format '%wx%h' "$before[$i]" 2>/dev/null) == "$size" ]]; then
        line+=" $(psnr "$before[$i]" "$reference")"
      else
        line+=" -"
      fi
    fi
    echo "$line" >> "$RESULTS"
  done
}

echo "measuring (this takes some minutes) ..." >&2
if [[ -z $ONLY || $ONLY == corpus ]]; then
  for f in "$CORPUS"/*; do measure corpus "$f" 40; done
fi
if [[ -z $ONLY || $ONLY == small ]]; then
  for f in "$SYNTH"/jpeg/*; do for p in 7 25 50; do measure small "$f" "$p"; done; done
fi
if [[ -z $ONLY || $ONLY == variants ]]; then
  for f in "$SYNTH"/bmp/* "$SYNTH"/other/*; do measure variants "$f" 40; done
fi

# ---- report -----------------------------------------------------------------------
echo
echo "== PSNR against an exact Lanczos shrink (dB; 99 = identical) =="
echo "   yardstick: the exact shrink encoded as the thumbnail is; short: ours minus the yardstick"
[[ -n $BEFORE ]] && echo "   before: $BEFORE" && echo "   after:  $AFTER"
report() {  # COLUMN LABEL
  sort -k1,1 -k2,2 "$RESULTS" | awk -v col="$1" -v label="$2" '
    function median(list, n,    i, j, t, a) {
      split(list, a, " ")
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    $col == "-" { next }
    { key = $1 " " $2; short = $col - $6
      if (!(key in n)) { order[++keys] = key; worst[key] = 1e9 }
      n[key]++; ours[key] = ours[key] " " $col; yards[key] = yards[key] " " $6
      if (short < -0.5 && $col < 48 && $6 < 99) missed[key]++
      if (short < worst[key]) { worst[key] = short; worst_line[key] = sprintf("%s %s%% #%s: %.2f against %.2f", $3, $4, $5, $col, $6) } }
    END {
      printf "%-6s %-9s %-5s %6s %9s %9s %7s   %s\n", label, "set", "fmt", "files", "med ours", "med yard", "missed", "worst (by short)"
      for (k = 1; k <= keys; k++) {
        key = order[k]; split(key, part, " ")
        printf "%-6s %-9s %-5s %6d %9.2f %9.2f %7d   %s\n", label, part[1], part[2], n[key], median(ours[key], n[key]),
          median(yards[key], n[key]), missed[key], worst_line[key]
      }
    }'
}
[[ -n $BEFORE ]] && report 8 before
report 7 after
echo "(missed: lossy pictures more than 0.5 dB below the yardstick and under 48 dB)"

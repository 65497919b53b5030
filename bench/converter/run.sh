#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Measures pictograve-convert against vipsthumbnail and gm mogrify on the
# shared benchmark corpus, the way the program uses a converter: copy one file
# into the output folder, then shrink the copy in place to 40%. The three
# pipelines take turns file by file (their order rotates) in one session.
#
# usage: bench/converter/run.sh [WORK_DIR]
#   WORK_DIR                 corpus, outputs and results; default
#                            ${TMPDIR:-/tmp}/pictograve-converter-bench (outside the repository)
#   PICTOGRAVE_MAKE_CORPUS   corpus generator; default ../shared/bench/make-corpus.sh
#                            from the repository root
#   PICTOGRAVE_CONVERTER     converter to measure; default: a release build of it
#                            made in build-bench
#   PICTOGRAVE_SKIP_QUALITY  set to 1 to skip the (slow) PSNR comparison
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
MAKE_CORPUS=${PICTOGRAVE_MAKE_CORPUS:-$ROOT/../shared/bench/make-corpus.sh}
if [[ -z ${PICTOGRAVE_CONVERTER:-} ]]; then
  # Always measure an optimised build, whatever build/ holds.
  cmake -S "$ROOT" -B "$ROOT/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPICTOGRAVE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$ROOT/build-bench" --target pictograve-convert >/dev/null
fi
CONVERTER=${PICTOGRAVE_CONVERTER:-$ROOT/build-bench/bin/pictograve-convert}
WORK=$(realpath -m "${1:-${TMPDIR:-/tmp}/pictograve-converter-bench}")
PERCENT=40
PIPELINES=(ours vips gm)

fail() { echo "run.sh: $*" >&2; exit 1; }
for tool in vipsthumbnail vipsheader gm convert compare identify cc; do
  command -v "$tool" >/dev/null || fail "$tool is missing (see scripts/debian-packages-bench.txt)"
done
[[ -x $CONVERTER ]] || fail "no converter at $CONVERTER; build first"
[[ -r $MAKE_CORPUS ]] || fail "no corpus generator at $MAKE_CORPUS"
case $WORK/ in "$ROOT"/*) fail "WORK_DIR must lie outside the repository";; esac

mkdir -p "$WORK"
CORPUS=$WORK/corpus
if [[ ! -d $CORPUS || $(find "$CORPUS" -type f | wc -l) -ne 85 ]]; then
  rm -rf "$CORPUS"
  bash "$MAKE_CORPUS" "$CORPUS" >&2
fi
MEASURE=$WORK/measure
cc -O2 -o "$MEASURE" "$ROOT/bench/converter/measure.c"
OUT=$WORK/out
rm -rf "$OUT"
mkdir -p "$OUT"/{ours,vips,gm,ref}
RESULTS=$WORK/results.txt
: > "$RESULTS"

mapfile -t FILES < <(cd "$CORPUS" && ls)
declare -A TW TH FRAMES
for f in "${FILES[@]}"; do   # worked out beforehand, outside the timing
  w=$(vipsheader -f width "$CORPUS/$f"); h=$(vipsheader -f height "$CORPUS/$f")
  TW[$f]=$(( (w * PERCENT + 50) / 100 )); (( TW[$f] >= 1 )) || TW[$f]=1
  TH[$f]=$(( (h * PERCENT + 50) / 100 )); (( TH[$f] >= 1 )) || TH[$f]=1
  FRAMES[$f]=$(identify "$CORPUS/$f" | wc -l)
done
cat "$CORPUS"/* > /dev/null   # same warm page cache for everyone

run_pipeline() {  # pipeline file -> "wall cpu peak status"
  local p=$1 f=$2 dest=$OUT/$1/$2
  case $p in
    ours) "$MEASURE" cp "$CORPUS/$f" "$dest" :: "$CONVERTER" -resize "$PERCENT%" "$PERCENT%" "$dest" ;;
    vips) "$MEASURE" cp "$CORPUS/$f" "$dest" :: \
            vipsthumbnail "$dest" -s "${TW[$f]}x${TH[$f]}!" --no-rotate -o "$OUT/vips/tmp-$f" :: \
            mv -f "$OUT/vips/tmp-$f" "$dest" ;;
    gm)   "$MEASURE" cp "$CORPUS/$f" "$dest" :: gm mogrify -resize "$PERCENT%x$PERCENT%" "$dest" ;;
  esac
}

echo "running ${#FILES[@]} files x ${#PIPELINES[@]} pipelines ..." >&2
i=0
for f in "${FILES[@]}"; do
  for k in 0 1 2; do
    p=${PIPELINES[$(( (i + k) % 3 ))]}
    read -r wall cpu peak status < <(run_pipeline "$p" "$f" 2>/dev/null)
    bytes=$(stat -c %s "$OUT/$p/$f")
    echo "$p $f ${f##*.} $wall $cpu $peak $status $bytes" >> "$RESULTS"
  done
  i=$((i + 1))
done

echo
echo "== Speed, memory, size: copy + shrink to $PERCENT%, ${#FILES[@]} files, $(nproc) cores =="
awk '
  { key = $1 SUBSEP $3; wall[key] += $4; cpu[key] += $5; if ($6 > peak[key]) peak[key] = $6; bytes[key] += $8
    fail[key] += ($7 != 0); n[key]++
    key = $1 SUBSEP "total"; wall[key] += $4; cpu[key] += $5; if ($6 > peak[key]) peak[key] = $6; bytes[key] += $8
    fail[key] += ($7 != 0); n[key]++ }
  END {
    split("jpg png gif bmp total", formats, " "); split("ours vips gm", pipes, " ")
    printf "%-6s %-5s %5s %9s %9s %10s %12s %6s   %-28s\n", "format", "pipe", "files", "wall s", "cpu s", "peak KiB", "out bytes", "failed", "ratio to vips: wall cpu peak bytes"
    for (fi = 1; fi <= 5; fi++) for (pi = 1; pi <= 3; pi++) {
      k = pipes[pi] SUBSEP formats[fi]; v = "vips" SUBSEP formats[fi]
      printf "%-6s %-5s %5d %9.3f %9.3f %10d %12d %6d   %5.2f %5.2f %5.2f %5.2f\n", formats[fi], pipes[pi], n[k], wall[k], cpu[k], peak[k], bytes[k], fail[k],
        wall[k] / wall[v], cpu[k] / cpu[v], peak[k] / peak[v], bytes[k] / bytes[v]
    }
  }' "$RESULTS"

echo
echo "== A 16x16 PNG, converter process alone, 20 runs (wall includes waiting for a free core) =="
convert -seed 7 -size 16x16 plasma:fractal "$WORK/tiny.png"
for p in true "${PIPELINES[@]}"; do
  : > "$WORK/tiny-times.txt"
  for run in $(seq 20); do
    cp "$WORK/tiny.png" "$WORK/tiny-$p.png"
    case $p in
      true) "$MEASURE" /bin/true ;;
      ours) "$MEASURE" "$CONVERTER" -resize 40% 40% "$WORK/tiny-$p.png" ;;
      vips) "$MEASURE" vipsthumbnail "$WORK/tiny-$p.png" -s 6x6! --no-rotate -o "$WORK/tiny-$p-out.png" ;;
      gm)   "$MEASURE" gm mogrify -resize 40%x40% "$WORK/tiny-$p.png" ;;
    esac >> "$WORK/tiny-times.txt"
  done
  label=$p; [[ $p == true ]] && label="(/bin/true)"
  sort -n -k1,1 "$WORK/tiny-times.txt" | awk -v p="$label" '{ w[NR] = $1 } END { printf "%-11s wall median %6.2f ms (min %.2f, max %.2f)", p, (w[10] + w[11]) / 2 * 1000, w[1] * 1000, w[NR] * 1000 }'
  sort -n -k2,2 "$WORK/tiny-times.txt" | awk '{ c[NR] = $2 } END { printf ", cpu median %6.2f ms\n", (c[10] + c[11]) / 2 * 1000 }'
done

echo
echo "== Every output at the expected size with all its frames =="
for p in "${PIPELINES[@]}"; do
  wrong=0; missing_frames=0
  for f in "${FILES[@]}"; do
    sizes=$(identify -format '%w %h\n' "$OUT/$p/$f" 2>/dev/null || true)
    frames=$(printf '%s' "$sizes" | grep -c . || true)
    bad=$(printf '%s\n' "$sizes" | grep -vc "^${TW[$f]} ${TH[$f]}\$" || true)
    [[ -n $sizes && $bad -eq 0 ]] || wrong=$((wrong + 1))
    [[ $frames -eq ${FRAMES[$f]} ]] || missing_frames=$((missing_frames + 1))
  done
  echo "$p: $wrong files of wrong size, $missing_frames files with frames missing"
done

if [[ ${PICTOGRAVE_SKIP_QUALITY:-0} != 1 ]]; then
  echo
  echo "== JPEG PSNR against an exact Lanczos resize (ImageMagick, lossless PNG) =="
  QUALITY=$WORK/quality.txt
  : > "$QUALITY"
  for f in "${FILES[@]}"; do
    [[ $f == *.jpg ]] || continue
    convert "$CORPUS/$f" -filter Lanczos -resize "${TW[$f]}x${TH[$f]}!" "$OUT/ref/$f.png"
    line=$f
    for p in "${PIPELINES[@]}"; do
      psnr=$(compare -metric PSNR "$OUT/$p/$f" "$OUT/ref/$f.png" null: 2>&1 || true)
      line+=" $psnr $(stat -c %s "$OUT/$p/$f")"
    done
    echo "$line" >> "$QUALITY"
  done
  awk '{ for (i = 0; i < 3; i++) { s[i] += $(2 + 2 * i); b[i] += $(3 + 2 * i) }
         if ($2 < $4) lower++; if ($3 > $5) larger++; n++ }
       END { split("ours vips gm", p, " ")
             for (i = 0; i < 3; i++) printf "%-5s mean PSNR %.3f dB, %d bytes\n", p[i + 1], s[i] / n, b[i]
             printf "ours below vips in PSNR on %d of %d files, larger than vips on %d\n", lower + 0, n, larger + 0 }' "$QUALITY"
fi

echo
echo "== PNG output against gm =="
awk '$3 == "png" { b[$1] += $8; size[$1 SUBSEP $2] = $8 }
     END { for (k in size) { split(k, a, SUBSEP); if (a[1] == "ours" && size[k] > size["gm" SUBSEP a[2]]) over++ }
           printf "ours %d bytes, gm %d bytes (%.3f); ours larger on %d files\n", b["ours"], b["gm"], b["ours"] / b["gm"], over + 0 }' "$RESULTS"
echo
echo "raw figures: $RESULTS"

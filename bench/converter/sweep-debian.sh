#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Converts every picture the installed Debian packages put under /usr/share
# (PNG, JPEG, GIF, BMP, WebP and ICO by name, any case; copies with the same
# contents counted once) at 40%, each a copy in a temporary folder, and sums
# up the refusals: their reasons grouped, and for each whether GraphicsMagick
# decodes that file (`gm convert FILE null:`).
#
# usage: bench/converter/sweep-debian.sh [CONVERTER] [SEARCH_ROOT]
#   CONVERTER    default build/bin/pictograve-convert
#   SEARCH_ROOT  default /usr/share
#   Each run is limited to 4 GiB of address space and 120 s.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
CONVERTER=$(realpath "${1:-$ROOT/build/bin/pictograve-convert}")
SEARCH=${2:-/usr/share}
command -v gm >/dev/null || { echo "sweep-debian.sh: gm is missing (scripts/debian-packages-bench.txt)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/pictograve-sweep-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

find "$SEARCH" -type f \( -iname '*.png' -o -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.gif' \
  -o -iname '*.bmp' -o -iname '*.webp' -o -iname '*.ico' \) -print0 >"$WORK/found"
found=$(tr -cd '\0' <"$WORK/found" | wc -c)
# One path per distinct content: the first in sorted order.
xargs -0 -r sha256sum <"$WORK/found" | sort -k1,1 -k2 | awk '!seen[$1]++ { sub(/^[0-9a-f]+  /, ""); print }' \
  >"$WORK/unique"
unique=$(wc -l <"$WORK/unique")

mkdir "$WORK/files"
: >"$WORK/refused"
converted=0
number=0
while IFS= read -r original; do
  number=$((number + 1))
  extension=${original##*.}
  copy=$WORK/files/$number.$extension
  cp "$original" "$copy"
  code=0
  prlimit --as=$((4 << 30)) timeout 120 "$CONVERTER" -resize 40% 40% "$copy" 2>"$WORK/stderr" </dev/null || code=$?
  if [[ $code -eq 0 ]]; then
    converted=$((converted + 1))
  else
    reason=$(head -n 1 "$WORK/stderr" | sed "s|^$copy: ||")
    [[ -n $reason ]] || reason="(exit $code, no line)"
    if gm convert "$copy" null: >/dev/null 2>&1; then gm_reads=yes; else gm_reads=no; fi
    printf '%s\t%s\t%s\n' "$reason" "$gm_reads" "$original" >>"$WORK/refused"
  fi
  rm -f "$copy"
done <"$WORK/unique"

refused=$(wc -l <"$WORK/refused")
gm_reads=$(awk -F'\t' '$2 == "yes"' "$WORK/refused" | wc -l)
echo "pictures found under $SEARCH: $found, distinct contents: $unique"
echo "converted: $converted, refused: $refused (of which gm decodes $gm_reads)"
echo
echo "== refusals by reason: count, how many gm decodes, examples =="
awk -F'\t' '{ key = $1; n[key]++; if ($2 == "yes") g[key]++; if (n[key] <= 3) ex[key] = ex[key] "\001      " $3 }
  END { for (k in n) printf "%4d  gm decodes %4d  %s%s\n", n[k], g[k] + 0, k, ex[k] }' "$WORK/refused" |
  sort -rn -k1,1 | tr '\001' '\n'

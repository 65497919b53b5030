#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# png_ico_rows.sh CONVERTER [DIR]: runs every PNG and ICO input of the
# hostile-input table (made by png_ico_inputs.py) through CONVERTER on a
# fresh copy, under /usr/bin/time -v, 4 GiB of address space and two
# minutes, and prints exit status, wall seconds, peak RSS and the reason.
set -uo pipefail
converter=$1
dir=${2:-/tmp/pictograve-png-ico-inputs}
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$dir/percents.txt" ] || python3 "$here/png_ico_inputs.py" "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-36s %4s %8s %10s  %s\n' input exit wall_s peak_MiB reason
while read -r name percent; do
    cp "$dir/$name" "$work/$name"
    prlimit --as=4294967296 timeout 120 /usr/bin/time -v -o "$work/time" \
        "$converter" -resize "$percent%" "$percent%" "$work/$name" 2>"$work/err" >/dev/null
    status=$?
    wall=$(awk -F': ' '/Elapsed/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$work/time")
    peak=$(awk '/Maximum resident/ {printf "%.1f", $6 / 1024}' "$work/time")
    printf '%-36s %4s %8s %10s  %s\n' "$name" "$status" "$wall" "$peak" "$(head -c 150 "$work/err" | tr '\n' ' ' | sed "s|$work/||")"
    rm -f "$work/$name"
done < "$dir/percents.txt"

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# screenshot.sh [OUTPUT.png]: builds the program and renders its main window,
# as a user first sees it, into a PNG (default docs/main-window.png). It runs
# on the offscreen platform with fresh settings in a temporary folder and a
# home of "/home/user" (only its name is used: the desktop folder shown in the
# output-folder box), so nothing of the real user's is read or written.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
output=$(realpath -m "${1:-$root/docs/main-window.png}")
build=${PICTOGRAVE_BUILD_DIR:-$root/build}

"$here/build.sh" "$build" >/dev/null
mkdir -p "$(dirname "$output")"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=/home/user XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen \
  "$build/bin/pictograve_screenshot" "$output"
echo "$output"

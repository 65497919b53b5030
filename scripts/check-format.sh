#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# check-format.sh [--fix]: checks (or with --fix, applies) the layout written
# down in the .clang-format files on our C and C++ sources. Skipped with a
# note where clang-format is not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed: formatting not checked"
  exit 0
fi
mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h' 2>/dev/null || find src converter tests bench resources -name '*.c' -o -name '*.cpp' -o -name '*.h')
if [[ "${1:-}" == --fix ]]; then
  clang-format -i --style=file "${files[@]}"
else
  clang-format --dry-run --Werror --style=file "${files[@]}"
  echo "Formatting: ${#files[@]} files as written down in .clang-format"
fi

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# test.sh: installs what is missing, builds and runs every test, first in a
# release build, then in a build with AddressSanitizer and UBSan.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
"$here/install-packages.sh" debian-packages.txt debian-packages-converter.txt

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== formatting"
"$here/check-format.sh"

echo "== release build"
"$here/build.sh" "$root/build"
ctest --test-dir "$root/build" -j"$jobs" --output-on-failure

# The desktop's files, checked by the desktop's own validators when they are
# installed (scripts/debian-packages-package.txt lists them).
if command -v desktop-file-validate >/dev/null; then
  echo "== desktop entry"
  desktop-file-validate "$root/resources/pictograve.desktop"
fi
if command -v appstreamcli >/dev/null; then
  echo "== catalogue entry"
  appstreamcli validate --no-net --pedantic "$root"/packaging/*.metainfo.xml
fi

if [[ "${PICTOGRAVE_SKIP_SANITIZERS:-0}" != 1 ]]; then
  echo "== sanitizer build"
  BUILD_TYPE=Debug "$here/build.sh" "$root/build-sanitize" -DPICTOGRAVE_SANITIZE=ON
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-sanitize" -j"$jobs" --output-on-failure
fi
echo "All tests passed."

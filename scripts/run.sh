#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# run.sh: installs what is missing, builds and starts Pictograve.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-packages.sh" debian-packages.txt debian-packages-converter.txt
# Only what running needs: the program (which carries the converter), the
# converter and the sample pictures; the tests and benchmarks wait for test.sh.
BUILD_TARGETS="pictograve pictograve-convert pictograve_sample_pictures" "$here/build.sh" "$here/../build"
exec "$here/../build/bin/pictograve" "$@"

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# run.sh: builds the folder-adding benchmark in a release build and runs it.
# Arguments go to the benchmark, e.g. --files 100000 --folders 1000 --rounds 3.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPICTOGRAVE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target bench_add_folder
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bin/bench_add_folder" "$@"

#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# run.sh [CORPUS_FOLDER]: builds a release build in build-bench, makes the
# benchmark corpus there when none is given, and times the thumbnail run
# against the per-file pipelines of other tools.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/install-packages.sh" debian-packages.txt debian-packages-converter.txt debian-packages-bench.txt
build="$root/build-bench"
"$root/scripts/build.sh" "$build" -DPICTOGRAVE_BUILD_TESTS=OFF

corpus=${1:-}
if [[ -z "$corpus" ]]; then
  corpus="$build/corpus"
  if [[ ! -d "$corpus" ]] || [[ -z "$(ls -A "$corpus")" ]]; then
    maker="$root/../shared/bench/make-corpus.sh"
    [[ -x "$maker" || -f "$maker" ]] || { echo "no corpus given and no $maker" >&2; exit 2; }
    bash "$maker" "$corpus" "$(nproc)"
  fi
fi
"$build/bin/thumbnail_run_bench" "$corpus" 40

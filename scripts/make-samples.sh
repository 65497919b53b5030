#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# make-samples.sh: paints the sample pictures with our own generator and puts
# them in resources/Samples, where the build picks them up. Run it after
# changing the generator, and commit the pictures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target make_samples
rm -rf "$root/resources/Samples"
"$build/sample-generator/make_samples" "$root/resources/Samples"
ls -l "$root/resources/Samples"

#!/usr/bin/env bash
# run.sh: installs what is missing, builds and starts Pictograve.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-packages.sh" debian-packages.txt debian-packages-converter.txt
"$here/build.sh" "$here/../build"
exec "$here/../build/bin/pictograve" "$@"

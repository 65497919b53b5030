#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# package.sh: builds the Debian package the way Debian builds it
# (dpkg-buildpackage with debian/), writes dist/pictograve_<version>_<arch>.deb
# (its debug symbols beside it), then checks it with lintian. It builds in a
# copy of the working tree in build-package/, since dpkg-buildpackage writes
# the packages into the folder above the source and leaves its build folders
# in the source.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
"$here/install-packages.sh" debian-packages-package.txt

# The build dependencies are the ones debian/control names; it must name
# every library the converter links (scripts/debian-packages-converter.txt).
build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/p' "$root/debian/control")
while read -r name _; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  if ! grep -qE "(^|[ ,])$name([ ,(]|$)" <<<"$build_depends"; then
    echo "debian/control: Build-Depends lacks $name (scripts/debian-packages-converter.txt)" >&2
    exit 1
  fi
done <"$here/debian-packages-converter.txt"
if ! (cd "$root" && dpkg-checkbuilddeps 2>/dev/null); then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get build-dep -y -qq "$root/"
  else
    echo "Build dependencies are missing; install them with:" >&2
    echo "  sudo apt-get build-dep $root/" >&2
    exit 1
  fi
fi

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
project_version=$(sed -n 's/^project(Pictograve VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
if [[ "$version" != "$project_version" ]]; then
  echo "debian/changelog is at $version but CMakeLists.txt at $project_version" >&2
  exit 1
fi

build="$root/build-package"
source="$build/pictograve-$version"
rm -rf "$build"
mkdir -p "$source"
# The files git knows of (changed or new ones as they are now), not build
# folders or packages from earlier runs.
(cd "$root" && git ls-files -z --cached --others --exclude-standard) |
  while IFS= read -r -d '' file; do [[ -e "$root/$file" ]] && printf '%s\0' "$file"; done |
  tar -C "$root" --null -T - -cf - | tar -C "$source" -xf -

# ccache only speeds up repeated builds; the compiler's output is the same.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
(cd "$source" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b)

arch=$(dpkg --print-architecture)
mkdir -p "$root/dist"
package="$root/dist/pictograve_${version}_${arch}.deb"
mv "$build/pictograve_${version}_${arch}.deb" "$package"
mv "$build"/pictograve-dbgsym_"${version}"_"${arch}".deb "$root/dist/" 2>/dev/null || true
echo "Wrote $package ($(du -h "$package" | cut -f1))"

# No error and no warning; what remains at info and pedantic level is shown.
lintian -I --pedantic --display-experimental --fail-on error,warning "$package" ||
  { echo "lintian found errors or warnings" >&2; exit 1; }
# The tags overridden on purpose (reasons in debian/pictograve.lintian-overrides).
lintian --show-overrides --fail-on none "$package" | grep '^O:' || true
echo "lintian: no errors, no warnings"

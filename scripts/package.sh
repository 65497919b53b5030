#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Pictograve developers
# SPDX-License-Identifier: GPL-3.0-or-later

# package.sh: builds a release and writes dist/pictograve_<version>_<arch>.deb,
# then checks it with lintian. Build folder: build-package (kept for the next
# run), staging in build-package/deb-root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
"$here/install-packages.sh" debian-packages.txt debian-packages-converter.txt debian-packages-package.txt

build="$root/build-package"
stage="$build/deb-root"
# Linked with full RELRO and immediate binding, as Debian hardens its programs.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPICTOGRAVE_BUILD_TESTS=OFF -DPICTOGRAVE_BUILD_BENCH=OFF "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro,-z,now" >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --strip >/dev/null
for binary in "$stage/usr/lib/pictograve/pictograve" "$stage/usr/bin/pictograve-convert"; do
  objcopy --remove-section=.comment "$binary"
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
doc="$stage/usr/share/doc/pictograve"
install -d -m 755 "$doc" "$stage/usr/share/lintian/overrides" "$stage/DEBIAN"
install -m 644 "$root/packaging/copyright" "$doc/copyright"
gzip -9n <"$root/packaging/changelog" >"$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"
install -m 644 "$root/packaging/lintian-overrides" "$stage/usr/share/lintian/overrides/pictograve"

# Run-time dependencies, worked out from the binaries' own needs.
shlibs_dir=$(mktemp -d)
trap 'rm -rf "$shlibs_dir"' EXIT
mkdir "$shlibs_dir/debian"
printf 'Source: pictograve\n\nPackage: pictograve\nArchitecture: any\n' >"$shlibs_dir/debian/control"
depends=$(cd "$shlibs_dir" && dpkg-shlibdeps -O -e"$stage/usr/lib/pictograve/pictograve" \
  -e"$stage/usr/bin/pictograve-convert" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')

installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" \
  -e "s/@INSTALLED_SIZE@/$installed_size/" "$root/packaging/control.in" >"$stage/DEBIAN/control"

(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
  >"$stage/DEBIAN/md5sums"

mkdir -p "$root/dist"
package="$root/dist/pictograve_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$package" >/dev/null
echo "Wrote $package ($(du -h "$package" | cut -f1))"
lintian --info "$package" || { echo "lintian found errors" >&2; exit 1; }
# The tags overridden on purpose (reasons in packaging/lintian-overrides).
lintian --show-overrides --fail-on none "$package" | grep '^O:' || true
echo "lintian: no errors"

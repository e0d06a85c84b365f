#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes a release from a clean tree at its tag (v and the version): the Debian package with its
# debug symbols (dpkg-buildpackage, judged by lintian), the Windows installer, a portable zip of
# the Windows program folder, and SHA256SUMS over them, in dist/. The version comes from
# CMakeLists.txt and must agree with CHANGELOG.md and debian/changelog (scripts/check-versions.sh).
# Each part is built from the tagged commit's own files (git archive), never from the work tree.
# Usage: scripts/release.sh [--untagged]
#   --untagged: a trial at any commit, from the work tree as it is (changes and new files too);
#   the artifacts are the same, but they are no release.
# Output folder: $QUILLAN_DIST, default dist/; jobs: $QUILLAN_JOBS, default all cores.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fail() {
    echo "release: $*" >&2
    exit 1
}
trial=no
[ "${1:-}" = --untagged ] && trial=yes
version=$(scripts/check-versions.sh)
if [ "$trial" = no ]; then
    [ -z "$(git status --porcelain)" ] || fail "the tree has changes or new files: commit them, or try with --untagged"
    tag=$(git describe --exact-match --tags HEAD 2>/dev/null) || fail "HEAD is at no tag (git tag -a v$version)"
    [ "$tag" = "v$version" ] || fail "HEAD is at the tag $tag, but the version is $version"
fi
jobs=${QUILLAN_JOBS:-$(nproc)}
dist=${QUILLAN_DIST:-$root/dist}
arch=$(dpkg --print-architecture)
start=$(date +%s)

work=$(mktemp -d "${TMPDIR:-/tmp}/quillan-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/quillan-$version
mkdir -p "$src"
if [ "$trial" = no ]; then
    git archive --format=tar HEAD | tar -C "$src" -xf -
else
    git ls-files -z -co --exclude-standard | tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$src" -xf -
fi

echo "== the Debian package"
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$work/deb.log" 2>&1 ||
    { tail -n 60 "$work/deb.log"; fail "dpkg-buildpackage failed"; }
lintian --fail-on error,warning "$work"/quillan_"${version}"_"$arch".changes ||
    fail "lintian found errors or warnings"

echo "== the Windows program"
qt=$(scripts/build-qt-windows.sh) || fail "Qt for Windows could not be built"
win=$work/build-win32
cmake -S "$src" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLAN_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" >"$work/win.log" 2>&1 ||
    { cat "$work/win.log"; fail "the Windows build could not be configured"; }
cmake --build "$win" -j "$jobs" >>"$work/win.log" 2>&1 || { tail -n 60 "$work/win.log"; fail "the Windows build failed"; }
installer=$win/Quillan-$version-setup.exe
[ -f "$installer" ] || fail "no installer was made (is makensis installed?)"

# The portable program: the folder the installer fills, in a zip, under the release's name.
portable=$work/Quillan-$version
mkdir -p "$portable"
for f in quillan.exe quillan-help.exe Quillan.Hlp Pelnor.exe quillan-run.exe NOTICES.txt; do
    cp "$win/bin/$f" "$portable/" || fail "the Windows build has no $f"
done
zip=Quillan-$version-win64-portable.zip
(cd "$work" && TZ=UTC zip -q -X -r "$zip" "Quillan-$version")

mkdir -p "$dist"
cp "$work"/quillan_"${version}"_"$arch".deb "$work"/quillan-dbgsym_"${version}"_"$arch".deb "$installer" "$work/$zip" "$dist/"
(cd "$dist" && sha256sum quillan_"${version}"_"$arch".deb quillan-dbgsym_"${version}"_"$arch".deb \
    "Quillan-$version-setup.exe" "$zip" >SHA256SUMS)
echo "== release $version$([ "$trial" = yes ] && echo ' (a trial, untagged)') in $dist ($(( $(date +%s) - start )) s)"
cat "$dist/SHA256SUMS"

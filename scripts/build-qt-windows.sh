#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a static Qt for 64-bit Windows from Debian's own qt6-base source with Debian's
# mingw-w64, once per machine, and prints the folder it is installed in. The folder is in the
# user's cache, named after the Qt version and a digest of the options and the toolchain file,
# and is reused when it is complete. A lock keeps two runs from building it at once; the build
# installs into a temporary folder that is renamed only when it is complete.
# Usage: scripts/build-qt-windows.sh        (jobs: $QUILLAN_JOBS, default all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
version=6.4.2
package=qt6-base=6.4.2+dfsg-10
toolchain=$root/cmake/mingw-w64-x86_64.cmake

# Only what the program and its tests use. Each trap named here was seen:
#  - Debian's source lacks the tablet (wintab) headers: tablet events off;
#  - with TLS off the schannel backend still builds and fails: off too;
#  - with OpenGL off, dynamic OpenGL must be off too, or the Windows platform plugin fails;
#  - direct2d stays on: the Windows platform plugin's DirectWrite font database needs it.
options=(
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DINPUT_ssl=no -DINPUT_openssl=no -DFEATURE_schannel=OFF
    -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_tabletevent=OFF
)
key=$( { echo "$package"; printf '%s\n' "${options[@]}"; cat "$toolchain"; } | sha256sum | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quillan
prefix=$cache/qt-$version-win64-$key
marker=$prefix/.quillan-complete

if [ -f "$marker" ]; then
    echo "$prefix"
    exit 0
fi
mkdir -p "$cache"
exec 9>"$prefix.lock"
flock 9
# Another run may have finished it while this one waited.
if [ -f "$marker" ]; then
    echo "$prefix"
    exit 0
fi

for tool in x86_64-w64-mingw32-g++-posix cmake ninja /usr/lib/qt6/libexec/moc; do
    command -v "$tool" >/dev/null || { echo "build-qt-windows: $tool is missing (scripts/install-deps.sh test)" >&2; exit 1; }
done
jobs=${QUILLAN_JOBS:-$(nproc)}
start=$(date +%s)
work=$(mktemp -d "$cache/qt-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/build.log
echo "Building Qt $version for Windows into $prefix (log: $log)" >&2

(cd "$work" && apt-get source --download-only -qq "$package") >&2 \
    || { echo "build-qt-windows: apt-get source failed: is there a deb-src line (scripts/install-deps.sh test)?" >&2; exit 1; }
tar -C "$work" -xf "$work"/qt6-base_${version}+dfsg.orig.tar.xz
src=$work/qtbase-everywhere-src-$version

# Installed under its final name below a staging root, so that the paths written into the
# installed CMake files are already right; the staged tree is then moved into place.
stage=$work/stage
if ! {
    cmake -S "$src" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${options[@]}" &&
    cmake --build "$work/build" -j "$jobs" &&
    DESTDIR=$stage cmake --install "$work/build"
} >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    cp "$log" "$cache/qt-build-failed.log"
    echo "build-qt-windows: the Qt build failed (log: $cache/qt-build-failed.log)" >&2
    exit 1
fi
touch "$stage$prefix/.quillan-complete"
rm -rf "$prefix"
mv "$stage$prefix" "$prefix"
echo "Qt for Windows built in $(( $(date +%s) - start )) s" >&2
echo "$prefix"

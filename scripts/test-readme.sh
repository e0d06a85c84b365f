#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Proves the README's commands for users on this tree, with the tests off, as a newcomer runs
# them: the first command (scripts/run.sh, here with --version so that no window is needed)
# and the configuration of the Windows build without its tests (when Qt for Windows is in the
# cache). The installation route, also with the tests off, is scripts/test-install.sh's.
# Usage: scripts/test-readme.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fail() {
    echo "test-readme: $*" >&2
    exit 1
}

echo "-- scripts/run.sh --version"
out=$(scripts/run.sh --version) || fail "scripts/run.sh --version failed"
printf '%s\n' "$out"
printf '%s\n' "$out" | grep -q '^Quillan ' || fail "scripts/run.sh --version printed no version"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillan-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

qt=${XDG_CACHE_HOME:-$HOME/.cache}/quillan
qt=$(ls -d "$qt"/qt-*-win64-*/ 2>/dev/null | head -n 1 || true)
if [ -n "$qt" ] && [ -f "$qt/.quillan-complete" ]; then
    echo "-- the Windows configuration with the tests off"
    cmake -S . -B "$scratch/win32" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLAN_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >"$scratch/win32.log" 2>&1 \
        || { cat "$scratch/win32.log"; fail "the Windows build could not be configured with the tests off"; }
    echo "configured"
fi
echo "README commands: ok"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quillan and runs every test: the tests of the Linux build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the installation and the Debian package, and
# the Windows build's checks under Wine (QUILLAN_SKIP_WINDOWS=1 leaves those out, for a quick run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
# As many jobs as cores, but no more than memory allows (a compile of the sanitizer build takes
# up to a gigabyte and a half); QUILLAN_JOBS overrides. The scripts below take the same number.
if [ -z "${QUILLAN_JOBS:-}" ]; then
    avail_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
    QUILLAN_JOBS=$(( avail_kb / 1500000 ))
    [ "$QUILLAN_JOBS" -gt "$(nproc)" ] && QUILLAN_JOBS=$(nproc)
    [ "$QUILLAN_JOBS" -lt 1 ] && QUILLAN_JOBS=1
fi
export QUILLAN_JOBS
jobs=$QUILLAN_JOBS

echo "== build and test (fast loader compiled out)"
# CI's builds carry line tables, not full debug information: a stack trace still names file and
# line, and the compiles take markedly less time on a small machine.
# Each build runs the whole suite in one of the loader's two configurations: this one with Qt's
# own insertion alone (what a Qt of another version gets), the sanitizer build with the fast
# loader, whose writes into the document's trees are what the sanitizers are there for.
cmake -S . -B build -G Ninja -DQUILLAN_TESTS=ON -DQUILLAN_WERROR=ON -DQUILLAN_FAST_LOAD=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" | grep "Fast load"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build and test with sanitizers"
cmake -S . -B build-asan -G Ninja -DQUILLAN_TESTS=ON -DQUILLAN_SANITIZE=ON -DQUILLAN_WERROR=ON -DQUILLAN_FAST_LOAD=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 | grep "Fast load"
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== installation and Debian package (Release, tests off)"
scripts/test-install.sh

echo "== the README's commands for users"
scripts/test-readme.sh

if [ "${QUILLAN_SKIP_WINDOWS:-0}" = 1 ]; then
    echo "== Windows build: skipped (QUILLAN_SKIP_WINDOWS=1)"
else
    echo "== Windows build under Wine"
    scripts/test-windows.sh
fi

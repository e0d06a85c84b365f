#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quillan and starts it; any arguments are passed on as its command line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DQUILLAN_TESTS=OFF >/dev/null
cmake --build build --target quillan-all
exec build/bin/quillan "$@"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one Qt Test program of the Windows build under Wine for CTest (WINEPREFIX and the other
# Wine settings come from the caller). Qt Test's log is written to a file, because Wine does
# not pass a redirected standard output on to it, and shown from there.
set -uo pipefail
exe=$1
shift
log=$(mktemp "${TMPDIR:-/tmp}/quillan-qtest.XXXXXX")
trap 'rm -f "$log"' EXIT
wine "$exe" "$@" -o "$log,txt" </dev/null
rc=$?
tr -d '\r' <"$log"
exit "$rc"

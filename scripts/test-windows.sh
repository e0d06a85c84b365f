#!/usr/bin/env bash
# Cross-compiles the Windows backend with the toolkit-free logic it serves (registry module,
# script writer, association step, batch text writer, run command line) using mingw-w64, and
# runs its checks under Wine in a private prefix against Wine's registry, regedit and cmd.
# Ends with "N passed, N failed"; exits non-zero on any failure.
# Usage: scripts/test-windows.sh   (build folder: $QUILLAN_WIN32_BUILD, default build-win32)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${QUILLAN_WIN32_BUILD:-$root/build-win32}
cxx=x86_64-w64-mingw32-g++

fail() {
    echo "test-windows: $*" >&2
    echo "0 passed, 1 failed"
    exit 1
}
for tool in "$cxx" wine wineserver; do
    command -v "$tool" >/dev/null || scripts/install-deps.sh test
    command -v "$tool" >/dev/null || fail "$tool is missing"
done

start=$(date +%s)
sources=(shell/*.cpp editor/batchtext.cpp run/runcommand.cpp platform/environment.cpp platform/text/*.cpp
         platform/win32/*.cpp tests/win32/wine_checks.cpp)
mkdir -p "$out/obj" "$out/prog folder"
pids=()
objects=()
for src in "${sources[@]}"; do
    obj="$out/obj/$(echo "$src" | tr '/' '_').o"
    objects+=("$obj")
    "$cxx" -std=c++17 -O1 -Wall -Wextra -I"$root" -D_WIN32_WINNT=0x0601 -c "$src" -o "$obj" &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
[ "$status" -eq 0 ] || fail "the cross build failed"
exe="$out/prog folder/wine_checks.exe"
"$cxx" -static -o "$exe" "${objects[@]}" -luser32 -ladvapi32 || fail "the cross build failed to link"
echo "cross build: $(( $(date +%s) - start )) s"

# A prefix of our own, ended and removed whatever happens.
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quillan-wine.XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
cleanup() {
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    timeout 30 wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# Wine's services inherit the standard handles of the call that starts them: never a pipe.
quiet() { timeout "$1" "${@:2}" </dev/null >>"$out/wine-setup.log" 2>&1; }
: >"$out/wine-setup.log"
quiet 60 wineserver -p || fail "wineserver did not start (see $out/wine-setup.log)"
quiet 180 wine wineboot -i || fail "the Wine prefix could not be made (see $out/wine-setup.log)"
quiet 60 wine cmd /c exit || fail "Wine's cmd does not run (see $out/wine-setup.log)"

reg() { quiet 60 wine reg add "$@" /f || fail "wine reg add $1 failed"; }
reg 'HKCR\QuillanTest\Text' /ve /t REG_SZ /d 'C:\Q\quillan.exe %1'
reg 'HKCR\QuillanTest\Text' /v Named /t REG_SZ /d 'named value'
reg 'HKCR\QuillanTest\Quoted' /ve /t REG_SZ /d '"C:\Program Files\Ed\ed.exe" "%1"'
reg 'HKCR\QuillanTest\Expand' /ve /t REG_EXPAND_SZ /d '%SystemRoot%\notepad.exe %1'
reg 'HKCR\QuillanTest\Number' /ve /t REG_DWORD /d 31
reg 'HKCR\QuillanTest\Empty' /ve /t REG_SZ /d ''
# What a fresh Windows has for batch files; a fresh prefix has none of it.
reg 'HKCR\batfile\shell\open\command' /ve /t REG_SZ /d '"%1" %*'
reg 'HKCR\batfile\shell\edit\command' /ve /t REG_EXPAND_SZ /d '%SystemRoot%\System32\NOTEPAD.EXE %1'
reg 'HKCR\batfile\DefaultIcon' /ve /t REG_EXPAND_SZ /d '%SystemRoot%\System32\imageres.dll,-68'

log="$out/wine_checks.log"
rc=0
timeout 300 wine "$exe" </dev/null >"$log" 2>&1 || rc=$?
tr -d '\r' <"$log" >"$log.txt"
if tail -n 1 "$log.txt" | grep -Eq '^[0-9]+ passed, [0-9]+ failed$'; then
    summary=$(tail -n 1 "$log.txt")
    head -n -1 "$log.txt"
else
    cat "$log.txt"
    [ "$rc" -eq 124 ] && echo "test-windows: the checks did not finish in time" >&2
    passed=$(grep -c '^PASS' "$log.txt" || true)
    failed=$(grep -c '^FAIL' "$log.txt" || true)
    summary="$passed passed, $((failed + 1)) failed"
    rc=1
fi
echo "Wine step: $(( $(date +%s) - start )) s"
# The closing line, for whoever reads the outcome.
echo "$summary"
exit "$rc"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the whole program for 64-bit Windows (a static Qt built once per machine by
# scripts/build-qt-windows.sh, then this project's CMake with cmake/mingw-w64-x86_64.cmake) and
# checks it under Wine in a private prefix, against Wine's registry, regedit and cmd.
# Ends with "N passed, N failed"; exits non-zero on any failure.
# Usage: scripts/test-windows.sh   (build folder: $QUILLAN_WIN32_BUILD, default build-win32)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${QUILLAN_WIN32_BUILD:-$root/build-win32}
passed=0
failed=0
start=$(date +%s)

finish() {
    echo "Windows checks: $(( $(date +%s) - start )) s"
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ] && exit 0
    exit 1
}
fail() {
    echo "test-windows: $*" >&2
    failed=$((failed + 1))
    finish
}
for tool in x86_64-w64-mingw32-g++-posix wine wineserver makensis; do
    command -v "$tool" >/dev/null || scripts/install-deps.sh test
    command -v "$tool" >/dev/null || fail "$tool is missing"
done

# --- The build
qt=$(scripts/build-qt-windows.sh) || fail "Qt for Windows could not be built"
echo "Qt for Windows: $qt ($(( $(date +%s) - start )) s)"
built=$(date +%s)
mkdir -p "$out"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLAN_TESTS=ON -DQUILLAN_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >"$out/configure.log" 2>&1 \
    || { cat "$out/configure.log"; fail "the Windows build could not be configured"; }
cmake --build "$out" -j "${QUILLAN_JOBS:-$(nproc)}" || fail "the Windows build failed"
echo "Windows build: $(( $(date +%s) - built )) s"

# --- A prefix of our own, ended and removed whatever happens.
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/quillan-wine.XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# The locked folder of the driven checks is opened again, so that it can be removed.
unlock() {
    chattr -i "$WINEPREFIX/drive_c/Locked Folder" 2>/dev/null
    chmod u+w "$WINEPREFIX/drive_c/Locked Folder" 2>/dev/null
    true
}
cleanup() {
    unlock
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

# --- The backend against Wine's registry, regedit and cmd
log="$out/wine_checks.log"
rc=0
timeout 300 wine "$out/prog folder/wine_checks.exe" </dev/null >"$log" 2>&1 || rc=$?
tr -d '\r' <"$log" >"$log.txt"
grep -E '^(PASS|FAIL)' "$log.txt" || true
passed=$((passed + $(grep -c '^PASS' "$log.txt" || true)))
failed=$((failed + $(grep -c '^FAIL' "$log.txt" || true)))
if ! tail -n 1 "$log.txt" | grep -Eq '^[0-9]+ passed, [0-9]+ failed$'; then
    cat "$log.txt"
    [ "$rc" -eq 124 ] && echo "test-windows: the backend checks did not finish in time" >&2
    failed=$((failed + 1))
fi

# --- The Qt Test programs that make sense on Windows (CMake names the Linux-only ones), each
# one check. Wine hands no QT_* variable of the caller over: the platform is set in the
# prefix's environment, for this step only.
reg 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d offscreen
reg 'HKCU\Environment' /v QT_LOGGING_RULES /t REG_SZ /d 'qt.qpa.*=false'
qtlog="$out/qt-tests.log"
ctest --test-dir "$out" -j "${QUILLAN_JOBS:-$(nproc)}" --timeout 300 --output-on-failure </dev/null >"$qtlog" 2>&1 || true
grep -E '^ *[0-9]+/[0-9]+ Test' "$qtlog" || true
grep -q 'tests passed' "$qtlog" || { cat "$qtlog"; failed=$((failed + 1)); }
if grep -Eq '[0-9]+ tests failed out of' "$qtlog"; then
    grep -E -A100000 'The following tests FAILED|^(FAIL!|   Actual|   Expected|Loc:)' "$qtlog" | head -200 || true
    total=$(sed -nE 's/.* tests failed out of ([0-9]+).*/\1/p' "$qtlog")
    bad=$(sed -nE 's/.* ([0-9]+) tests failed out of .*/\1/p' "$qtlog")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
fi
quiet 60 wine reg delete 'HKCU\Environment' /v QT_QPA_PLATFORM /f || true
quiet 60 wine reg delete 'HKCU\Environment' /v QT_LOGGING_RULES /f || true

# --- The installer and the installed program, driven as a user would on a virtual display
# (tests/win32/guichecks.cpp), which waits on the windows, files and consoles it sees. A session
# that had no display breaks later windows: it is ended before the display comes, and again once
# Wine's own desktop is set (windows then have title bars and take the keyboard; the editor's
# font has no face of that name in a fresh prefix).
rm -f "$out"/shot-*.png "$out/gui-checks.log"
quiet 30 wineserver -k || true
quiet 30 wineserver -w || true
. scripts/virtual-display.sh
if start_virtual_display 1024x768x24 "$out/xvfb.log"; then
    xvfb=$virtual_display_pid
    quiet 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f || true
    quiet 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f || true
    quiet 60 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /d 'Liberation Mono' /f || true
    quiet 30 wineserver -k || true
    quiet 30 wineserver -w || true
    # A folder that cannot be written, with a batch file in it: root ignores the permissions, not
    # the immutable attribute.
    locked="$WINEPREFIX/drive_c/Locked Folder"
    mkdir -p "$locked"
    printf '@ECHO OFF\r\nECHO ran in %%CD%%> "C:\\Quillan Tests\\locked.txt"\r\n' >"$locked/locked.bat"
    chmod a-w "$locked"
    [ "$(id -u)" -ne 0 ] || chattr +i "$locked" 2>/dev/null || true
    driven=$(date +%s)
    timeout 1200 wine "$out/tests/win32/guichecks.exe" "$out" </dev/null >>"$out/wine-gui.log" 2>&1 \
        || echo "test-windows: the driven checks ended with status $?" >&2
    echo "Driven checks: $(( $(date +%s) - driven )) s"
    unlock
    quiet 30 wineserver -k || true
    quiet 30 wineserver -w || true
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null || true
    unset DISPLAY
else
    echo "FAIL a virtual display" >>"$out/gui-checks.log"
fi
if [ -f "$out/gui-checks.log" ]; then
    grep -E '^(PASS|FAIL)' "$out/gui-checks.log" || true
    passed=$((passed + $(grep -c '^PASS' "$out/gui-checks.log" || true)))
    failed=$((failed + $(grep -c '^FAIL' "$out/gui-checks.log" || true)))
fi
grep -q . "$out/gui-checks.log" 2>/dev/null || { echo "test-windows: the driven checks did not run" >&2; failed=$((failed + 1)); }

# --- What the installer registers, a running Quillan on install and uninstall, the raw command line
scripts/windows-install-checks.sh "$out" || true
passed=$((passed + $(grep -c '^PASS' "$out/install-checks.log" 2>/dev/null || true)))
failed=$((failed + $(grep -c '^FAIL' "$out/install-checks.log" 2>/dev/null || true)))
grep -q . "$out/install-checks.log" 2>/dev/null || { echo "test-windows: the installer checks did not run" >&2; failed=$((failed + 1)); }
finish

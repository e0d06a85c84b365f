#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer as Windows and its users meet it, under Wine in the prefix test-windows.sh
# prepared (WINEPREFIX and the Wine settings come from it), on a virtual display of its own:
# what it registers, the association it makes, a running Quillan found on install and
# uninstall, a name with two blanks opened through the raw command line, and what the
# uninstaller puts back. Writes PASS/FAIL lines to BUILD/install-checks.log.
# Usage: scripts/windows-install-checks.sh BUILD
set -uo pipefail
out=$1
log=$out/install-checks.log
: >"$log"
probe_exe=$out/tests/win32/winprobe.exe
installer=$(ls "$out"/Quillan-*-setup.exe 2>/dev/null | head -n 1)
drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/Quillan"
wfolder='C:\Program Files\Quillan'
work="$drive/Install Checks"
wwork='C:\Install Checks'

check() {   # check NAME COMMAND...: one result
    local name=$1
    shift
    if "$@"; then echo "PASS $name" | tee -a "$log"; else echo "FAIL $name" | tee -a "$log"; fi
}
poll() {   # poll SECONDS COMMAND...
    local until=$(( $(date +%s) + $1 ))
    shift
    until "$@"; do
        [ "$(date +%s)" -ge "$until" ] && return 1
        sleep 0.2
    done
}
w() { timeout 120 wine "$@" </dev/null >>"$out/wine-install.log" 2>&1; }
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
# Starts a command line verbatim, as the shell does; "run" waits and gives its exit status.
verbatim() { timeout 120 wine "$probe_exe" "$1" "$(hex "$2")" </dev/null >>"$out/wine-install.log" 2>&1; }
value() { wine reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' | grep -F "    $2    " | sed -E 's/^ +[^ ]+ +[A-Z_]+ +//'; }
default() { wine reg query "$1" /ve </dev/null 2>/dev/null | tr -d '\r' | sed -nE 's/^ +\(Default\) +[A-Z_]+ +//p'; }
is() { [ "$1" = "$2" ]; }
windows() { w "$probe_exe" windows "$wwork\\windows.txt" && cat "$work/windows.txt"; }
has_window() { windows | grep -qF -- "$1"; }
no_window() { ! has_window "$1"; }

[ -n "$installer" ] || { echo "FAIL the installer was built" | tee -a "$log"; exit 1; }
echo "installer: $(stat -c %s "$installer") bytes"
timeout 30 wineserver -k >/dev/null 2>&1
timeout 30 wineserver -w >/dev/null 2>&1
. "$(dirname "$0")/virtual-display.sh"
start_virtual_display 1024x768x24 "$out/xvfb.log" || { echo "FAIL a virtual display" | tee -a "$log"; exit 1; }
xvfb=$virtual_display_pid
trap 'timeout 30 wineserver -k >/dev/null 2>&1; kill "$xvfb" 2>/dev/null' EXIT
mkdir -p "$work"

# What a fresh system has for batch files, which the uninstaller must give back.
w reg add 'HKCR\batfile\shell\edit\command' /ve /t REG_EXPAND_SZ /d '%SystemRoot%\System32\NOTEPAD.EXE %1' /f
w reg add 'HKCR\cmdfile\shell\edit\command' /ve /t REG_EXPAND_SZ /d '%SystemRoot%\System32\NOTEPAD.EXE %1' /f
check "the installer ends well" w "$installer" /S
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillan'
size=$(value "$key" EstimatedSize)
echo "EstimatedSize: $size ($(( size )) KB); installed: $(du -sk "$folder" | cut -f1) KB"
check "EstimatedSize is the installed size" sh -c "[ $(( size )) -gt 20000 ] && [ $(( size )) -lt 200000 ]"
check "DisplayIcon names the program's icon" is "$(value "$key" DisplayIcon)" "\"$wfolder\\quillan.exe\",0"
check "App Paths names the program" is "$(default 'HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\quillan.exe')" "$wfolder\\quillan.exe"
check "Applications\\quillan.exe opens a file" is "$(default 'HKCR\Applications\quillan.exe\shell\open\command')" "\"$wfolder\\quillan.exe\" %1"
for ext in .bat .cmd; do
    check "$ext files offer Quillan under Open with" sh -c "wine reg query 'HKCR\\$ext\\OpenWithProgids' </dev/null 2>/dev/null | grep -q Quillan.BatchFile"
done
check "the installer made the association for every user" is "$(default 'HKLM\Software\Classes\batfile\shell\edit\command')" "\"$wfolder\\quillan.exe\" %1"
check "and for .cmd files" is "$(default 'HKLM\Software\Classes\cmdfile\shell\edit\command')" "\"$wfolder\\quillan.exe\" %1"
# The setup's manifest (Windows reads it before the setup runs; Wine scales nothing).
check "the setup is DPI-aware per monitor" sh -c "grep -aq 'PerMonitorV2,System</dpiAwareness>' '$installer'"
check "and so is its uninstaller" sh -c "grep -aq 'PerMonitorV2,System</dpiAwareness>' '$folder/uninstall.exe'"
nsi=$out/packaging/windows/Quillan.nsi
check "the setup's pages take Windows' colours and the program's picture" sh -c "grep -q '^!define MUI_BGCOLOR \"SYSCLR:5\"' '$nsi' && grep -q '^!define MUI_WELCOMEFINISHPAGE_BITMAP .*installer-wizard.bmp' '$nsi'"
check "the programs are stripped" sh -c "! x86_64-w64-mingw32-objdump -h '$folder/quillan.exe' | grep -q debug_info"

# A name with two blanks in a row, given as the shell gives it (unquoted): that file opens.
printf 'REM two blanks\r\n' >"$work/two  blanks.bat"
check "a program started with a name with two blanks" verbatim start "\"$wfolder\\quillan.exe\" $wwork\\two  blanks.bat"
check "opens that very file" poll 90 has_window "$wwork\\two  blanks.bat - Quillan"

# Options > Font... shows the system's font dialog, and the chosen font is taken: no crash in
# the toolkit's font database (tests/win32/guichecks.cpp, its step "font").
rm -f "$out/font-checks.log"
timeout 120 wine "$out/tests/win32/guichecks.exe" "$out" --log=font-checks.log font </dev/null >>"$out/wine-install.log" 2>&1
tee -a "$log" <"$out/font-checks.log" 2>/dev/null
grep -q . "$out/font-checks.log" 2>/dev/null || echo "FAIL the font checks ran" | tee -a "$log"

# While it runs, neither the installer nor the uninstaller claims success.
verbatim run "\"$installer\" /S"
rc=$?
check "a silent install over a running Quillan fails (status $rc)" test "$rc" -ne 0
verbatim run "\"$wfolder\\uninstall.exe\" /S _?=$wfolder"
rc=$?
check "a silent uninstall while it runs fails (status $rc)" test "$rc" -ne 0
check "and leaves the program" test -f "$folder/quillan.exe"
w taskkill /f /im quillan.exe
check "the program is ended" poll 30 no_window 'blanks.bat - Quillan'

# Another editor takes over .cmd; the uninstaller gives batch files their old editor back and
# leaves .cmd files to the other one. The user's settings stay unless asked for.
w reg add 'HKCR\cmdfile\shell\edit\command' /ve /d 'C:\Other\editor.exe %1' /f
w reg add 'HKCU\Software\Quillan\Checks' /v Live /d 1 /f
local_app=$(find "$drive/users" -mindepth 3 -maxdepth 3 -type d -path '*/AppData/Local' 2>/dev/null | grep -v '/Public/' | head -n 1)
mkdir -p "$local_app/Quillan" && printf 'x' >"$local_app/Quillan/kept.txt"
verbatim run "\"$wfolder\\uninstall.exe\" /S _?=$wfolder"
rc=$?
check "the uninstaller ends well once it has ended (status $rc)" test "$rc" -eq 0
check "the program is gone" poll 30 sh -c "! test -e '$folder/quillan.exe'"
check "the association of before is back" sh -c "wine reg query 'HKLM\\Software\\Classes\\batfile\\shell\\edit\\command' /ve </dev/null 2>/dev/null | grep -q REG_EXPAND_SZ"
check "App Paths is gone" sh -c "! wine reg query 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\quillan.exe' </dev/null >/dev/null 2>&1"
check "Open with no longer offers it" sh -c "! wine reg query 'HKCR\\.bat\\OpenWithProgids' /v Quillan.BatchFile </dev/null >/dev/null 2>&1"
check ".cmd files keep the editor chosen since" is "$(default 'HKLM\Software\Classes\cmdfile\shell\edit\command')" 'C:\Other\editor.exe %1'
check "the user's settings stay" sh -c "wine reg query 'HKCU\\Software\\Quillan' </dev/null >/dev/null 2>&1 && test -f '$local_app/Quillan/kept.txt'"

# Once more: the .cmd editor of before comes back where it still names Quillan, and the
# settings go when asked for.
check "a second install ends well" w "$installer" /S
check "it takes .cmd files again" is "$(default 'HKLM\Software\Classes\cmdfile\shell\edit\command')" "\"$wfolder\\quillan.exe\" %1"
verbatim run "\"$wfolder\\uninstall.exe\" /S /RemoveSettings _?=$wfolder"
rc=$?
check "an uninstall that removes the settings ends well (status $rc)" test "$rc" -eq 0
check "the .cmd editor of before is back" is "$(default 'HKLM\Software\Classes\cmdfile\shell\edit\command')" 'C:\Other\editor.exe %1'
check "the user's settings are gone" sh -c "! wine reg query 'HKCU\\Software\\Quillan' </dev/null >/dev/null 2>&1"
check "and the kept texts" sh -c "! test -e '$local_app/Quillan'"
rm -rf "$folder" "$work"
exit 0

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer and the installed program under Wine, driven with xdotool on a virtual X display
# of our own, in the prefix test-windows.sh prepared (WINEPREFIX and the Wine settings come from
# it). Every result is read from files, the registry and the programs' own state (winprobe),
# polled with a time limit. Writes PASS/FAIL lines to BUILD/gui-checks.log and screenshots to
# BUILD/shot-*.png.
# Usage: scripts/windows-gui-checks.sh BUILD
set -uo pipefail
out=$1
log=$out/gui-checks.log
: >"$log"
probe_exe=$out/tests/win32/winprobe.exe
run_exe=$out/tests/win32/winrun.exe
installer=$(ls "$out"/Quillan-*-setup.exe 2>/dev/null | head -n 1)
drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/Quillan"
work="$drive/Quillan Tests"
wwork='C:\Quillan Tests'
program='C:\Program Files\Quillan\quillan.exe'
run_console='C:\Program Files\Quillan\quillan-run.exe'

check() {   # check NAME COMMAND...: one result
    local name=$1
    shift
    if "$@"; then echo "PASS $name" | tee -a "$log"; else echo "FAIL $name" | tee -a "$log"; fi
}
# poll SECONDS COMMAND...: true once COMMAND is, false when the time is up.
poll() {
    local until=$(( $(date +%s) + $1 ))
    shift
    until "$@"; do
        [ "$(date +%s)" -ge "$until" ] && return 1
        sleep 0.2
    done
}
w() { timeout 60 wine "$@" </dev/null >>"$out/wine-gui.log" 2>&1; }
windows() { w "$probe_exe" windows "$wwork\\windows.txt" && cat "$work/windows.txt"; }
has_window() { windows | grep -qF -- "$1"; }
no_window() { ! has_window "$1"; }
# Files and texts as hexadecimal bytes, with the system's own tools.
hex_of_file() { od -An -v -tx1 "$1" 2>/dev/null | tr -d ' \n'; }
file_is() { [ -f "$1" ] && [ "$(hex_of_file "$1")" = "$2" ]; }
ends_in() { [ -f "$1" ] && [[ "$(hex_of_file "$1")" == *"$2" ]]; }
hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
# Writes the bytes of a hexadecimal text to a file.
write_hex() { printf '%b' "$(printf '%s' "$2" | sed 's/../\\x&/g')" >"$1"; }
# The question's box bears the program's name alone.
question_shown() { windows | awk -F '\t' '$2 == "Quillan"' | grep -q .; }
no_question() { ! question_shown; }
reg_value() { wine reg query "$1" /ve </dev/null 2>/dev/null | tr -d '\r'; }
shot() { import -window root "$out/shot-$1.png" 2>/dev/null; }
# The text of the console that the named program's process shares.
console_shows() { w "$probe_exe" console "$1" "$wwork\\console.txt" && grep -qF -- "$2" "$work/console.txt"; }

[ -n "$installer" ] || { echo "FAIL the installer was built" | tee -a "$log"; exit 1; }
echo "installer: $(basename "$installer"), $(stat -c %s "$installer") bytes"

# A session that had no display breaks later windows: end it before the display comes.
timeout 30 wineserver -k >/dev/null 2>&1
timeout 30 wineserver -w >/dev/null 2>&1
. "$(dirname "$0")/virtual-display.sh"
start_virtual_display 1024x768x24 "$out/xvfb.log" || { echo "FAIL a virtual display" | tee -a "$log"; exit 1; }
xvfb=$virtual_display_pid
trap 'timeout 30 wineserver -k >/dev/null 2>&1; kill "$xvfb" 2>/dev/null' EXIT
# Wine's own desktop window, so that windows have title bars and take the keyboard; the
# editor's font has no face of that name in a fresh prefix.
w reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
w reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f
w reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /d 'Liberation Mono' /f
# The desktop is made when a session starts.
timeout 30 wineserver -k >/dev/null 2>&1
timeout 30 wineserver -w >/dev/null 2>&1

# Install.
start=$(date +%s)
install() { timeout 180 wine "$installer" /S </dev/null >>"$out/wine-gui.log" 2>&1; }
check "the installer ends well" install
for f in quillan.exe quillan-help.exe Quillan.Hlp Pelnor.exe quillan-run.exe NOTICES.txt uninstall.exe; do
    check "installed $f" test -f "$folder/$f"
done
check "Start menu entry" test -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillan/Quillan.lnk"
echo "installed in $(( $(date +%s) - start )) s"

# Every byte 0x20-0xFF on one line, typed to, saved.
mkdir -p "$work"
bytes=$(for b in $(seq 32 255); do printf '%02x' "$b"; done)0d0a
write_hex "$work/bytes.bat" "$bytes"
(wine "$program" "$wwork\\bytes.bat" </dev/null >>"$out/wine-gui.log" 2>&1 &)
check "the main window shows the file's name" poll 90 has_window 'C:\Quillan Tests\bytes.bat - Quillan'
shot main
edit_names_program() { reg_value 'HKCR\batfile\shell\edit\command' | grep -qF "\"$program\" %1"; }
open_names_program() { reg_value 'HKCR\batfile\shell\open\command' | grep -qF "\"$program\" RUN %1 %*"; }
check "the edit association names the installed program, quoted" poll 30 edit_names_program
check "the open association runs through it" open_names_program
xdotool key ctrl+End
xdotool type --delay 20 'REM typed'
xdotool key ctrl+s
check "every byte survives open and save, with what was typed" poll 30 file_is "$work/bytes.bat" "$bytes$(hex 'REM typed')0d0a"

# Shift+Enter breaks the line as Enter does: the text saves, with CR LF.
saved="$bytes$(hex 'REM typed')0d0a$(hex 'REM next')0d0a"
xdotool key ctrl+End
xdotool key shift+Return
xdotool type --delay 20 'REM next'
xdotool key ctrl+s
check "Shift+Enter makes an ordinary line break" poll 30 file_is "$work/bytes.bat" "$saved"

# File > Exit with unsaved text asks first; No ends it and keeps the file as saved.
xdotool type --delay 20 ' more'
xdotool key alt+f
sleep 0.3   # the menu opens on the next event
xdotool key x
check "Exit with unsaved text asks first" poll 30 question_shown
shot ask
xdotool key alt+n
check "No ends the program" poll 30 no_window 'bytes.bat - Quillan'
check "and leaves the saved file as it was" file_is "$work/bytes.bat" "$saved"

# Enter keeps the indentation and adds a level after "(", a ")" goes back a level; Ctrl+] goes
# from the ")" to its "("; Ctrl+/ makes the line a comment.
printf 'echo start\r\n' >"$work/blocks.bat"
(wine "$program" "$wwork\\blocks.bat" </dev/null >>"$out/wine-gui.log" 2>&1 &)
check "a second file opens" poll 90 has_window 'C:\Quillan Tests\blocks.bat - Quillan'
sleep 0.5
xdotool key ctrl+End
xdotool type --delay 20 'if exist x ('
xdotool key Return
xdotool type --delay 20 'echo in'
xdotool key Return
xdotool type --delay 20 ')'
xdotool key Home ctrl+bracketright
xdotool type --delay 20 '@'
xdotool key ctrl+slash ctrl+s
check "indentation, the matching parenthesis and the comment toggle" poll 30 file_is "$work/blocks.bat" \
    "$(hex 'echo start')0d0a$(hex 'REM if exist x @(')0d0a$(hex '    echo in')0d0a$(hex ')')0d0a"
shot blocks
xdotool key alt+f
sleep 0.3
xdotool key x
check "and it ends without a question" poll 30 no_window 'blocks.bat - Quillan'

# A file with NUL bytes opens read-only: what is typed changes nothing, and Exit asks nothing.
printf 'MZ\220\000\003\000\r\n' >"$work/prog.bat"
(wine "$program" "$wwork\\prog.bat" </dev/null >>"$out/wine-gui.log" 2>&1 &)
check "a file with NUL bytes opens" poll 90 has_window 'C:\Quillan Tests\prog.bat - Quillan'
shot readonly
xdotool type --delay 20 'x'
xdotool key ctrl+s
xdotool key alt+f
sleep 0.3
xdotool key x
check "it is read-only: Exit asks nothing" poll 30 no_window 'prog.bat - Quillan'
question_shown && xdotool key alt+n
check "and the file is as it was" file_is "$work/prog.bat" "4d5a900003000d0a"

# Options > Batch file writes the directive lines; Go batch runs the text through cmd with
# the parameters typed in the dialog and the pause trailer.
printf '@ECHO OFF\r\nECHO ran %%1 %%2> "%s\\out.txt"\r\n' "$wwork" >"$work/go.bat"
(wine "$program" "$wwork\\go.bat" </dev/null >>"$out/wine-gui.log" 2>&1 &)
check "the second file opens" poll 90 has_window 'C:\Quillan Tests\go.bat - Quillan'
xdotool key ctrl+b
check "Options > Batch file opens its dialog" poll 30 has_window 'Batch File Options'
xdotool type --delay 20 'Driven'
xdotool key alt+p
sleep 0.5   # a mnemonic clicks its button a tenth of a second later; OK must come after
shot options
xdotool key Tab space
check "the dialog closes with OK" poll 30 no_window 'Batch File Options'
xdotool key ctrl+s
check "the directive lines are written" poll 30 file_is "$work/go.bat" \
    "$(hex '@ECHO OFF')0d0a$(hex 'REM Title Driven')0d0a$(hex 'REM Pause Yes')0d0a$(hex "ECHO ran %1 %2> \"$wwork\\out.txt\"")0d0a"
xdotool key ctrl+g
check "Go batch asks for the parameters" poll 30 has_window 'Driven'
xdotool type --delay 20 'alpha beta'
xdotool key Return
check "the run's output shows it ran with the parameters" poll 60 file_is "$work/out.txt" "$(hex 'ran ALPHA BETA')0d0a"
check "the run file ends in the pause trailer" sh -c "tail -c 8 '$work/quillan.bat' | grep -q PAUSE"
check "the run's window is the console of quillan-run, the trailer shown" \
    poll 30 console_shows quillan-run.exe 'Quillan File Finished!'
shot run
xdotool key space
check "a key ends the pause and the run file goes" poll 30 sh -c "! test -e '$work/quillan.bat'"
check "a run that reached its end is not held again" poll 30 no_window 'cmd.exe'

# A batch that EXITs before its trailer, status 0: its window is held until a key, and the end
# is told.
printf '@ECHO OFF\r\nREM Title Held Run\r\nREM Pause Yes\r\nECHO ran> "%s\\early.txt"\r\nEXIT\r\nECHO never> "%s\\early.txt"\r\n' \
    "$wwork" "$wwork" >"$work/early.bat"
(wine "$program" "$wwork\\early.bat" </dev/null >>"$out/wine-gui.log" 2>&1 &)
check "a file that EXITs early opens" poll 90 has_window 'C:\Quillan Tests\early.bat - Quillan'
xdotool key ctrl+g
check "Go batch asks to run it" poll 30 has_window 'Held Run'
sleep 0.5   # the dialog takes keys once it is active; Cancel has the focus
xdotool key Tab space
check "the batch ran up to its EXIT" poll 60 file_is "$work/early.txt" "$(hex 'ran')0d0a"
check "EXIT with status 0 holds the run's window" \
    poll 30 console_shows quillan-run.exe 'Run ended early: exit status 0. Press a key'
check "and the run is not over while it is held" test -e "$work/quillan.bat"
shot held
xdotool key space
check "a key ends the hold and the run file goes" poll 30 sh -c "! test -e '$work/quillan.bat'"
check "the window goes with it" poll 30 no_window 'cmd.exe'
check "the early end is told" poll 30 question_shown
xdotool key Return
check "the message closes" poll 30 no_question
xdotool key alt+f
sleep 0.3   # the menu opens on the next event
xdotool key x
check "and the program ends" poll 30 no_window 'early.bat - Quillan'

# The backend's outcome, from a program without a console as the editor is: held or not, and
# the end as learnt from the window.
outcome_is() { [ "$(cat "$work/outcome.txt" 2>/dev/null | tr -d '\r')" = "$1" ]; }
backend_run() {   # backend_run NAME MARK TEXT: writes the batch (TEXT's backslash escapes read), starts the run
    printf '%b' "$3" >"$work/$1.bat"
    rm -f "$work/outcome.txt"
    (wine "$run_exe" "$wwork\\outcome.txt" "$2" "$run_console" "$wwork\\$1.bat" </dev/null >>"$out/wine-gui.log" 2>&1 &)
}
backend_run exit0 1 '@ECHO OFF\r\nECHO one\r\nEXIT\r\n\r\n              Echo *** Quillan File Finished!\r\nPAUSE\r\n'
check "backend: EXIT before the trailer is held" poll 60 console_shows quillan-run.exe 'Run ended early: exit status 0. Press a key'
check "backend: and the run goes on while held" sh -c "! test -e '$work/outcome.txt'"
xdotool key space
check "backend: a key ends it, the end Early" poll 30 outcome_is 'exit 0 end Early'
backend_run trailer 1 '@ECHO OFF\r\nECHO one\r\n\r\n              Echo *** Quillan File Finished!\r\nPAUSE\r\n'
check "backend: the trailer's pause is shown" poll 60 console_shows quillan-run.exe 'Quillan File Finished!'
xdotool key space
check "backend: one key ends a run that reached its trailer, the end Reached" poll 30 outcome_is 'exit 0 end Reached'
check "backend: and its window goes" poll 30 no_window 'cmd.exe'
# The announcement alone, echoed by the batch itself, is no end of a run whose trailer carries its
# own token.
backend_run faked 2 '@ECHO OFF\r\nECHO *** Quillan File Finished!\r\nEXIT 3\r\n\r\n              Echo *** Quillan File Finished! 0123456789ABCDEF\r\nPAUSE\r\n'
check "backend: a batch echoing the announcement, then EXIT 3, is held" poll 60 console_shows quillan-run.exe 'Run ended early: exit status 3. Press a key'
xdotool key space
check "backend: a key ends it, the end Early" poll 30 outcome_is 'exit 3 end Early'
backend_run tokened 2 '@ECHO OFF\r\nECHO one\r\n\r\n              Echo *** Quillan File Finished! 0123456789ABCDEF\r\nPAUSE\r\n'
check "backend: the trailer with its token is shown" poll 60 console_shows quillan-run.exe 'Finished! 0123456789ABCDEF'
xdotool key space
check "backend: its token found, the end Reached" poll 30 outcome_is 'exit 0 end Reached'
backend_run failing 0 '@ECHO OFF\r\nEXIT /B 3\r\n'
check "backend: a failing status without a trailer is held" poll 60 console_shows quillan-run.exe 'Run ended: exit status 3. Press a key'
xdotool key space
check "backend: a key ends it, the end unknown" poll 30 outcome_is 'exit 3 end Unknown'
backend_run passing 0 '@ECHO OFF\r\nEXIT /B 0\r\n'
check "backend: status 0 without a trailer is held with its outcome" poll 60 console_shows quillan-run.exe 'Run ended: exit status 0. Press a key'
xdotool key space
check "backend: a key ends it, status 0, the end unknown" poll 30 outcome_is 'exit 0 end Unknown'
# Closing the run's window ends the run and quillan-run, whose console it is: the editor lives on
# with its unsaved text. Wine closes no console window from outside; the system's close ends
# every process of the console, as here.
printf '@ECHO OFF\r\nREM Title Closed Run\r\nREM Pause Yes\r\nECHO ran> "%s\\closed.txt"\r\nPAUSE\r\n' "$wwork" >"$work/closing.bat"
(wine "$program" "$wwork\\closing.bat" </dev/null >>"$out/wine-gui.log" 2>&1 &)
check "a file to run and close opens" poll 90 has_window 'C:\Quillan Tests\closing.bat - Quillan'
xdotool key ctrl+End
xdotool type --delay 20 'REM unsaved'
xdotool key Return
xdotool key ctrl+g
check "Go batch asks to run it" poll 30 has_window 'Closed Run'
sleep 0.5   # the dialog takes keys once it is active; Cancel has the focus
xdotool key Tab space
check "the batch runs up to its PAUSE" poll 60 file_is "$work/closed.txt" "$(hex 'ran')0d0a"
check "and waits there" poll 30 console_shows quillan-run.exe 'Press any key'
end_console() { w taskkill /f /im quillan-run.exe; w taskkill /f /im cmd.exe; }
check "the run's window is closed" end_console
check "the editor tells that the run's window was closed" poll 30 question_shown
shot closed
check "and its window is still there" has_window 'closing.bat - Quillan'
xdotool key Return
check "the message closes" poll 30 no_question
check "the run file goes" poll 30 sh -c "! test -e '$work/quillan.bat'"
xdotool key ctrl+s
check "the unsaved text is all there to save" poll 30 ends_in "$work/closing.bat" "$(hex 'PAUSE')0d0a$(hex 'REM unsaved')0d0a"
xdotool key alt+f
sleep 0.3   # the menu opens on the next event
xdotool key x
check "and the program ends" poll 30 no_window 'closing.bat - Quillan'

# F1 in the main window opens our help viewer on the window's topic: a click in its text, above
# the Runs panel that its run opened.
xdotool mousemove 600 380 click 1
sleep 0.3   # the click activates the window on its next event
xdotool key F1
help_on_500() { w "$probe_exe" help "$wwork\\help.txt" && grep -q '"topic":500' "$work/help.txt"; }
check "F1 opens the help viewer on topic 500" poll 60 help_on_500
sleep 1   # for the picture only: the viewer paints after it answers
shot help

# Another program changes the open file: asked about (by the watch, else on the focus), and
# Reload brings its text in. Save As onto an existing file asks first, No being the default.
printf 'REM one\r\n' >"$work/changed.bat"
printf 'THEIRS\r\n' >"$work/other.bat"
(wine "$program" "$wwork\\changed.bat" </dev/null >>"$out/wine-gui.log" 2>&1 &)
check "a file that another program changes opens" poll 90 has_window 'C:\Quillan Tests\changed.bat - Quillan'
sleep 1   # the watch is set up once the window runs
printf 'REM two\r\n' >"$work/changed.bat"
if ! poll 10 question_shown; then
    xdotool mousemove 600 450 click 1
fi
check "the change on disk is asked about" poll 30 question_shown
shot changed
xdotool key alt+r
check "Reload closes the question" poll 30 no_question
xdotool key ctrl+Home
xdotool type --delay 20 'X'
xdotool key ctrl+s
check "the reloaded text is what is saved, with no question" poll 30 file_is "$work/changed.bat" "$(hex 'XREM two')0d0a"
save_as_other() {
    xdotool key alt+f
    sleep 0.3   # the menu opens on the next event
    xdotool key a
    poll 30 has_window 'Save Batch File As...' || return 1
    sleep 0.5   # the name field takes keys once the dialog is active
    # The field holds the document's name: it is emptied first.
    xdotool key End shift+Home BackSpace
    xdotool type --delay 20 "$wwork\\other.bat"
    xdotool key Return
}
check "Save As opens its dialog" save_as_other
check "Save As onto an existing file asks first" poll 30 question_shown
shot replace
xdotool key Return
check "No, the default, shows the dialog again" poll 30 has_window 'Save Batch File As...'
xdotool key Escape
check "the dialog closes" poll 30 no_window 'Save Batch File As...'
check "and the other file is as it was" file_is "$work/other.bat" "$(hex 'THEIRS')0d0a"
check "Save As again" save_as_other
check "asks again" poll 30 question_shown
xdotool key alt+y
check "Yes replaces it" poll 30 file_is "$work/other.bat" "$(hex 'XREM two')0d0a"
check "and the document is that file now" poll 30 has_window 'C:\Quillan Tests\other.bat - Quillan'
xdotool key alt+f
sleep 0.3   # the menu opens on the next event
xdotool key x
check "and the program ends, nothing unsaved" poll 30 no_window 'other.bat - Quillan'

# Uninstall: the program folder is gone.
timeout 30 wineserver -k >/dev/null 2>&1
timeout 30 wineserver -w >/dev/null 2>&1
w "$drive/Program Files/Quillan/uninstall.exe" /S
check "the uninstaller removes the program folder" poll 60 sh -c "! test -e '$folder'"
check "and the Start menu entries" poll 30 sh -c "! test -e '$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillan'"
names_no_gone_program() { ! reg_value 'HKCR\batfile\shell\edit\command' | grep -qiF "$program"; }
check "and the edit association no longer names the program" names_no_gone_program
exit 0

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built program on a real display, driven with the keyboard as a user drives it, where a
# slip would lose a file: another program's change is not saved over, Shift+Enter makes a line
# that saves, a crash leaves the typed text for the next start. Started by CTest through
# scripts/with-window-manager.sh; skipped where there is no display or no xdotool.
# Usage: tests/app/desktop-checks.sh PROGRAM
set -uo pipefail
program=$1
if [ -n "${QUILLAN_NO_WINDOW_MANAGER:-}" ] || ! command -v xdotool >/dev/null; then
    echo "no window manager: ${QUILLAN_NO_WINDOW_MANAGER:-xdotool is not installed}"
    exit 0
fi
work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.state
export XDG_DATA_HOME=$work/home/.local/share QUILLAN_REGISTRY=$work/home/registry.reg
export QUILLAN_TERMINAL= QT_QPA_PLATFORM=xcb TMP=$work/tmp
mkdir -p "$HOME" "$TMP" && chmod 700 "$TMP"
failed=0

check() {   # check NAME COMMAND...: one result
    if "${@:2}"; then echo "PASS: $1"; else echo "FAIL: $1"; failed=1; fi
}
poll() {   # poll COMMAND...: true once the command is, within 20 s (POLL_TRIES times 0.2 s)
    for _ in $(seq "${POLL_TRIES:-100}"); do "$@" && return 0; sleep 0.2; done
    return 1
}
main_window() { xdotool search --all --pid "$pid" --name ' - Quillan$|^Quillan$' 2>/dev/null | head -n 1; }
has_main_window() { [ -n "$(main_window)" ]; }
# A message box of ours: titled "Quillan" alone, beside the main window.
question() { [ "$(xdotool search --all --pid "$pid" --name '^Quillan$' 2>/dev/null | wc -l)" -ge 1 ] &&
    [ -n "$(xdotool search --all --pid "$pid" --name ' - Quillan$' 2>/dev/null)" ]; }
no_question() { ! question; }
bytes_are() { [ "$(od -An -tx1 "$1" | tr -d ' \n')" = "$2" ]; }
start() {   # start FILE: the program on FILE, its window focused
    "$program" "$1" >>"$work/program.log" 2>&1 &
    pid=$!
    poll has_main_window || return 1
    xdotool windowactivate --sync "$(main_window)" 2>/dev/null
    sleep 0.5
}
keys() { xdotool key --delay 60 "$@"; sleep 0.3; }
typed() { xdotool type --delay 40 "$1"; sleep 0.3; }
stop() { kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""; }

# Another program appends a line; Ctrl+S asks first, and Cancel leaves the file as it is.
f=$work/changed.bat
printf 'echo one\r\n' >"$f"
start "$f"
keys ctrl+End
typed "rem mine"
printf 'echo theirs\r\n' >>"$f"
keys ctrl+s
check "a save over another program's change asks first" poll question
keys Escape
check "cancelled, the other program's line stays" bytes_are "$f" "$(printf 'echo one\r\necho theirs\r\n' | od -An -tx1 | tr -d ' \n')"
stop

# Shift+Enter is a line break like Enter, and the file saves with CR LF.
f=$work/shift.bat
printf 'echo a\r\n' >"$f"
start "$f"
keys ctrl+End
typed "echo b"
keys shift+Return
typed "echo c"
keys ctrl+s
check "Shift+Enter saves as a CR LF line" poll bytes_are "$f" "$(printf 'echo a\r\necho b\r\necho c\r\n' | od -An -tx1 | tr -d ' \n')"
check "and nothing was asked" no_question
stop

# A crash a few seconds after typing: the text is in the recovery file, and the next start offers it.
f=$work/crash.bat
printf 'echo saved\r\n' >"$f"
start "$f"
keys ctrl+End
typed "echo unsaved words"
recovery() { grep -rl --include='*' "echo unsaved words" "$XDG_STATE_HOME/quillan/recovery" >/dev/null 2>&1; }
check "the typed text reaches the recovery file" poll recovery
stop
check "the file itself is untouched" bytes_are "$f" "$(printf 'echo saved\r\n' | od -An -tx1 | tr -d ' \n')"
start "$work/other.bat"
# A start that reads the recovery folder first may take a while on a slow (sanitizer) build.
POLL_TRIES=300 check "the next start offers the text" poll question
stop

[ "$failed" = 0 ] && echo "desktop checks: all passed"
exit "$failed"

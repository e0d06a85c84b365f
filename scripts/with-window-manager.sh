#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program on a virtual X display of its own with a window manager, so that its
# windows get frames as on a desktop. The display and the window manager end with the program.
# Where Xvfb or the window manager is not installed, the program runs all the same, told why in
# QUILLAN_NO_WINDOW_MANAGER, and skips what needs them.
# Usage: scripts/with-window-manager.sh PROGRAM [ARGS...]
set -uo pipefail
wm=openbox
missing=()
for tool in Xvfb "$wm" xprop; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    export QUILLAN_NO_WINDOW_MANAGER="not installed: ${missing[*]} (scripts/install-deps.sh test installs them)"
    QT_QPA_PLATFORM=offscreen exec "$@"
fi

tmp=$(mktemp -d)
x_pid=""
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$x_pid" ] && kill "$x_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

. "$(dirname "$0")/virtual-display.sh"
if ! start_virtual_display 1280x1024x24 "$tmp/xvfb.log"; then
    echo "with-window-manager: no virtual display could be started" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
fi
x_pid=$virtual_display_pid
display=$DISPLAY

# The window manager with its own defaults, whatever the user's settings; ready once it has
# announced itself on the root window.
XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache "$wm" --sm-disable >"$tmp/wm.log" 2>&1 &
wm_pid=$!
deadline=$(( $(date +%s) + 60 ))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if ! kill -0 "$wm_pid" 2>/dev/null || [ "$(date +%s)" -ge "$deadline" ]; then
        echo "with-window-manager: $wm did not start on $display" >&2
        cat "$tmp/wm.log" >&2
        exit 1
    fi
    sleep 0.1
done

"$@"
status=$?
exit "$status"

# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced: start_virtual_display GEOMETRY LOG starts Xvfb on a display number of its own and
# exports DISPLAY; its process is in virtual_display_pid. The server itself refuses a number in
# use, so parallel runs never share one; it says on a pipe when it is ready, or closes the pipe
# when it gives up. Returns 1 when no display could be started (the server's words are in LOG).
start_virtual_display() {
    local geometry=$1 log=$2 ready got n
    ready=$(mktemp -u)
    mkfifo "$ready" || return 1
    virtual_display_pid=""
    for _ in $(seq 1 20); do
        n=$(( 300 + RANDOM % 700 ))
        Xvfb ":$n" -screen 0 "$geometry" -nolisten tcp -displayfd 3 3>"$ready" 2>>"$log" &
        virtual_display_pid=$!
        if read -r -t 60 got <"$ready" && [ "$got" = "$n" ]; then
            rm -f "$ready"
            export DISPLAY=:$n
            return 0
        fi
        kill "$virtual_display_pid" 2>/dev/null
        wait "$virtual_display_pid" 2>/dev/null
        virtual_display_pid=""
    done
    rm -f "$ready"
    return 1
}

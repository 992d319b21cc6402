#!/usr/bin/env bash
# An X display of one's own: an Xvfb server on the first free display number from :99 up.
#
# Every program of the tests that may open an X connection runs under such a display. A program
# without DISPLAY falls back to :0 (Xlib and JUCE both do), and `Xvfb -displayfd` alone takes the
# lowest free number, :0 on a machine without a desktop: there another job's program would meet
# the server and die with it. Numbers from 99 up, as xvfb-run -a takes them, keep clear of both;
# a number that another job takes first is simply passed over for the next one.
#
# -noreset keeps the server as it is when its last client leaves: a reset would close the
# connection that the next program (or a plug-in's message thread) is just opening.
#
# Run:     scripts/private-display.sh <command> [arguments...]
#          runs the command under a display of its own, stops the server after it and exits with
#          the command's status.
# Sourced: start_private_display [server-log] exports DISPLAY and sets PRIVATE_DISPLAY_PID, the
#          server's process, which the caller stops when it is done with it.

PRIVATE_DISPLAY_FIRST=99
PRIVATE_DISPLAY_LAST=999

start_private_display() {
    local log=${1:-/dev/null} number ready deadline
    ready=$(mktemp "${TMPDIR:-/tmp}/tolvaquen-display.XXXXXX") || return 1
    for ((number = PRIVATE_DISPLAY_FIRST; number <= PRIVATE_DISPLAY_LAST; number++)); do
        # A live server's lock file; a stale one is passed over as well, which costs a number only.
        [ -e "/tmp/.X$number-lock" ] && continue
        : > "$ready"
        Xvfb ":$number" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$ready" >> "$log" 2>&1 &
        PRIVATE_DISPLAY_PID=$!
        # The server writes its number once it takes connections; one that finds the number
        # taken exits at once.
        deadline=$((SECONDS + 30))
        while [ ! -s "$ready" ] && kill -0 "$PRIVATE_DISPLAY_PID" 2> /dev/null && [ "$SECONDS" -lt "$deadline" ]; do
            sleep 0.05
        done
        if [ -s "$ready" ]; then
            rm -f "$ready"
            export DISPLAY=":$number"
            return 0
        fi
        kill "$PRIVATE_DISPLAY_PID" 2> /dev/null || true
        wait "$PRIVATE_DISPLAY_PID" 2> /dev/null || true
    done
    rm -f "$ready"
    PRIVATE_DISPLAY_PID=""
    echo "no X display free from :$PRIVATE_DISPLAY_FIRST to :$PRIVATE_DISPLAY_LAST" >&2
    return 1
}

stop_private_display() {
    if [ -n "${PRIVATE_DISPLAY_PID:-}" ]; then
        kill "$PRIVATE_DISPLAY_PID" 2> /dev/null || true
        wait "$PRIVATE_DISPLAY_PID" 2> /dev/null || true
        PRIVATE_DISPLAY_PID=""
    fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -uo pipefail
    [ $# -gt 0 ] || { echo "usage: $0 <command> [arguments...]" >&2; exit 2; }
    command -v Xvfb > /dev/null || { echo "Xvfb is missing (scripts/install-packages.sh)" >&2; exit 1; }
    start_private_display || exit 1
    trap stop_private_display EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    "$@"
fi

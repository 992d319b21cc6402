#!/usr/bin/env bash
# Sourced by the test scripts that start programs in the background and must leave none of them
# running: each process started goes into PIDS, and the script's clean-up stops what is left.

PIDS=()

# Stops every process in PIDS that still runs, the last started first: asked to end, then ended
# for good after 5 s.
stop_started_processes() {
    local pid i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        pid=${PIDS[i]}
        if kill -0 "$pid" 2> /dev/null; then
            kill "$pid" 2> /dev/null || true
            timeout 5 tail --pid="$pid" -f /dev/null || kill -9 "$pid" 2> /dev/null || true
        fi
    done
}

# A process that has been waited for is forgotten, so that its number, free again, is never
# signalled by the clean-up.
forget() {
    local kept=() pid
    for pid in "${PIDS[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
    PIDS=("${kept[@]}")
}

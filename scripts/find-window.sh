#!/usr/bin/env bash
# Sourced by the scripts that start the stand-alone program under Xvfb.

# Prints the id of the program's window once it shows, within 30 s; fails after that. xdotool
# dies of BadWindow when a window that it is looking at goes away during its search, as windows
# do while the program starts, so a failed search is simply tried again.
find_window() {
    local deadline=$((SECONDS + 30)) found
    while [ "$SECONDS" -lt "$deadline" ]; do
        found=$(timeout 10 xdotool search --onlyvisible --name '^Tolvaquen$' 2> /dev/null | head -n 1) || true
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

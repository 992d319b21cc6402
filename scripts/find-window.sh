#!/usr/bin/env bash
# Sourced by the scripts that start the stand-alone program under Xvfb.

# Prints the id of the program's window once it shows, within 30 s; fails after that. xdotool
# dies of BadWindow when a window that it is looking at goes away during its search, as windows
# do while the program starts, so a failed search is simply tried again. A window given is passed
# over, so that a second copy's window is told from the first's.
find_window() {
    local deadline=$((SECONDS + 30)) found
    while [ "$SECONDS" -lt "$deadline" ]; do
        found=$(timeout 10 xdotool search --onlyvisible --name '^Tolvaquen$' 2> /dev/null \
            | grep -vxF -e "${1:-none}" | head -n 1) || true
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Without a window manager the program's X window is JUCE's whole window: its own title bar and a
# border around the editor at its design size of 980 x 680. For the window $1 this sets
# WINDOW_WIDTH and WINDOW_HEIGHT, CONTENT_X and CONTENT_Y (where the editor starts) and CLOSE_X and
# CLOSE_Y (the close button), all within the window; it fails when the window has another size.
window_layout() {
    local border title
    read -r WINDOW_WIDTH WINDOW_HEIGHT < <(timeout 10 xwininfo -id "$1" \
        | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w + 0, h + 0 }')
    border=$(( (WINDOW_WIDTH - 980) / 2 ))
    title=$(( WINDOW_HEIGHT - 2 * border - 680 ))
    CONTENT_X=$border
    CONTENT_Y=$(( border + title ))
    CLOSE_X=$(( WINDOW_WIDTH - border - 15 ))
    CLOSE_Y=$(( border + title / 2 ))
    [ "$border" -ge 0 ] && [ "$title" -ge 10 ] && [ "$title" -le 60 ]
}

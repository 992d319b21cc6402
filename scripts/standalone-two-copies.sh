#!/usr/bin/env bash
# Two copies of the stand-alone program open at once on one settings file: a change made in the
# second copy after one made in the first must win, whichever copy is closed last, and the file
# must read as a whole settings file after every write.
#
#   scripts/standalone-two-copies.sh <build-dir>
#
# Needs Xvfb, xdotool, xwininfo and python3 (scripts/install-packages.sh).
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$HERE/private-display.sh"

BUILD_DIR=${1:?usage: standalone-two-copies.sh <build-dir>}
APP=$BUILD_DIR/Tolvaquen_artefacts/Release/Standalone/Tolvaquen
[ -x "$APP" ] || { echo "FAIL: no stand-alone program at $APP"; exit 1; }
PYTHON=$(command -v /usr/bin/python3 || echo python3)

for tool in Xvfb xdotool xwininfo; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/install-packages.sh)"; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tolvaquen-two-copies.XXXXXX")
PIDS=()
cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do
        kill -9 "$pid" 2> /dev/null || true
    done
    stop_private_display
    rm -rf "$WORK"
}
trap cleanup EXIT

start_private_display || { echo "FAIL: Xvfb did not start"; exit 1; }

export HOME=$WORK/home
SETTINGS=$HOME/.config/Tolvaquen.settings
mkdir -p "$HOME/.config"

windows() { timeout 10 xdotool search --onlyvisible --name '^Tolvaquen$' 2> /dev/null || true; }

# Prints the id of the one window of the program that is not $1, once it shows.
new_window() {
    local before=$1 found deadline=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$deadline" ]; do
        found=$(windows | grep -vxF -e "${before:-none}" | head -n 1) || true
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The copies' windows lie over each other; the one to be clicked is raised first. Without a
# window manager the X window is JUCE's whole window: its title bar and border around the editor.
click_in() {
    local window=$1 x=$2 y=$3 width height border title
    timeout 10 xdotool windowraise "$window"
    width=$(timeout 10 xwininfo -id "$window" | awk '/^  Width:/ { print $2 }')
    height=$(timeout 10 xwininfo -id "$window" | awk '/^  Height:/ { print $2 }')
    border=$(( (width - 980) / 2 ))
    title=$(( height - 2 * border - 680 ))
    if [ "$x" -lt 0 ]; then
        # Negative: from the right end of the title bar, where the close button sits.
        timeout 10 xdotool mousemove --window "$window" $(( width - border + x )) $(( border + title / 2 )) click 1
    else
        timeout 10 xdotool mousemove --window "$window" $(( border + x )) $(( border + title + y )) click 1
    fi
}

# The noise buttons share the editor's row (472, 12, 490, 28): 0 is "Weiß", 6 "Samt".
choose_noise() { click_in "$1" $(( 472 + $2 * 70 + 35 )) 26; }

# Waits until the settings file holds the noise colour; a raise can swallow a click now and
# then, so the click is made again while the file does not show it.
wait_for_noise() {
    local window=$1 noise=$2 deadline=$((SECONDS + 20)) next=$((SECONDS + 5))
    until "$PYTHON" "$HERE/standalone-e2e-check.py" check-settings --any-device "$SETTINGS" --expect "noise=$noise" > /dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: the settings file never held noise=$noise"; exit 1; }
        if [ "$SECONDS" -ge "$next" ]; then
            choose_noise "$window" "$noise"
            next=$((SECONDS + 5))
        fi
        sleep 0.05
    done
}

close_copy() {
    local pid=$1 window=$2 name=$3 rc=0
    click_in "$window" -15 0
    timeout 20 tail --pid="$pid" -f /dev/null || { echo "FAIL: $name did not quit"; exit 1; }
    wait "$pid" || rc=$?
    [ "$rc" = 0 ] || { echo "FAIL: $name exited with $rc"; cat "$WORK/$name.log"; exit 1; }
}

expect_noise() {
    "$PYTHON" "$HERE/standalone-e2e-check.py" check-settings --any-device "$SETTINGS" --expect "noise=$1" > /dev/null \
        || { echo "FAIL: $2"; exit 1; }
}

"$APP" > "$WORK/first.log" 2>&1 &
FIRST_PID=$!
PIDS+=("$FIRST_PID")
FIRST=$(new_window "") || { echo "FAIL: first: the window did not appear"; exit 1; }
choose_noise "$FIRST" 6
wait_for_noise "$FIRST" 6
echo "first copy: Samt (noise=6) is in the file"

"$APP" > "$WORK/second.log" 2>&1 &
SECOND_PID=$!
PIDS+=("$SECOND_PID")
SECOND=$(new_window "$FIRST") || { echo "FAIL: second: the window did not appear"; exit 1; }
choose_noise "$SECOND" 1
wait_for_noise "$SECOND" 1
echo "second copy, later: Rosa (noise=1) is in the file"

# The second copy is closed first; the first, closed last, has nothing newer of its own.
close_copy "$SECOND_PID" "$SECOND" second
expect_noise 1 "closing the second copy lost its own change"
close_copy "$FIRST_PID" "$FIRST" first
expect_noise 1 "closing the first copy last wrote its older noise colour over the later one"
echo "both closed: the later change (noise=1) is kept"

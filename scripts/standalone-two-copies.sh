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
. "$HERE/find-window.sh"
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

# Starts a copy of the program named $1 and waits for its window, passing over the window $2;
# sets COPY_PID and COPY_WINDOW.
start_copy() {
    "$APP" > "$WORK/$1.log" 2>&1 &
    COPY_PID=$!
    PIDS+=("$COPY_PID")
    COPY_WINDOW=$(find_window "$2") || { echo "FAIL: $1: the window did not appear"; exit 1; }
}

# The copies' windows lie over each other, so the one to be clicked is raised first.
raise() {
    timeout 10 xdotool windowraise "$1"
    window_layout "$1" || { echo "FAIL: unexpected window size ${WINDOW_WIDTH}x${WINDOW_HEIGHT}"; exit 1; }
}

# The noise buttons share the editor's row (472, 12, 490, 28): 0 is "Weiß", 6 "Samt".
choose_noise() {
    raise "$1"
    timeout 10 xdotool mousemove --window "$1" $(( CONTENT_X + 472 + $2 * 70 + 35 )) $(( CONTENT_Y + 26 )) click 1
}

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
    raise "$window"
    timeout 10 xdotool mousemove --window "$window" "$CLOSE_X" "$CLOSE_Y" click 1
    timeout 20 tail --pid="$pid" -f /dev/null || { echo "FAIL: $name did not quit"; exit 1; }
    wait "$pid" || rc=$?
    [ "$rc" = 0 ] || { echo "FAIL: $name exited with $rc"; cat "$WORK/$name.log"; exit 1; }
}

expect_noise() {
    "$PYTHON" "$HERE/standalone-e2e-check.py" check-settings --any-device "$SETTINGS" --expect "noise=$1" > /dev/null \
        || { echo "FAIL: $2"; exit 1; }
}

start_copy first ""
FIRST_PID=$COPY_PID
FIRST=$COPY_WINDOW
choose_noise "$FIRST" 6
wait_for_noise "$FIRST" 6
echo "first copy: Samt (noise=6) is in the file"

start_copy second "$FIRST"
SECOND_PID=$COPY_PID
SECOND=$COPY_WINDOW
choose_noise "$SECOND" 1
wait_for_noise "$SECOND" 1
echo "second copy, later: Rosa (noise=1) is in the file"

# The second copy is closed first; the first, closed last, has nothing newer of its own.
close_copy "$SECOND_PID" "$SECOND" second
expect_noise 1 "closing the second copy lost its own change"
close_copy "$FIRST_PID" "$FIRST" first
expect_noise 1 "closing the first copy last wrote its older noise colour over the later one"
echo "both closed: the later change (noise=1) is kept"

#!/usr/bin/env bash
# Ends the stand-alone program in each way it can end and checks that the user's state is kept.
# Each time a noise colour and the hall knob are changed in the window first. The close button,
# SIGINT, SIGTERM and SIGHUP are orderly: exit code 0, the state and the device set-up saved at
# once. With the X display lost or SIGKILL, what the program saved within a second of the
# changes is what is left. The next start must bring the saved state back: a restore that failed
# would save the defaults over it when that start is closed.
#
# Two more cases: the settings file is not written while nothing changes (idle), and a settings
# file that cannot be written neither stops the program nor floods its error output, and is
# written once it can be again (unwritable).
#
#   scripts/standalone-endings.sh <build-dir> [case...]
#
# Cases: close-button sigint sigterm sighup lost-display sigkill idle unwritable (all by default,
# each in a process of its own). TOLVAQUEN_STANDALONE=<program> tests another copy of the program
# than the one in <build-dir>. Needs Xvfb, xdotool, xwininfo, ImageMagick and python3
# (scripts/install-packages.sh).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$HERE/find-window.sh"
. "$HERE/private-display.sh"
. "$HERE/started-processes.sh"
PYTHON=$(command -v /usr/bin/python3 || echo python3)

BUILD_DIR=${1:?usage: standalone-endings.sh <build-dir> [case...]}
shift
ALL_CASES=(close-button sigint sigterm sighup lost-display sigkill idle unwritable)
CASES=("$@")
[ ${#CASES[@]} -gt 0 ] || CASES=("${ALL_CASES[@]}")

APP=${TOLVAQUEN_STANDALONE:-$BUILD_DIR/Tolvaquen_artefacts/Release/Standalone/Tolvaquen}
[ -x "$APP" ] || { echo "FAIL: no stand-alone program at $APP"; exit 1; }

for tool in Xvfb xdotool xwininfo import "$PYTHON"; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/install-packages.sh)"; exit 1; }
done

if [ ${#CASES[@]} -gt 1 ]; then
    FAILED=()
    for case in "${CASES[@]}"; do
        bash "${BASH_SOURCE[0]}" "$BUILD_DIR" "$case" || FAILED+=("$case")
    done
    if [ ${#FAILED[@]} -gt 0 ]; then
        echo "FAIL: ${#FAILED[@]} of ${#CASES[@]} cases failed: ${FAILED[*]}"
        exit 1
    fi
    echo "passed: all ${#CASES[@]} cases"
    exit 0
fi

CASE=${CASES[0]}
case " ${ALL_CASES[*]} " in
    *" $CASE "*) ;;
    *) echo "FAIL: no case $CASE (cases: ${ALL_CASES[*]})"; exit 2 ;;
esac

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tolvaquen-endings.XXXXXX")
PASSED=0

cleanup() {
    stop_started_processes
    if [ "$PASSED" = 1 ]; then rm -rf "$WORK"; else echo "working folder kept: $WORK"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "FAIL: $CASE: $*"
    exit 1
}

xdo() { timeout 10 xdotool "$@"; }

XVFB_PID=""
new_display() {
    start_private_display "$WORK/xvfb.log" || fail "Xvfb did not start"
    XVFB_PID=$PRIVATE_DISPLAY_PID
    PIDS+=("$XVFB_PID")
}

# The program's settings file is ~/.config/Tolvaquen.settings, here in an empty home.
export HOME=$WORK/home
SETTINGS=$HOME/.config/Tolvaquen.settings
mkdir -p "$HOME/.config"

APP_PID=""
WIN=""

# Parts of the editor that show the changes made here, in its design units: the first and the
# last of the noise buttons, whose colour tells which one is chosen, and the hall knob's value
# below it. The buttons are lit while the mouse is over them, and so is the knob's dial, so the
# mouse rests elsewhere when they are looked at; a button clicked keeps the keyboard focus, which
# is drawn too.
declare -A REGION=([white]="476 16 40 20" [velvet]="900 16 56 20" [hall]="812 448 67 16")
declare -A SHOWN=() BEFORE=()

# Takes a picture of the window and sets SHOWN[region] to the start of ImageMagick's digest of
# each region's pixels, with the number of colours in it: "<digest> <colours>".
snapshot() {
    local name x y w h
    timeout 10 import -window "$WIN" "$WORK/window.ppm" 2> /dev/null || return 1
    for name in "${!REGION[@]}"; do
        read -r x y w h <<< "${REGION[$name]}"
        SHOWN[$name]=$(timeout 10 convert "$WORK/window.ppm" -crop "${w}x${h}+$((CONTENT_X + x))+$((CONTENT_Y + y))" \
            +repage -format "%# %k" info: | cut -c1-16,65-) || return 1
    done
}

# Waits until the window is drawn and stands still: every region has text or an outline in it,
# and two pictures in a row agree. What it then shows is kept in BEFORE.
wait_drawn() {
    local deadline=$((SECONDS + 30)) last="" now name drawn
    while [ "$SECONDS" -lt "$deadline" ]; do
        if snapshot; then
            now=""
            drawn=1
            for name in "${!REGION[@]}"; do
                now+="${SHOWN[$name]};"
                [ "${SHOWN[$name]#* }" -ge 3 ] || drawn=0
            done
            if [ "$drawn" = 1 ] && [ "$now" = "$last" ]; then
                for name in "${!REGION[@]}"; do BEFORE[$name]=${SHOWN[$name]}; done
                return 0
            fi
            last=$now
        fi
        sleep 0.1
    done
    return 1
}

# All regions as SHOWN holds them, in one line.
shown_line() {
    local name line=""
    for name in white velvet hall; do line+="$name ${SHOWN[$name]}; "; done
    echo "${line%; }"
}

# Waits until the region shows something other than it did before, with the whole window the
# same in two pictures in a row; then that look is kept in BEFORE. Fails after 10 s.
wait_changed() {
    local region=$1 deadline=$((SECONDS + 10)) last="" name
    while [ "$SECONDS" -lt "$deadline" ]; do
        if snapshot && [ "${SHOWN[$region]}" != "${BEFORE[$region]}" ]; then
            if [ "$(shown_line)" = "$last" ]; then
                for name in "${!REGION[@]}"; do BEFORE[$name]=${SHOWN[$name]}; done
                return 0
            fi
            last=$(shown_line)
        fi
        sleep 0.1
    done
    return 1
}

# The mouse rests on the window's lower border, below the keyboard, where nothing shows a tooltip
# or is lit by it. On a busy machine the program may yet show the tooltip of the control that was
# just clicked, placed where the mouse now is: there it covers only the keyboard, none of the
# regions looked at.
park_mouse() {
    xdo mousemove --window "$WIN" $((CONTENT_X + 300)) $((WINDOW_HEIGHT - 2))
}

# A background process of a script has SIGINT ignored (bash does that without job control); a
# user's terminal starts the program with every signal at its default, and so does this.
start_program() {
    local name=$1
    env --default-signal=HUP,INT,TERM "$APP" > "$WORK/$name.out" 2> "$WORK/$name.err" &
    APP_PID=$!
    PIDS+=("$APP_PID")
    WIN=$(find_window) || { cat "$WORK/$name.err"; fail "$name: the window did not appear"; }

    window_layout "$WIN" || fail "$name: unexpected window size ${WINDOW_WIDTH}x${WINDOW_HEIGHT}"
    park_mouse
    wait_drawn || fail "$name: the window was not drawn within 30 s"
}

# Waits up to $1 seconds for the program to end and sets RC to its exit code; fails after that.
# The shell's own note on a program ended by a signal is left out: the exit code tells.
wait_ended() {
    RC=0
    timeout "$1" tail --pid="$APP_PID" -f /dev/null || return 1
    wait "$APP_PID" || RC=$?
    forget "$APP_PID"
} 2> /dev/null

# Closing the window, as a user does.
click_close() {
    xdo mousemove --window "$WIN" "$CLOSE_X" "$CLOSE_Y" click 1
    if ! wait_ended 15; then
        # On a busy machine a click can be lost while the window is still painting; a user
        # would click again. A program that hangs on quitting still fails below.
        xdo mousemove --window "$WIN" "$CLOSE_X" "$CLOSE_Y" click 1
        wait_ended 30 || fail "$1: the program did not quit after its close button was clicked"
    fi
}

# Chooses the noise colour "Weiß" (0) or "Samt" (6), each at one end of the row of seven buttons
# across (472, 12, 490, 28), and waits until the window shows it: the button chosen before is
# then drawn differently. A click lost on a busy machine is made once more, as a user would.
choose_noise() {
    local index=$1 x indicator
    if [ "$index" = 6 ]; then x=927; indicator=white; else x=506; indicator=velvet; fi
    for _ in 1 2; do
        xdo mousemove --window "$WIN" $((CONTENT_X + x)) $((CONTENT_Y + 26)) click 1
        park_mouse
        wait_changed "$indicator" && return 0
    done
    fail "the window does not show the noise colour $index chosen"
}

# Turns the hall knob (the eleventh, across (20 + 79 * 10, 362, 71, 104)) up by dragging upwards
# from its centre in a few steps, and waits until the value below it changes.
turn_hall() {
    local x=$((CONTENT_X + 845)) y=$((CONTENT_Y + 404))
    for _ in 1 2; do
        xdo mousemove --window "$WIN" "$x" "$y" mousedown 1 sleep 0.1 \
            mousemove --window "$WIN" "$x" $((y - 15)) sleep 0.05 \
            mousemove --window "$WIN" "$x" $((y - 30)) sleep 0.05 \
            mousemove --window "$WIN" "$x" $((y - 45)) sleep 0.05 \
            mousemove --window "$WIN" "$x" $((y - 60)) sleep 0.1 mouseup 1
        park_mouse
        wait_changed hall && return 0
    done
    fail "the window does not show the hall knob turned"
}

# Prints "noise=N hall=H" from the state in a settings file, or why there is none; fails in the
# second case.
saved_values() {
    "$PYTHON" "$HERE/standalone-e2e-check.py" show-values "$1" noise hall | sed 's/^FAIL: //'
    return "${PIPESTATUS[0]}"
}

# Whether the settings file holds both changes made here: "Samt" (6) and a hall other than its
# default 0.3. SAVED tells what it holds.
holds_changes() {
    SAVED=$(saved_values "$SETTINGS") || return 1
    [[ $SAVED == "noise=6 "* ]] && [[ $SAVED != *" hall=0.3" ]]
}

# Waits up to $1 seconds for the settings file to hold both changes.
wait_saved() {
    local deadline=$((SECONDS + $1))
    until holds_changes; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

CHECK="timeout 60 $PYTHON $HERE/standalone-e2e-check.py"

# One ending: the changes, the ending, what the settings file holds, and the next start.
run_ending() {
    local orderly=1 problems=() setup=""
    case $CASE in lost-display | sigkill) orderly=0 ;; esac

    new_display
    start_program first
    local unchosen=${BEFORE[velvet]}
    # The knob first: a state saved with the colour chosen after it holds where the knob ended,
    # not a point on the way there.
    turn_hall
    choose_noise 6
    local shown="${BEFORE[white]} ${BEFORE[hall]}" shown_first
    shown_first=$(shown_line)
    cp "$WORK/window.ppm" "$WORK/first.ppm"
    # A lost display and SIGKILL leave only what the program saved as it ran.
    if [ "$orderly" = 0 ]; then
        wait_saved 10 || fail "the changes did not reach the settings file within 10 s (it holds: $SAVED)"
    fi

    case $CASE in
        close-button) click_close first ;;
        sigint) kill -INT "$APP_PID" ;;
        sigterm) kill -TERM "$APP_PID" ;;
        sighup) kill -HUP "$APP_PID" ;;
        sigkill) kill -KILL "$APP_PID" ;;
        lost-display)
            kill "$XVFB_PID"
            wait "$XVFB_PID" 2> /dev/null || true
            forget "$XVFB_PID"
            ;;
    esac
    if [ "$CASE" != close-button ]; then
        wait_ended 30 || fail "the program was still running 30 s after the ending"
    fi
    RC_FIRST=$RC

    if [ "$orderly" = 1 ] && [ "$RC" != 0 ]; then problems+=("exit code $RC, not 0"); fi
    if ! holds_changes; then problems+=("the settings file does not hold the changes (it holds: $SAVED)"); fi
    if [ "$orderly" = 1 ]; then
        if [ -f "$SETTINGS" ] && grep -q 'name="audioSetup"' "$SETTINGS"; then
            setup=", device set-up saved"
        else
            problems+=("no device set-up (audioSetup) in the settings file")
        fi
    fi
    if [ ${#problems[@]} -gt 0 ]; then
        fail "$(printf '%s; ' "${problems[@]}" | sed 's/; $//')"
    fi
    cp "$SETTINGS" "$WORK/saved.settings"

    if [ "$CASE" = lost-display ]; then new_display; fi
    start_program second
    # As the window showed them before: "Weiß" not chosen and the same hall value. "Samt" is drawn
    # chosen, but not as it was, with the keyboard focus of its click. The window is looked at
    # again for a while, so that a start still settling is not taken for a state not restored.
    local deadline=$((SECONDS + 10))
    until [ "${SHOWN[white]} ${SHOWN[hall]}" = "$shown" ] && [ "${SHOWN[velvet]}" != "$unchosen" ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            cp "$WORK/window.ppm" "$WORK/second.ppm"
            fail "the next start does not show the noise colour and the hall as they were" \
                "(first start with the changes: $shown_first; Samt before: $unchosen;" \
                "next start: $(shown_line); pictures first.ppm and second.ppm)"
        fi
        sleep 0.1
        snapshot || true
    done
    click_close second
    [ "$RC" = 0 ] || fail "the next start, closed with its close button, exited with $RC"
    $CHECK check-settings "$SETTINGS" --any-device --expect noise=6 --same-state-as "$WORK/saved.settings" \
        > "$WORK/restored.txt" || fail "the next start did not keep the saved state: $(cat "$WORK/restored.txt")"

    echo "$CASE: exit code $RC_FIRST, state saved ($SAVED)$setup; the next start showed it and kept it byte for byte"
}

# While nothing changes, the settings file is not written: neither while the program is left
# alone, nor while the mouse moves over it and notes are played on its on-screen keyboard.
run_idle() {
    local inode mtime began notes=(60 64 67 72 76 79) white=(0 0 1 1 2 3 3 4 4 5 5 6) note index i=0
    new_display
    start_program first
    choose_noise 6
    local deadline=$((SECONDS + 10))
    until SAVED=$(saved_values "$SETTINGS") && [[ $SAVED == "noise=6 "* ]]; do
        [ "$SECONDS" -lt "$deadline" ] \
            || fail "the noise colour chosen did not reach the settings file within 10 s (it holds: ${SAVED:-nothing})"
        sleep 0.1
    done
    inode=$(stat -c %i "$SETTINGS")
    mtime=$(stat -c %y "$SETTINGS")

    # Longer than two of the program's once-a-second looks at its state: left alone for a second,
    # then the mouse over the knobs and the curve, and notes clicked on the keyboard, which spans
    # notes 24 to 96 with its 43 white keys across design units (16, 482, 948, 184).
    began=$EPOCHREALTIME
    sleep 1
    while (( $(awk -v a="$began" -v b="$EPOCHREALTIME" 'BEGIN { print (b - a < 3.5) }') )); do
        note=${notes[i % ${#notes[@]}]}
        index=$(( (note - 24) / 12 * 7 + ${white[note % 12]} ))
        xdo mousemove --window "$WIN" $((CONTENT_X + 20 + 79 * (i % 12) + 35)) $((CONTENT_Y + 400)) sleep 0.05 \
            mousemove --window "$WIN" $((CONTENT_X + 200 + 40 * i)) $((CONTENT_Y + 200)) sleep 0.05 \
            mousemove --window "$WIN" $((CONTENT_X + 16 + (2 * index + 1) * 948 / 86)) $((CONTENT_Y + 482 + 184 * 85 / 100)) \
            mousedown 1 sleep 0.15 mouseup 1
        i=$((i + 1))
    done
    park_mouse
    kill -0 "$APP_PID" 2> /dev/null || fail "the program ended while it was idle"

    if [ "$(stat -c %i "$SETTINGS")" != "$inode" ] || [ "$(stat -c %y "$SETTINGS")" != "$mtime" ]; then
        fail "the settings file was written while nothing changed (inode $inode -> $(stat -c %i "$SETTINGS"), modified $mtime -> $(stat -c %y "$SETTINGS"))"
    fi
    click_close first
    echo "$CASE: the settings file (inode $inode) was not written in $(awk -v a="$began" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }') s without changes, $i notes played"
}

# A folder where the settings file belongs cannot be replaced by a file, not even by root, who
# would write into a read-only one. The program goes on and says so once; once the folder is
# gone, the next change is saved.
run_unwritable() {
    local lines
    mkdir "$SETTINGS"
    new_display
    start_program first
    choose_noise 6
    sleep 1.2
    turn_hall
    sleep 1.2
    choose_noise 0
    # A second and more for the program to look at its state and try to save it.
    sleep 1.2
    kill -0 "$APP_PID" 2> /dev/null || fail "the program ended when its settings file could not be written"
    lines=$(grep -c 'Tolvaquen\.settings' "$WORK/first.err" || true)
    if [ "$lines" != 1 ]; then
        echo "program's error output:"
        cat "$WORK/first.err"
        fail "$lines lines about the settings file in the program's error output after three changes, not 1"
    fi
    rmdir "$SETTINGS" || fail "the folder in the settings file's place is no longer empty: $(ls -A "$SETTINGS")"
    choose_noise 6
    wait_saved 10 || fail "the settings file was not written within 10 s once it could be (it holds: $SAVED)"
    kill -0 "$APP_PID" 2> /dev/null || fail "the program ended"
    click_close first
    echo "$CASE: the program kept running and said once: $(grep 'Tolvaquen\.settings' "$WORK/first.err" | head -n 1);" \
         "saved ($SAVED) once the folder was gone"
}

case $CASE in
    idle) run_idle ;;
    unwritable) run_unwritable ;;
    *) run_ending ;;
esac
PASSED=1

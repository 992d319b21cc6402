#!/usr/bin/env bash
# Measures what keeping the settings file current costs the stand-alone program: its CPU use
# while it sits idle, and how long a change made in its window takes to reach the settings file.
#
#   scripts/measure-state-keeping.sh [options] <program> [<program> ...]
#
#   --idle SECONDS     idle stretch over which CPU time is taken (60)
#   --settle SECONDS   wait after the windows show before the idle stretch (5)
#   --changes N        changes timed per program (20)
#   --gap SECONDS      at least this long, plus a fraction of a second that spreads the clicks over
#                      every phase of the program's timer, from one change found in the file to
#                      the next click (1.6)
#   --timeout SECONDS  a change not in the file by then counts as never written, and the program's
#                      timing stops there (5)
#   --keep             keep the working folder (logs, settings files)
#
# The programs run side by side, each under an X display of its own with a fresh empty $HOME and
# no sound card, started together so that the idle stretch sees the same machine for all. The
# changes are then timed one program after the other: the noise buttons 1 and 2 clicked in turn,
# from the moment xdotool returns to the moment the settings file is found replaced (polled every
# 10 ms) by one that holds the change. Each program is then closed with its close button, and the
# file checked for the last click. Xvfb's CPU is given too: it shows a program that repaints.
#
# Needs Xvfb, xdotool, xwininfo and python3 (scripts/install-packages.sh).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/find-window.sh"
. "$HERE/private-display.sh"
PYTHON=$(command -v /usr/bin/python3 || echo python3)
HELPER="$PYTHON $HERE/measure-state-keeping.py"

IDLE=60
SETTLE=5
CHANGES=20
GAP=1.6
TIMEOUT=5
KEEP=0
PROGRAMS=()
while [ $# -gt 0 ]; do
    case $1 in
        --idle) IDLE=$2; shift 2 ;;
        --settle) SETTLE=$2; shift 2 ;;
        --changes) CHANGES=$2; shift 2 ;;
        --gap) GAP=$2; shift 2 ;;
        --timeout) TIMEOUT=$2; shift 2 ;;
        --keep) KEEP=1; shift ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) PROGRAMS+=("$1"); shift ;;
    esac
done
[ ${#PROGRAMS[@]} -gt 0 ] || { sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
for program in "${PROGRAMS[@]}"; do
    [ -x "$program" ] || { echo "FAIL: $program is not an executable program"; exit 1; }
done
for tool in Xvfb xdotool xwininfo "$PYTHON"; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/install-packages.sh)"; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tolvaquen-state-keeping.XXXXXX")
APP_PIDS=()
XVFB_PIDS=()
DISPLAYS=()

cleanup() {
    local pid
    for pid in "${APP_PIDS[@]}" "${XVFB_PIDS[@]}"; do
        if kill -0 "$pid" 2> /dev/null; then
            kill "$pid" 2> /dev/null || true
            timeout 5 tail --pid="$pid" -f /dev/null || kill -9 "$pid" 2> /dev/null || true
        fi
    done
    if [ "$KEEP" = 1 ]; then echo "working folder kept: $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

log() { echo "[$(date +%T)] $*"; }

# JUCE's JACK device would meet a server of the user's or of another job, or start one: a server
# name that no one runs and no start on demand leave every program without a sound card, alike.
export JACK_DEFAULT_SERVER=tolvaquen-measure-$$
export JACK_NO_START_SERVER=1

count=${#PROGRAMS[@]}
for ((i = 0; i < count; i++)); do
    mkdir -p "$WORK/$i/home/.config"
    start_private_display "$WORK/$i/xvfb.log" || { echo "FAIL: Xvfb did not start"; exit 1; }
    XVFB_PIDS[i]=$PRIVATE_DISPLAY_PID
    DISPLAYS[i]=$DISPLAY
done
unset DISPLAY

for ((i = 0; i < count; i++)); do
    DISPLAY=${DISPLAYS[i]} HOME=$WORK/$i/home "${PROGRAMS[i]}" > "$WORK/$i/program.log" 2>&1 &
    APP_PIDS[i]=$!
done

WINDOWS=()
LEFT=()
TOP=()
CLOSE_LEFT=()
CLOSE_TOP=()
for ((i = 0; i < count; i++)); do
    WINDOWS[i]=$(DISPLAY=${DISPLAYS[i]} find_window) \
        || { echo "FAIL: ${PROGRAMS[i]}: the window did not appear"; cat "$WORK/$i/program.log"; exit 1; }
    if ! DISPLAY=${DISPLAYS[i]} window_layout "${WINDOWS[i]}"; then
        echo "FAIL: ${PROGRAMS[i]}: unexpected window size ${WINDOW_WIDTH}x${WINDOW_HEIGHT}"
        exit 1
    fi
    LEFT[i]=$CONTENT_X
    TOP[i]=$CONTENT_Y
    CLOSE_LEFT[i]=$CLOSE_X
    CLOSE_TOP[i]=$CLOSE_Y
    # The pointer off the window, where it wakes nothing up.
    DISPLAY=${DISPLAYS[i]} timeout 10 xdotool mousemove 1270 1010
    log "${PROGRAMS[i]}: pid ${APP_PIDS[i]} on ${DISPLAYS[i]}, window ${WINDOW_WIDTH}x${WINDOW_HEIGHT}"
done

sleep "$SETTLE"
log "idle for $IDLE s"
mapfile -t CPU < <($HELPER cpu --seconds "$IDLE" "${APP_PIDS[@]}" "${XVFB_PIDS[@]}")
for ((i = 0; i < count; i++)); do
    kill -0 "${APP_PIDS[i]}" 2> /dev/null \
        || { echo "FAIL: ${PROGRAMS[i]} ended while idle"; cat "$WORK/$i/program.log"; exit 1; }
done

LATENCY=()
AT_QUIT=()
for ((i = 0; i < count; i++)); do
    log "${PROGRAMS[i]}: timing $CHANGES changes"
    settings=$WORK/$i/home/.config/Tolvaquen.settings
    DISPLAY=${DISPLAYS[i]} $HELPER latency --window "${WINDOWS[i]}" --x0 "${LEFT[i]}" --y0 "${TOP[i]}" \
        --settings "$settings" --check "$HERE/standalone-e2e-check.py" \
        --changes "$CHANGES" --gap "$GAP" --timeout "$TIMEOUT" | tee "$WORK/$i/latency.log"
    last=$(tail -n 1 "$WORK/$i/latency.log")
    noise=""
    case $last in
        latency\ *) read -r _ median max n noise <<< "$last"; LATENCY[i]="median $median ms, max $max ms ($n changes)" ;;
        missed\ *) read -r _ n noise <<< "$last"; LATENCY[i]="never before quitting (change $n: not in $TIMEOUT s)" ;;
        *) LATENCY[i]="failed" ;;
    esac

    # Closed with its close button, the program saves as it always did: that the file then holds
    # the last click shows that the clicks reached the program, written while it ran or not.
    DISPLAY=${DISPLAYS[i]} timeout 10 xdotool mousemove --window "${WINDOWS[i]}" "${CLOSE_LEFT[i]}" "${CLOSE_TOP[i]}" click 1
    if ! timeout 15 tail --pid="${APP_PIDS[i]}" -f /dev/null; then
        AT_QUIT[i]="did not quit"
    elif [ -n "$noise" ] && $PYTHON "$HERE/standalone-e2e-check.py" check-settings --any-device "$settings" \
            --expect "noise=$noise" > /dev/null 2>&1; then
        AT_QUIT[i]="noise=$noise"
    else
        AT_QUIT[i]="not noise=$noise"
    fi
    log "${PROGRAMS[i]}: after quitting the file holds: ${AT_QUIT[i]}"
done

echo
printf '%-30s %9s %9s  %-14s  %s\n' program "idle CPU" "its Xvfb" "after quitting" "change to file"
for ((i = 0; i < count; i++)); do
    read -r _ app_percent _ wall <<< "${CPU[i]}"
    read -r _ xvfb_percent _ _ <<< "${CPU[i + count]}"
    printf '%-30s %8.2f%% %8.2f%%  %-14s  %s\n' "${PROGRAMS[i]}" "$app_percent" "$xvfb_percent" "${AT_QUIT[i]}" "${LATENCY[i]}"
done
echo "(CPU in percent of one core over $wall s, side by side)"

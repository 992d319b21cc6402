#!/usr/bin/env bash
# Plays the stand-alone program as a user would: a private JACK server with its dummy driver as
# the sound card, the program under Xvfb, notes played with the mouse on its on-screen keyboard
# and on the computer keyboard, its output recorded from JACK and measured; then the state that
# its settings file keeps across restarts.
#
#   scripts/standalone-e2e.sh <build-dir>
#
# Needs jackd, jack_capture, Xvfb, xdotool, xwininfo and python3 (scripts/install-packages.sh).
# E2E_KEEP=1 keeps the working folder (recordings, screenshots, logs) after a pass as well.
set -euo pipefail

BUILD_DIR=${1:?usage: standalone-e2e.sh <build-dir>}
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/find-window.sh"
. "$HERE/private-display.sh"
. "$HERE/started-processes.sh"
# The checker needs the standard library alone; Debian's own interpreter starts quickest.
PYTHON=$(command -v /usr/bin/python3 || echo python3)
CHECK="timeout 120 $PYTHON $HERE/standalone-e2e-check.py"

APP=""
for config in Release RelWithDebInfo MinSizeRel Debug; do
    candidate=$BUILD_DIR/Tolvaquen_artefacts/$config/Standalone/Tolvaquen
    if [ -x "$candidate" ]; then APP=$candidate; break; fi
done
[ -n "$APP" ] || { echo "FAIL: no stand-alone program under $BUILD_DIR/Tolvaquen_artefacts"; exit 1; }

for tool in jackd jack_wait jack_lsp jack_capture Xvfb xdotool xwininfo "$PYTHON"; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/install-packages.sh)"; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tolvaquen-e2e.XXXXXX")
PASSED=0

cleanup() {
    stop_started_processes
    if [ "$PASSED" = 1 ] && [ "${E2E_KEEP:-0}" != 1 ]; then
        rm -rf "$WORK"
    else
        echo "working folder kept: $WORK"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

log() { echo "[$(date +%T)] $*"; }

xdo() { timeout 10 xdotool "$@"; }

# A private JACK server, so parallel runs and a user's own server never meet.
export JACK_DEFAULT_SERVER=tolvaquen-e2e-$$
export JACK_NO_AUDIO_RESERVATION=1
# Synchronous mode waits for late clients instead of skipping them, so on a loaded machine
# without real-time scheduling the recording still holds every block; the client timeout is
# well above a block so that the program is not thrown out.
jackd --no-realtime --sync --timeout 4000 -d dummy -r 48000 -p 512 > "$WORK/jackd.log" 2>&1 &
JACKD_PID=$!
PIDS+=("$JACKD_PID")
timeout 20 jack_wait --wait --timeout 15 > /dev/null 2>&1 || { echo "FAIL: JACK did not start"; cat "$WORK/jackd.log"; exit 1; }

# -noreset: the server would otherwise reset each time its last client leaves, between one
# start of the program and the next. Key auto-repeat stays on, as on every desktop: a key held
# down must still hold its riser while X repeats it.
start_private_display "$WORK/xvfb.log" || { echo "FAIL: Xvfb did not start"; exit 1; }
PIDS+=("$PRIVATE_DISPLAY_PID")
log "X display $DISPLAY"

# The program's settings file is ~/.config/Tolvaquen.settings.
export HOME=$WORK/home
SETTINGS=$HOME/.config/Tolvaquen.settings
mkdir -p "$HOME/.config"

APP_PID=""
WIN=""

# Whether JACK, since line $1 of its log, failed to open a client of the program for a reason
# outside it, and which. A client's notification socket is named after the client alone
# (/dev/shm/jack_<client>_<uid>_0), the same for every JACK server of a user, so that runs beside
# each other on one machine now and then meet there: the server then cannot connect to the
# program's socket or its first notification goes to another process.
jack_refused_program() {
    tail -n +"$(( $1 + 1 ))" "$WORK/jackd.log" \
        | grep -m 1 -E "(Cannot connect to client|NotifyAddClient new_client fails) name = (JuceJackDummy|Tolvaquen)\b"
}

start_program() {
    local name=$1 attempt jack_lines refused
    cp "$SETTINGS" "$WORK/$name-before.settings" 2> /dev/null || true
    for attempt in 1 2; do
        jack_lines=$(wc -l < "$WORK/jackd.log")
        "$APP" > "$WORK/$name.log" 2>&1 &
        APP_PID=$!
        PIDS+=("$APP_PID")

        WIN=$(find_window) \
            || { echo "FAIL: $name: the window did not appear"; cat "$WORK/$name.log"; exit 1; }
        if timeout 20 bash -c 'until jack_lsp 2> /dev/null | grep -qx "Tolvaquen:out_2"; do sleep 0.1; done'; then
            break
        fi
        refused=$(jack_refused_program "$jack_lines") || true
        if [ "$attempt" = 2 ] || [ -z "$refused" ] || ! kill -0 "$JACKD_PID" 2> /dev/null; then
            echo "FAIL: $name: the program did not open its JACK outputs"
            cat "$WORK/$name.log"
            exit 1
        fi
        # A user would close the program and start it again. It is killed rather than closed or
        # signalled, either of which would save the device set-up that it fell back to; the
        # settings file is put back as it was all the same.
        log "$name: JACK could not open the program's client (jackd: $refused);" \
            "starting the program again"
        cp "$WORK/$name.log" "$WORK/$name-refused.log"
        kill -KILL "$APP_PID"
        wait "$APP_PID" || true
        forget "$APP_PID"
        if [ -f "$WORK/$name-before.settings" ]; then cp "$WORK/$name-before.settings" "$SETTINGS"; fi
    done

    window_layout "$WIN" || { echo "FAIL: $name: unexpected window size ${WINDOW_WIDTH}x${WINDOW_HEIGHT}"; exit 1; }
    log "$name: window ${WINDOW_WIDTH}x${WINDOW_HEIGHT}, editor at ($CONTENT_X, $CONTENT_Y)"
    sleep 0.5
}

# Closing the window is what a user does; JUCE's wrapper saves the state and the device set-up
# only on that path, and the program must then end by itself.
quit_program() {
    local name=$1 rc=0
    xdo mousemove --window "$WIN" "$CLOSE_X" "$CLOSE_Y" click 1
    if ! timeout 15 tail --pid="$APP_PID" -f /dev/null; then
        # On a busy machine a click can be lost while the window is still painting; a user
        # would click again. A program that hangs on quitting still fails below.
        screenshot "$name-quitting"
        log "$name: still running 15 s after the close click; clicking again"
        xdo mousemove --window "$WIN" "$CLOSE_X" "$CLOSE_Y" click 1
        timeout 30 tail --pid="$APP_PID" -f /dev/null || { echo "FAIL: $name: the program did not quit"; exit 1; }
    fi
    wait "$APP_PID" || rc=$?
    forget "$APP_PID"
    [ "$rc" = 0 ] || { echo "FAIL: $name: the program exited with $rc"; cat "$WORK/$name.log"; exit 1; }
    log "$name: closed, exit code 0"
}

screenshot() {
    timeout 10 import -window "$WIN" "$WORK/$1.png" 2> /dev/null || true
}

# The on-screen keyboard spans notes 24 to 96 with its 43 white keys across design units
# (16, 482, 948, 184); a press low on a white key misses the black keys.
key_position() {
    local note=$1
    local white=(0 0 1 1 2 3 3 4 4 5 5 6)
    local index=$(( (note - 24) / 12 * 7 + ${white[note % 12]} ))
    KEY_X=$(( CONTENT_X + 16 + (2 * index + 1) * 948 / 86 ))
    KEY_Y=$(( CONTENT_Y + 482 + 184 * 85 / 100 ))
}

# The recorder's own clock: how many frames it has written so far. Notes are held and spaced by
# it rather than by the wall clock, which the dummy driver falls behind whenever its cycles are
# starved on a loaded machine; the recording then holds each stretch that is measured in it.
recorded_frames() {
    local size
    size=$(stat -c %s "$RECORDING")
    echo $(( size > RECORDING_DATA ? (size - RECORDING_DATA) / RECORDING_FRAME : 0 ))
}

# Waits until the recorder has taken $1 seconds of samples after its frame $2 (from its start).
wait_recorded() {
    local target deadline=$((SECONDS + 30))
    target=$(( ${2:-0} + $(awk -v s="$1" -v r="$RECORDING_RATE" 'BEGIN { printf "%d", s * r + 0.5 }') ))
    until [ "$(recorded_frames)" -ge "$target" ]; do
        [ "$SECONDS" -lt "$deadline" ] \
            || { echo "FAIL: the recorder took $(recorded_frames) frames in 30 s, $target were due"; exit 1; }
        sleep 0.01
    done
}

# A frame of the recording in seconds.
recorded_seconds() {
    awk -v f="$1" -v r="$RECORDING_RATE" 'BEGIN { printf "%.3f", f / r }'
}

# The frame at which the last note was let go: the first one that the recorder took after xdotool
# had sent the release. On a starved machine xdotool can start seconds late, so the risers that
# end at their note-off are bounded from this frame rather than from their onset. The frames
# around each xdotool go into the log, to tell a late xdotool from a program slow to react.
RELEASED=0

# Runs xdotool with the arguments after $1 and logs the recording's time before and after it.
xdo_timed() {
    local what=$1 before
    shift
    before=$(recorded_frames)
    xdo "$@"
    XDO_RETURNED=$(recorded_frames)
    log "$what: xdotool from $(recorded_seconds "$before") s to $(recorded_seconds "$XDO_RETURNED") s of the recording"
}

click_key() {
    local pressed
    key_position "$1"
    xdo_timed "note $1 down" mousemove --window "$WIN" "$KEY_X" "$KEY_Y" mousedown 1
    pressed=$XDO_RETURNED
    wait_recorded "$2" "$pressed"
    xdo_timed "note $1 up" mouseup 1
    RELEASED=$XDO_RETURNED
    # Away from the keyboard, so that a screenshot shows a key as down only while its note is on.
    xdo mousemove --window "$WIN" "$CLOSE_X" $(( CONTENT_Y + 300 ))
}

# JUCE's computer-key map plays from note 48 on the keys a w s e d f ... (the editor's key-press
# base octave, 4); the keyboard has the focus once it has been clicked.
press_computer_key() {
    local pressed
    xdo_timed "key $1 down" keydown "$1"
    pressed=$XDO_RETURNED
    wait_recorded "$2" "$pressed"
    xdo_timed "key $1 up" keyup "$1"
    RELEASED=$XDO_RETURNED
}

# jack_capture writes its time stamp file with the first recorded block: from then on it records,
# into a 32-bit float WAV file whose header comes first. It records until it is stopped, at most
# for the seconds given.
RECORDER_PID=""
RECORDING=""
RECORDING_DATA=0
RECORDING_FRAME=1
RECORDING_RATE=48000
start_recording() {
    RECORDING=$WORK/$1.wav
    jack_capture --daemon --timestamp --recording-time "$2" \
        --port Tolvaquen:out_1 --port Tolvaquen:out_2 "$RECORDING" &
    RECORDER_PID=$!
    PIDS+=("$RECORDER_PID")
    timeout 10 bash -c "until [ -s '$RECORDING.tme' ]; do sleep 0.05; done" \
        || { echo "FAIL: the recorder did not start"; exit 1; }
    local layout
    layout=$(timeout 10 bash -c "until $PYTHON '$HERE/standalone-e2e-check.py' wav-layout '$RECORDING' 2> /dev/null; do sleep 0.05; done") \
        || { echo "FAIL: the recorder wrote no WAV header"; exit 1; }
    read -r RECORDING_DATA RECORDING_FRAME RECORDING_RATE <<< "$layout"
}

# Stops the recording once it holds $1 seconds after its frame $2, so that it reaches as far past
# the last note as the checks need however late that note came.
finish_recording() {
    wait_recorded "$1" "$2"
    kill -INT "$RECORDER_PID" 2> /dev/null || true
    timeout 30 tail --pid="$RECORDER_PID" -f /dev/null || { echo "FAIL: the recorder did not stop"; exit 1; }
    wait "$RECORDER_PID" || { echo "FAIL: the recorder failed"; exit 1; }
    forget "$RECORDER_PID"
}

START=$(date +%s)

# The recordings are measured by their own sample clock, in seconds from each riser's onset:
# --riser SOUNDING,LONGEST says how long it sounds at least and by when it has ended. A riser that
# ends at its note-off is given as --riser SOUNDING with --released RISER,AT,WITHIN instead: it
# has ended WITHIN seconds after AT, the time in the recording at which its note was let go.

# First start: no saved state yet, the JACK device chosen in the settings file. One note
# clicked on the on-screen keyboard plays the default riser (one shot, one bar at 120 BPM: 2 s,
# release 0.4 s), and the hall's tail (about 16 dB a second) has died away 3 s later. The
# recording goes on 6 s past the release, beyond that bound and the quiet after it.
$CHECK write-settings "$SETTINGS"
start_program first
start_recording first 30
wait_recorded 0.6
click_key 60 0.3
finish_recording 6 "$RELEASED"
screenshot first
quit_program first
$CHECK check-audio "$WORK/first.wav" --riser 2.0,5.4
$CHECK check-settings "$SETTINGS" --expect tempo=120 --expect hall=0.3

# Second start with a saved state changed in the settings file: the hold mode, in which a riser
# holds at its top while the key is down and releases at the note-off; twice the tempo (1 s);
# no hall, so that a riser's end is plain; and a drawn curve written with whole numbers, which
# comes back normalised. A short click releases its riser early, and a key on the computer
# keyboard held for 2.5 s keeps its riser going past its 1 s, which a one-shot riser would not.
# A note-off lost on the way would leave either riser sounding. Each riser must have ended 2.2 s
# and 2 s after its note was let go, which leaves room for a program briefly starved on a loaded
# machine; the recording goes on 3 s past the last release.
#
# The riser of the computer key "a" also tells which note that key plays: it rises two octaves
# above its note (octaves=1 is the second choice, 2 Okt) and holds there, and with the comb
# alone (tone 100 %, no roughness) and no swirl it rings at that pitch. A band-pass from C3
# (131 Hz, the note "a" plays) that follows the pitch takes away the comb's ringing near 0 Hz;
# it is left broad (no resonance), so that a note an octave off rings through at its own pitch.
# Velvet noise feeds that low ringing less than pink would, which keeps the riser's quietest
# moments well above the level that counts as silence.
CURVE_IN="0 0 0.5|0.25 0.75 -0.3|1 1 0"
CURVE_OUT="0.00000 0.00000 0.5000|0.25000 0.75000 -0.3000|1.00000 1.00000 0.0000"
SECOND_STATE=(play=0 tempo=240 hall=0 curveMode=1 noise=6 targetMode=0 direction=0 octaves=1
              tone=1 rough=0 swirl=0 filter=1 cutoff=131 tracking=1 resonance=0)
SET=(--set "drawnCurve=$CURVE_IN")
EXPECT=(--expect "drawnCurve=$CURVE_OUT")
for value in "${SECOND_STATE[@]}"; do
    SET+=(--set "$value")
    EXPECT+=(--expect "$value")
done
$CHECK write-settings "$SETTINGS" --state-from "$SETTINGS" "${SET[@]}"
start_program second
screenshot second
start_recording second 30
wait_recorded 0.6
click_key 60 0.3
CLICK_RELEASED=$(recorded_seconds "$RELEASED")
wait_recorded 1.2 "$RELEASED"
press_computer_key a 2.5
KEY_RELEASED=$(recorded_seconds "$RELEASED")
finish_recording 3 "$RELEASED"
quit_program second
# The "a" riser is at its top from 1 s after its onset, and its --riser bound makes sure that it
# still sounds 1.6 s after it.
$CHECK check-audio "$WORK/second.wav" --riser 0.2 --released "1,$CLICK_RELEASED,2.2" \
    --riser 1.6 --released "2,$KEY_RELEASED,2.0" --note "a key,2,48,24,1.1,1.6"
$CHECK check-settings "$SETTINGS" "${EXPECT[@]}"
cp "$SETTINGS" "$WORK/after-second.settings"

# Third start: what the program saved itself comes back and is saved again unchanged.
start_program third
screenshot third
quit_program third
$CHECK check-settings "$SETTINGS" "${EXPECT[@]}" --same-state-as "$WORK/after-second.settings"

PASSED=1
log "passed in $(( $(date +%s) - START )) s"

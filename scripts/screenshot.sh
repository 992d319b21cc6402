#!/usr/bin/env bash
# Starts the built stand-alone program on a virtual X display, waits for its window and
# saves a picture of the screen.  Usage: scripts/screenshot.sh <build-dir> <out.png>
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 <build-dir> <out.png>" >&2
    exit 2
fi

program="$(cd "$1" && pwd)/Tolvaquen_artefacts/Release/Standalone/Tolvaquen"
out="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"

if [ ! -x "$program" ]; then
    echo "no stand-alone program at $program" >&2
    exit 1
fi

# A scratch home keeps the program's settings file out of the user's own.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

export HOME="$scratch"
export PROGRAM="$program" OUT="$out"

"$(dirname "$0")/private-display.sh" bash -c '
    "$PROGRAM" &
    pid=$!
    trap "kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true" EXIT

    # A window that goes away while xwininfo walks the tree fails that one look; the next
    # look starts again.
    shown=0
    for _ in $(seq 1 100); do
        if xwininfo -root -tree 2>/dev/null | grep -q Tolvaquen; then
            shown=1
            break
        fi
        sleep 0.2
    done

    [ "$shown" = 1 ] || { echo "the window never appeared" >&2; exit 1; }

    # The window may map before it paints, and a sanitized build on a busy machine paints late:
    # take pictures until one shows the drawn window, for up to half a minute.
    for _ in $(seq 1 30); do
        sleep 1
        import -window root "$OUT"
        if [ "$(identify -format "%k" "$OUT")" -ge 100 ]; then
            break
        fi
    done
'

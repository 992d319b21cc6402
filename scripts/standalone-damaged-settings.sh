#!/usr/bin/env bash
# Starts the stand-alone program on damaged settings files, one after another in one home: each
# time it must show its window, and a damaged file must be kept beside the settings file, the
# first as Tolvaquen.settings.damaged, the next as .damaged-2 and so on, so that nothing the user
# had is lost. An intact saved file must stay in place.
#
#   scripts/standalone-damaged-settings.sh <build-dir> <saved settings file>
#
# Needs Xvfb and xdotool (scripts/install-packages.sh).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/find-window.sh"
. "$(dirname "${BASH_SOURCE[0]}")/private-display.sh"

BUILD_DIR=${1:?usage: standalone-damaged-settings.sh <build-dir> <saved settings file>}
SAVED=${2:?usage: standalone-damaged-settings.sh <build-dir> <saved settings file>}

APP=$BUILD_DIR/Tolvaquen_artefacts/Release/Standalone/Tolvaquen
[ -x "$APP" ] || { echo "FAIL: no stand-alone program at $APP"; exit 1; }

for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (scripts/install-packages.sh)"; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tolvaquen-settings.XXXXXX")
XVFB_PID=""
APP_PID=""

stop() {
    if [ -n "$1" ] && kill -0 "$1" 2> /dev/null; then
        kill "$1" 2> /dev/null || true
        timeout 5 tail --pid="$1" -f /dev/null || kill -9 "$1" 2> /dev/null || true
    fi
}
cleanup() {
    stop "$APP_PID"
    stop "$XVFB_PID"
    rm -rf "$WORK"
}
trap cleanup EXIT

# One display for all of the program's starts: it does not reset between them (-noreset).
start_private_display || { echo "FAIL: Xvfb did not start"; exit 1; }
XVFB_PID=$PRIVATE_DISPLAY_PID

# The program's settings file is ~/.config/Tolvaquen.settings.
export HOME=$WORK/home
SETTINGS=$HOME/.config/Tolvaquen.settings
mkdir -p "$HOME/.config"

# Every damaged file written, so that the last check can find each one still kept.
DAMAGED=()

# The program shows its window within the time it takes to start (a stall fails here rather
# than hanging), then is killed: closing it, or any signal it can catch, would save over what is
# being checked.
start_and_stop() {
    local name=$1
    "$APP" > "$WORK/$name.log" 2>&1 &
    APP_PID=$!
    if ! find_window > /dev/null; then
        echo "FAIL: $name: the window did not appear"
        cat "$WORK/$name.log"
        exit 1
    fi
    kill -KILL "$APP_PID" 2> /dev/null || true
    wait "$APP_PID" 2> /dev/null || true
    APP_PID=""
}

# The n-th damaged file (from 1) is kept as Tolvaquen.settings.damaged, then .damaged-2, -3 ...
kept_name() {
    if [ "$1" = 1 ]; then echo "$SETTINGS.damaged"; else echo "$SETTINGS.damaged-$1"; fi
}

# An intact file saved by the program is read where it is and set aside never.
cp "$SAVED" "$SETTINGS"
start_and_stop intact
cmp -s "$SAVED" "$SETTINGS" || { echo "FAIL: intact: the saved settings file was moved or changed"; exit 1; }
compgen -G "$SETTINGS.damaged*" > /dev/null && { echo "FAIL: intact: the saved settings file was set aside"; exit 1; }

check_damaged() {
    local name=$1 file=$WORK/$1.settings kept
    cp "$file" "$SETTINGS"
    DAMAGED+=("$file")
    kept=$(kept_name ${#DAMAGED[@]})
    start_and_stop "$name"
    if [ -f "$SETTINGS" ] && cmp -s "$file" "$SETTINGS"; then
        echo "FAIL: $name: the damaged file is still read as the settings file"
        exit 1
    fi
    cmp -s "$file" "$kept" || { echo "FAIL: $name: the damaged file was not kept as $(basename "$kept")"; ls -a "$HOME/.config"; exit 1; }
    echo "$name: window shown, damaged file kept as $(basename "$kept")"
}

# An intact file is read where it is: nothing is set aside, and the file is left as it was.
check_kept() {
    local name=$1 file=$WORK/$1.settings
    cp "$file" "$SETTINGS"
    start_and_stop "$name"
    cmp -s "$file" "$SETTINGS" || { echo "FAIL: $name: the intact file was moved or changed"; exit 1; }
    [ -e "$(kept_name $((${#DAMAGED[@]} + 1)))" ] && { echo "FAIL: $name: the intact file was set aside"; exit 1; }
    echo "$name: window shown, intact file kept in place"
}

# The saved file with one more value, given as it stands in the file.
with_value() {
    sed "s|</PROPERTIES>|  $1\n</PROPERTIES>|" "$SAVED"
}

# A processing instruction followed by text inside an element sends JUCE's XML reader round in
# circles.
printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="x"><?pi data?>text</VALUE>\n</PROPERTIES>\n' \
    > "$WORK/stalling.settings"
check_damaged stalling

# Cut in half, the file no longer parses, and JUCE would start empty and save over it.
head -c $(( $(stat -c %s "$SAVED") / 2 )) "$SAVED" > "$WORK/cut.settings"
check_damaged cut

# JUCE's base-64 decoder allocates the negative size it is given and the program aborts.
sed 's/name="filterState" val="[0-9]*\./name="filterState" val="-5./' "$SAVED" > "$WORK/negative-size.settings"
grep -q 'val="-5\.' "$WORK/negative-size.settings" || { echo "FAIL: the saved settings file holds no filterState"; exit 1; }
check_damaged negative-size

# JUCE reads channel masks in time that grows with the square of their length: four million
# digits would hold the start up for minutes.
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="audioSetup">\n'
    printf '    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="" audioInputDeviceName="" audioDeviceOutChans="'
    head -c 4000000 /dev/zero | tr '\0' 1
    printf '"/>\n  </VALUE>\n</PROPERTIES>\n'
} > "$WORK/long-mask.settings"
check_damaged long-mask

# JUCE's XML reader calls itself for every element inside another, and the program crashes.
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="x">'
    printf '<a>%.0s' {1..200000}
    printf '</a>%.0s' {1..200000}
    printf '</VALUE>\n</PROPERTIES>\n'
} > "$WORK/deep.settings"
check_damaged deep

# JUCE's base-64 decoder allocates a size of -1 too, which the length of the text matches: its
# digits are what keeps it out.
sed 's/name="filterState" val="[^"]*"/name="filterState" val="-1."/' "$SAVED" > "$WORK/size-minus-one.settings"
check_damaged size-minus-one

# A character outside base 64 in the saved plug-in state, which JUCE's decoder would not take.
sed 's/name="filterState" val="\([0-9]*\)\../name="filterState" val="\1.!/' "$SAVED" > "$WORK/not-base-64.settings"
grep -q 'val="[0-9]*\.!' "$WORK/not-base-64.settings" || { echo "FAIL: the saved settings file holds no filterState"; exit 1; }
check_damaged not-base-64

# JUCE's reader ends the text at a zero byte, so what follows would be lost at the next save.
{ cat "$SAVED"; printf '\0<!-- after the zero -->\n'; } > "$WORK/zero-byte.settings"
check_damaged zero-byte

# A value is read as XML again at the next save; escaped in the file, its text passes the check
# of the file's own text.
with_value '<VALUE name="x" val="\&lt;a\&gt;\&lt;?pi?\&gt;text\&lt;/a\&gt;"/>' > "$WORK/value-stalling.settings"
check_damaged value-stalling

# JUCE ignores a value without a name, and a plain value that does not start with an element is
# never read as XML: an "&" in a path is no damage.
with_value '<VALUE val="\&lt;a\&gt;\&lt;?pi?\&gt;text\&lt;/a\&gt;"/><VALUE name="lastFolder" val="/home/a \&amp; b"/>' \
    > "$WORK/unread-values.settings"
check_kept unread-values

# PropertiesFile first looks at the file's first 8192 bytes, cut here inside a two-byte character.
{
    head=$'<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="note" val="'
    printf '%s' "$head"
    head -c $((8191 - ${#head})) /dev/zero | tr '\0' a
    printf '\xc3\xa4"/>\n</PROPERTIES>\n'
} > "$WORK/first-look-cut.settings"
[ "$(head -c 8192 "$WORK/first-look-cut.settings" | tail -c 1 | od -An -tx1 | tr -d ' ')" = c3 ] \
    || { echo "FAIL: the first look does not end on the lead byte"; exit 1; }
check_damaged first-look-cut

# The same stalling text as above, behind the part of the file that PropertiesFile looks at first.
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="note" val="'
    head -c 9000 /dev/zero | tr '\0' a
    printf '"/>\n  <VALUE name="x"><?pi data?>text</VALUE>\n</PROPERTIES>\n'
} > "$WORK/late-stalling.settings"
check_damaged late-stalling

# JUCE's reader skips a byte-order mark at the start.
{ printf '\xef\xbb\xbf'; cat "$SAVED"; } > "$WORK/byte-order-mark.settings"
check_kept byte-order-mark

# Channel masks up to 4096 digits long are read; one more is damage.
mask_file() {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="audioSetup">\n'
    printf '    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="" audioInputDeviceName="" audioDeviceOutChans="'
    head -c "$1" /dev/zero | tr '\0' 1
    printf '"/>\n  </VALUE>\n</PROPERTIES>\n'
}
mask_file 4096 > "$WORK/mask-4096.settings"
check_kept mask-4096
mask_file 4097 > "$WORK/mask-4097.settings"
check_damaged mask-4097

# A settings file up to 16 MiB is read; a larger one is not ours.
sized_file() {
    cat "$SAVED"
    head -c $(($1 - $(stat -c %s "$SAVED"))) /dev/zero | tr '\0' ' '
}
sized_file $((16 * 1024 * 1024)) > "$WORK/size-16-mib.settings"
check_kept size-16-mib
sized_file $((16 * 1024 * 1024 + 1)) > "$WORK/size-above-16-mib.settings"
check_damaged size-above-16-mib

# A later damaged file never takes the name of an earlier one.
for i in "${!DAMAGED[@]}"; do
    kept=$(kept_name $((i + 1)))
    cmp -s "${DAMAGED[i]}" "$kept" || { echo "FAIL: $(basename "${DAMAGED[i]}"): no longer kept as $(basename "$kept")"; exit 1; }
done

echo "passed: ${#DAMAGED[@]} damaged settings files kept"

#!/usr/bin/env python3
"""Helpers for standalone-e2e.sh: writes and reads the stand-alone program's settings file and
measures what was recorded from its JACK outputs. The other tests of the program read its settings
file with it, windows-check.sh that of the Windows program. Standard library only."""

import argparse
import array
import itertools
import math
import operator
import statistics
import struct
import sys
import xml.etree.ElementTree as ET

# JUCE's juce::MemoryBlock::toBase64Encoding: "<size>.<chars>", six bits per character taken
# least significant bit first, with its own alphabet.
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

STATE_MAGIC = b"VC2!"

SILENCE = 1.0e-4      # a sample above this counts as sound
SOUNDING_DB = -60     # every 100 ms of a rise is louder than this
ENDED_DB = -70        # a riser has ended once its 50 ms levels stay below this
WINDOW = 0.05
QUIET_STRETCH = 0.3
PITCH_WINDOW = 0.2    # each pitch estimate takes 200 ms, about 100 periods at the riser's top,
PITCH_HOP = 0.075     # and the next one starts 75 ms later: five of them in half a second
PITCH_SEARCH = 24     # semitones either side of the expected pitch searched for the period
PITCH_TOLERANCE = 0.3   # semitones; the median strays by a tenth or two at most, an octave is 12


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def juce_base64_encode(data):
    value = int.from_bytes(data, "little")
    chars = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(JUCE_BASE64[(value >> (6 * i)) & 63] for i in range(chars)))


def juce_base64_decode(text):
    size_text, _, chars = text.partition(".")
    size = int(size_text)
    value = 0
    for i, c in enumerate(chars):
        value |= JUCE_BASE64.index(c) << (6 * i)
    return (value & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def state_to_xml(block):
    if len(block) < 9 or block[:4] != STATE_MAGIC:
        fail("filterState is not a binary XML block")
    length = struct.unpack_from("<I", block, 4)[0]
    if length != len(block) - 9 or block[-1] != 0:
        fail("filterState's length field %d does not match its %d bytes" % (length, len(block)))
    text = block[8:8 + length].decode("utf-8")
    if "\n" in text:
        fail("filterState's XML is not on one line")
    return ET.fromstring(text)


def xml_to_state(root):
    text = ('<?xml version="1.0" encoding="UTF-8"?> ' + ET.tostring(root, encoding="unicode")).encode()
    return STATE_MAGIC + struct.pack("<I", len(text)) + text + b"\0"


def read_settings(path):
    values = {}
    for element in ET.parse(path).getroot().iter("VALUE"):
        children = list(element)
        values[element.get("name")] = children[0] if children else element.get("val", "")
    return values


def read_state(path):
    settings = read_settings(path)
    if "filterState" not in settings:
        fail("%s holds no filterState" % path)
    root = state_to_xml(juce_base64_decode(settings["filterState"]))
    if root.tag != "TOLVAQUEN":
        fail("the saved state's root is %s" % root.tag)
    return root


def parameter_values(root):
    return {p.get("id"): float(p.get("value")) for p in root.iter("PARAM")}


def cmd_show_values(args):
    """Prints ID=VALUE for the parameters asked for, from the state in a settings file."""
    try:
        values = parameter_values(read_state(args.settings))
        print(" ".join("%s=%g" % (key, values[key]) for key in args.ids))
    except FileNotFoundError:
        fail("no settings file")
    except Exception as error:
        fail("unreadable settings file (%s)" % error)


def parse_assignments(items):
    result = {}
    for item in items:
        key, _, value = item.partition("=")
        result[key] = value
    return result


def cmd_write_settings(args):
    root = ET.Element("PROPERTIES")
    setup = ET.SubElement(ET.SubElement(root, "VALUE", name="audioSetup"), "DEVICESETUP")
    setup.set("deviceType", "JACK")
    setup.set("audioOutputDeviceName", args.output_device)
    setup.set("audioInputDeviceName", "")
    setup.set("audioDeviceRate", "48000.0")
    setup.set("audioDeviceOutChans", "11")

    if args.state_from:
        state = read_state(args.state_from)
        changes = parse_assignments(args.set)
        for param in state.iter("PARAM"):
            if param.get("id") in changes:
                param.set("value", changes.pop(param.get("id")))
        if "drawnCurve" in changes:
            state.set("drawnCurve", changes.pop("drawnCurve"))
        if changes:
            fail("the saved state has no parameter " + ", ".join(changes))
        filter_state = ET.SubElement(root, "VALUE", name="filterState")
        filter_state.set("val", juce_base64_encode(xml_to_state(state)))

    ET.ElementTree(root).write(args.settings, encoding="UTF-8", xml_declaration=True)


def cmd_check_settings(args):
    settings = read_settings(args.settings)
    setup = settings.get("audioSetup")
    if not args.any_device and (not isinstance(setup, ET.Element) or setup.get("deviceType") != "JACK"):
        fail("the settings file lost the JACK device set-up")

    state = read_state(args.settings)
    values = parameter_values(state)
    if len(values) != 22:
        fail("the saved state holds %d parameters, not 22" % len(values))

    expected = parse_assignments(args.expect)
    curve = expected.pop("drawnCurve", None)
    if curve is not None and state.get("drawnCurve") != curve:
        fail("drawnCurve is %r, expected %r" % (state.get("drawnCurve"), curve))
    for key, value in expected.items():
        if key not in values or abs(values[key] - float(value)) > 1.0e-6:
            fail("parameter %s is %s, expected %s" % (key, values.get(key), value))
    if args.same_state_as and read_settings(args.same_state_as).get("filterState") != settings["filterState"]:
        fail("the saved state differs from the one in " + args.same_state_as)
    print("settings: " + ("" if args.any_device else "JACK set-up kept, ") + "state holds " +
          ", ".join("%s=%g" % (k, values[k]) for k in sorted(expected)) +
          ("" if curve is None else ", drawnCurve=" + curve) +
          ("" if not args.same_state_as else "; the same state as in " + args.same_state_as))


def wav_chunks(path, data):
    """The chunks of a WAV file as (name, offset of the body, body)."""
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        fail("%s is not a WAV file" % path)
    pos = 12
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        yield chunk, pos + 8, data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)


def wav_format(body):
    tag, channels, rate = struct.unpack_from("<HHI", body)
    bits = struct.unpack_from("<H", body, 14)[0]
    if tag == 0xFFFE:
        tag = struct.unpack_from("<H", body, 24)[0]
    return tag, channels, rate, bits


def read_float_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    fmt, samples = None, None
    for chunk, _, body in wav_chunks(path, data):
        if chunk == b"fmt ":
            fmt = wav_format(body)
        elif chunk == b"data":
            samples = array.array("f")
            samples.frombytes(body[:len(body) - len(body) % 4])
    if fmt is None or samples is None or fmt[0] != 3 or fmt[3] != 32:
        fail("%s is not a 32-bit float WAV file" % path)
    if sys.byteorder != "little":
        samples.byteswap()
    return fmt[1], fmt[2], samples


def cmd_wav_layout(args):
    """Prints where the samples of a WAV file that is still being recorded start, the bytes of a
    frame and the sample rate, from its header alone: the file's size then tells how many frames
    the recorder has taken so far."""
    with open(args.wav, "rb") as f:
        data = f.read(65536)
    fmt = None
    for chunk, offset, _ in wav_chunks(args.wav, data):
        if chunk == b"fmt ":
            fmt = wav_format(data[offset:offset + 40])
        elif chunk == b"data" and fmt is not None:
            print(offset, fmt[1] * fmt[3] // 8, fmt[2])
            return
    fail("%s has no header up to its samples yet" % args.wav)


def db(value):
    return 20.0 * math.log10(value) if value > 0.0 else -math.inf


def note_frequency(note):
    return 440.0 * 2.0 ** ((note - 69.0) / 12.0)


def frequency_note(frequency):
    return 69.0 + 12.0 * math.log2(frequency / 440.0) if frequency > 0.0 else math.nan


def pitch_by_autocorrelation(x, rate, low, high):
    """The frequency of the shortest lag between rate/high and rate/low whose normalised
    autocorrelation is a peak within 90 % of the highest one there, refined by a parabola through
    its neighbours; 0 when there is none. Where a lag and its double both match (the period and
    two periods), the shorter wins, so that a clean tone is not read an octave low."""
    min_lag = int(math.floor(rate / high))
    max_lag = int(math.ceil(rate / low))
    span = len(x) - max_lag - 1
    if min_lag < 2 or span <= 0:
        return 0.0
    a = x[:span]
    energy_a = sum(map(operator.mul, a, a))
    squares = list(itertools.accumulate(map(operator.mul, x, x), initial=0.0))
    r = {}
    for lag in range(min_lag - 1, max_lag + 2):
        energy_b = max(0.0, squares[lag + span] - squares[lag])
        r[lag] = sum(map(operator.mul, a, x[lag:lag + span])) / math.sqrt(energy_a * energy_b + 1.0e-300)
    best = max(r[lag] for lag in range(min_lag, max_lag + 1))
    for lag in range(min_lag, max_lag + 1):
        here, left, right = r[lag], r[lag - 1], r[lag + 1]
        if here >= 0.9 * best and here >= left and here >= right:
            curvature = left - 2.0 * here + right
            offset = 0.5 * (left - right) / curvature if curvature < 0.0 else 0.0
            return rate / (lag + offset)
    return 0.0


def pitches_in_stretch(samples, channels, rate, start, length, expected):
    """Pitch estimates (as MIDI notes) of the windows that fit into the stretch of the recording
    from start for length seconds, searched around the expected note."""
    # The channels carry the same comb in independent noise; their sum halves the scatter. The
    # search reaches two octaves either way, so that a note an octave off is measured as such.
    low, high = note_frequency(expected - PITCH_SEARCH), note_frequency(expected + PITCH_SEARCH)
    frames = len(samples) // channels
    count = int((length - PITCH_WINDOW) / PITCH_HOP + 1.0e-9) + 1
    pitches = []
    for k in range(count):
        first = int((start + k * PITCH_HOP) * rate)
        last = min(frames, first + int(PITCH_WINDOW * rate))
        lanes = [samples[first * channels + c:last * channels:channels] for c in range(channels)]
        window = list(map(sum, zip(*lanes)))
        pitches.append(frequency_note(pitch_by_autocorrelation(window, rate, low, high)))
    return pitches


def cmd_check_audio(args):
    channels, rate, samples = read_float_wav(args.wav)
    frames = len(samples) // channels

    bad = sum(1 for x in samples if not math.isfinite(x))
    if bad:
        fail("%d samples are not finite" % bad)
    peak = max((abs(x) for x in samples), default=0.0)
    print("recording: %d channels, %d Hz, %.2f s, peak %.1f dBFS" % (channels, rate, frames / rate, db(peak)))
    if peak > 1.0:
        fail("samples exceed full scale")

    # Levels are measured on a 1 ms grid from running sums of the squared samples.
    step = rate // 1000
    energy = [0.0]
    for k in range(0, frames // step):
        block = samples[k * step * channels:(k + 1) * step * channels]
        energy.append(energy[-1] + sum(x * x for x in block))

    def rms(t0, t1):
        a, b = max(0, round(t0 * 1000)), min(len(energy) - 1, round(t1 * 1000))
        if b <= a:
            return 0.0
        return math.sqrt(max(0.0, energy[b] - energy[a]) / ((b - a) * step * channels))

    def first_sound(t0):
        # Starts within the 50 ms before the first window above the end level, so that the last
        # faint samples of a release are not taken for the next note.
        t = t0
        while t + WINDOW <= frames / rate and rms(t, t + WINDOW) <= 10 ** (ENDED_DB / 20):
            t += WINDOW
        if t + WINDOW > frames / rate:
            return None
        start = int(max(t0, t - WINDOW) * rate) * channels
        return next((i // channels / rate for i in range(start, len(samples)) if abs(samples[i]) > SILENCE), None)

    def loudest_window(t0, t1):
        t, level = t0, 0.0
        while t < t1:
            level = max(level, rms(t, min(t + WINDOW, t1)))
            t += WINDOW
        return level

    def quietest_window(t0, t1):
        width = min(0.1, t1 - t0)
        t, level = t0, math.inf
        while t + width <= t1 + 1e-9:
            level = min(level, rms(t, t + width))
            t += width
        return level

    def end_of_sound(t0, level):
        # The end of the last 50 ms above the level that is followed by at least 0.3 s below it.
        t, end = t0, t0
        while t + WINDOW <= frames / rate:
            if rms(t, t + WINDOW) > level:
                end = t + WINDOW
            elif t + WINDOW - end >= QUIET_STRETCH:
                return end
            t += WINDOW
        return None

    # The wall clock of the key presses and the sample clock of the recording agree only roughly
    # (on a loaded machine the dummy driver falls behind), so the risers are found in the
    # recording itself: each starts with the first sound after the previous one has ended.
    #
    # A riser that ends at its note-off is bounded from the moment the note was let go, on the
    # recording's clock, rather than from its onset: on a starved machine xdotool may send the
    # release seconds after the script asked for it, and that is no fault of the program.
    released = {}
    for given in args.released:
        fields = given.split(",")
        if len(fields) != 3:
            fail("--released takes RISER,AT,WITHIN, not %r" % given)
        n = int(fields[0])
        if not 1 <= n <= len(args.riser) or n in released:
            fail("--released: riser %d is not one of the %d given, or given twice" % (n, len(args.riser)))
        released[n] = (float(fields[1]), float(fields[2]))

    ended = 0.0
    onsets = []
    for n, riser in enumerate(args.riser, start=1):
        fields = riser.split(",")
        if len(fields) != (1 if n in released else 2):
            fail("riser %d: --riser takes SOUNDING,LONGEST, or SOUNDING alone with a --released for it, not %r"
                 % (n, riser))
        sounding = float(fields[0])
        onset = first_sound(ended)
        if onset is None:
            fail("riser %d: no sound" % n)
        if n == 1 and onset < 0.2:
            fail("sound at %.2f s, before any note was played" % onset)
        if n in released and onset > released[n][0]:
            fail("riser %d: no sound until %.2f s, after its note was let go at %.2f s" % (n, onset, released[n][0]))
        onsets.append(onset)

        level = rms(onset, onset + sounding)
        weakest = quietest_window(onset + 0.05, onset + sounding)
        print("riser %d: sound from %.2f s, first %.2f s at %.1f dBFS, weakest 100 ms of them %.1f dBFS"
              % (n, onset, sounding, db(level), db(weakest)))
        if weakest < 10 ** (SOUNDING_DB / 20):
            fail("riser %d: not sounding throughout its first %.2f s" % (n, sounding))

        end = end_of_sound(onset + sounding, 10 ** (ENDED_DB / 20))
        if end is None:
            fail("riser %d: still sounding when the recording ends" % n)
        if n in released:
            at, within = released[n]
            print("  below %d dBFS from %.2f s on, %.2f s after its onset, %.2f s after its note was let go "
                  "at %.2f s (at most %.2f s)" % (ENDED_DB, end, end - onset, end - at, at, within))
            if end - at > within:
                fail("riser %d: still sounding %.2f s after its note was let go" % (n, within))
        else:
            longest = float(fields[1])
            print("  below %d dBFS from %.2f s on, %.2f s after its onset (at most %.2f s)"
                  % (ENDED_DB, end, end - onset, longest))
            if end - onset > longest:
                fail("riser %d: still sounding %.2f s after its onset" % (n, longest))
        ended = end

    after = loudest_window(ended + QUIET_STRETCH, frames / rate)
    print("from %.2f s to the end: loudest 50 ms %.1f dBFS" % (ended + QUIET_STRETCH, db(after)))
    if after > 10 ** (ENDED_DB / 20):
        fail("sound after the last riser")

    for given in args.note:
        fields = given.split(",")
        if len(fields) != 6:
            fail("--note takes NAME,RISER,NOTE,ABOVE,FROM,TO, not %r" % given)
        name, n = fields[0], int(fields[1])
        note, above, t0, t1 = (float(v) for v in fields[2:])
        if not 1 <= n <= len(onsets):
            fail("%s: there is no riser %d" % (name, n))
        if t1 - t0 < PITCH_WINDOW:
            fail("%s: no room for a pitch window from %.2f s to %.2f s" % (name, t0, t1))

        # The median leaves out a window or two that stray; an octave error would have to
        # strike most of them at once to move it.
        pitches = pitches_in_stretch(samples, channels, rate, onsets[n - 1] + t0, t1 - t0, note + above)
        if any(math.isnan(p) for p in pitches):
            fail("%s: no pitch found from %.2f s to %.2f s after the onset of riser %d" % (name, t0, t1, n))
        played = statistics.median(pitches) - above
        print("%s: note %.2f (expected %g); riser %d %g semitones above it from %.2f s to %.2f s after its onset: %s"
              % (name, played, note, n, above, t0, t1, " ".join("%.2f" % p for p in pitches)))
        if abs(played - note) > PITCH_TOLERANCE:
            fail("%s plays note %.2f, not %g (%+.2f semitones)" % (name, played, note, played - note))


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)

    write = sub.add_parser("write-settings")
    write.add_argument("settings")
    write.add_argument("--output-device", default="system")
    write.add_argument("--state-from", help="settings file whose saved state is taken and changed")
    write.add_argument("--set", action="append", default=[], metavar="ID=VALUE")
    write.set_defaults(run=cmd_write_settings)

    check = sub.add_parser("check-settings")
    check.add_argument("settings")
    check.add_argument("--expect", action="append", default=[], metavar="ID=VALUE")
    check.add_argument("--same-state-as", help="settings file whose saved state must be the same, byte for byte")
    check.add_argument("--any-device", action="store_true",
                       help="whatever audio device set-up the file holds, if any (Wine has no sound card)")
    check.set_defaults(run=cmd_check_settings)

    show = sub.add_parser("show-values")
    show.add_argument("settings")
    show.add_argument("ids", nargs="+", metavar="ID")
    show.set_defaults(run=cmd_show_values)

    layout = sub.add_parser("wav-layout")
    layout.add_argument("wav")
    layout.set_defaults(run=cmd_wav_layout)

    audio = sub.add_parser("check-audio")
    audio.add_argument("wav")
    audio.add_argument("--riser", action="append", required=True, metavar="SOUNDING[,LONGEST]",
                       help="one riser played, in seconds from its onset: how long it sounds at "
                            "least, and by when it has ended (release and hall included); LONGEST "
                            "is left out for a riser that has a --released")
    audio.add_argument("--released", action="append", default=[], metavar="RISER,AT,WITHIN",
                       help="riser number RISER (from 1) ends at its note-off: its note was let go "
                            "AT seconds into the recording, and it has ended at most WITHIN seconds "
                            "later")
    audio.add_argument("--note", action="append", default=[], metavar="NAME,RISER,NOTE,ABOVE,FROM,TO",
                       help="riser number RISER (from 1, as given by --riser) was played on the MIDI "
                            "note NOTE and sounds ABOVE semitones higher from FROM to TO seconds after "
                            "its onset; NAME labels the result")
    audio.set_defaults(run=cmd_check_audio)

    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()

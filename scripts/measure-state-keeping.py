#!/usr/bin/env python3
"""Helpers for measure-state-keeping.sh: the CPU time that processes take over a stretch, and how
long a change made in the stand-alone program's window takes to reach its settings file.
Standard library only."""

import argparse
import math
import os
import statistics
import subprocess
import sys
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
POLL_SECONDS = 0.01
GOLDEN = (math.sqrt(5.0) - 1.0) / 2.0


def cpu_seconds(pid):
    """utime + stime of a process, in seconds. The name in field 2 may hold spaces and
    parentheses, so the fields are counted from its closing parenthesis."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rpartition(")")[2].split()
    # Fields 14 and 15 of the whole line; the rest after the name starts at field 3.
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def cmd_cpu(args):
    """Prints, for each process, its CPU use over the stretch in percent of one core."""
    start_wall = time.monotonic()
    start = [cpu_seconds(pid) for pid in args.pids]
    time.sleep(args.seconds)
    end = [cpu_seconds(pid) for pid in args.pids]
    wall = time.monotonic() - start_wall
    for pid, before, after in zip(args.pids, start, end):
        print("%d %.3f %.2f %.2f" % (pid, 100.0 * (after - before) / wall, after - before, wall))


def file_identity(path):
    try:
        st = os.stat(path)
    except FileNotFoundError:
        return None
    return (st.st_ino, st.st_mtime_ns, st.st_size)


def holds_noise(args, value):
    result = subprocess.run([sys.executable, args.check, "check-settings", "--any-device", args.settings,
                             "--expect", "noise=%d" % value],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.returncode == 0


def xdotool(*arguments):
    subprocess.run(["xdotool"] + [str(a) for a in arguments], check=True, timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def cmd_latency(args):
    """Clicks the noise buttons in turn and times each change until the settings file is replaced
    by one that holds it. Prints one line a change and a last line: 'latency MEDIAN MAX COUNT NOISE'
    in milliseconds, or 'missed N NOISE' if change N never reached the file within the timeout;
    NOISE is the value that the last click chose."""
    buttons = [int(b) for b in args.buttons.split(",")]
    # A program that writes on a timer writes in step with it, so the next click is timed from the
    # moment the file was found replaced. The gap grows by a further fraction of a second each
    # time, the golden ratio's steps, which spread the clicks evenly over every phase of a timer of
    # up to a second rather than land them at one phase over and over.
    latencies = []
    identity = file_identity(args.settings)
    for change in range(1, args.changes + 1):
        button = buttons[(change - 1) % len(buttons)]
        x = args.x0 + args.button_left + args.button_width * button + args.button_width // 2
        y = args.y0 + args.button_top + args.button_height // 2
        xdotool("mousemove", "--window", args.window, x, y, "click", "1")
        clicked = time.monotonic()
        # Off the buttons, so that no tooltip lies over the next one.
        xdotool("mousemove", "--window", args.window, args.x0 + 5, args.y0 + 300)
        deadline = clicked + args.timeout
        written = None
        while time.monotonic() < deadline:
            now_identity = file_identity(args.settings)
            if now_identity is not None and now_identity != identity:
                seen = time.monotonic()
                identity = now_identity
                if holds_noise(args, button):
                    written = seen
                    break
                # Replaced, but not with this change (a write already under way): wait for the next.
            time.sleep(POLL_SECONDS)
        if written is None:
            print("change %d (noise=%d): not in the file %.1f s after the click" % (change, button, args.timeout))
            print("missed %d %d" % (change, button))
            return
        latency = 1000.0 * (written - clicked)
        latencies.append(latency)
        # The monotonic clock's readings as well: the program writes on a steady period, so the
        # times at which the file is found replaced tell its phase, and where the clicks fell in it.
        print("change %d (noise=%d): in the file %.0f ms after the click (clicked at %.3f s, found at %.3f s)"
              % (change, button, latency, clicked, written))
        sys.stdout.flush()
        next_click = written + args.gap + math.modf(change * GOLDEN)[0]
        time.sleep(max(0.0, next_click - time.monotonic()))
    print("latency %.0f %.0f %d %d" % (statistics.median(latencies), max(latencies), len(latencies), button))


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)

    cpu = sub.add_parser("cpu")
    cpu.add_argument("--seconds", type=float, required=True)
    cpu.add_argument("pids", type=int, nargs="+")
    cpu.set_defaults(run=cmd_cpu)

    latency = sub.add_parser("latency")
    latency.add_argument("--window", required=True)
    latency.add_argument("--x0", type=int, required=True, help="the editor's left edge in the window")
    latency.add_argument("--y0", type=int, required=True, help="the editor's top edge in the window")
    latency.add_argument("--settings", required=True)
    latency.add_argument("--check", required=True, help="standalone-e2e-check.py")
    latency.add_argument("--changes", type=int, default=20)
    latency.add_argument("--gap", type=float, default=1.6,
                         help="seconds at least from a change found in the file to the next click")
    latency.add_argument("--timeout", type=float, default=5.0)
    latency.add_argument("--buttons", default="1,2", help="the noise buttons clicked in turn, from 0")
    latency.add_argument("--button-left", type=int, default=472)
    latency.add_argument("--button-top", type=int, default=12)
    latency.add_argument("--button-width", type=int, default=70)
    latency.add_argument("--button-height", type=int, default=28)
    latency.set_defaults(run=cmd_latency)

    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Time from starting nembrix-app to its first frame on the screen.

Starts the application (first start: fresh settings and documents) under a virtual X display,
again and again, and takes the time from the process's start until the log line it writes when
its first frame is presented ("First frame shown"), read from its stderr (--verbose). The
application's own figure for the part after its main loop started is given too. With
--until-window the time is taken until the window is mapped instead (xdotool), for builds that do
not log their first frame. A process-level figure, not a test.

    xvfb-run -a -s "-screen 0 1280x1300x24" python3 bench/app/startup.py \\
        build/src/app/nembrix-app samples [--runs 5]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def until_window(proc, start):
    while proc.poll() is None:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Nembrix"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return time.monotonic() - start
        time.sleep(0.01)
    return None


def one_run(app, camera_dir, work, window_only):
    home = os.path.join(work, "home")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(home)
    env = dict(os.environ, NEMBRIX_CONFIG_HOME=os.path.join(work, "config"),
               XDG_STATE_HOME=os.path.join(work, "state"))
    start = time.monotonic()
    proc = subprocess.Popen([app, "--verbose", "--home", home, "--camera-dir", camera_dir],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, text=True)
    shown = inner = None
    try:
        if window_only:
            return until_window(proc, start), None
        for line in proc.stderr:
            match = re.search(r"First frame shown ([0-9.]+) s", line)
            if match:
                shown, inner = time.monotonic() - start, float(match.group(1))
                break
    finally:
        proc.terminate()
        proc.wait(30)
    return shown, inner


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("samples")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--until-window", action="store_true",
                        help="until the window is mapped, not the first frame's log line")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="nembrix-start-")
    camera = os.path.join(args.samples, "street")
    totals = []
    try:
        for i in range(args.runs):
            shown, inner = one_run(args.app, camera, os.path.join(work, str(i)),
                                   args.until_window)
            if shown is None:
                print(f"run {i}: no first frame logged")
                continue
            totals.append(shown)
            what = ("to the window" if args.until_window else
                    f"to the first frame ({inner:.3f} s after its main loop started)")
            print(f"run {i}: {shown:.3f} s from the process's start {what}", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if totals:
        print(f"median {statistics.median(totals):.3f} s, best {min(totals):.3f} s, "
              f"worst {max(totals):.3f} s over {len(totals)} runs")
    return 0 if totals else 1


if __name__ == "__main__":
    sys.exit(main())

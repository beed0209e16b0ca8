#!/usr/bin/env python3
"""Processor time nembrix-app takes on each screen while nobody touches it.

Runs the application in a window (under a virtual X display), walks it through its screens with
synthesized clicks and, on each, measures the processor time the process used over a stretch of
wall time (utime + stime from /proc/PID/stat), as a share of one core. A process-level figure, not
a test: it says what a person at a desk pays for a window left open.

    xvfb-run -a -s "-screen 0 1280x1300x24" python3 bench/app/idle_cpu.py \\
        build/src/app/nembrix-app build/src/cli/nembrix samples [--seconds 10]

Needs xdotool. The documents folder is a fresh one with one stored set (the street sample), so
the gallery and the browser have something to show.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


class App:
    def __init__(self, app, home, camera_dir, env):
        self.log = open(os.path.join(home, "..", "app.log"), "w")
        self.proc = subprocess.Popen([app, "--verbose", "--home", home, "--camera-dir", camera_dir],
                                     stdout=self.log, stderr=subprocess.STDOUT, env=env)
        wid = subprocess.run(["timeout", "30", "xdotool", "search", "--sync", "--onlyvisible",
                              "--name", "Nembrix"], capture_output=True, text=True).stdout.split()
        if not wid:
            raise SystemExit("no window")
        self.wid = wid[0]

    def origin(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.wid],
                             capture_output=True, text=True).stdout
        geo = dict(line.split("=", 1) for line in out.split())
        return int(geo["X"]), int(geo["Y"]), int(geo["WIDTH"]), int(geo["HEIGHT"])

    def tap(self, x, y):
        """A click at (x, y) in phone points on a portrait 320x568 screen fitted to the window."""
        ox, oy, w, h = self.origin()
        scale = min(w / 320, h / 568)
        px = ox + (w - 320 * scale) / 2 + x * scale
        py = oy + (h - 568 * scale) / 2 + y * scale
        subprocess.run(["xdotool", "mousemove", str(int(px)), str(int(py)), "click", "1"])

    def key(self, name):
        subprocess.run(["xdotool", "key", "--window", self.wid, name])

    def measure(self, seconds):
        before, start = cpu_seconds(self.proc.pid), time.monotonic()
        time.sleep(seconds)
        used, wall = cpu_seconds(self.proc.pid) - before, time.monotonic() - start
        return 100 * used / wall

    def close(self):
        self.proc.terminate()
        self.proc.wait(30)
        self.log.close()


# Each step: a screen's name, the taps (phone points) that lead there from the step before,
# and whether it is measured.
STEPS = [
    ("start", [(160, 300), (160, 300)], False),  # the first start's overlays go
    ("camera screen", [], True),
    ("info", [(294, 26)], True),
    ("back at the camera", [(160, 300)], False),
    ("gallery grid", [(37, 542)], True),
    ("browser", [(40, 110)], True),
    # The browser's bars hide five seconds after the last touch: a tap on the photo brings
    # them back before Share (back from sharing they show for five seconds again).
    ("share screen", [(160, 300), (160, 546)], True),
    ("back at the browser", [(40, 22)], False),
    ("editor", [(285, 42)], True),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("cli")
    parser.add_argument("samples")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--settle", type=float, default=3, help="wait after each move")
    parser.add_argument("--shots", help="a folder for a screen dump (xwd) of each step")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="nembrix-idle-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, NEMBRIX_CONFIG_HOME=os.path.join(work, "config"),
               XDG_STATE_HOME=os.path.join(work, "state"))
    street = os.path.join(args.samples, "street")
    subprocess.run([args.cli, "--home", home, "--quiet", "gallery", "add",
                    os.path.join(street, "1.jpg"), os.path.join(street, "2.jpg"),
                    os.path.join(street, "back.jpg")], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    app = App(args.app, home, street, env)
    try:
        time.sleep(args.settle)
        print(f"{'screen':<22}{'CPU % of one core':>18}  over {args.seconds:g} s")
        for name, taps, measured in STEPS:
            for x, y in taps:
                app.tap(x, y)
                time.sleep(args.settle)
            if args.shots:
                os.makedirs(args.shots, exist_ok=True)
                with open(os.path.join(args.shots, name.replace(" ", "-") + ".xwd"), "wb") as f:
                    subprocess.run(["xwd", "-root", "-silent"], stdout=f)
            if measured:
                print(f"{name:<22}{app.measure(args.seconds):>17.1f}%", flush=True)
    finally:
        app.close()
        if os.environ.get("KEEP_WORK"):
            print("work folder:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Compares `nembrix compose` with a blend-only tool (enblend) as whole processes on the same
pictures: the street sample scaled to 2000x1500. Compose aligns, analyses and blends; enblend only
blends the aligned pair under the masks compose chose (three levels, masks loaded, no seam
search). Also times `nembrix --help`, the cost of merely starting the command.

    python3 bench/compose/compare_with_blender.py [--rounds 7] [--base OTHER_NEMBRIX]
        [--nembrix build/src/cli/nembrix] [--work /tmp/nembrix-peer]

Each round runs every contestant once, in an order that turns by one place every round, so that
other load on the machine falls on all of them alike; the medians over the rounds are printed
with compose's ratios to the blender. --base adds a second nembrix binary (an older build) to the
same rounds, for before-and-after figures. The processor time (user and system, all threads)
is the work done, which other programs on a shared machine change much less than the wall time.

enblend is installed here with apt-get when it is missing; nothing else depends on it.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SIZE = (2000, 1500)


def ensure_blender():
    if shutil.which("enblend"):
        return
    print("installing enblend (only this benchmark uses it)", file=sys.stderr)
    command = ["apt-get", "install", "-y", "-q", "enblend"]
    if os.geteuid() != 0:
        command.insert(0, "sudo")
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL,
                   env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})


def build_tools(build_dir):
    subprocess.run(["cmake", "--build", build_dir, "--target", "nembrix", "bench_peer_inputs"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "bench", "compose", "bench_peer_inputs")


def make_inputs(tool, nembrix, work):
    os.makedirs(work, exist_ok=True)
    subprocess.run([tool, "scale", os.path.join(ROOT, "samples", "street"), work,
                    str(SIZE[0]), str(SIZE[1])], check=True)
    # The aligned pair is the scaled sample itself (a fixed camera); the masks are compose's own.
    subprocess.run([nembrix, "--quiet", "compose", "1.jpg", "2.jpg", "back.jpg", "-o",
                    "first.jpg", "--mask-out", "mask.png"], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([tool, "tiffs", work, os.path.join(work, "mask.png")], check=True)


def run_once(command, cwd):
    """Wall seconds, processor seconds (user and system), peak resident MB and minor page faults
    of one process."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, usage.ru_minflt


def contestants(nembrix, base):
    compose = ["--quiet", "compose", "1.jpg", "2.jpg", "back.jpg", "-o", "out.jpg",
               "--analysis-resolution"]
    rows = [
        ("compose 500", [nembrix, *compose, "500"]),
        ("compose 1000", [nembrix, *compose, "1000"]),
        ("blender", ["enblend", "--levels=3", "--load-masks=mask-%i.tif", "-o", "peer.tif",
                     "1.tif", "2.tif"]),
        ("help", [nembrix, "--help"]),
    ]
    if base:
        rows += [
            ("base compose 500", [base, *compose, "500"]),
            ("base compose 1000", [base, *compose, "1000"]),
            ("base help", [base, "--help"]),
        ]
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--nembrix", default=os.path.join(ROOT, "build", "src", "cli", "nembrix"))
    parser.add_argument("--base", help="another nembrix binary to run in the same rounds")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--work", default="/tmp/nembrix-peer")
    args = parser.parse_args()

    ensure_blender()
    tool = build_tools(args.build)
    nembrix = os.path.abspath(args.nembrix)
    make_inputs(tool, nembrix, args.work)

    rows = contestants(nembrix, args.base and os.path.abspath(args.base))
    results = {name: [] for name, _ in rows}
    for round_index in range(args.rounds):
        shift = round_index % len(rows)
        for name, command in rows[shift:] + rows[:shift]:
            results[name].append(run_once(command, args.work))

    medians = {}
    print(f"medians of {args.rounds} rounds, {SIZE[0]}x{SIZE[1]} street sample, "
          f"{os.cpu_count()} processors")
    print(f"{'':<18} {'wall s':>8} {'cpu s':>8} {'peak MB':>8} {'minor faults':>13}")
    for name, _ in rows:
        wall, cpu, peak, faults = (statistics.median(values) for values in zip(*results[name]))
        medians[name] = (wall, peak, faults, cpu)
        print(f"{name:<18} {wall:8.3f} {cpu:8.3f} {peak:8.1f} {faults:13.0f}")

    blender = medians["blender"]
    print()
    for name in [n for n, _ in rows if "compose" in n]:
        wall, peak, _, cpu = medians[name]
        print(f"{name} / blender: wall {wall / blender[0]:.2f}x, cpu {cpu / blender[3]:.2f}x, "
              f"peak memory {peak / blender[1]:.2f}x")
    if args.base:
        for name in ("compose 500", "compose 1000", "help"):
            now, before = medians[name], medians["base " + name]
            print(f"{name} / base: wall {now[0] / before[0]:.2f}x, cpu {now[3] / before[3]:.2f}x, "
                  f"peak memory {now[1] / before[1]:.2f}x, minor faults {now[2] / before[2]:.2f}x")


if __name__ == "__main__":
    main()

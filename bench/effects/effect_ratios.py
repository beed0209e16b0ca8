#!/usr/bin/env python3
"""Runs bench_effects and prints each effect's time as a multiple of the plain copy measured in
the same run, with the limits the effects must keep (6x for per-pixel effects, 120x for
Kuwahara).

    python3 bench/effects/effect_ratios.py build/bench/effects/bench_effects \
        [--benchmark_repetitions=5 ...]
"""
import json
import subprocess
import sys

PER_PIXEL = {0, 19, 20, 21, 22, 24, 25, 48, 53, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85}
LIMITS = {52: 120.0}


def main():
    binary = sys.argv[1]
    out = subprocess.run([binary, "--benchmark_format=json", *sys.argv[2:]], check=True,
                         capture_output=True, text=True).stdout
    runs = json.loads(out)["benchmarks"]
    # With --benchmark_repetitions the medians are used.
    medians = [r for r in runs if r.get("aggregate_name") == "median"]
    if medians:
        runs = medians
    copy = next(r for r in runs if r["name"].startswith("BM_PlainCopy"))
    copy_ms = copy["real_time"]
    print(f"plain copy: {copy_ms:.2f} ms (2000x1500 RGBA)")
    print(f"{'code':>4}  {'effect':<14} {'ms':>8} {'x copy':>7}  limit")
    failed = False
    for r in runs:
        if not r["name"].startswith("BM_Effect/"):
            continue
        code = int(r["run_name"].split("/")[1])
        ratio = r["real_time"] / copy_ms
        limit = LIMITS.get(code, 6.0 if code in PER_PIXEL else None)
        verdict = "" if limit is None else f"<= {limit:g}x " + ("ok" if ratio <= limit else "OVER")
        failed |= limit is not None and ratio > limit
        print(f"{code:>4}  {r.get('label', ''):<14} {r['real_time']:>8.2f} {ratio:>7.2f}  {verdict}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

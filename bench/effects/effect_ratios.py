#!/usr/bin/env python3
"""Runs bench_effects and prints each effect's time as a multiple of the plain copy measured in
the same run, with the limits the effects must keep (6x for per-pixel effects, 120x for
Kuwahara).

    python3 bench/effects/effect_ratios.py [--best] build/bench/effects/bench_effects \\
        [--benchmark_repetitions=5 ...]

With repetitions the median of each benchmark is used, or with --best the fastest repetition
(useful on a machine shared with other work, where slow repetitions measure the other work).
"""
import json
import subprocess
import sys

PER_PIXEL = {0, 19, 20, 21, 22, 24, 25, 48, 53, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85}
LIMITS = {52: 120.0}


def main():
    args = sys.argv[1:]
    best = "--best" in args
    args = [a for a in args if a != "--best"]
    binary = args[0]
    out = subprocess.run([binary, "--benchmark_format=json", *args[1:]], check=True,
                         capture_output=True, text=True).stdout
    times = {}
    labels = {}
    for r in json.loads(out)["benchmarks"]:
        name = r["run_name"]
        labels[name] = r.get("label", "")
        if r.get("run_type") == "aggregate":
            if not best and r.get("aggregate_name") == "median":
                times[name] = r["real_time"]
            continue
        times.setdefault(("all", name), []).append(r["real_time"])
    for key in [k for k in times if isinstance(k, tuple)]:
        values = times.pop(key)
        if best or key[1] not in times:
            times[key[1]] = min(values) if best else values[len(values) // 2]

    copy_name = next(n for n in times if n.startswith("BM_PlainCopy"))
    copy_ms = times[copy_name]
    print(f"plain copy: {copy_ms:.2f} ms (2000x1500 RGBA), "
          f"{'fastest repetition' if best else 'median'}")
    print(f"{'code':>4}  {'effect':<14} {'ms':>8} {'x copy':>7}  limit")
    failed = False
    for name, ms in times.items():
        if not name.startswith("BM_Effect/"):
            continue
        code = int(name.split("/")[1])
        ratio = ms / copy_ms
        limit = LIMITS.get(code, 6.0 if code in PER_PIXEL else None)
        verdict = "" if limit is None else f"<= {limit:g}x " + ("ok" if ratio <= limit else "OVER")
        failed |= limit is not None and ratio > limit
        print(f"{code:>4}  {labels[name]:<14} {ms:>8.2f} {ratio:>7.2f}  {verdict}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

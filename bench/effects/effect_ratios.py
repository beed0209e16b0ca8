#!/usr/bin/env python3
"""Runs bench_effects and prints each effect's time as a multiple of the plain copy measured in
the same run, with the limits the effects must keep (6x for per-pixel effects, 120x for
Kuwahara). The "cpu" columns add up the processor time of all threads (the work done, which
other programs on the machine hardly change); the limits apply to the elapsed time.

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
    cpu = {}
    labels = {}
    for r in json.loads(out)["benchmarks"]:
        name = r["run_name"]
        labels[name] = r.get("label", "")
        if r.get("run_type") == "aggregate":
            if not best and r.get("aggregate_name") == "median":
                times[name] = r["real_time"]
                cpu[name] = r["cpu_time"]
            continue
        times.setdefault(("all", name), []).append(r["real_time"])
        cpu.setdefault(("all", name), []).append(r["cpu_time"])
    for table in (times, cpu):
        for key in [k for k in table if isinstance(k, tuple)]:
            values = sorted(table.pop(key))
            if best or key[1] not in table:
                table[key[1]] = values[0] if best else values[len(values) // 2]

    copy_name = next(n for n in times if n.startswith("BM_PlainCopy"))
    copy_ms = times[copy_name]
    copy_cpu = cpu[copy_name]
    print(f"plain copy: {copy_ms:.2f} ms, cpu {copy_cpu:.2f} ms (2000x1500 RGBA), "
          f"{'fastest repetition' if best else 'median'}")
    print(f"{'code':>4}  {'effect':<14} {'ms':>8} {'x copy':>7} {'cpu ms':>8} {'x cpu':>7}  limit")
    failed = False
    for name, ms in times.items():
        if not name.startswith("BM_Effect/"):
            continue
        code = int(name.split("/")[1])
        ratio = ms / copy_ms
        limit = LIMITS.get(code, 6.0 if code in PER_PIXEL else None)
        verdict = "" if limit is None else f"<= {limit:g}x " + ("ok" if ratio <= limit else "OVER")
        failed |= limit is not None and ratio > limit
        print(f"{code:>4}  {labels[name]:<14} {ms:>8.2f} {ratio:>7.2f} {cpu[name]:>8.2f} "
              f"{cpu[name] / copy_cpu:>7.2f}  {verdict}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

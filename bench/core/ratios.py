#!/usr/bin/env python3
"""Prints the instruction benchmarks as a table of medians and ratios to the baseline.

The machine these run on is shared and noisy, so single figures say little; what holds is
each case's speed as a ratio to the bare dispatch baseline measured in the same run. Run:

    build/bench/core/tinkerloom_core_bench --benchmark_repetitions=7 \\
        --benchmark_format=json > core.json
    bench/core/ratios.py core.json

Each row gives the median of the repetitions in instructions per second, and that median
divided by the baseline's median. With two files (before and after), a last column gives
the after ratio over the before ratio.
"""
import json
import sys

BASELINE = "BareTableDispatchBaseline"


def medians(path):
    with open(path, encoding="utf-8") as stream:
        report = json.load(stream)
    rates = {}
    for entry in report["benchmarks"]:
        if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
            continue
        rate = entry.get("instructions/s")
        if rate is None:
            continue
        name = entry.get("run_name", entry["name"])
        # Without repetitions each case has one plain entry; with them, its median.
        if entry.get("run_type") == "aggregate" or name not in rates:
            rates[name] = rate
    if BASELINE not in rates:
        sys.exit(f"{path}: no {BASELINE} in the report")
    return rates


def main(paths):
    if not 1 <= len(paths) <= 2:
        sys.exit("usage: ratios.py REPORT.json [AFTER.json]")
    runs = [medians(path) for path in paths]
    names = list(runs[-1])
    header = "| case |" + " M instr/s | ratio |" * len(runs)
    if len(runs) == 2:
        header += " after / before |"
    print(header)
    print("|---" * (header.count("|") - 1) + "|")
    for name in names:
        row = f"| {name} |"
        ratios = []
        for rates in runs:
            if name in rates:
                ratio = rates[name] / rates[BASELINE]
                ratios.append(ratio)
                row += f" {rates[name] / 1e6:.3f} | {ratio:.5f} |"
            else:
                ratios.append(None)
                row += " | |"
        if len(runs) == 2:
            row += f" {ratios[1] / ratios[0]:.2f} |" if None not in ratios else " |"
        print(row)


if __name__ == "__main__":
    main(sys.argv[1:])

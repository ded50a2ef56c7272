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

A second table sets each XO-CHIP scroll (XoScrollCase) beside the SUPER-CHIP scroll of the
same mode and direction (ScrollCase; down for up, which SUPER-CHIP lacks), for each file: how
many times as long the XO-CHIP scroll and its jump take.
"""
import json
import sys

BASELINE = "BareTableDispatchBaseline"
XO_SCROLL = "XoScrollCase/"
SUPER_CHIP_SCROLL = "ScrollCase/"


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
    for path, rates in zip(paths, runs):
        print_scroll_costs(path, rates)


def super_chip_counterpart(name):
    """ScrollCase/Down1Lores for XoScrollCase/Up1LoresBothPlanes, say."""
    case = name[len(XO_SCROLL):].replace("BothPlanes", "").replace("Up1", "Down1")
    return SUPER_CHIP_SCROLL + case


def print_scroll_costs(path, rates):
    pairs = [(name, super_chip_counterpart(name)) for name in rates if name.startswith(XO_SCROLL)]
    pairs = [(xo, sc) for xo, sc in pairs if sc in rates]
    if not pairs:
        return
    print()
    print(f"{path}:")
    print()
    print("| XO-CHIP scroll | SUPER-CHIP scroll | time, XO-CHIP / SUPER-CHIP |")
    print("|---|---|---|")
    for xo, sc in pairs:
        print(f"| {xo} | {sc} | {rates[sc] / rates[xo]:.2f} |")


if __name__ == "__main__":
    main(sys.argv[1:])

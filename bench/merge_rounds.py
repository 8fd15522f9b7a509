#!/usr/bin/env python3
"""Joins the hyperfine exports of several rounds of one work into one export.

Each round times every command of the work a few times, one command after the other; joining the
rounds gives each command times spread over the whole measurement, so that a slow or fast spell
of the machine falls on all the commands of a row rather than on one of them.

    merge_rounds.py OUT.json ROUND.json [ROUND.json ...]
"""
import json
import statistics
import sys


def main():
    out, rounds = sys.argv[1], sys.argv[2:]
    merged = {}  # command -> its result, times of every round
    for path in rounds:
        with open(path, encoding="utf-8") as f:
            for result in json.load(f)["results"]:
                kept = merged.setdefault(result["command"], {"command": result["command"], "times": []})
                kept["times"].extend(result["times"])
    for result in merged.values():
        times = result["times"]
        result.update(mean=statistics.fmean(times), median=statistics.median(times), min=min(times),
                      max=max(times), stddev=statistics.stdev(times) if len(times) > 1 else 0.0)
    with open(out, "w", encoding="utf-8") as f:
        json.dump({"results": list(merged.values())}, f, indent=1)


if __name__ == "__main__":
    main()

"""Runs the Google Benchmark micro-benchmarks of the store (vlm_store_bench)
and reads their JSON report."""

import json
import os

from benchlib import run


def run_micro(layout, min_time, repetitions, log, only=None):
    """Returns (results, argv): results maps a benchmark name to its median
    real time in microseconds, and argv is the command that ran. only (a
    regular expression) runs the benchmarks it matches alone."""
    out = os.path.join(layout.work_rel, "micro.json")
    argv = [layout.micro, f"--benchmark_min_time={min_time}", f"--benchmark_repetitions={repetitions}",
            "--benchmark_report_aggregates_only=true", "--benchmark_out_format=json",
            f"--benchmark_out={out}"]
    if only:
        argv.append(f"--benchmark_filter={only}")
    log("micro-benchmarks")
    env = layout.env()
    env["TMPDIR"] = layout.work
    run(argv, cwd=layout.build, env=env)
    with open(os.path.join(layout.build, out)) as f:
        report = json.load(f)
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    results = {}
    for b in report["benchmarks"]:
        if b.get("error_occurred"):
            raise RuntimeError(f"{b['name']}: {b.get('error_message')}")
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        results[name] = b["real_time"] * scale[b["time_unit"]]
    return results, argv

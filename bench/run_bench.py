#!/usr/bin/env python3
"""Runs every benchmark of vlm_add and writes the results to
docs/performance.md: whole-process runs beside /bin/true, the Qt-linked
program, the floor program and the peers, the scale runs, the message runs,
the contention runs and the micro-benchmarks; then vlm_dump's CSV dump of
one million records, its summaries per day and per file, and the store's
round trip through --csv and --import (bench/dump/run).

Usage: bench/run_bench.py --build BUILD_DIR --out docs/performance.md [--quick]
BUILD_DIR is a Release build configured with -DVLM_BUILD_BENCH=ON in which
the target vlm_bench_all has been built (scripts/bench does all of it)."""

import argparse
import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import contention  # noqa: E402
import micro  # noqa: E402
import report  # noqa: E402
import whole_process  # noqa: E402
from benchlib import load_average, machine_description, wait_for_quiet  # noqa: E402
from stores import PREFILL, USER, Layout, check_vlm_store, prepare, reset_live  # noqa: E402

started = time.monotonic()


def log(text):
    print(f"[bench {time.monotonic() - started:6.1f}s] {text}", file=sys.stderr, flush=True)


def git(top, *args):
    try:
        return subprocess.run(["git", "-C", top, *args], capture_output=True, text=True).stdout.strip()
    except OSError:
        return ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--quick", action="store_true", help="few repetitions, to try the scripts out")
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--runs", type=int, default=50, help="timed runs per command and round")
    parser.add_argument("--warmup", type=int, default=5)
    parser.add_argument("--rss-samples", type=int, default=30)
    parser.add_argument("--adds", type=int, default=500, help="adds per writer in the contention runs")
    parser.add_argument("--contention-reps", type=int, default=3,
                        help="repetitions of the vlm_add and floor contention runs")
    parser.add_argument("--wait-load", type=float, default=1.0,
                        help="wait for the 1-minute load average to drop below this")
    parser.add_argument("--wait-max", type=float, default=180, help="longest wait for it, in seconds")
    parser.add_argument("--report-only", action="store_true",
                        help="measure nothing: rewrite the report from the figures of the last run")
    args = parser.parse_args()
    results_name = os.path.join(os.path.abspath(args.build), "bench-work", "results.json")
    if args.report_only:
        with open(results_name) as f:
            report.write(args.out, json.load(f))
        log(f"wrote {args.out} from {results_name}")
        return
    if args.quick:
        args.rounds, args.runs, args.warmup, args.rss_samples, args.adds = 2, 10, 2, 3, 20
        args.contention_reps = 1
        args.wait_max = 0
    micro_time, micro_reps = (0.01, 1) if args.quick else (0.3, 3)

    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    layout = Layout(args.build)

    data = {"quick": args.quick, "settings": vars(args).copy()}
    data["machine"] = machine_description()
    data["commit"] = git(top, "rev-parse", "--short", "HEAD")
    data["commit_subject"] = git(top, "log", "-1", "--format=%s")
    data["store_commit"] = git(top, "log", "-1", "--format=%h (%s)", "--", "common", "report", "store", "printer", "add")
    data["store_changes"] = git(top, "status", "--porcelain", "--", "common", "report", "store", "printer", "add")
    data["date"] = time.strftime("%Y-%m-%d %H:%M %Z")
    data["load_before_wait"] = load_average()
    data["load_start"] = wait_for_quiet(args.wait_load, args.wait_max, log)
    log(f"load average {data['load_start'][0]:.2f}")

    data["prepare_commands"] = prepare(layout, log)
    data["env"] = {"KESTALDIR": "$BUILD/stage", "OBRAN_VLM_ROOT": "$BUILD/" + layout.live_rel,
                   "OBRAN_VLM_USER": USER, "LC_ALL": layout.env()["LC_ALL"]}

    peers = whole_process.peer_group(layout)
    scale = whole_process.scale_group(layout)
    messages = whole_process.message_group(layout)
    reset_live(layout)
    whole_process.sanity_check(layout, peers, log)
    whole_process.sanity_check(layout, scale, log)
    data["message_texts"] = {locale: whole_process.message_check(layout, messages, locale, log)
                             for locale in whole_process.MESSAGE_LOCALES}

    def verify_s10k(runs):
        for metric in ("s10k", "s10kq"):
            records, problems = check_vlm_store(layout.vlm_base(metric))
            if problems or records != PREFILL + runs:
                raise RuntimeError(f"{metric} store after a round: {records} records, {problems}")

    def verify_k1000(runs):
        records, problems = check_vlm_store(layout.vlm_base("k1000"))
        if problems or records != 1000 + runs:
            raise RuntimeError(f"k1000 store after a round: {records} records, {problems}")

    data["load_peers"] = load_average()
    pooled = whole_process.run_rounds(layout, peers, args.rounds, args.runs, args.warmup, "peers", log,
                                      verify_s10k)
    data["peers"] = whole_process.summarise(pooled, whole_process.TRUE)
    data["peers_argv"] = pooled["_argv"]
    data["peers_rss"] = whole_process.peak_rss(layout, peers, args.rss_samples, log)
    data["peers_commands"] = peers

    data["load_scale"] = load_average()
    pooled = whole_process.run_rounds(layout, scale, args.rounds, args.runs, args.warmup, "scale", log,
                                      verify_k1000)
    data["scale"] = whole_process.summarise(pooled, whole_process.TRUE)
    data["scale_argv"] = pooled["_argv"]
    data["scale_rss"] = whole_process.peak_rss(layout, scale, args.rss_samples, log)
    data["scale_commands"] = scale

    startup = whole_process.startup_group(layout)
    pooled = whole_process.run_rounds(layout, startup, max(1, args.rounds // 2), args.runs, args.warmup,
                                      "startup", log)
    data["startup"] = whole_process.summarise(pooled, whole_process.TRUE)
    data["startup_argv"] = pooled["_argv"]
    data["startup_commands"] = startup

    # The message runs, in each locale: no store is written, so no check of
    # it; the programs must end with status 1 every time.
    data["load_messages"] = load_average()
    data["messages"], data["messages_argv"], data["messages_rss"] = {}, {}, {}
    data["messages_commands"] = messages
    for locale in whole_process.MESSAGE_LOCALES:
        env = whole_process.message_env(layout, locale)
        tag = "messages_" + locale.split(".")[0]
        pooled = whole_process.run_rounds(layout, messages, args.rounds, args.runs, args.warmup, tag, log,
                                          env=env, status=whole_process.MESSAGE_STATUS)
        data["messages"][locale] = whole_process.summarise(pooled, "Qt-linked vlm_add, message")
        data["messages_argv"][locale] = pooled["_argv"]
        data["messages_rss"][locale] = whole_process.peak_rss(layout, messages, args.rss_samples, log, env=env,
                                                              status=whole_process.MESSAGE_STATUS)

    names = whole_process.names_group(layout)
    whole_process.sanity_check(layout, names, log)
    pooled = whole_process.run_rounds(layout, names, args.rounds, args.runs, args.warmup, "names", log)
    data["names"] = whole_process.summarise(pooled, "vlm_add, known key")
    data["names_argv"] = pooled["_argv"]
    data["names_commands"] = names

    data["load_contention"] = load_average()
    data["contention"] = contention.run_all(layout, [1, 4, 16], args.adds, args.contention_reps, log)

    data["load_micro"] = load_average()
    data["micro"], data["micro_argv"] = micro.run_micro(layout, micro_time, micro_reps, log)

    # vlm_dump last: its store of a million records is written by bench/dump/run itself.
    dump_args = ["--records", "100000", "--repeat", "2"] if args.quick else []
    dump_shown = ["bench/dump/run", "build-bench/stage/bin/vlm_dump", "--floor",
                  "build-bench/bench/dump/vlm_dump_bench_floor", *dump_args]
    log("vlm_dump --csv")
    dump_output = subprocess.run(
        [sys.executable, os.path.join(top, "bench", "dump", "run"),
         os.path.join(layout.build, "stage", "bin", "vlm_dump"), "--floor", os.path.join(layout.build, "bench", "dump", "vlm_dump_bench_floor"), *dump_args],
        stdout=subprocess.PIPE, text=True, check=True).stdout
    data["dump"] = {"command": " ".join(dump_shown), "output": dump_output}

    data["load_end"] = load_average()
    data["duration_s"] = time.monotonic() - started
    with open(results_name, "w") as f:
        json.dump(data, f, indent=1, default=str)
    report.write(args.out, data)
    log(f"wrote {args.out} in {data['duration_s']:.0f} s")


if __name__ == "__main__":
    main()

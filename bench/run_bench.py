#!/usr/bin/env python3
"""Runs every benchmark of vlm_add and writes the results to
docs/performance.md: whole-process runs beside /bin/true, the Qt-linked
program, the floor program and the peers, the scale runs, the message runs,
the contention runs and the micro-benchmarks; then vlm_dump's CSV dump of
one million records, its summaries per day and per file, and the store's
round trip through --csv and --import (bench/dump/run); with --ship, the
ship runs of vlm_dump --ship to Prometheus and InfluxDB (bench/ship.py).

Usage: bench/run_bench.py --build BUILD_DIR --out docs/performance.md [--quick]
                          [--only scale|ship|keys] [--ship] [--before ADD]
BUILD_DIR is a Release build configured with -DVLM_BUILD_BENCH=ON in which
the target vlm_bench_all has been built (scripts/bench does all of it).
--only scale runs the scale runs alone and prints their table instead of
writing the report; --only ship runs the ship runs alone and rewrites their
section of the report in place, the rest of it as the last full run wrote
it. --only keys runs the micro-benchmarks of the key table's trust
check and of a trusted add's store work alone and prints their target
line. --before names the vlm_add of an earlier build (with
its own installation beside it, like BUILD_DIR/stage/bin/vlm_add) to time in
the scale rounds beside this one, on copies of the stores of its own."""

import argparse
import json
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import breakdown  # noqa: E402
import contention  # noqa: E402
import micro  # noqa: E402
import report  # noqa: E402
import qt_census  # noqa: E402
import ship  # noqa: E402
import whole_process  # noqa: E402
from benchlib import load_average, machine_description, wait_for_quiet  # noqa: E402
from stores import (BEFORE_STORES, PREFILL, SCALE_STORES, USER, Layout, check_vlm_store, key_table_state,  # noqa: E402
                    prepare, prepare_scale, reset_live, reset_scale, table_trusted)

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
    parser.add_argument("--only", choices=["scale", "ship", "keys"],
                        help="run this group alone: scale prints its table (the report is left as it is), ship "
                             "rewrites its own section of the report, keys prints the key table's trust check "
                             "beside a trusted add")
    parser.add_argument("--ship", action="store_true",
                        help="add the ship runs (about 12 minutes) to the full run")
    parser.add_argument("--ship-repeat", type=int, default=3,
                        help="whole ships and bulk imports per engine, each to a fresh engine")
    parser.add_argument("--ship-increments", type=int, default=10,
                        help="timed ships of new records per store and engine")
    parser.add_argument("--ship-new", type=int, default=1000, help="records added before each of those ships")
    parser.add_argument("--before", help="the vlm_add of an earlier build, timed beside this one in the scale runs")
    parser.add_argument("--rebuild-runs", type=int, default=10,
                        help="timed runs of the add that rebuilds the 1,000,000-key table")
    args = parser.parse_args()
    results_name = os.path.join(os.path.abspath(args.build), "bench-work", "results.json")
    if args.report_only:
        with open(results_name) as f:
            report.write(args.out, json.load(f))
        log(f"wrote {args.out} from {results_name}")
        return
    if args.quick:
        args.rounds, args.runs, args.warmup, args.rss_samples, args.adds = 2, 10, 2, 3, 20
        args.rebuild_runs = 2
        args.contention_reps = 1
        args.ship_repeat, args.ship_increments = 1, 2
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

    before = os.path.abspath(args.before) if args.before else None
    if args.only == "keys":
        os.makedirs(layout.work, exist_ok=True)
        data["load_micro"] = load_average()
        data["micro"], data["micro_argv"] = micro.run_micro(layout, micro_time, micro_reps, log,
                                                            only=report.KEY_TRUST_BENCHMARKS)
        # The whole trusted add beside /bin/true, as the scale runs time it,
        # on the 100-key store alone.
        data["prepare_commands"] = prepare_scale(layout, log, only=[whole_process.KEY_TRUST_METRIC])
        group = whole_process.key_trust_group(layout)
        env = layout.scale_env()
        reset_scale(layout)
        whole_process.sanity_check(layout, group, log, env=env)
        data["load_scale"] = load_average()
        pooled = whole_process.run_rounds(layout, group, max(1, args.rounds // 3), args.runs, args.warmup, "keys",
                                          log, env=env, reset=reset_scale)
        data["scale"] = whole_process.summarise(pooled, whole_process.TRUE)
        data["scale_argv"] = pooled["_argv"]
        # The adds went through a trusted table, and left it trusted.
        state = key_table_state(layout.vlm_base(whole_process.KEY_TRUST_METRIC, layout.scale))
        if not table_trusted(state):
            raise RuntimeError(f"the key table is not trusted after the key trust runs: {state}")
        results_name = os.path.join(layout.work, "results-keys.json")
        with open(results_name, "w") as f:
            json.dump(data, f, indent=1, default=str)
        print("\n".join(report.key_trust_lines(data)))
        log(f"figures in {results_name}")
        return
    if args.only == "ship":
        os.makedirs(layout.work, exist_ok=True)
        data["ship"] = run_ship(layout, args, data)
        results_name = os.path.join(layout.work, "results-ship.json")
        with open(results_name, "w") as f:
            json.dump(data, f, indent=1, default=str)
        report.write_ship_section(args.out, data)
        log(f"figures in {results_name}; their section rewritten in {args.out}")
        return
    if args.only == "scale":
        os.makedirs(layout.work, exist_ok=True)
        data["prepare_commands"] = []
    else:
        data["prepare_commands"] = prepare(layout, log)
    data["prepare_commands"] += prepare_scale(layout, log, before)
    data["env"] = {"KESTALDIR": "$BUILD/stage", "OBRAN_VLM_ROOT": "$BUILD/" + layout.live_rel,
                   "OBRAN_VLM_USER": USER, "LC_ALL": layout.env()["LC_ALL"]}
    data["scale_root"] = "$BUILD/" + layout.scale_rel
    data["before"] = before

    if args.only == "scale":
        run_scale(layout, args, data, before)
        results_name = os.path.join(layout.work, "results-scale.json")
        with open(results_name, "w") as f:
            json.dump(data, f, indent=1, default=str)
        print("\n".join(report.scale_section(data)))
        log(f"figures in {results_name}")
        return

    peers = whole_process.peer_group(layout)
    messages = whole_process.message_group(layout)
    reset_live(layout)
    whole_process.sanity_check(layout, peers, log)
    data["message_texts"] = {locale: whole_process.message_check(layout, messages, locale, log)
                             for locale in whole_process.MESSAGE_LOCALES}
    # Which runs load Qt Core, in runs of their own under the Qt audit (after
    # checking that it counts a run known to load Qt).
    data["qt_census"] = qt_census.message_census(
        layout, {name: c for name, c in messages.items() if name != whole_process.TRUE},
        whole_process.MESSAGE_LOCALES, lambda locale: whole_process.message_env(layout, locale),
        whole_process.MESSAGE_STATUS, peers["vlm_add"], log)

    def verify_s10k(runs):
        for metric in ("s10k", "s10kq", "s10kd"):
            records, problems = check_vlm_store(layout.vlm_base(metric))
            if problems or records != PREFILL + runs:
                raise RuntimeError(f"{metric} store after a round: {records} records, {problems}")

    data["load_peers"] = load_average()
    pooled = whole_process.run_rounds(layout, peers, args.rounds, args.runs, args.warmup, "peers", log,
                                      verify_s10k)
    data["peers"] = whole_process.summarise(pooled, whole_process.TRUE)
    data["peers_argv"] = pooled["_argv"]
    data["peers_rss"] = whole_process.peak_rss(layout, peers, args.rss_samples, log)
    data["peers_commands"] = peers
    # Where a successful add's cost goes beside /bin/true, in untimed runs.
    data["breakdown"] = breakdown.measure(
        layout, breakdown.group(layout, messages[whole_process.MESSAGE_ADD]),
        lambda name: (whole_process.message_env(layout, "C.UTF-8") if name == "vlm_add, message"
                      else layout.env()), reset_live, min(args.rss_samples, 10), log)

    run_scale(layout, args, data, before)

    startup = whole_process.startup_group(layout)
    pooled = whole_process.run_rounds(layout, startup, max(1, args.rounds // 2), args.runs, args.warmup,
                                      "startup", log)
    data["startup"] = whole_process.summarise(pooled, whole_process.TRUE)
    data["startup_argv"] = pooled["_argv"]
    data["startup_commands"] = startup

    # The message runs, in each locale: no store is written, so no check of
    # it; the programs must end with status 1 every time.
    data["load_messages"] = load_average()
    data["messages"], data["messages_argv"], data["messages_rss"], data["messages_true"] = {}, {}, {}, {}
    data["messages_commands"] = messages
    for locale in whole_process.MESSAGE_LOCALES:
        env = whole_process.message_env(layout, locale)
        tag = "messages_" + locale.split(".")[0]
        pooled = whole_process.run_rounds(layout, messages, args.rounds, args.runs, args.warmup, tag, log,
                                          env=env, status=whole_process.message_status(messages))
        data["messages"][locale] = whole_process.summarise(pooled, whole_process.MESSAGE_LINKED)
        data["messages_true"][locale] = whole_process.summarise(pooled, whole_process.TRUE)
        data["messages_argv"][locale] = pooled["_argv"]
        data["messages_rss"][locale] = whole_process.peak_rss(layout, messages, args.rss_samples, log, env=env,
                                                              status=whole_process.message_status(messages))

    names = whole_process.names_group(layout)
    whole_process.sanity_check(layout, names, log)
    pooled = whole_process.run_rounds(layout, names, args.rounds, args.runs, args.warmup, "names", log)
    data["names"] = whole_process.summarise(pooled, "vlm_add, known key")
    data["names_argv"] = pooled["_argv"]
    data["names_commands"] = names

    data["load_contention"] = load_average()
    data["contention"] = contention.run_all(layout, [1, 4, 16], args.adds, args.contention_reps, log)
    # One more vlm_add run of each writer count, untimed, under the Qt audit.
    data["contention_census"] = contention.census(layout, [1, 4, 16], args.adds, log)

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

    if args.ship:
        data["ship"] = run_ship(layout, args, data)

    data["load_end"] = load_average()
    data["duration_s"] = time.monotonic() - started
    with open(results_name, "w") as f:
        json.dump(data, f, indent=1, default=str)
    report.write(args.out, data)
    log(f"wrote {args.out} in {data['duration_s']:.0f} s")


def run_ship(layout, args, data):
    """The ship runs (bench/ship.py), with what their section of the report
    says of when and where they ran."""
    log("vlm_dump --ship")
    figures = ship.run_ship(layout, args.ship_repeat, args.ship_increments, args.ship_new, args.quick, log)
    figures.update({"quick": args.quick, "date": time.strftime("%Y-%m-%d %H:%M %Z"), "commit": data["commit"],
                    "commit_subject": data["commit_subject"], "machine": data["machine"],
                    "load_before_wait": data["load_before_wait"], "wait_load": args.wait_load,
                    "wait_max": args.wait_max, "load_wait_end": data["load_start"],
                    "dump_commit": git(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "log", "-1",
                                       "--format=%h (%s)", "--", "dump/ship/")})
    return figures


def run_scale(layout, args, data, before):
    """The scale runs: the known-key add at each size through a trusted key
    table (and the earlier build's, when given) beside /bin/true, their peak
    RSS and system calls, then the add that rebuilds a lost table at
    1,000,000 keys. Fills data's scale_* and rebuild_* figures."""
    scale = whole_process.scale_group(layout, before)
    env = layout.scale_env()
    reset_scale(layout)
    whole_process.sanity_check(layout, scale, log, env=env)
    tables = {metric: key_table_state(layout.vlm_base(metric, layout.scale)) for metric in SCALE_STORES}

    def verify_scale(runs):
        # Every store holds what was added, and kept its key table: the same
        # file (never rebuilt in the round) and trusted after the last add.
        for metric, (keys, records) in SCALE_STORES.items():
            base = layout.vlm_base(metric, layout.scale)
            found, problems = check_vlm_store(base)
            # With --before, vlm_add adds to the compared sizes through env too.
            adders = 2 if before and metric in BEFORE_STORES.values() else 1
            if problems or found != records + 1 + adders * runs:
                raise RuntimeError(f"{metric} store after a round: {found} records, {problems}")
            state = key_table_state(base)
            if state is None or state[0] != tables[metric][0] or not table_trusted(state):
                raise RuntimeError(f"{metric}: the key table was rebuilt or is not trusted after a round: {state}")
        for metric, source in BEFORE_STORES.items() if before else ():
            found, problems = check_vlm_store(layout.vlm_base(metric, layout.scale))
            if problems or found != SCALE_STORES[source][1] + runs:
                raise RuntimeError(f"{metric} store after a round: {found} records, {problems}")

    data["load_scale"] = load_average()
    pooled = whole_process.run_rounds(layout, scale, args.rounds, args.runs, args.warmup, "scale", log,
                                      verify_scale, env=env, reset=reset_scale)
    data["scale"] = whole_process.summarise(pooled, whole_process.TRUE)
    data["scale_argv"] = pooled["_argv"]
    data["scale_rss"] = whole_process.peak_rss(layout, scale, args.rss_samples, log, env=env, reset=reset_scale,
                                               settle=True)
    data["scale_commands"] = scale
    # One more add of each size, steady, counted by strace.
    data["scale_syscalls"] = {}
    for name, command in scale.items():
        if name != whole_process.TRUE:
            data["scale_syscalls"][name] = whole_process.syscall_counts(layout, command, env)
    for metric in SCALE_STORES:
        if not table_trusted(key_table_state(layout.vlm_base(metric, layout.scale))):
            raise RuntimeError(f"{metric}: the key table is not trusted after the scale runs")

    # The first add after the 1,000,000-key table is lost: it reads the
    # whole index and writes the table afresh. Its rounds remove the table
    # before every run; sync afterwards, so that the tables written are not
    # flushed during the runs that follow.
    rebuild = whole_process.rebuild_group(layout)
    table = layout.vlm_base(whole_process.REBUILD_METRIC, layout.scale) + ".keys"
    inode = key_table_state(layout.vlm_base(whole_process.REBUILD_METRIC, layout.scale))[0]
    data["load_rebuild"] = load_average()
    pooled = whole_process.run_rounds(layout, rebuild, 2, args.rebuild_runs, 1, "rebuild", log, env=env,
                                      reset=reset_scale, prepare=whole_process.rebuild_prepare(layout))
    # The table was removed before every run (/bin/true's too, so it may be
    # missing now): one more add makes it again, a new file, trusted.
    whole_process.sanity_check(layout, {whole_process.REBUILD: rebuild[whole_process.REBUILD]}, log, env=env)
    state = key_table_state(layout.vlm_base(whole_process.REBUILD_METRIC, layout.scale))
    if state is None or state[0] == inode or not table_trusted(state):
        raise RuntimeError(f"the add after the rebuild runs did not leave a new trusted table: {state}")
    data["rebuild"] = whole_process.summarise(pooled, whole_process.TRUE)
    data["rebuild_argv"] = pooled["_argv"]
    data["rebuild_commands"] = rebuild
    data["rebuild_settings"] = {"rounds": 2, "runs": args.rebuild_runs, "warmup": 1}
    data["rebuild_table_bytes"] = os.path.getsize(table)

    def lose_table():
        if os.path.exists(table):
            os.remove(table)

    data["rebuild_rss"] = whole_process.peak_rss(layout, {whole_process.REBUILD: rebuild[whole_process.REBUILD]},
                                                 min(args.rss_samples, 5), log, env=env, reset=reset_scale,
                                                 before_each=lose_table)
    os.sync()


if __name__ == "__main__":
    main()

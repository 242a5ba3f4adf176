"""The ship runs: vlm_dump --ship of a 1,000,000-record store to a
Prometheus (remote write) and an InfluxDB (/write) of their own, beside each
engine's own bulk path for the same points (promtool's backfill of
vlm_dump --openmetrics, influx -import of vlm_dump --influx --precision=ms),
then the ship of 1,000 new records on that store and on a 10,000-record one.

Every whole ship and every bulk import goes to a fresh engine (or a fresh
block directory) and is checked afterwards: the engine must hold every
point. The wall times are the min and the median of the repetitions, so
that a build of another user running at the same moment shows in the
median rather than in the figure compared; each run's CPU time (user +
system, from wait4) is given too, as the load hardly changes it."""

import os
import re
import shutil
import subprocess
import time

from benchlib import load_average, median, run
from engines import DATABASE, Engine, find_program
from stores import TARGET, USER

ENGINES = ("prometheus", "influxdb")
BIG, SMALL = "ship1m", "ship10k"  # the metrics of the two stores
COUNT = 3                         # values per record
KEYS = 1000                       # files of each store
SAME_SECOND_EVERY = 10            # every 10th record: a second measure of a file in the same second
IMPORT_DATABASE = "bench_import"  # where influx -import writes
LARGE_BATCH = 20000               # --batch of the whole ships beside the default one
DEFAULT_BATCH = {"prometheus": 2000, "influxdb": 5000}  # vlm_dump's own, as its manual page gives them


def store_sizes(quick):
    return {BIG: 100_000 if quick else 1_000_000, SMALL: 10_000}


class Paths:
    """Where the ship runs keep their files: all under BUILD/bench-work/ship."""

    def __init__(self, layout):
        self.layout = layout
        self.rel = os.path.join(layout.work_rel, "ship")
        self.top = os.path.join(layout.build, self.rel)
        self.pristine = os.path.join(self.top, "pristine")
        self.root = os.path.join(self.top, "root")      # the stores shipped (copies of pristine/)
        self.state = os.path.join(self.top, "state")    # the cursors of the current engine
        self.engine = os.path.join(self.top, "engine")  # the current engine's files

    def base(self, metric, where=None):
        return os.path.join(where or self.root, f"{metric}.{USER}.{COUNT}")

    def env(self):
        env = self.layout.env()
        env["OBRAN_VLM_ROOT"] = self.root
        return env


def _measured(argv, env, cwd):
    """Runs argv (a vlm_bench_peak_rss command of one run) and returns
    (wall seconds, CPU seconds of it and its children, its output)."""
    started = time.monotonic()
    process = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = process.stdout.read()
    err = process.stderr.read()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} failed ({process.returncode}): {err.decode(errors='replace')}")
    return wall, usage.ru_utime + usage.ru_stime, out.decode()


def _ship_argv(paths, metric, engine, more=()):
    return ["stage/bin/vlm_dump", f"-metric={metric}", f"--ship={engine.url}", f"--to={engine.kind}",
            f"--state={paths.state}", "--quiet", *more]


def _ship(paths, metric, engine, more=()):
    """One timed ship of metric's new records: {wall_s, cpu_s, rss_kib,
    engine_cpu_s} (the last: what the engine spent meanwhile)."""
    argv = [paths.layout.peak_rss, "1"] + _ship_argv(paths, metric, engine, more)
    engine_before = engine.cpu_s()
    wall, cpu, out = _measured(argv, paths.env(), paths.layout.build)
    engine_after = engine.cpu_s()
    return {"wall_s": wall, "cpu_s": cpu, "rss_kib": int(out.split()[0]),
            "engine_cpu_s": engine_after - engine_before if engine_before is not None and engine_after else None}


def _held(engine, metric, database=None):
    """The points of metric the engine holds."""
    if engine.kind == "prometheus":
        # Long enough a look back to reach the store's first record.
        return int(engine.number(f'sum(count_over_time({metric}{{user="{USER}"}}[400d]))', at=time.time() + 60))
    return int(engine.number(f'SELECT count(*) FROM "{metric}"', database=database))


def _points(engine_kind, records):
    # Prometheus takes a sample per value; InfluxDB a line per record, with a
    # field per value: both are counted per value here.
    return records * COUNT


def _check_held(engine, metric, records, what, database=None):
    held = _held(engine, metric, database)
    if held != _points(engine.kind, records):
        raise RuntimeError(f"{engine.kind} holds {held} points of {metric} after {what}, "
                           f"not {_points(engine.kind, records)}")


def _add_records(paths, metric, n, first):
    """n records added by vlm_add, one process each (untimed), over the
    stores' files: src/file_<first>.c onwards."""
    env = paths.env()
    for i in range(first, first + n):
        subprocess.run([paths.layout.vlm_add, f"-metric={metric}", f"-file=src/file_{i % KEYS}.c",
                        str(i % 997), str(i % 89), str(i)], cwd=paths.layout.build, env=env, check=True)


def _records(paths, metric):
    return os.path.getsize(paths.base(metric) + ".vlm") // (8 + 8 * COUNT)


def _fresh_copy(paths, metric):
    """Puts metric's store back as written (a new file), cursors removed."""
    os.makedirs(paths.root, exist_ok=True)
    for ending in (".idx", ".vlm"):
        shutil.copyfile(paths.base(metric, paths.pristine) + ending, paths.base(metric) + ending)
    for ending in (".keys", ".names"):
        if os.path.exists(paths.base(metric) + ending):
            os.remove(paths.base(metric) + ending)


def _fresh_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path, mode=0o700)


def _read_bytes(paths, metric, engine):
    """Bytes that one ship (untimed, under strace) read from the store's
    database, and its system calls on it: {bytes, reads}."""
    trace = os.path.join(paths.top, "strace.txt")
    run(["strace", "-f", "-qq", "-e", "trace=openat,read,pread64,close", "-o", trace]
        + _ship_argv(paths, metric, engine), cwd=paths.layout.build, env=paths.env())
    db = paths.base(metric) + ".vlm"
    opened = set()
    total = reads = 0
    with open(trace, errors="replace") as f:
        for line in f:
            m = re.match(r"(\d+)\s+openat\(\w+, \"([^\"]*)\".* = (\d+)$", line)
            if m:
                if m.group(2) == db:
                    opened.add((m.group(1), m.group(3)))
                continue
            m = re.match(r"(\d+)\s+close\((\d+)\)", line)
            if m:
                opened.discard((m.group(1), m.group(2)))
                continue
            m = re.match(r"(\d+)\s+(?:read|pread64)\((\d+),.* = (\d+)$", line)
            if m and (m.group(1), m.group(2)) in opened:
                total += int(m.group(3))
                reads += 1
    return {"bytes": total, "reads": reads}


def _bulk_prometheus(paths, records, log):
    """vlm_dump --openmetrics into a file, then promtool's backfill of it into
    fresh blocks: {export_s, export_cpu_s, wall_s, cpu_s, file_bytes, samples}."""
    text = os.path.join(paths.top, "points.om")
    blocks = os.path.join(paths.engine, "blocks")
    _fresh_dir(paths.engine)
    out = {}
    with open(text, "wb") as f:
        started = time.monotonic()
        process = subprocess.Popen(["stage/bin/vlm_dump", f"-metric={BIG}", "--openmetrics"], cwd=paths.layout.build,
                                   env=paths.env(), stdout=f, stderr=subprocess.PIPE)
        err = process.stderr.read()
        _, status, usage = os.wait4(process.pid, 0)
        if status != 0:
            raise RuntimeError(f"vlm_dump --openmetrics failed: {err.decode(errors='replace')}")
        out["export_s"], out["export_cpu_s"] = time.monotonic() - started, usage.ru_utime + usage.ru_stime
    out["file_bytes"] = os.path.getsize(text)
    argv = [paths.layout.peak_rss, "1", "promtool", "tsdb", "create-blocks-from", "openmetrics", text, blocks]
    out["wall_s"], out["cpu_s"], rss = _measured(argv, paths.env(), paths.layout.build)
    out["rss_kib"] = int(rss.split()[0])
    # promtool tsdb list: one line per block, its sample count in the fifth column.
    listing = run(["promtool", "tsdb", "list", blocks])
    out["samples"] = sum(int(line.split()[4]) for line in listing.splitlines()[1:] if line.strip())
    if out["samples"] != _points("prometheus", records):
        raise RuntimeError(f"promtool made blocks of {out['samples']} samples, not {_points('prometheus', records)}")
    os.remove(text)
    return out


def _bulk_influxdb(paths, records, log):
    """vlm_dump --influx --precision=ms into a file in influx -import's format,
    then influx -import of it into a fresh influxd: {export_s, export_cpu_s,
    wall_s, cpu_s, file_bytes, engine_rss_kib}."""
    text = os.path.join(paths.top, "points.influx")
    _fresh_dir(paths.engine)
    out = {}
    with open(text, "wb") as f:
        f.write(f"# DDL\nCREATE DATABASE {IMPORT_DATABASE}\n# DML\n# CONTEXT-DATABASE: {IMPORT_DATABASE}\n".encode())
        f.flush()
        started = time.monotonic()
        process = subprocess.Popen(["stage/bin/vlm_dump", f"-metric={BIG}", "--influx", "--precision=ms"],
                                   cwd=paths.layout.build, env=paths.env(), stdout=f, stderr=subprocess.PIPE)
        err = process.stderr.read()
        _, status, usage = os.wait4(process.pid, 0)
        if status != 0:
            raise RuntimeError(f"vlm_dump --influx failed: {err.decode(errors='replace')}")
        out["export_s"], out["export_cpu_s"] = time.monotonic() - started, usage.ru_utime + usage.ru_stime
    out["file_bytes"] = os.path.getsize(text)
    with Engine("influxdb", paths.engine) as engine:
        argv = ["influx", "-host", "127.0.0.1", "-port", str(engine.port), "-import", f"-path={text}",
                "-precision=ms"]
        engine_before = engine.cpu_s()
        out["wall_s"], out["cpu_s"], _ = _measured(argv, paths.env(), paths.layout.build)
        out["engine_cpu_s"] = engine.cpu_s() - engine_before
        _check_held(engine, BIG, records, "influx -import", database=IMPORT_DATABASE)
        out["engine_rss_kib"] = engine.peak_rss_kib()
    os.remove(text)
    return out


def run_ship(layout, repeat, increments, new_records, quick, log):
    """The ship runs for both engines; returns their figures and commands."""
    for program in ("prometheus", "promtool", "influxd", "influx", "strace"):
        if find_program(program) is None:
            raise RuntimeError(f"the ship runs need {program} (scripts/bench --only ship installs it)")
    paths = Paths(layout)
    _fresh_dir(paths.top)
    os.makedirs(paths.pristine)
    sizes = store_sizes(quick)
    now = int(time.time())
    data = {"sizes": sizes, "count": COUNT, "keys": KEYS, "same_second_every": SAME_SECOND_EVERY,
            "large_batch": LARGE_BATCH, "default_batch": DEFAULT_BATCH,
            "repeat": repeat, "increments": increments, "new_records": new_records, "commands": [],
            "engines": {}, "load": {"start": load_average()}}
    for metric, records in sizes.items():
        # Each store ends an hour ago: the records added later come after it.
        seconds = records - max(0, records - KEYS) // SAME_SECOND_EVERY
        first = now - 3600 - seconds
        argv = [layout.make_store, paths.base(metric, os.path.join(paths.rel, "pristine")), str(COUNT), str(KEYS),
                str(records), TARGET, str(first), str(SAME_SECOND_EVERY)]
        log(f"ship: store {metric}, {records} records")
        run(argv, cwd=layout.build)
        env = paths.env()
        env["OBRAN_VLM_ROOT"] = paths.pristine
        checked = run(["stage/bin/vlm_dump", f"-metric={metric}", "--check"], cwd=layout.build, env=env)
        if "sound" not in checked:
            raise RuntimeError(f"the store {metric} as written: {checked}")
        data["commands"].append(" ".join(argv[:-2] + ["NOW-3600-SPAN", argv[-1]]))
    data["store_bytes"] = {m: os.path.getsize(paths.base(m, paths.pristine) + ".vlm") for m in sizes}

    for kind in ENGINES:
        figures = {"whole": [], "whole_large_batch": [], "bulk": [], "increments": {BIG: [], SMALL: []}}
        data["engines"][kind] = figures
        data["load"][kind] = load_average()
        for rep in range(repeat):
            # Beside the default batch, a larger one (capped at 1 MiB a
            # request all the same), each to a fresh engine.
            _fresh_copy(paths, BIG)
            _fresh_dir(paths.state)
            _fresh_dir(paths.engine)
            with Engine(kind, paths.engine) as engine:
                log(f"ship: {kind}, whole store, --batch={LARGE_BATCH}, run {rep + 1} of {repeat}")
                result = _ship(paths, BIG, engine, [f"--batch={LARGE_BATCH}"])
                _check_held(engine, BIG, sizes[BIG], "the whole ship")
                result["engine_rss_kib"] = engine.peak_rss_kib()
                figures["whole_large_batch"].append(result)
            _fresh_copy(paths, BIG)
            _fresh_dir(paths.state)
            _fresh_dir(paths.engine)
            with Engine(kind, paths.engine) as engine:
                log(f"ship: {kind}, whole store, run {rep + 1} of {repeat}")
                result = _ship(paths, BIG, engine)
                _check_held(engine, BIG, sizes[BIG], "the whole ship")
                result["engine_rss_kib"] = engine.peak_rss_kib()
                figures["whole"].append(result)
                if rep < repeat - 1:
                    continue
                # The new records: the large store's on this engine, the small
                # store's on one of its own (Prometheus refuses samples more
                # than an hour older than the newest it holds, and the small
                # store spans hours before the large one's end), shipped whole
                # first; then increments of new_records on both.
                _fresh_copy(paths, SMALL)
                small_dir = paths.engine + "-small"
                _fresh_dir(small_dir)
                with Engine(kind, small_dir) as small_engine:
                    on = {BIG: engine, SMALL: small_engine}
                    figures["small_whole"] = _ship(paths, SMALL, small_engine)
                    _check_held(small_engine, SMALL, sizes[SMALL], "the whole ship")
                    for i in range(increments):
                        log(f"ship: {kind}, {new_records} new records, increment {i + 1} of {increments}")
                        order = (BIG, SMALL) if i % 2 == 0 else (SMALL, BIG)
                        for metric in order:
                            _add_records(paths, metric, new_records, i * new_records)
                        for metric in order:
                            figures["increments"][metric].append(_ship(paths, metric, on[metric]))
                            _check_held(on[metric], metric, _records(paths, metric), f"increment {i + 1}")
                    # One more increment under strace: what the run reads of each store.
                    figures["read"] = {}
                    for metric in (BIG, SMALL):
                        _add_records(paths, metric, new_records, increments * new_records)
                        figures["read"][metric] = _read_bytes(paths, metric, on[metric])
                        _check_held(on[metric], metric, _records(paths, metric), "the traced increment")
                shutil.rmtree(small_dir, ignore_errors=True)
                figures["increment_argv"] = " ".join(_ship_argv(paths, "METRIC", engine)).replace(
                    paths.top, "$SHIP").replace(f":{engine.port}/", ":PORT/")
        for rep in range(repeat):
            log(f"ship: {kind}, the engine's own bulk path, run {rep + 1} of {repeat}")
            _fresh_copy(paths, BIG)
            figures["bulk"].append((_bulk_prometheus if kind == "prometheus" else _bulk_influxdb)(paths, sizes[BIG], log))
    data["load"]["end"] = load_average()
    data["record_bytes"] = 8 + 8 * COUNT
    return data


def summary(values, key):
    """(min, median) of key over a list of figures."""
    xs = [v[key] for v in values]
    return min(xs), median(xs)

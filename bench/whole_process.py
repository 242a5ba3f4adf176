"""Whole-process runs: one measure added per process (or, in the message
runs, one message printed), timed by hyperfine in several rounds (the order
of the commands rotates from round to round, and every round starts from the
pristine files), then the peak RSS of each command."""

import json
import os
import shlex
import shutil
import statistics

from benchlib import median, run, run_once
from stores import KEYS_ENDING, TARGET, reset_live

INSERT = "INSERT INTO measures VALUES(strftime('%s','now'),'src/target.c',17)"
TRUE = "/bin/true"      # the reference: a process that starts and ends
QT_LINKED = "bench/vlm_bench_add_qt_linked"
# vlm_add linked dynamically against the C library, as before it was linked
# statically: what the static link saves (bench/CMakeLists.txt).
DYNAMIC_ADD = "vlm_add, linked dynamically"
DYNAMIC_ADD_PROGRAM = "bench/vlm_bench_add_dynamic"
BAD_VALUE = "abc"      # not a number: vlm_add prints a message and ends with status 1
MESSAGE_STATUS = 1
MESSAGE_LOCALES = ("C.UTF-8", "fr_FR.UTF-8")


def peer_group(layout):
    """name -> command line: /bin/true, vlm_add and the Qt-linked program on
    10,000-record stores of 100 keys, the floor program of earlier runs, and
    the peers on their 10,000-measure files."""
    csv = layout.csv()
    return {
        TRUE: TRUE,
        "vlm_add": f"{layout.vlm_add} -metric=s10k -file={TARGET} 17",
        "Qt-linked vlm_add": f"{QT_LINKED} -metric=s10kq -file={TARGET} 17",
        DYNAMIC_ADD: f"{DYNAMIC_ADD_PROGRAM} -metric=s10kd -file={TARGET} 17",
        "floor": layout.floor,
        "rrdtool update": f"rrdtool update {layout.rrd()} N:17",
        "sqlite3 insert": f"sqlite3 {layout.sqlite()} \"{INSERT}\"",
        "sqlite3 insert, WAL": f"sqlite3 {layout.sqlite_wal()} \"{INSERT}\"",
        "flock + sh append": f"flock {csv} /bin/sh -c \"echo 1700000000,{TARGET},17 >> {csv}\"",
    }


SCALE_SIZES = ((100, "k100", "100 keys / 10,000 records"), (100000, "k100000", "100,000 keys"),
               (1000000, "k1000000", "1,000,000 keys"))
BEFORE_SIZES = (("b100", "100 keys / 10,000 records"), ("b1000000", "1,000,000 keys"))
SCALE_ADD = "vlm_add, "             # + the size: a known-key add through a trusted key table
SCALE_BEFORE = "env + index scan (before), "  # + the size: the add before the key table, through env
SCALE_ENV_ADD = "env + vlm_add, "   # + the size: vlm_add through env, to compare with it
REBUILD = "vlm_add, 1,000,000 keys, table lost (rebuild)"
REBUILD_METRIC = "k1000000"


def scale_group(layout, before_add=None):
    """name -> command line: /bin/true and vlm_add adding to a known key (the
    last of the index) of stores of 100 to 1,000,000 keys in scale/; with
    before_add, that program (the add before the key table, which scans the
    index) on copies of the smallest and largest."""
    group = {TRUE: TRUE}
    for _, metric, size in SCALE_SIZES:
        group[SCALE_ADD + size] = f"{layout.vlm_add} -metric={metric} -file={TARGET} 17"
    if before_add:
        # Each program wants its own installation in KESTALDIR (another's
        # translations make it load Qt to check them): both sides of the
        # comparison start through env, which sets it.
        before_stage = os.path.dirname(os.path.dirname(before_add))
        stage = os.path.join(layout.build, "stage")
        for metric, size in BEFORE_SIZES:
            group[SCALE_ENV_ADD + size] = (f"env KESTALDIR={stage} {layout.vlm_add} -metric=k{metric[1:]} "
                                           f"-file={TARGET} 17")
            group[SCALE_BEFORE + size] = f"env KESTALDIR={before_stage} {before_add} -metric={metric} -file={TARGET} 17"
    return group


KEY_TRUST_METRIC = "k100"  # the store of the whole trusted add beside the key trust check


def key_trust_group(layout):
    """name -> command line: /bin/true and the known-key add through a
    trusted key table of the 100-key scale store, as scale_group names it."""
    size = next(size for _, metric, size in SCALE_SIZES if metric == KEY_TRUST_METRIC)
    return {TRUE: TRUE, SCALE_ADD + size: f"{layout.vlm_add} -metric={KEY_TRUST_METRIC} -file={TARGET} 17"}


def rebuild_group(layout):
    """name -> command line: /bin/true and the first add after the key table
    of the 1,000,000-key store is lost, which rebuilds it."""
    return {TRUE: TRUE, REBUILD: f"{layout.vlm_add} -metric={REBUILD_METRIC} -file={TARGET} 17"}


def rebuild_prepare(layout):
    """The command run before each timed run of the rebuild group: removes
    the key table (relative to the build directory, like the commands)."""
    return f"rm -f {layout.vlm_base(REBUILD_METRIC, layout.scale_rel)}{KEYS_ENDING}"


MESSAGE_ADD = "vlm_add, message"
MESSAGE_LINKED = "Qt-linked vlm_add, message"


def message_group(layout):
    """name -> command line: a run that prints a message (an invalid value:
    status 1, one line on the standard error stream), by vlm_add (without Qt
    in the shipped languages in UTF-8 codesets) and by the Qt-linked
    program, with /bin/true in the same rounds."""
    return {
        TRUE: TRUE,
        MESSAGE_ADD: f"{layout.vlm_add} -metric=s10k -file={TARGET} {BAD_VALUE}",
        MESSAGE_LINKED: f"{QT_LINKED} -metric=s10k -file={TARGET} {BAD_VALUE}",
    }


def message_status(group):
    """name -> the status each command of the message group ends with."""
    return {name: 0 if name == TRUE else MESSAGE_STATUS for name in group}


def message_env(layout, locale):
    env = layout.env()
    env["LC_ALL"] = locale
    return env


def names_group(layout):
    """name -> command line: vlm_add adding to a known key of the
    10,000-record store, without and with a names catalogue beside it."""
    return {
        "vlm_add, known key": f"{layout.vlm_add} -metric=s10k -file={TARGET} 17",
        "vlm_add, known key, names catalogue": f"{layout.vlm_add} -metric=s10kn -file={TARGET} 17",
    }


def startup_group(layout):
    """name -> command line: /bin/true, then the steps of the Qt start-up that
    vlm_add made before its Qt was loaded on demand (the floor program), the
    Qt-linked program and vlm_add."""
    return {
        TRUE: TRUE,
        "C++ program doing nothing, linked statically": "bench/vlm_bench_startup_static",
        "C++ program doing nothing": "bench/vlm_bench_startup_bare",
        "linked with Qt Core": "bench/vlm_bench_startup_qtlinked",
        "+ QCoreApplication": "bench/vlm_bench_startup_app",
        "+ translator (floor)": layout.floor,
        "Qt-linked vlm_add": f"{QT_LINKED} -metric=s10kq -file={TARGET} 17",
        "vlm_add": f"{layout.vlm_add} -metric=s10k -file={TARGET} 17",
    }


def hyperfine_argv(group, order, runs, warmup, json_path, ignore_failure=False, prepare=None):
    argv = ["hyperfine", "-N", "--style", "basic", "--warmup", str(warmup), "--runs", str(runs),
            "--export-json", json_path]
    if ignore_failure:
        argv.append("--ignore-failure")
    if prepare:
        argv += ["--prepare", prepare]
    for name in order:
        argv += ["--command-name", name]
    return argv + [group[name] for name in order]


def sanity_check(layout, group, log, env=None):
    """Runs every command once: each must end with status 0 and write nothing
    to the standard error stream (for vlm_add: no repair, no warning)."""
    for name, command in group.items():
        status, err = run_once(shlex.split(command), layout.build, env or layout.env())
        if status != 0 or err:
            raise RuntimeError(f"{name}: status {status}, standard error {err!r}")
        log(f"checked: {name}")


def message_check(layout, group, locale, log):
    """Runs every command of the message group once in locale: each must end
    with status 1 and write the same bytes, a message, to the standard error
    stream. Returns that text."""
    outputs = {}
    for name, command in group.items():
        if name == TRUE:
            continue
        status, err = run_once(shlex.split(command), layout.build, message_env(layout, locale))
        if status != MESSAGE_STATUS or not err:
            raise RuntimeError(f"{name} in {locale}: status {status}, standard error {err!r}")
        outputs[name] = err
    if len(set(outputs.values())) != 1:
        raise RuntimeError(f"the message runs in {locale} print different texts: {outputs!r}")
    text = next(iter(outputs.values()))
    log(f"checked: message in {locale}, the same from both programs: {text.strip()!r}")
    return text


def _status_of(status, name):
    """The status name's runs end with: status itself, or status[name]."""
    return status[name] if isinstance(status, dict) else status


def run_rounds(layout, group, rounds, runs, warmup, tag, log, verify=None, env=None, status=0, reset=reset_live,
               prepare=None):
    """Returns {name: {"times": [...], "user": [...], "system": [...],
    "round_medians": [...]}, "_argv": [an example hyperfine command line]}.
    reset(layout) puts the files back before each round. verify, when given,
    is called after each round with the number of runs each command made
    (warm-up included), to check what they stored. env replaces the layout's
    environment; every run must end with status (a number, or name -> number);
    prepare, when given, runs before each run (hyperfine's --prepare)."""
    names = list(group)
    pooled = {n: {"times": [], "user": [], "system": [], "round_medians": []} for n in names}
    example = None
    for r in range(rounds):
        reset(layout)
        order = names[r % len(names):] + names[:r % len(names)]
        json_path = os.path.join(layout.work_rel, f"{tag}_round{r}.json")
        argv = hyperfine_argv(group, order, runs, warmup, json_path,
                              ignore_failure=any(_status_of(status, n) != 0 for n in names), prepare=prepare)
        if example is None:
            example = argv
        log(f"{tag}: round {r + 1}/{rounds}")
        with open(os.path.join(layout.work, f"{tag}_round{r}.log"), "w") as out:
            out.write(run(argv, cwd=layout.build, env=env or layout.env()))
        with open(os.path.join(layout.build, json_path)) as f:
            results = json.load(f)["results"]
        for result in results:
            p = pooled[result["command"]]
            expected = _status_of(status, result["command"])
            if any(code != expected for code in result.get("exit_codes", [])):
                raise RuntimeError(f"{result['command']} did not end with status {expected} in the timed runs")
            p["times"] += result["times"]
            p["user"].append(result["user"])
            p["system"].append(result["system"])
            p["round_medians"].append(result["median"])
        if verify is not None:
            verify(warmup + runs)
    pooled["_argv"] = example
    return pooled


def peak_rss(layout, group, samples, log, env=None, status=0, reset=reset_live, settle=False, before_each=None):
    """name -> (median, largest) peak RSS in KiB over samples runs, measured
    by vlm_bench_peak_rss (a Python launcher would lend the child its own
    high-water mark); every run must end with status (a number, or name ->
    number). reset(layout) puts the
    files back first; with settle, each command runs once unmeasured before
    its samples (the scale stores' first add after a reset reads the index);
    before_each, when given, is called before every sample, each then a run
    of its own."""
    reset(layout)
    out = {}
    for name, command in group.items():
        argv = [layout.peak_rss, f"--status={_status_of(status, name)}"]
        if settle:
            run_once(shlex.split(command), layout.build, env or layout.env())
        if before_each is None:
            text = run(argv + [str(samples)] + shlex.split(command), cwd=layout.build, env=env or layout.env())
        else:
            text = ""
            for _ in range(samples):
                before_each()
                text += run(argv + ["1"] + shlex.split(command), cwd=layout.build, env=env or layout.env())
        values = [int(line) for line in text.split()]
        out[name] = (median(values), max(values))
        log(f"rss: {name}: {median(values)} KiB")
    return out


def syscall_counts(layout, command, env):
    """The system calls of one run of command, counted by strace -c: {name:
    calls}, or None when strace is missing. The run is not timed."""
    if shutil.which("strace") is None:
        return None
    out_name = os.path.join(layout.work, "strace.txt")
    run(["strace", "-f", "-c", "-o", out_name] + shlex.split(command), cwd=layout.build, env=env)
    counts = {}
    with open(out_name) as f:
        for line in f:
            words = line.split()
            # "% time  seconds  usecs/call  calls  [errors]  syscall"
            if len(words) >= 5 and words[0].replace(".", "").isdigit() and words[3].isdigit():
                counts[words[-1]] = int(words[3])
    return counts


def quartiles(values):
    """The three quartiles of values (all equal to the value when only one)."""
    if len(values) < 2:
        return [values[0]] * 3 if values else [float("nan")] * 3
    return statistics.quantiles(values, n=4)


def summarise(pooled, reference):
    """name -> figures in ms, with ratios to the reference command: the ratio
    of pooled medians, and the middle half of the per-round ratios."""
    ref = pooled[reference]
    summary = {}
    for name, p in pooled.items():
        if name.startswith("_"):
            continue
        per_round = [a / b for a, b in zip(p["round_medians"], ref["round_medians"])]
        summary[name] = {
            "median_ms": median(p["times"]) * 1000,
            "runs": len(p["times"]),
            "cpu_ms": (median(p["user"]) + median(p["system"])) * 1000,
            "user_ms": median(p["user"]) * 1000,
            "system_ms": median(p["system"]) * 1000,
            "ratio": median(p["times"]) / median(ref["times"]),
            # the middle half of the per-round ratios
            "round_ratio_low": quartiles(per_round)[0],
            "round_ratio_high": quartiles(per_round)[2],
        }
    return summary

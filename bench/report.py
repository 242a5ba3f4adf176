"""Writes docs/performance.md from the figures gathered by run_bench.py:
every figure beside its target, the tables of each run, the machine, the load
and the exact commands."""

import os
import shlex
import statistics

import baseline
import notes
from dump_figures import dump_figures

MIB = 1024.0  # ru_maxrss is in KiB

# Target ids in the order of the summary table.
TARGET_ROWS = [
    "true_10k", "true_10k_cpu", "rss", "message_qt:C.UTF-8", "message_qt:fr_FR.UTF-8", "message_true:C.UTF-8",
    "message_true:fr_FR.UTF-8", "message_bytes", "throughput16_ratio", "cpu16_ratio", "lost16", "waits16", "qt16",
    "import_time", "import_rss", "import_sqlite", "import_rrd", "json_names", "csv_names", "key_trust",
]

# The micro-benchmarks of the key table's trust check target (run alone by
# run_bench.py --only keys).
KEY_TRUST_BENCHMARKS = "BM_KeyTableTrust|BM_StoreMeasure/100/10000"

# Targets of earlier runs that still mean something, measured as before.
EARLIER_ROWS = ["true_1m", "rss_scale", "before_100", "before_1m", "message:C.UTF-8", "message:fr_FR.UTF-8",
                "rrdtool", "sqlite3", "sqlite3_wal", "throughput16", "cpu16", "store_1m", "names"]

# What the last column says of a target with no goal, or not measured.
REPORTED = "reported"
NOT_MEASURED = "not measured"

TRUE = "/bin/true"
MESSAGE_ADD = "vlm_add, message"
MESSAGE_LINKED = "Qt-linked vlm_add, message"


def _fmt_ratio(x):
    return f"{x:.2f}x"


def _message_targets(d):
    """The message runs' targets: no Qt loaded (from the Qt census), the
    ratio to /bin/true in the same rounds, the same bytes as the Qt-linked
    program."""
    out = {}
    census = d.get("qt_census")
    for locale, group in d["messages"].items():
        if census is not None:
            n = census["messages"][locale][MESSAGE_ADD]
            linked = census["messages"][locale][MESSAGE_LINKED]
            out["message_qt:" + locale] = (
                f"a run that prints a message, LC_ALL={locale}: processes that loaded Qt Core",
                f"{n} (the Qt-linked vlm_add: {linked}; one run each under the Qt audit)", "0", n == 0, n)
        to_true = d.get("messages_true", {}).get(locale)
        if to_true is not None:
            lazy, linked = to_true[MESSAGE_ADD], to_true[MESSAGE_LINKED]
            out["message_true:" + locale] = (
                f"the same run, LC_ALL={locale}: vlm_add / `/bin/true` (the Qt-linked vlm_add / `/bin/true`)",
                f"{_fmt_ratio(lazy['ratio'])} ({_fmt_ratio(linked['ratio'])}; {lazy['median_ms']:.2f}, "
                f"{linked['median_ms']:.2f} and {to_true[TRUE]['median_ms']:.2f} ms; CPU {lazy['cpu_ms']:.2f}, "
                f"{linked['cpu_ms']:.2f} and {to_true[TRUE]['cpu_ms']:.2f} ms)", "no goal", REPORTED, lazy["ratio"])
    texts = d.get("message_texts", {})
    if texts:
        out["message_bytes"] = ("the message's bytes: vlm_add's the same as the Qt-linked vlm_add's",
                                "the same in " + " and ".join(f"LC_ALL={locale} ({len(text.encode())} bytes)"
                                                              for locale, text in texts.items())
                                + "; a difference stops the runs", "the same bytes", True, 0)
    return out


def _dump_targets(d):
    """vlm_dump's targets, from the output of bench/dump/run in this run: a
    target whose figures it lacks says so."""
    f = dump_figures(d.get("dump", {}).get("output", ""))
    missing = "not in bench/dump/run's output"
    out = {}
    records = f"{f['import_records'][0]:,.0f} records" if "import_records" in f else "1,000,000 records"
    if "import_file" in f:
        wall, _, peak = f["import_file"]
        out["import_time"] = (f"`vlm_dump --import=FILE`, {records}, wall (best of its runs)", f"{wall:.2f} s",
                              "<= 2 s", wall <= 2.0, wall)
        out["import_rss"] = (f"`vlm_dump --import=FILE`, {records}, peak RSS", f"{peak / MIB:.1f} MiB",
                             "<= 64 MiB", peak <= 64 * MIB, peak)
    else:
        out["import_time"] = ("`vlm_dump --import=FILE`, wall", missing, "<= 2 s", NOT_MEASURED, None)
        out["import_rss"] = ("`vlm_dump --import=FILE`, peak RSS", missing, "<= 64 MiB", NOT_MEASURED, None)
    for key, what, goal, test in (
            ("import_sqlite", "`sqlite3 .import` of the same CSV into a table with an index", ">= 5.00x",
             lambda r: r >= 5.0),
            ("import_rrd", "`rrdtool restore` of an RRD dump of as many rows", "> 1.00x", lambda r: r > 1.0)):
        figure = f"{what} / `vlm_dump --import=FILE`, in the same rounds"
        if key in f and "import_vlm" in f:
            (wall, cpu), (vlm_wall, vlm_cpu) = f[key], f["import_vlm"]
            r = wall / vlm_wall
            out[key] = (figure, f"{_fmt_ratio(r)} ({wall:.2f} / {vlm_wall:.2f} s; CPU {cpu:.2f} / {vlm_cpu:.2f} s)",
                        goal, test(r), r)
        else:
            out[key] = (figure, missing, goal, NOT_MEASURED, None)
    for key, what, limit in (("json_names", "`vlm_dump --json` / `--csv`, both with names", 1.5),
                             ("csv_names", "`vlm_dump --csv` with names / without", 1.3)):
        if key in f:
            # Judged on the best wall times of runs that take turns, as the
            # goals were set; the least CPU times are shown beside them.
            best, middle, cpu = f[key]
            out[key] = (what, f"{_fmt_ratio(best)} (best of the runs; median {_fmt_ratio(middle)}, CPU "
                        f"{_fmt_ratio(cpu)})", f"<= {limit:.2f}x, best wall times", best <= limit, best)
        else:
            out[key] = (what, missing, f"<= {limit:.2f}x", NOT_MEASURED, None)
    return out


KEY_TRUST_ADD = "vlm_add, 100 keys / 10,000 records"  # the scale runs' trusted add of that store


def key_trust_target(d):
    """The key table's trust check target from the figures d, or None when
    they lack it: the check's time (the micro-benchmark, the larger of its
    sizes) as a share of a whole trusted add (the scale runs' known-key add
    of the 100-key store, one vlm_add process), with its share of the
    store's work alone in that add (vlm_store_measure in the process)
    beside it."""
    m = d.get("micro", {})
    trust = [name for name in m if name.startswith("BM_KeyTableTrust/")]
    add = d.get("scale", {}).get(KEY_TRUST_ADD)
    store = m.get("BM_StoreMeasure/100/10000")
    if not trust or add is None:
        return None
    worst = max(trust, key=lambda name: m[name])
    share = m[worst] / (add["median_ms"] * 1000)
    beside = f"; of the store's work alone, `BM_StoreMeasure/100/10000` {store:.2f} us: " \
             f"{m[worst] / store * 100:.2f}%" if store else ""
    return ("key table trust check (stamp, length and the index's end keys read) / a trusted add "
            "(vlm_add, known key, 100 keys / 10,000 records, whole process)",
            f"{share * 100:.3f}% ({m[worst]:.3f} us, `{worst}`, / {add['median_ms']:.3f} ms; "
            + ", ".join(f"`{name}` {m[name]:.3f} us" for name in sorted(trust)) + beside + ")",
            "< 1%", share < 0.01, share)


def key_trust_lines(d):
    """The target line of the key trust runs alone (run_bench.py --only keys)."""
    t = key_trust_target(d)
    rows = [] if t is None else [(t[0], t[1], t[2], "met" if t[3] else "**not met**")]
    return [_table(("Figure", "Measured", "Target", ""), rows), "",
            _table(("Command", "Median (ms)", "Ratio to `/bin/true`", "Per-round ratios, middle half", "CPU (ms)"),
                   _ratio_rows(d["scale"])), "",
            "Commands: `" + _command(d["micro_argv"]) + "`; " + " ".join(_hyperfine(d["scale_argv"], d["scale"]))]


def targets(d):
    """id -> (figure, measured text, target text, met, value)."""
    p, s, c, m = d["peers"], d["scale"], d["contention"], d["micro"]
    rss = d["peers_rss"]
    vlm = p["vlm_add"]
    true_ms = p[TRUE]["median_ms"]
    out = {}
    r = vlm["median_ms"] / true_ms
    out["true_10k"] = ("vlm_add / `/bin/true`, successful add, 100 keys / 10,000 records, wall (ratio of medians)",
                       f"{_fmt_ratio(r)} ({vlm['median_ms']:.2f} / {true_ms:.2f} ms; per-round middle half "
                       f"{vlm['round_ratio_low']:.2f} - {vlm['round_ratio_high']:.2f})", "<= 1.15x", r <= 1.15, r)
    r = vlm["cpu_ms"] / p[TRUE]["cpu_ms"]
    out["true_10k_cpu"] = ("vlm_add / `/bin/true`, the same add, CPU time (user + system)",
                           f"{_fmt_ratio(r)} ({vlm['cpu_ms']:.2f} / {p[TRUE]['cpu_ms']:.2f} ms)", "<= 1.15x",
                           r <= 1.15, r)
    mib = rss["vlm_add"][0] / MIB
    out["rss"] = ("peak RSS of vlm_add's successful add, 100 keys / 10,000 records",
                  f"{mib:.2f} MiB (largest of the runs: {rss['vlm_add'][1] / MIB:.2f}; `/bin/true`: "
                  f"{rss[TRUE][0] / MIB:.2f})", "<= 1.5 MiB", mib <= 1.5, mib)
    out.update(_message_targets(d))
    out.update(_dump_targets(d))
    big = s["vlm_add, 1,000,000 keys"]
    r = big["ratio"]
    out["true_1m"] = ("vlm_add / `/bin/true`, known key, 1,000,000 keys, trusted key table",
                      f"{_fmt_ratio(r)} ({big['median_ms']:.2f} / {s[TRUE]['median_ms']:.2f} ms; per-round "
                      f"middle half {big['round_ratio_low']:.2f} - {big['round_ratio_high']:.2f})",
                      "<= 1.30x", r <= 1.30, r)
    scale_rss = {name: v for name, v in d["scale_rss"].items() if name.startswith("vlm_add, ")}
    largest = max(scale_rss, key=lambda name: scale_rss[name][0])
    mib = scale_rss[largest][0] / MIB
    out["rss_scale"] = ("peak RSS of the known-key add, 100 to 1,000,000 keys",
                        f"{mib:.2f} MiB at most (`{largest}`; "
                        + ", ".join(f"{v[0] / MIB:.2f}" for v in scale_rss.values()) + ")",
                        "<= 2 MiB", mib <= 2.0, mib)
    for size, key in (("100 keys / 10,000 records", "before_100"), ("1,000,000 keys", "before_1m")):
        then = s.get("env + index scan (before), " + size)
        if then is None:
            continue
        now = s["env + vlm_add, " + size]
        r = now["median_ms"] / then["median_ms"]
        shown = (f"{_fmt_ratio(r)} ({now['median_ms']:.2f} / {then['median_ms']:.2f} ms; to `/bin/true` "
                 f"{now['ratio']:.2f}x, per-round middle half {now['round_ratio_low']:.2f} - "
                 f"{now['round_ratio_high']:.2f}, before {then['ratio']:.2f}x, "
                 f"{then['round_ratio_low']:.2f} - {then['round_ratio_high']:.2f})")
        if key == "before_100":
            # No worse than before within the run's spread: the add's ratio to
            # /bin/true at most the top of the middle half of the add before's
            # per-round ratios.
            out[key] = (f"vlm_add / the add before the key table (index scan), known key, {size}", shown,
                        "no worse than before, within the spread of its rounds",
                        now["ratio"] <= then["round_ratio_high"], r)
        else:
            out[key] = (f"vlm_add / the add before the key table (index scan), known key, {size}", shown,
                        "<= 1.00x", r <= 1.00, r)
    for locale, group in d["messages"].items():
        lazy, linked = group[MESSAGE_ADD], group[MESSAGE_LINKED]
        r = lazy["ratio"]
        out["message:" + locale] = (f"a run that prints a message, LC_ALL={locale}: vlm_add / Qt-linked vlm_add",
                                    f"{_fmt_ratio(r)} ({lazy['median_ms']:.2f} / {linked['median_ms']:.2f} ms)",
                                    "<= 1.15x", r <= 1.15, r)
    census = d.get("contention_census", {}).get(16) or d.get("contention_census", {}).get("16")
    if census is not None:
        out["qt16"] = ("16 writers: runs that loaded Qt Core (a census run of its own under the Qt audit)",
                       f"{census['qt_loads']} of {census['expected']} runs ({census['waits']} of them waited for "
                       "the lock)", "0", census["qt_loads"] == 0, census["qt_loads"])
    for key, name in (("rrdtool", "rrdtool update"), ("sqlite3", "sqlite3 insert"),
                      ("sqlite3_wal", "sqlite3 insert, WAL")):
        limit = 0.30 if key == "rrdtool" else 0.50
        what = {"rrdtool": "`rrdtool update`", "sqlite3": "`sqlite3` insert, default rollback journal",
                "sqlite3_wal": "`sqlite3` insert, WAL"}[key]
        r = vlm["median_ms"] / p[name]["median_ms"]
        out[key] = (f"vlm_add / {what}", f"{_fmt_ratio(r)} ({vlm['median_ms']:.2f} / {p[name]['median_ms']:.2f} ms)",
                    f"<= {limit:.2f}x", r <= limit, r)
    one, sixteen = c["vlm_add"][0], c["vlm_add"][-1]
    before16 = baseline.CONTENTION[16]
    since = f"before, {baseline.SOURCE['code_commit']}"
    out["lost16"] = ("16 writers: measures lost", f"{sixteen['lost']} of {sixteen['expected']} ({since}: "
                     f"{before16['lost']} of {before16['adds']})", "0",
                     sixteen["lost"] == 0 and not sixteen["problems"], sixteen["lost"])
    out["throughput16"] = ("16 writers: stored adds per second",
                           f"{sixteen['adds_per_s']:.0f} ({since}: {before16['adds_per_s']})",
                           f">= {before16['adds_per_s']} (as before)",
                           sixteen["adds_per_s"] >= before16["adds_per_s"], sixteen["adds_per_s"])
    out["cpu16"] = ("16 writers: CPU time per add",
                    f"{sixteen['cpu_ms_per_add']:.2f} ms ({since}: {before16['cpu_ms_per_add']:.2f} ms)",
                    f"<= {before16['cpu_ms_per_add']:.2f} ms (as before)",
                    sixteen["cpu_ms_per_add"] <= before16["cpu_ms_per_add"], sixteen["cpu_ms_per_add"])

    out["waits16"] = ("16 writers: runs that waited for the lock",
                      f"{sixteen['waits']:.0f} of {sixteen['expected']} (median of the timed runs)",
                      "no goal", REPORTED, sixteen["waits"])
    true1, true16 = c["/bin/true (control)"][0], c["/bin/true (control)"][-1]
    own1, own16 = c["vlm_add, a store per writer (control)"][0], c["vlm_add, a store per writer (control)"][-1]
    r = sixteen["adds_per_s"] / one["adds_per_s"]
    r_before = baseline.RATIOS_16["throughput"]
    out["throughput16_ratio"] = ("16 writers: throughput / 1 writer",
                                 f"{_fmt_ratio(r)} ({sixteen['adds_per_s']:.0f} vs {one['adds_per_s']:.0f} adds/s; "
                                 f"`/bin/true` run the same way: "
                                 f"{_fmt_ratio(true16['adds_per_s'] / true1['adds_per_s'])}, vlm_add with a "
                                 f"store per writer: {_fmt_ratio(own16['adds_per_s'] / own1['adds_per_s'])}; "
                                 f"{since}: {_fmt_ratio(r_before)})", ">= 1.80x", r >= 1.80, r)
    r = sixteen["cpu_ms_per_add"] / one["cpu_ms_per_add"]
    r_before = baseline.RATIOS_16["cpu_per_add"]
    out["cpu16_ratio"] = ("16 writers: CPU time per add / 1 writer",
                          f"{_fmt_ratio(r)} ({sixteen['cpu_ms_per_add']:.2f} vs {one['cpu_ms_per_add']:.2f} ms; "
                          f"`/bin/true` run the same way: "
                          f"{_fmt_ratio(true16['cpu_ms_per_add'] / true1['cpu_ms_per_add'])}, vlm_add with a "
                          f"store per writer: {_fmt_ratio(own16['cpu_ms_per_add'] / own1['cpu_ms_per_add'])}; "
                          f"{since}: {_fmt_ratio(r_before)})", "<= 1.15x", r <= 1.15, r)
    store = m["BM_StoreMeasure/1000000/1000000"] / 1000
    whole = big["median_ms"] - s[TRUE]["median_ms"]
    per_entry = m["BM_IndexScanPerEntry/1000000"] / 1000
    out["store_1m"] = ("store's work at 1,000,000 keys (vlm_store_measure, micro-benchmark), bulk index reads",
                       f"{store:.2f} ms (whole process beyond `/bin/true`: {whole:.2f} ms; a scan with one "
                       f"fread per entry alone: {per_entry:.1f} ms)",
                       "< 5 ms", store < 5.0, store)
    trust = key_trust_target(d)
    if trust is not None:
        out["key_trust"] = trust
    known = d["names"]["vlm_add, known key, names catalogue"]
    r = known["ratio"]
    out["names"] = ("vlm_add, known key, with a names catalogue / without",
                    f"{_fmt_ratio(r)} ({known['median_ms']:.2f} / {d['names']['vlm_add, known key']['median_ms']:.2f} ms)",
                    "<= 1.02x", r <= 1.02, r)
    return out


def breakdown_section(d):
    """The lines of the breakdown: instructions, page faults, system calls
    and the dynamic loader's share of /bin/true, the programs doing nothing
    and vlm_add, from runs of their own."""
    b = d["breakdown"]
    L = []
    add = L.append
    add("### Where a successful add's cost goes")
    add("")
    add("Untimed runs of their own (the machine has no hardware counters to read): instructions are the "
        "total Ir of one run under `valgrind --tool=callgrind`; minor page faults (`ru_minflt` from `wait4`, "
        "`bench/vlm_bench_peak_rss --faults`) and the dynamic loader's figures (`LD_DEBUG=statistics`: cycles "
        "from the loader's start to `main`, of which relocation and loading objects) are medians of "
        "several runs; system calls are counted by `strace -f -c`. vlm_add and the statically linked "
        "program doing nothing start without the dynamic loader (`vlm_add, linked dynamically` is the same "
        "add linked as vlm_add was before); the message run is vlm_add's in `LC_ALL=C.UTF-8`.")
    add("")

    def number(x):
        return "-" if x is None else f"{x:,.0f}"

    rows = []
    for name, f in b.items():
        loader = f.get("loader") or {}
        rows.append((f"`{name}`", number(f["instructions"]), number(f["minor_faults"]),
                     f"{f['rss_kib'] / MIB:.2f}", number(f["syscalls"]), number(loader.get("startup_cycles")),
                     number(loader.get("relocation_cycles")), number(loader.get("load_cycles")),
                     number(loader.get("relocations")), number(loader.get("relative_relocations"))))
    add(_table(("Program", "Instructions", "Minor faults", "Peak RSS (MiB)", "System calls", "Loader cycles",
                "Relocation cycles", "Loading cycles", "Relocations", "Relative relocations"), rows))
    add("")
    if any(f.get("objects") for f in b.values()):
        add("Instructions by object (self cost, `callgrind_annotate --inclusive=no`):")
        add("")
        add(_table(("Program", "Instructions by object"),
                   [(f"`{name}`", ", ".join(f"{obj} {ir:,.0f}" for obj, ir in
                                            sorted(f["objects"].items(), key=lambda item: -item[1]) if ir >= 1000))
                    for name, f in b.items() if f.get("objects")]))
        add("")
    for name in ("vlm_add", "vlm_add, message"):
        top = (b.get(name) or {}).get("top_functions")
        if top:
            add(f"The functions of most instructions in `{name}` (self cost):")
            add("")
            add(_table(("Instructions", "Function", "Object"),
                       [(f"{ir:,.0f}", f"`{function}`", obj) for ir, function, obj in top]))
            add("")
    return L


# The system calls counted in the scale section's table, in this order.
COUNTED_CALLS = ("openat", "pread64", "pwrite64", "read", "write", "fstat", "newfstatat", "statx", "futimens",
                 "utimensat", "fcntl", "flock", "rename", "unlink", "mmap", "total")


def scale_section(d):
    """The lines of the scale section: the known-key add at each size beside
    /bin/true, the add that rebuilds a lost table, and the system calls of
    one add of each size."""
    L = []
    add = L.append
    add("## 2. Scale: a known-key add to stores of 100 to 1,000,000 keys")
    add("")
    add("Each store holds one record per key (the smallest: 100 keys, 10,000 records); the added key is the "
        "last entry of the index. The stores keep their key table (`.keys`) from round to round: it was made "
        "by one add before the runs, each round puts the index and the records back in place (same files), "
        "so the first add of a round reads the index once to check the table's digest (a warm-up run) and "
        "every timed add finds a trusted table. After every round the runs check that each table is the "
        "same file as before the rounds (never rebuilt) and trusted. "
        + ("`env + index scan (before)` is the add before the key table (the build given with "
           "`--before`), which reads the whole index on every add, on copies of the stores of its own, "
           "timed in the same rounds; it wants its own installation in `KESTALDIR`, so it starts through "
           "`env`, and so does `env + vlm_add` beside it: compare those two rows with each other. "
           if d.get("before") else "")
        + "The ratio is to `/bin/true`, measured in the same rounds; peak RSS is the median of the runs' "
        "peaks (largest in brackets).")
    add("")
    rows = []
    rss = d["scale_rss"]
    ref = d["scale"][TRUE]
    for name, f in d["scale"].items():
        rows.append((f"`{name}`", f"{f['median_ms']:.2f}", _fmt_ratio(f["ratio"]),
                     f"{f['round_ratio_low']:.2f} - {f['round_ratio_high']:.2f}",
                     f"{f['median_ms'] - ref['median_ms']:+.2f}", f"{f['cpu_ms']:.2f}",
                     f"{rss[name][0] / MIB:.2f} ({rss[name][1] / MIB:.2f})"))
    rb = d["rebuild"]
    rb_ref = rb[TRUE]
    for name, f in rb.items():
        if name == TRUE:
            continue
        rows.append((f"`{name}`, rounds of its own", f"{f['median_ms']:.2f}", _fmt_ratio(f["ratio"]),
                     f"{f['round_ratio_low']:.2f} - {f['round_ratio_high']:.2f}",
                     f"{f['median_ms'] - rb_ref['median_ms']:+.2f}", f"{f['cpu_ms']:.2f}",
                     f"{d['rebuild_rss'][name][0] / MIB:.2f} ({d['rebuild_rss'][name][1] / MIB:.2f})"))
    add(_table(("Command", "Median (ms)", "Ratio to /bin/true", "Per-round ratios, middle half",
                "Beyond /bin/true (ms)", "CPU (ms)", "Peak RSS (MiB)"), rows))
    add("")
    st = d["rebuild_settings"]
    add(f"The rebuild row: the table of the 1,000,000-key store removed before every run (hyperfine's "
        f"`--prepare`), so that each add reads the whole 8 MB index and writes the table afresh "
        f"({d['rebuild_table_bytes'] / 2**20:.0f} MiB); {st['rounds']} rounds of {st['runs']} timed runs (after "
        f"{st['warmup']} warm-up run) beside `/bin/true` ({rb_ref['median_ms']:.2f} ms in those rounds); peak "
        f"RSS over runs of its own, the table removed before each.")
    add("")
    calls = d.get("scale_syscalls") or {}
    if calls and all(calls.values()):
        add("System calls of one more add of each size after the rounds (a trusted table), counted by "
            "`strace -f -c`:")
        add("")
        shown = [c for c in COUNTED_CALLS if any(c in counts for counts in calls.values())]
        add(_table(["Command"] + shown,
                   [[f"`{name}`"] + [str(counts.get(c, 0)) for c in shown] for name, counts in calls.items()]))
        add("")
    return L


def _quote(arg):
    """arg as a shell word, in the most readable quotes that keep it intact."""
    if arg and all(c.isalnum() or c in "-_./:=,%+@{}" for c in arg):
        return arg
    if "'" not in arg:
        return f"'{arg}'"
    if not any(c in arg for c in '"$`\\!'):
        return f'"{arg}"'
    return shlex.quote(arg)


def _command(argv):
    return " ".join(_quote(a) for a in argv)


def _hyperfine(argv, group):
    """A hyperfine command line: its options, then each timed command (one
    argument of hyperfine each, which it splits into words itself)."""
    # hyperfine_argv puts the commands last: a command may be spelt as its
    # name is (/bin/true), so they are told apart by place, not by text.
    options, timed = argv[:-len(group)], argv[-len(group):]
    lines = [_command(options) + f" CMD1 ... CMD{len(timed)}"]
    lines += [f"  CMD{i + 1} = {c}" for i, c in enumerate(timed)]
    return lines


def _load(t):
    return f"{t[0]:.2f} / {t[1]:.2f} / {t[2]:.2f}"


def _table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(lines)


def _ratio_rows(group):
    """Table rows of a summarised group: name, median, ratio, middle half of
    the per-round ratios, CPU."""
    return [(name, f"{f['median_ms']:.2f}", _fmt_ratio(f["ratio"]),
             f"{f['round_ratio_low']:.2f} - {f['round_ratio_high']:.2f}", f"{f['cpu_ms']:.2f}")
            for name, f in group.items()]


def _target_rows(t, keys):
    """Table rows of the targets named by keys (those measured): figure,
    measured, target, whether it is met."""
    return [(figure, measured, target, met if isinstance(met, str) else "met" if met else "**not met**")
            for figure, measured, target, met, _ in (t[key] for key in keys if key in t)]


def write(path, d):
    t = targets(d)
    machine = d["machine"]
    st = d["settings"]
    L = []
    add = L.append
    add("# Performance of vlm_add")
    add("")
    add(f"Generated by `scripts/bench` on {d['date']} in {d['duration_s'] / 60:.1f} minutes; "
        "the next run of the command rewrites this file.")
    if d["quick"]:
        add("")
        add("**Quick run (`--quick`): too few repetitions for the figures to mean anything.**")
    add("")
    add("## Conditions")
    add("")
    add(f"- Machine: {machine['cpu']}, {machine['cores']} cores, {machine['memory_gib']:.1f} GiB, "
        f"Linux {machine['kernel']}, Debian {machine['debian']}. The cores are shared with other users "
        "of the machine; the load average shows how busy it was.")
    add(f"- Load average (1 / 5 / 15 min): {_load(d['load_before_wait'])} when the command started, "
        f"{_load(d['load_start'])} when the runs began (the command waits up to {st['wait_max']:.0f} s "
        f"for the 1-minute figure to drop below {st['wait_load']}), "
        f"{_load(d['load_peers'])} before the peer runs, {_load(d['load_scale'])} before the scale runs, "
        f"{_load(d['load_messages'])} before the message runs, {_load(d['load_contention'])} before the contention runs, {_load(d['load_micro'])} before the "
        f"micro-benchmarks, {_load(d['load_end'])} at the end. The contention runs themselves keep up to "
        "16 processes runnable, which raises the figures taken after them.")
    changes = d["store_changes"]
    add(f"- Code: commit {d['commit']} ({d['commit_subject']}); the last commit that changed common/, report/, store/, printer/ or "
        f"add/ is {d['store_commit']}. Release build (`-O3 -DNDEBUG`). "
        + ("Uncommitted changes in common/, report/, store/, printer/ or add/ when measured: "
           + ", ".join(f"`{line.strip()}`" for line in changes.splitlines()) + "."
           if changes else "No uncommitted change in common/, report/, store/, printer/ or add/."))
    add(f"- Tools: {machine['hyperfine']}; {machine['rrdtool'].split('  ')[0]}; "
        f"sqlite3 {machine['sqlite3'].split()[0]}; {machine['flock']}; Qt {machine['qt']}; "
        f"{machine['compiler']}.")
    add(f"- Repetitions: {st['rounds']} hyperfine rounds of {st['runs']} timed runs per command "
        f"(after {st['warmup']} warm-up runs), the order of the commands rotating from round to round; "
        f"peak RSS over {st['rss_samples']} further runs per command; {st['adds']} adds per writer.")
    add("")
    add("## Targets")
    add("")
    add("vlm_add loads no Qt on a successful add, and none for a message in the languages the project ships "
        "(C/POSIX, English, French) in UTF-8 codesets: it prints those from the translations compiled in; Qt "
        "is loaded (by its printer program) only for a message it cannot print exactly without it. Each target is "
        "measured beside its reference in the same rounds: `/bin/true` for the start-up targets, the "
        "Qt-linked vlm_add (`bench/vlm_bench_add_qt_linked`: vlm_add as it was before, with Qt Core and the "
        "printer linked in) and `/bin/true` for the message runs, the single writer for 16 writers, "
        "`sqlite3 .import` and `rrdtool restore` for `vlm_dump --import`, `--csv` for `--json` and `--csv` "
        "with names. Which runs load Qt is counted from outside, in runs of their own (the audit slows the "
        "loader): `bench/libvlm_bench_qt_audit.so` in `LD_AUDIT` appends a byte to a file for every process "
        "that maps `libQt6Core`, checked first on runs known to load Qt (each must count 1: "
        + (", ".join(f"{what}: {n}" for what, n in d["qt_census"]["checks"].items()) if "qt_census" in d
           else "not run") + "). vlm_dump's figures come from bench/dump/run (section 6).")
    add("")
    add(_table(("Figure", "Measured", "Target", ""), _target_rows(t, TARGET_ROWS)))
    add("")
    add("Earlier targets that still mean something, measured as before:")
    add("")
    add(_table(("Figure (earlier target)", "Measured", "Target", ""), _target_rows(t, EARLIER_ROWS)))
    add("")
    b = baseline.WHOLE_PROCESS
    add("Replaced by the targets above: vlm_add at most 1.30x `/bin/true` at 10,000 records and a peak RSS of "
        "at most 2 MiB there (the earlier table keeps the 1,000,000-key figures against them).")
    add("")
    add("Earlier targets dropped, replaced by those above: vlm_add at most 1.10x the floor program "
        "(`bench/vlm_bench_floor`, the Qt start-up that vlm_add no longer makes) at 10,000 records and "
        "1.25x at 1,000,000 keys, a peak RSS at most 1 MiB above the floor program's, at most 0.60x "
        "`rrdtool update` and 0.85x a `sqlite3` insert. The run before the change measured vlm_add at "
        f"{b['vlm_add_10k_ms']:.2f} ms (10,000 records) and {b['vlm_add_1m_ms']:.2f} ms (1,000,000 keys), the "
        f"floor program at {b['floor_ms']:.2f} ms, `rrdtool update` at {b['rrdtool_ms']:.2f} ms, a `sqlite3` "
        f"insert at {b['sqlite3_ms']:.2f} ms, and vlm_add's peak RSS at {b['vlm_add_rss_mib']:.2f} MiB; the "
        "floor program is still measured (section 1) for continuity.")
    add("")
    missed = [key for key in TARGET_ROWS + EARLIER_ROWS if key in t and t[key][3] is False]
    if missed:
        add("### Why the targets not met are missed")
        add("")
        for key in missed:
            add(f"- **{t[key][0]}**: {notes.explain(key, d, t).rstrip()}")
        add("")
    add(notes.general(d, t))
    add("")

    # 1. Peers
    add("## 1. One measure per process, beside `/bin/true`, the Qt-linked vlm_add and the peers")
    add("")
    add(f"Each command adds one measure to files that already hold {10000:,} measures (vlm_add and the "
        "Qt-linked vlm_add: each its own copy of a store of 10,000 records over 100 keys, the looked-up key "
        "being the last index entry; `sqlite3`: one database with the default rollback journal, one in WAL "
        "mode). `/bin/true` and the floor program add nothing. Medians over all rounds; the ratio is the "
        "command's median over `/bin/true`'s, with the range of the per-round ratios beside it (the middle "
        "half of them); \"vlm_add / command\" is vlm_add's median over the command's; CPU is user + system "
        "time (median of the rounds' means); peak RSS is the median of the runs' peaks.")
    add("")
    rows = []
    rss = d["peers_rss"]
    vlm_ms = d["peers"]["vlm_add"]["median_ms"]
    for name, f in d["peers"].items():
        rows.append((f"`{name}`", f"{f['median_ms']:.2f}", _fmt_ratio(f["ratio"]),
                     f"{f['round_ratio_low']:.2f} - {f['round_ratio_high']:.2f}",
                     _fmt_ratio(vlm_ms / f["median_ms"]), f"{f['cpu_ms']:.2f}", f"{rss[name][0] / MIB:.2f}"))
    add(_table(("Command", "Median (ms)", "Ratio to /bin/true", "Per-round ratios, middle half",
                "vlm_add / command", "CPU (ms)", "Peak RSS (MiB)"), rows))
    add("")

    if d.get("breakdown"):
        L.extend(breakdown_section(d))

    # 2. Scale
    L.extend(scale_section(d))
    add("")

    # 2b. Start-up steps
    add("### Where the start-up time goes")
    add("")
    add("`/bin/true`; the steps of the Qt start-up that vlm_add made before its Qt was loaded on demand, "
        "each a program of its own (a C++ program doing nothing, the same linked with Qt Core, with the "
        "application object, and with the translator: the floor program); the Qt-linked vlm_add and "
        "vlm_add, each adding to its own 10,000-record store. Rounds of their own (half as many); the "
        "ratio is to `/bin/true`.")
    add("")
    add(_table(("Program", "Median (ms)", "Ratio to /bin/true", "Per-round ratios, middle half", "CPU (ms)"),
               _ratio_rows(d["startup"])))
    add("")

    # 2c. The names catalogue
    add("### The names catalogue")
    add("")
    add("vlm_add on the 10,000-record store and on a copy of it with a names catalogue of its 100 keys, "
        "adding to a known key: the catalogue is written only when a key is new, so the two should cost "
        "the same. Rounds as above; the ratio is to the run without a catalogue.")
    add("")
    add(_table(("Command", "Median (ms)", "Ratio", "Per-round ratios, middle half", "CPU (ms)"),
               _ratio_rows(d["names"])))
    add("")

    # 3. Messages
    add("## 3. A run that prints a message: vlm_add beside the Qt-linked vlm_add")
    add("")
    add("An invalid value (`abc`): the run ends with status 1 after one message on the standard error "
        "stream, before the store is opened. vlm_add checks the installation and chooses the translation "
        "without Qt; in a shipped language in a UTF-8 codeset it prints the message from the translation "
        "compiled in, without loading Qt (else its printer program loads the Qt printer library). The Qt-linked "
        "vlm_add has Qt and the printer linked in and sets up the application object and the translator "
        "at start. Both run in the same rounds as `/bin/true`, once with `LC_ALL=C.UTF-8` and once with "
        "`LC_ALL=fr_FR.UTF-8` (the French translation); before the runs, each program ran "
        "once in each locale and both wrote the same bytes:")
    add("")
    add("```")
    for locale, text in d["message_texts"].items():
        add(f"LC_ALL={locale}: {text.rstrip(chr(10))}")
    add("```")
    add("")
    add("Ratios to the Qt-linked vlm_add and to `/bin/true`, in the same rounds; peak RSS over runs of their "
        "own; Qt loads: processes that mapped Qt Core in one more run under the Qt audit.")
    add("")
    rows = []
    census = d.get("qt_census", {}).get("messages", {})
    for locale, group in d["messages"].items():
        rss = d["messages_rss"][locale]
        to_true = d.get("messages_true", {}).get(locale, {})
        for name, f in group.items():
            rows.append((f"LC_ALL={locale}", f"`{name}`", f"{f['median_ms']:.2f}", _fmt_ratio(f["ratio"]),
                         f"{f['round_ratio_low']:.2f} - {f['round_ratio_high']:.2f}",
                         _fmt_ratio(to_true[name]["ratio"]) if name in to_true else "-", f"{f['cpu_ms']:.2f}",
                         f"{rss[name][0] / MIB:.2f}", census.get(locale, {}).get(name, "-")))
    add(_table(("Locale", "Command", "Median (ms)", "Ratio to Qt-linked", "Per-round ratios, middle half",
                "Ratio to /bin/true", "CPU (ms)", "Peak RSS (MiB)", "Qt loads"), rows))
    add("")
    if "qt_census" in d:
        add(f"A successful add under the same audit loaded Qt Core {d['qt_census']['success']} time(s).")
        add("")

    # 4. Contention
    add("## 4. Contention: concurrent writers into one store")
    add("")
    add(f"W writers start together; each runs {st['adds']} adds one process after the other. Wall time "
        "from the start to the last writer's end; CPU is the user + system time of the tool's processes "
        "(wait4), and cores busy is CPU / wall, out of the machine's cores. vlm_add and the three controls "
        f"run {st['contention_reps']} time{'s' if st['contention_reps'] > 1 else ''} each, alternating, and the table gives the medians (and the "
        "largest loss); sqlite3 and rrdtool run once. A measure is lost when it is not in the file "
        "afterwards (vlm_add: records counted in "
        "the .vlm file, which is also checked for consistent totals and index; sqlite3: rows counted; "
        "rrdtool: updates it refused, as an RRD keeps no count). The controls share no file: `/bin/true` "
        "shows what starting and reaping that many processes at once costs on this machine by itself, the "
        "floor program the same for as many Qt start-ups, and vlm_add with a store of its own per writer "
        "(copies of the same 10,000-measure files) the same for adds that never meet another run's lock.")
    add("")
    rows = []
    for tool, results in d["contention"].items():
        base = results[0]
        for r in results:
            if tool == "vlm_add":
                detail = f"{r['waits']} runs waited for the lock"
                if r["other_messages"]:
                    detail += f"; {r['other_messages']} other messages, first: {r['first_other']}"
                if r["problems"]:
                    detail += "; store check: " + "; ".join(r["problems"])
            elif tool == "/bin/true (control)":
                detail = "no store: a process started and reaped"
            elif tool.startswith("vlm_add"):
                detail = "a store of its own per writer: no lock shared"
            elif tool.startswith("floor"):
                detail = "no store: start-up only"
            elif tool == "sqlite3":
                detail = f"{r['errors']} error lines"
            else:
                detail = ", ".join(f"{n} {reason}" for reason, n in r["reasons"].items()) or "none refused"
            rows.append((tool, r["writers"], r["expected"], f"{r['wall_s']:.2f}", f"{r['cpu_s'] / r['wall_s']:.2f}",
                         f"{r['adds_per_s']:.0f}",
                         _fmt_ratio(r["adds_per_s"] / base["adds_per_s"]) if base["adds_per_s"] else "-",
                         f"{r['cpu_s']:.2f}", f"{r['cpu_ms_per_add']:.2f}",
                         _fmt_ratio(r["cpu_ms_per_add"] / base["cpu_ms_per_add"]) if base["cpu_ms_per_add"] else "-",
                         r["lost"], detail))
    add(_table(("Tool", "Writers", "Adds", "Wall (s)", "Cores busy", "Stored adds/s", "vs 1 writer", "CPU (s)",
                "CPU per add (ms)", "vs 1 writer", "Lost", "Notes"), rows))
    add("")
    census = d.get("contention_census")
    if census:
        add("Which runs load Qt: one more vlm_add run of each writer count, untimed, under the Qt audit "
            "(section Targets): the runs that waited for the lock print two messages each.")
        add("")
        add(_table(("Writers", "Adds", "Runs that waited", "Runs that loaded Qt Core", "Lost"),
                   [(c["writers"], c["expected"], c["waits"], c["qt_loads"], c["lost"]) for c in census.values()]))
        add("")
    add(f"vlm_add against the last run before the change (commit {baseline.SOURCE['code_commit']}; "
        f"docs/performance.md at commit {baseline.SOURCE['doc_commit']}, run on {baseline.SOURCE['date']} "
        f"with a load average of {baseline.SOURCE['load_contention']} before its contention runs, "
        f"{_load(d['load_contention'])} in this run):")
    add("")
    rows = []
    for r in d["contention"]["vlm_add"]:
        before = baseline.CONTENTION.get(r["writers"])
        if before is None:
            continue
        rows.append((r["writers"], f"{before['adds_per_s']}", f"{r['adds_per_s']:.0f}",
                     f"{before['cpu_ms_per_add']:.2f}", f"{r['cpu_ms_per_add']:.2f}", before["lost"], r["lost"],
                     before["waits"], f"{r['waits']:.0f}"))
    add(_table(("Writers", "Adds/s before", "Adds/s now", "CPU per add before (ms)", "CPU per add now (ms)",
                "Lost before", "Lost now", "Waits before", "Waits now"), rows))
    add("")

    # 5. Micro
    m = d["micro"]
    add("## 5. Micro-benchmarks of the store (Google Benchmark)")
    add("")
    add("Median real time per call over the repetitions, on files in a temporary directory under the "
        "build directory (page cache warm).")
    add("")
    what = {
        "BM_FileKey": "vlm_file_key, name of N bytes",
        "BM_UpdateStore": "vlm_update_store of a known key, last entry of an index of N entries",
        "BM_StoreMeasure": "vlm_store_measure: whole transaction with lock, store of N keys / M records",
        "BM_IndexRead": "the index of N entries read with read() in 64 KiB blocks, nothing else",
        "BM_IndexScanPerEntry": "the index of N entries scanned with one 8-byte fread per entry (reference)",
        "BM_ComputeTotals/0": "vlm_compute_totals, new key (last record only)",
        "BM_ComputeTotals/1": "vlm_compute_totals, known key (its record and the last record)",
        "BM_AppendRecord": "vlm_append_record, one value pair",
        "BM_KeyTableTrust": "the key table's trust check on a table an add stamped: the index's end keys read, "
                            "store of N keys",
    }
    rows = []
    for name, us in m.items():
        desc = what.get(name) or what.get(name.split("/")[0], "")
        rows.append((f"`{name}`", f"{us:.3f}", desc))
    add(_table(("Benchmark", "Median (us)", "What"), rows))
    add("")
    scan = (m["BM_UpdateStore/1000000"] - m["BM_UpdateStore/1"]) / 1000
    add(f"Index scan per 1,000 entries, (UpdateStore/1000000 - UpdateStore/1) / 1000: **{scan:.3f} us** "
        f"(whole update at 1,000,000 entries: {m['BM_UpdateStore/1000000'] / 1000:.2f} ms). Scanning the "
        f"same index with one 8-byte fread per entry takes {m['BM_IndexScanPerEntry/1000000'] / 1000:.2f} ms "
        f"({m['BM_IndexScanPerEntry/1000000'] / 1000:.3f} us per 1,000 entries); reading its 8 MB in 64 KiB "
        f"blocks and doing nothing else takes {m['BM_IndexRead/1000000'] / 1000:.2f} ms.")
    add("")

    if "dump" in d:
        add("## 6. vlm_dump: one million records as CSV, summarised per day and per file, and restored by --import")
        add("")
        add(f"Command: `{d['dump']['command']}`")
        add("")
        add("```")
        L.extend(d["dump"]["output"].rstrip("\n").split("\n"))
        add("```")
        add("")
        # The notes written by hand below the figures (what a part measures,
        # where its time goes), kept from the report this run replaces.
        hand_notes = _existing_dump_notes(path)
        if hand_notes:
            L.extend(hand_notes)
            if L[-1] != "":
                add("")

    # 7. The ship runs: this run's, or the section of the last run that had them.
    if "ship" in d:
        L.extend(ship_section(d["ship"]))
    else:
        L.extend(_existing_ship_section(path))
        if L[-1] != "":
            add("")

    # Commands
    add("## Commands")
    add("")
    add("Everything above comes from one command, run from the top of the checkout:")
    add("")
    add("```")
    add("scripts/bench            # full run: about 12 minutes, after waiting up to 3 for a quiet machine")
    add("scripts/bench --quick    # a few repetitions, to try the scripts out")
    add("```")
    add("")
    add("It installs hyperfine, rrdtool, sqlite3, valgrind and strace when missing (scripts/install-deps), "
        "configures and "
        "builds `build-bench/` (`cmake -DCMAKE_BUILD_TYPE=Release -DVLM_BUILD_BENCH=ON "
        "-DVLM_BUILD_TESTS=OFF -DVLM_QT_FREE_MESSAGES=ON`, target `vlm_bench_all`) and runs `bench/run_bench.py`. Every command "
        "below runs in `build-bench/` ($BUILD) with this environment:")
    add("")
    add("```")
    for k, v in d["env"].items():
        add(f"{k}={v}")
    add("```")
    add("")
    add("Files written before the runs (into bench-work/pristine, copied to bench-work/live before every "
        "round and every contention run):")
    add("")
    add("```")
    for c in d["prepare_commands"]:
        add(c)
    add("```")
    add("")
    add("Timed commands, first round of each group (later rounds rotate the order):")
    add("")
    add("```")
    L.extend(_hyperfine(d["peers_argv"], d["peers_commands"]))
    add("")
    add(f"OBRAN_VLM_ROOT={d['scale_root']}")
    L.extend(_hyperfine(d["scale_argv"], d["scale_commands"]))
    L.extend(_hyperfine(d["rebuild_argv"], d["rebuild_commands"]))
    add("")
    L.extend(_hyperfine(d["startup_argv"], d["startup_commands"]))
    add("")
    L.extend(_hyperfine(d["names_argv"], d["names_commands"]))
    add("```")
    add("")
    add("Message runs, with `LC_ALL` set as shown and the rest of the environment as above (hyperfine's "
        "`--ignore-failure` takes the status 1 of every run; the scripts check that it is 1 each time):")
    add("")
    add("```")
    for locale, argv in d["messages_argv"].items():
        add(f"LC_ALL={locale}")
        L.extend(_hyperfine(argv, d["messages_commands"]))
        add("")
    L.pop()
    add("```")
    add("")
    add(f"Peak RSS: `bench/vlm_bench_peak_rss --status=0 {st['rss_samples']} COMMAND...` for each timed "
        "command (`--status=1` for the message runs): "
        "`ru_maxrss` from `wait4`, the largest RSS of the process or of any process it waited for; the "
        "launcher is a small C++ program because Linux carries a parent's own high-water mark into the "
        "child across exec.")
    add("")
    add("Qt loads (untimed runs of their own; the counter file's size is the number of processes that mapped "
        "`libQt6Core`): each message command once per locale, a successful add, and one more vlm_add contention "
        "run of each writer count, with")
    add("")
    add("```")
    add("LD_AUDIT=$BUILD/bench/libvlm_bench_qt_audit.so VLM_BENCH_QT_LOADS=COUNTER_FILE COMMAND")
    add("```")
    add("")
    add("Breakdown (section 1; untimed, each command once first, unmeasured, after the store is put back):")
    add("")
    add("```")
    add("valgrind --tool=callgrind --callgrind-out-file=OUT COMMAND")
    add("callgrind_annotate --inclusive=no --threshold=100 OUT")
    add(f"bench/vlm_bench_peak_rss --status=S --faults {min(st['rss_samples'], 10)} COMMAND")
    add("strace -f -c -o OUT COMMAND")
    add("LD_DEBUG=statistics COMMAND   # the median of as many runs as above")
    add("```")
    add("")
    add("Contention (bench/vlm_bench_contend starts W writers together; `{w}` is the writer's number):")
    add("")
    add("```")
    for tool, results in d["contention"].items():
        for r in results:
            add(_command(r["argv"]))
    add("```")
    add("")
    add("Micro-benchmarks:")
    add("")
    add("```")
    add(_command(d["micro_argv"]))
    add("```")
    add("")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(L))


# The ship section: its heading opens it, the next heading of its level ends it.
SHIP_HEADING = "## 7. vlm_dump --ship: a store shipped to Prometheus and InfluxDB"


def _min_median(values, key):
    """(smallest, median) of key over a list of figures."""
    xs = [v[key] for v in values]
    return min(xs), statistics.median(xs)


def ship_section(s):
    """The lines of the ship section, from the figures of bench/ship.py."""
    L = []
    add = L.append
    big, small = "ship1m", "ship10k"
    n_big, n_small = s["sizes"][big], s["sizes"][small]
    add(SHIP_HEADING)
    add("")
    if s["quick"]:
        add("**Quick run (`--quick`): too few repetitions for the figures to mean anything.**")
        add("")
    m = s["machine"]
    add(f"Run on {s['date']} by `scripts/bench --only ship` or `--ship` (commit {s['commit']}, {s['commit_subject']}; "
        f"the last commit that changed the shipper is {s['dump_commit']}), {m['cpu']}, {m['cores']} cores shared "
        f"with other users. Load average (1 / 5 / 15 min): {_load(s['load_before_wait'])} when the command "
        f"started, {_load(s['load_wait_end'])} after waiting up to {s['wait_max']:.0f} s for the 1-minute figure "
        f"to drop below {s['wait_load']}, "
        + ", ".join(f"{_load(s['load'][k])} before the {k} runs" for k in ("prometheus", "influxdb"))
        + f", {_load(s['load']['end'])} at the end.")
    add("")
    add(f"The stores (`bench/vlm_bench_make_store`): {n_big:,} and {n_small:,} records of {s['count']} values "
        f"over {s['keys']:,} files, one second apart but every {s['same_second_every']}th record a second measure "
        f"of the file before it in the same second (stamped a millisecond later by the exports), the last record "
        f"an hour before the run. Each engine runs on 127.0.0.1 with its files in a directory of its own, the "
        f"Debian packages' `prometheus` with `--web.enable-remote-write-receiver` and `influxd`; every whole ship "
        f"and every bulk import goes to a fresh engine or block directory, {s['repeat']} times, and afterwards the "
        f"engine must hold every point ({s['count']} per record: a sample per value, a field per value), else the "
        f"run stops. Wall time: the fastest of the runs and their median (another user's build on the shared cores "
        f"shows in the median); records/s from the fastest; CPU: user + system time of the command (from `wait4`, "
        f"little changed by the load), median; peak RSS: `ru_maxrss` of the command (`bench/vlm_bench_peak_rss`), "
        f"largest of the runs; the engine's: its `VmHWM` after the import; engine CPU: the CPU time the engine "
        f"used meanwhile (from `/proc`), median.")
    add("")
    rows = []
    mib = lambda kib: f"{kib / MIB:.1f}" if kib else "-"  # noqa: E731

    def row(kind, what, runs, wall="wall_s", rss="rss_kib"):
        lo, mid = _min_median(runs, wall)
        cpu = statistics.median(r["cpu_s"] for r in runs)
        engine_cpu = [r["engine_cpu_s"] for r in runs if r.get("engine_cpu_s") is not None]
        rows.append((kind, what, f"{lo:.2f}", f"{mid:.2f}", f"{n_big / lo:,.0f}", f"{cpu:.2f}",
                     f"{statistics.median(engine_cpu):.2f}" if engine_cpu else "-",
                     mib(max(r.get(rss) or 0 for r in runs)), mib(max(r.get("engine_rss_kib") or 0 for r in runs))))

    for kind, f in s["engines"].items():
        row(kind, "`vlm_dump --ship`, the default batch", f["whole"])
        row(kind, "`vlm_dump --ship --batch=20000` (at most 1 MiB a request)", f["whole_large_batch"])
        bulk = f["bulk"]
        export = ("`vlm_dump --openmetrics` into a file" if kind == "prometheus" else
                  "`vlm_dump --influx --precision=ms` into a file")
        lo, mid = _min_median(bulk, "export_s")
        rows.append((kind, export, f"{lo:.2f}", f"{mid:.2f}", f"{n_big / lo:,.0f}",
                     f"{statistics.median(b['export_cpu_s'] for b in bulk):.2f}", "-", "-", "-"))
        row(kind, ("`promtool tsdb create-blocks-from openmetrics` (its CPU: the engine's work)" if kind == "prometheus"
                   else "`influx -import -precision=ms` (the CLI, batches of 5,000 lines)"), bulk)
        both = [{"wall_s": b["export_s"] + b["wall_s"], "cpu_s": b["export_cpu_s"] + b["cpu_s"]} for b in bulk]
        row(kind, "export and bulk import together", both)
    add(_table(("Engine", f"{n_big:,} records", "Wall, fastest (s)", "Wall, median (s)", "Records/s",
                "CPU (s)", "Engine CPU (s)", "Peak RSS (MiB)", "Engine peak RSS (MiB)"), rows))
    add("")
    add(f"New records: after the last whole ship, the {n_small:,}-record store was shipped whole to an engine "
        f"of its own (Prometheus refuses samples more than an hour older than its newest, and that store's records "
        f"span hours before the larger one's end), then {s['increments']} times {s['new_records']:,} records were added to each store by "
        f"`vlm_add` (one process each, stamped at the time of the run) and each store's new records shipped, "
        f"the two stores taking turns to go first. Then {s['new_records']:,} more records each, shipped under "
        f"`strace`, untimed: the bytes that run read from the store's database file, beside what the new records "
        f"take ({s['new_records']:,} x {s['record_bytes']} bytes) and the whole file.")
    add("")
    rows = []
    for kind, f in s["engines"].items():
        inc = f["increments"]
        lo_big, mid_big = _min_median(inc[big], "wall_s")
        lo_small, mid_small = _min_median(inc[small], "wall_s")
        for metric, n, lo, mid in ((big, n_big, lo_big, mid_big), (small, n_small, lo_small, mid_small)):
            _, cpu = _min_median(inc[metric], "cpu_s")
            read = f["read"][metric]
            rows.append((kind, f"{n:,}", f"{lo * 1000:.1f}", f"{mid * 1000:.1f}", f"{cpu * 1000:.1f}",
                         mib(max(x["rss_kib"] for x in inc[metric])),
                         f"{read['bytes']:,} in {read['reads']} reads",
                         f"{s['store_bytes'][metric] / 2**20:.1f} MiB"))
        rows.append((kind, "ratio", f"{lo_big / lo_small:.2f}x", f"{mid_big / mid_small:.2f}x", "", "", "", ""))
    add(_table(("Engine", "Store (records)", f"Ship of {s['new_records']:,} new, fastest (ms)", "Median (ms)",
                "CPU (ms)", "Peak RSS (MiB)", "Database bytes read (traced run)", "Database file"), rows))
    add("")
    rows = []
    for kind, f in s["engines"].items():
        w = f["small_whole"]
        rows.append((kind, f"{w['wall_s']:.2f}", f"{n_small / w['wall_s']:,.0f}", f"{w['cpu_s']:.2f}",
                     mib(w["rss_kib"])))
    add(f"The {n_small:,}-record store shipped whole, once per engine, before its increments:")
    add("")
    add(_table(("Engine", "Wall (s)", "Records/s", "CPU (s)", "Peak RSS (MiB)"), rows))
    add("")
    add(notes.ship(s).rstrip())
    add("")
    add("Commands (in `build-bench/`, the environment of the Commands section with `OBRAN_VLM_ROOT=$SHIP/root`, "
        "`$SHIP` being `bench-work/ship`):")
    add("")
    add("```")
    for c in s["commands"]:
        add(c)
    for kind, f in s["engines"].items():
        add(f["increment_argv"].replace("METRIC", "ship1m"))
    add("stage/bin/vlm_dump -metric=ship1m --openmetrics > $SHIP/points.om")
    add("promtool tsdb create-blocks-from openmetrics $SHIP/points.om $SHIP/engine/blocks")
    add("stage/bin/vlm_dump -metric=ship1m --influx --precision=ms >> $SHIP/points.influx   "
        "# after the lines '# DDL', 'CREATE DATABASE bench_import', '# DML', '# CONTEXT-DATABASE: bench_import'")
    add("influx -host 127.0.0.1 -port PORT -import -path=$SHIP/points.influx -precision=ms")
    add(f"stage/bin/vlm_add -metric=METRIC -file=src/file_N.c V1 V2 V3   # {s['new_records']:,} times per increment")
    add("```")
    add("")
    return L


def _existing_dump_notes(path):
    """The subsections written by hand in section 6 of the report at path
    (from its first "### " heading to the next section), as lines, or []."""
    try:
        with open(path) as f:
            lines = f.read().split("\n")
    except OSError:
        return []
    start = next((i for i, line in enumerate(lines) if line.startswith("## 6. ")), None)
    if start is None:
        return []
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    first = next((i for i in range(start + 1, end) if lines[i].startswith("### ")), None)
    return lines[first:end] if first is not None else []


def _existing_ship_section(path):
    """The ship section of the report at path, as lines, or []."""
    try:
        with open(path) as f:
            lines = f.read().split("\n")
    except OSError:
        return []
    if SHIP_HEADING not in lines:
        return []
    start = lines.index(SHIP_HEADING)
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    return lines[start:end]


def write_ship_section(path, d):
    """Rewrites the ship section of the report at path from d["ship"], in
    place: the rest of the report is kept as its last full run wrote it. The
    section goes before the Commands section when the report has none yet."""
    with open(path) as f:
        lines = f.read().split("\n")
    section = ship_section(d["ship"])
    if SHIP_HEADING in lines:
        start = lines.index(SHIP_HEADING)
        end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    else:
        start = end = lines.index("## Commands") if "## Commands" in lines else len(lines)
    lines[start:end] = section
    with open(path, "w") as f:
        f.write("\n".join(lines))

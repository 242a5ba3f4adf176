"""Writes docs/performance.md from the figures gathered by run_bench.py:
every figure beside its target, the tables of each run, the machine, the load
and the exact commands."""

import os
import shlex

import notes

MIB = 1024.0  # ru_maxrss is in KiB

# Target ids in the order of the summary table.
TARGET_ROWS = [
    "floor_10k", "floor_1m", "rss", "rrdtool", "sqlite3", "store_1m", "lost16", "throughput16", "cpu16", "names",
]


def _fmt_ratio(x):
    return f"{x:.2f}x"


def targets(d):
    """id -> (figure, measured text, target text, met, value)."""
    p, s, c, m = d["peers"], d["scale"], d["contention"], d["micro"]
    rss = d["peers_rss"]
    vlm = p["vlm_add"]
    out = {}
    r = vlm["median_ms"] / p["floor"]["median_ms"]
    out["floor_10k"] = ("vlm_add per run / floor program, 10,000 records",
                        f"{_fmt_ratio(r)} ({vlm['median_ms']:.2f} / {p['floor']['median_ms']:.2f} ms)",
                        "<= 1.10x", r <= 1.10, r)
    big = s["vlm_add, 1,000,000 keys"]
    r = big["ratio"]
    out["floor_1m"] = ("vlm_add per run / floor program, 1,000,000 keys",
                       f"{_fmt_ratio(r)} ({big['median_ms']:.2f} / {s['floor']['median_ms']:.2f} ms)",
                       "<= 1.25x", r <= 1.25, r)
    # Every store size counts: the 10,000-record store and the scale stores,
    # each against the floor program of its own group.
    diffs = {"10,000 records": (rss["vlm_add"][0] - rss["floor"][0]) / MIB}
    for name, value in d["scale_rss"].items():
        if name != "floor":
            diffs[name.replace("vlm_add, ", "")] = (value[0] - d["scale_rss"]["floor"][0]) / MIB
    worst = max(diffs, key=diffs.get)
    out["rss"] = ("peak RSS, vlm_add - floor program, largest over every store",
                  f"{diffs[worst]:+.2f} MiB at {worst} ("
                  + ", ".join(f"{k}: {v:+.2f}" for k, v in diffs.items()) + ")",
                  "<= 1 MiB", diffs[worst] <= 1.0, diffs[worst])
    r = vlm["median_ms"] / p["rrdtool update"]["median_ms"]
    out["rrdtool"] = ("vlm_add / rrdtool update", f"{_fmt_ratio(r)} ({p['rrdtool update']['median_ms']:.2f} ms)",
                      "<= 0.60x", r <= 0.60, r)
    r = vlm["median_ms"] / p["sqlite3 insert"]["median_ms"]
    out["sqlite3"] = ("vlm_add / sqlite3 insert", f"{_fmt_ratio(r)} ({p['sqlite3 insert']['median_ms']:.2f} ms)",
                      "<= 0.85x", r <= 0.85, r)
    store = m["BM_StoreMeasure/1000000/1000000"] / 1000
    whole = big["median_ms"] - s["floor"]["median_ms"]
    per_entry = m["BM_IndexScanPerEntry/1000000"] / 1000
    out["store_1m"] = ("store's work at 1,000,000 keys (vlm_store_measure, micro-benchmark), bulk index reads",
                       f"{store:.2f} ms (whole process beyond the floor: {whole:.2f} ms; a scan with one "
                       f"fread per entry alone: {per_entry:.1f} ms)",
                       "< 5 ms", store < 5.0, store)
    one, sixteen = c["vlm_add"][0], c["vlm_add"][-1]
    out["lost16"] = ("16 writers: measures lost", f"{sixteen['lost']} of {sixteen['expected']}", "0",
                     sixteen["lost"] == 0 and not sixteen["problems"], sixteen["lost"])
    r = sixteen["adds_per_s"] / one["adds_per_s"]
    out["throughput16"] = ("16 writers: throughput / 1 writer",
                           f"{_fmt_ratio(r)} ({sixteen['adds_per_s']:.0f} vs {one['adds_per_s']:.0f} adds/s)",
                           ">= 1.80x", r >= 1.80, r)
    r = sixteen["cpu_ms_per_add"] / one["cpu_ms_per_add"]
    out["cpu16"] = ("16 writers: CPU time per add / 1 writer",
                    f"{_fmt_ratio(r)} ({sixteen['cpu_ms_per_add']:.2f} vs {one['cpu_ms_per_add']:.2f} ms)",
                    "<= 1.15x", r <= 1.15, r)
    known = d["names"]["vlm_add, known key, names catalogue"]
    r = known["ratio"]
    out["names"] = ("vlm_add, known key, with a names catalogue / without",
                    f"{_fmt_ratio(r)} ({known['median_ms']:.2f} / {d['names']['vlm_add, known key']['median_ms']:.2f} ms)",
                    "<= 1.02x", r <= 1.02, r)
    return out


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
    commands = set(group.values())
    options = [a for a in argv if a not in commands]
    timed = [a for a in argv if a in commands]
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
        f"{_load(d['load_contention'])} before the contention runs, {_load(d['load_micro'])} before the "
        f"micro-benchmarks, {_load(d['load_end'])} at the end. The contention runs themselves keep up to "
        "16 processes runnable, which raises the figures taken after them.")
    changes = d["store_changes"]
    add(f"- Code: commit {d['commit']} ({d['commit_subject']}); the last commit that changed app/, store/ or "
        f"common/ is {d['store_commit']}. Release build (`-O3 -DNDEBUG`). "
        + ("Uncommitted changes in app/, store/ or common/ when measured: "
           + ", ".join(f"`{line.strip()}`" for line in changes.splitlines()) + "."
           if changes else "No uncommitted change in app/, store/ or common/."))
    add(f"- Tools: {machine['hyperfine']}; {machine['rrdtool'].split('  ')[0]}; "
        f"sqlite3 {machine['sqlite3'].split()[0]}; {machine['flock']}; Qt {machine['qt']}; "
        f"{machine['compiler']}.")
    add(f"- Repetitions: {st['rounds']} hyperfine rounds of {st['runs']} timed runs per command "
        f"(after {st['warmup']} warm-up runs), the order of the commands rotating from round to round; "
        f"peak RSS over {st['rss_samples']} further runs per command; {st['adds']} adds per writer.")
    add("")
    add("## Targets")
    add("")
    rows = []
    for key in TARGET_ROWS:
        figure, measured, target, met, _ = t[key]
        rows.append((figure, measured, target, "met" if met else "**not met**"))
    add(_table(("Figure", "Measured", "Target", ""), rows))
    add("")
    missed = [key for key in TARGET_ROWS if not t[key][3]]
    if missed:
        add("### Why the targets not met are missed")
        add("")
        for key in missed:
            add(f"- **{t[key][0]}**: {notes.explain(key, d, t)}")
        add("")
    add(notes.general(d, t))
    add("")

    # 1. Peers
    add("## 1. One measure per process, beside the floor and the peers")
    add("")
    add(f"Each command adds one measure to files that already hold {10000:,} measures (vlm_add: "
        "10,000 records over 100 keys, the looked-up key being the last index entry). Medians over "
        "all rounds; the ratio is the command's median over vlm_add's, with the range of the per-round "
        "ratios beside it (the middle half of them); CPU is user + system time (median of the rounds' means); peak RSS is the "
        "median of the runs' peaks.")
    add("")
    rows = []
    rss = d["peers_rss"]
    floor_rss = rss["floor"][0]
    for name, f in d["peers"].items():
        rows.append((f"`{name}`", f"{f['median_ms']:.2f}", _fmt_ratio(f["ratio"]),
                     f"{f['round_ratio_low']:.2f} - {f['round_ratio_high']:.2f}", f"{f['cpu_ms']:.2f}",
                     f"{rss[name][0] / MIB:.2f}", f"{(rss[name][0] - floor_rss) / MIB:+.2f}"))
    add(_table(("Command", "Median (ms)", "Ratio to vlm_add", "Per-round ratios, middle half", "CPU (ms)",
                "Peak RSS (MiB)", "RSS - floor (MiB)"), rows))
    add("")

    # 2. Scale
    add("## 2. Scale: vlm_add against stores of 1,000 to 1,000,000 keys")
    add("")
    add("One record per key; the looked-up key is the last entry of the index, so that every run "
        "scans the whole index. The ratio is to the floor program, measured in the same rounds.")
    add("")
    rows = []
    rss = d["scale_rss"]
    floor = d["scale"]["floor"]
    for name, f in d["scale"].items():
        rows.append((f"`{name}`", f"{f['median_ms']:.2f}", _fmt_ratio(f["ratio"]),
                     f"{f['round_ratio_low']:.2f} - {f['round_ratio_high']:.2f}",
                     f"{f['median_ms'] - floor['median_ms']:+.2f}", f"{f['cpu_ms']:.2f}",
                     f"{rss[name][0] / MIB:.2f}", f"{(rss[name][0] - rss['floor'][0]) / MIB:+.2f}"))
    add(_table(("Command", "Median (ms)", "Ratio to floor", "Per-round ratios, middle half", "Beyond floor (ms)",
                "CPU (ms)", "Peak RSS (MiB)", "RSS - floor (MiB)"), rows))
    add("")

    # 2b. Start-up steps
    add("### Where the floor's time goes")
    add("")
    add("The steps of the floor program's start-up, each a program of its own, in rounds of their own "
        "(half as many). The ratio is to the floor program.")
    add("")
    add(_table(("Program", "Median (ms)", "Ratio to floor", "Per-round ratios, middle half", "CPU (ms)"),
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

    # 3. Contention
    add("## 3. Contention: concurrent writers into one store")
    add("")
    add(f"W writers start together; each runs {st['adds']} adds one process after the other. Wall time "
        "from the start to the last writer's end; CPU is the user + system time of the tool's processes "
        "(wait4), and cores busy is CPU / wall, out of the machine's cores. vlm_add and the floor program "
        f"run {st['contention_reps']} time{'s' if st['contention_reps'] > 1 else ''} each, alternating, and the table gives the medians (and the "
        "largest loss); sqlite3 and rrdtool run once. A measure is lost when it is not in the file "
        "afterwards (vlm_add: records counted in "
        "the .vlm file, which is also checked for consistent totals and index; sqlite3: rows counted; "
        "rrdtool: updates it refused, as an RRD keeps no count). The floor program, which shares no "
        "file, shows what running that many processes at once costs on this machine by itself.")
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

    # 4. Micro
    m = d["micro"]
    add("## 4. Micro-benchmarks of the store (Google Benchmark)")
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
        add("## 5. vlm_dump: one million records as CSV, summarised per day and per file, and restored by --import")
        add("")
        add(f"Command: `{d['dump']['command']}`")
        add("")
        add("```")
        L.extend(d["dump"]["output"].rstrip("\n").split("\n"))
        add("```")
        add("")

    # Commands
    add("## Commands")
    add("")
    add("Everything above comes from one command, run from the top of the checkout:")
    add("")
    add("```")
    add("scripts/bench            # full run: about 5 minutes, after waiting up to 3 for a quiet machine")
    add("scripts/bench --quick    # a few repetitions, to try the scripts out")
    add("```")
    add("")
    add("It installs hyperfine, rrdtool and sqlite3 when missing (scripts/install-deps), configures and "
        "builds `build-bench/` (`cmake -DCMAKE_BUILD_TYPE=Release -DVLM_BUILD_BENCH=ON "
        "-DVLM_BUILD_TESTS=OFF`, target `vlm_bench_all`) and runs `bench/run_bench.py`. Every command "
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
    L.extend(_hyperfine(d["scale_argv"], d["scale_commands"]))
    add("")
    L.extend(_hyperfine(d["startup_argv"], d["startup_commands"]))
    add("")
    L.extend(_hyperfine(d["names_argv"], d["names_commands"]))
    add("```")
    add("")
    add(f"Peak RSS: `bench/vlm_bench_peak_rss {st['rss_samples']} COMMAND...` for each timed command: "
        "`ru_maxrss` from `wait4`, the largest RSS of the process or of any process it waited for; the "
        "launcher is a small C++ program because Linux carries a parent's own high-water mark into the "
        "child across exec.")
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

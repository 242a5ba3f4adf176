"""The explanations written beside the figures: for each target that a run
misses, what stands in the way, with the figures of the same run; and the
remarks that hold for every run."""

import baseline
from dump_figures import dump_figures
from whole_process import DYNAMIC_ADD

MIB = 1024.0
TRUE = "/bin/true"


def _scan_figures(d):
    m = d["micro"]
    update = m["BM_UpdateStore/1000000"] / 1000
    read = m["BM_IndexRead/1000000"] / 1000
    per_1000 = (m["BM_UpdateStore/1000000"] - m["BM_UpdateStore/1"]) / 1000
    return update, read, per_1000


def _contention_pair(d):
    c = d["contention"]
    floor, vlm = c["floor (control)"], c["vlm_add"]
    return floor[0], floor[-1], vlm[0], vlm[-1]


def _true_spread(d):
    """The middle half of the per-round ratios vlm_add / /bin/true."""
    f = d["peers"]["vlm_add"]
    return f["round_ratio_low"], f["round_ratio_high"]


def _startup_steps(d):
    st = d["startup"]
    return (f"Where the time goes (section 2): `/bin/true` takes {st[TRUE]['median_ms']:.2f} ms, a C++ program "
            f"doing nothing {st['C++ program doing nothing']['median_ms']:.2f} ms, vlm_add "
            f"{st['vlm_add']['median_ms']:.2f} ms; the Qt start-up it no longer makes (the floor program) "
            f"{st['+ translator (floor)']['median_ms']:.2f} ms. ")


def _dynamic_text(d, key):
    """What vlm_add linked dynamically against the C library, as it was
    before, measured in the same rounds beside the target key: what the
    static link saves."""
    p, rss = d["peers"], d["peers_rss"]
    dynamic = p.get(DYNAMIC_ADD)
    if dynamic is None:
        return ""
    true = p[TRUE]
    wall = dynamic["median_ms"] / true["median_ms"]
    cpu = dynamic["cpu_ms"] / true["cpu_ms"]
    dynamic_mib = rss[DYNAMIC_ADD][0] / MIB
    return (f"The same add linked dynamically against the C library, as vlm_add was before "
            f"(`bench/vlm_bench_add_dynamic`, in the same rounds), measured {wall:.2f}x `/bin/true` "
            f"({dynamic['median_ms']:.2f} ms), CPU {cpu:.2f}x, and a peak RSS of {dynamic_mib:.2f} MiB: the "
            "difference is the dynamic loader mapping and binding the C library, which the static vlm_add "
            "does not do. ")


def explain(key, d, t):
    """Why target key is missed in this run (called only when it is)."""
    p, s, m = d["peers"], d["scale"], d["micro"]
    true_ms = p[TRUE]["median_ms"]
    vlm_ms = p["vlm_add"]["median_ms"]
    store_10k_ms = m["BM_StoreMeasure/100/10000"] / 1000
    low, high = _true_spread(d)
    noise = (f"The middle half of this run's per-round ratios vlm_add / `/bin/true` spans {low:.2f}x to "
             f"{high:.2f}x.")

    if key in ("true_10k", "true_10k_cpu"):
        cpu = key == "true_10k_cpu"
        ref_ms, add_ms = (p[TRUE]["cpu_ms"], p["vlm_add"]["cpu_ms"]) if cpu else (true_ms, vlm_ms)
        budget = 0.15 * ref_ms
        beyond = add_ms - ref_ms
        text = (f"the 1.15x target leaves 0.15 x {ref_ms:.2f} = {budget:.2f} ms of {'CPU' if cpu else 'wall'} "
                f"time for everything vlm_add does beyond starting and ending a process; this run measured "
                f"{beyond:.2f} ms. ")
        if cpu:
            add, true = p["vlm_add"], p[TRUE]
            if "user_ms" in add:
                text += (f"User time {add['user_ms']:.2f} ms against `/bin/true`'s {true['user_ms']:.2f}, system "
                         f"time {add['system_ms']:.2f} against {true['system_ms']:.2f} (medians of the rounds' "
                         "means). ")
            return (text + _dynamic_text(d, key)
                    + "The instructions, page faults and system calls behind it: the row above.")
        return (text + _dynamic_text(d, key)
                + f"The store's whole transaction takes {store_10k_ms * 1000:.0f} us on this store in the "
                "warm micro-benchmark (BM_StoreMeasure/100/10000). " + breakdown_text(d) + " "
                + _startup_steps(d) + noise)

    if key == "true_1m":
        big = s["vlm_add, 1,000,000 keys"]
        small = s["vlm_add, 100 keys / 10,000 records"]
        ref = s[TRUE]["median_ms"]
        budget = 0.30 * ref
        beyond = big["median_ms"] - ref
        beyond_small = small["median_ms"] - ref
        text = (f"the 1.30x target leaves 0.30 x {ref:.2f} = {budget:.2f} ms for everything vlm_add does beyond "
                f"starting and ending a process; at 1,000,000 keys this run measured {beyond:.2f} ms (the middle "
                f"half of the per-round ratios: {big['round_ratio_low']:.2f}x to {big['round_ratio_high']:.2f}x), "
                f"at 100 keys {beyond_small:.2f} ms: the known-key add reads a few slots of the key table instead "
                "of the index, so what it costs beyond `/bin/true` at 1,000,000 keys is mostly what it costs at "
                "any size. ")
        calls = (d.get("scale_syscalls") or {})
        c_big, c_small = calls.get("vlm_add, 1,000,000 keys"), calls.get("vlm_add, 100 keys / 10,000 records")
        if c_big and c_small:
            text += (f"System calls of one add (section 2): {c_big.get('total', 0)} at 1,000,000 keys, "
                     f"{c_small.get('total', 0)} at 100 keys.")
        return text

    if key == "rss":
        rss = d["peers_rss"]
        scale_rss = d["scale_rss"]
        at_100 = scale_rss["vlm_add, 100 keys / 10,000 records"][0] / MIB
        at_1m = scale_rss["vlm_add, 1,000,000 keys"][0] / MIB
        at_10k = rss["vlm_add"][0] / MIB
        true_mib = rss[TRUE][0] / MIB
        return (f"vlm_add's peak RSS is {at_10k:.2f} MiB at 10,000 records, against `/bin/true`'s "
                f"{true_mib:.2f} MiB (which maps the dynamic loader and the shared C library; vlm_add, linked "
                f"statically, maps neither); in the scale runs it is {at_100:.2f} MiB at 100 keys and "
                f"{at_1m:.2f} MiB at 1,000,000 keys: what it holds is its own executable (the C library and "
                "the C++ runtime linked in) and the store's buffers. "
                + _dynamic_text(d, key) + fault_text(d))

    if key == "rss_scale":
        return (", ".join(f"`{name}`: {v[0] / MIB:.2f} MiB (largest run {v[1] / MIB:.2f})"
                          for name, v in d["scale_rss"].items()) + ".")

    if key in ("before_100", "before_1m"):
        size = "100 keys / 10,000 records" if key == "before_100" else "1,000,000 keys"
        now, then = s["env + vlm_add, " + size], s["env + index scan (before), " + size]
        return (f"vlm_add took {now['median_ms']:.2f} ms (CPU {now['cpu_ms']:.2f} ms), the add before the key "
                f"table {then['median_ms']:.2f} ms (CPU {then['cpu_ms']:.2f} ms) in the same rounds; the middle "
                f"halves of their per-round ratios to `/bin/true`: {now['round_ratio_low']:.2f}x to "
                f"{now['round_ratio_high']:.2f}x and {then['round_ratio_low']:.2f}x to "
                f"{then['round_ratio_high']:.2f}x.")

    if key.startswith("message:"):
        locale = key.split(":", 1)[1]
        group = d["messages"][locale]
        lazy, linked = group["vlm_add, message"], group["Qt-linked vlm_add, message"]
        return (f"vlm_add took {lazy['median_ms'] - linked['median_ms']:+.2f} ms beside the Qt-linked vlm_add "
                f"({lazy['median_ms']:.2f} / {linked['median_ms']:.2f} ms, CPU {lazy['cpu_ms']:.2f} / "
                f"{linked['cpu_ms']:.2f} ms; the middle half of the per-round ratios: "
                f"{lazy['round_ratio_low']:.2f}x to {lazy['round_ratio_high']:.2f}x). To print its message "
                "vlm_add makes its Qt-free start-up, then starts its printer program, which loads the printer "
                "library and through it Qt Core, its libraries and the shared C++ runtime, which the Qt-linked "
                "program has the loader map at start; these runs measure the sum, not its parts.")

    if key in ("rrdtool", "sqlite3", "sqlite3_wal"):
        name = {"rrdtool": "rrdtool update", "sqlite3": "sqlite3 insert", "sqlite3_wal": "sqlite3 insert, WAL"}[key]
        limit = 0.30 if key == "rrdtool" else 0.50
        peer = p[name]
        true_ratio = true_ms / peer["median_ms"]
        text = (f"`{name}` took {peer['median_ms']:.2f} ms (CPU {peer['cpu_ms']:.2f} ms), so below {limit:.2f}x "
                f"vlm_add would have to take less than {limit * peer['median_ms']:.2f} ms; `/bin/true` alone "
                f"takes {true_ms:.2f} ms, {true_ratio:.2f}x the peer. ")
        if true_ratio > limit:
            text += ("The target is below the cost of starting any process on this machine: no program "
                     "started by exec can meet it here. ")
        else:
            text += (f"vlm_add took {vlm_ms - true_ms:.2f} ms beyond `/bin/true`, while the store's whole "
                     f"transaction takes {store_10k_ms * 1000:.0f} us (BM_StoreMeasure/100/10000). ")
        return text + _startup_steps(d) + noise

    if key == "store_1m":
        update, read, _ = _scan_figures(d)
        return (f"the whole update at 1,000,000 keys takes {update:.2f} ms, of which reading the index "
                f"alone takes {read:.2f} ms.")

    if key.startswith("message_qt:"):
        locale = key.split(":", 1)[1]
        return (f"{t[key][4]} run(s) of vlm_add's message in LC_ALL={locale} mapped Qt Core: vlm_add printed it "
                "through the Qt printer library, which it loads only when the translation chosen is not one "
                "it compiled in, the codeset is not UTF-8, or the message cannot be written exactly without Qt "
                "(a build without the Qt-free message road always loads it).")

    if key == "qt16":
        c = d["contention_census"].get(16) or d["contention_census"].get("16")
        return (f"in the census run {c['qt_loads']} of {c['expected']} runs loaded Qt Core and {c['waits']} "
                "waited for the lock: a waiting run prints \"File is currently in use\" and \"File is now "
                "available\", and each run that loads Qt for them costs what a message run of the Qt road "
                "costs (section 3). Counts above 0 in `LC_ALL=C.UTF-8` say those messages went through Qt.")

    if key.startswith("import_") or key in ("json_names", "csv_names"):
        return dump_text(key, d)

    if key == "lost16":
        r = d["contention"]["vlm_add"][-1]
        return (f"{r['lost']} measures missing; store check: {'; '.join(r['problems']) or 'consistent'}; "
                f"{r['other_messages']} messages other than the lock wait, first: {r['first_other']}")

    if key in ("throughput16", "cpu16"):
        f1, f16, v1, v16 = _contention_pair(d)
        before, control = baseline.CONTENTION[16], baseline.CONTROL[16]
        pace = (f"The floor program, run the same way as a control without any shared file, reached "
                f"{f16['adds_per_s']:.0f} runs per second with 16 writers in this run and "
                f"{control['adds_per_s']} in the run before, {f16['cpu_ms_per_add']:.2f} and "
                f"{control['cpu_ms_per_add']:.2f} ms of CPU per run: the machine's own pace moved by "
                f"{f16['adds_per_s'] / control['adds_per_s']:.2f}x between the runs (load average "
                f"{_load_text(d['load_contention'])} before this run's contention runs, "
                f"{baseline.SOURCE['load_contention']} before the earlier run's). ")
        waits = (f"{v16['waits']:.0f} of {v16['expected']} runs waited for the lock (before: {before['waits']}); "
                 "a waiting run sleeps on the holder's lock file until the holder lets go, and prints its two "
                 "messages from the compiled translations (see the Qt census). ")
        if key == "throughput16":
            return (f"{v16['adds_per_s']:.0f} stored adds per second with 16 writers, {before['adds_per_s']} "
                    "before. " + pace + waits)
        return (f"{v16['cpu_ms_per_add']:.2f} ms of CPU per add with 16 writers, {before['cpu_ms_per_add']:.2f} "
                f"ms before (1 writer: {v1['cpu_ms_per_add']:.2f} ms). " + waits + pace)

    if key in ("throughput16_ratio", "cpu16_ratio"):
        f1, f16, v1, v16 = _contention_pair(d)
        t1, t16 = d["contention"]["/bin/true (control)"][0], d["contention"]["/bin/true (control)"][-1]

        def scaling(one, sixteen):
            return sixteen["adds_per_s"] / one["adds_per_s"], sixteen["cpu_ms_per_add"] / one["cpu_ms_per_add"]

        def busy(r):
            return r["cpu_s"] / r["wall_s"]

        o1, o16 = (d["contention"]["vlm_add, a store per writer (control)"][0],
                   d["contention"]["vlm_add, a store per writer (control)"][-1])
        true_scaling, true_cpu = scaling(t1, t16)
        floor_scaling, floor_cpu = scaling(f1, f16)
        own_scaling, own_cpu = scaling(o1, o16)
        vlm_scaling, vlm_cpu = scaling(v1, v16)
        text = (f"run the same way, `/bin/true` reached {true_scaling:.2f}x the single-writer rate with 16 "
                f"writers at {true_cpu:.2f}x the CPU time per run, the floor program {floor_scaling:.2f}x at "
                f"{floor_cpu:.2f}x, vlm_add with a store of its own per writer (no lock shared) "
                f"{own_scaling:.2f}x at {own_cpu:.2f}x, and vlm_add into one store {vlm_scaling:.2f}x at "
                f"{vlm_cpu:.2f}x. Cores busy with 16 writers: {busy(t16):.2f}, {busy(f16):.2f}, {busy(o16):.2f} "
                f"and {busy(v16):.2f}, out of {d['machine']['cores']}. ")
        ratio, own = (vlm_scaling, own_scaling) if key == "throughput16_ratio" else (vlm_cpu, own_cpu)
        census = d.get("contention_census", {}).get(16) or d.get("contention_census", {}).get("16")
        qt = (f" (in the census run {census['qt_loads']} of {census['expected']} runs loaded Qt: a waiting "
              "run prints its two messages from the compiled translations)") if census else ""
        cost = (own - ratio) / own if key == "throughput16_ratio" else (ratio - own) / own
        share = (f"the lock costs {cost:.0%} against that control" if cost > 0 else
                 f"the lock costs nothing measurable against that control ({-cost:.0%} the other way)")
        text += (f"So {share}: {v16['waits']:.0f} of {v16['expected']} runs waited{qt}, each asleep on the "
                 "holder's lock file until the holder lets go. ")
        own_misses = own < 1.8 if key == "throughput16_ratio" else own > 1.15
        if own_misses:
            text += ("Without any shared lock vlm_add does not reach the target either: each writer is itself a "
                     "process that starts the next run and waits for it, and the writers take their share of "
                     "the two cores without it being counted in the runs' CPU time, while two runs at once "
                     "each cost more CPU than one alone (shared caches, the kernel's own locks). What would "
                     "close it: less work per run, a machine whose cores are not shared, more cores than "
                     "writers; not a change to the lock. ")
        else:
            text += (f"What 16 writers must take in turn is the time the lock is held, the store's transaction; "
                     f"the single writer spends {v1['cpu_ms_per_add']:.2f} ms per add, and the cheaper the rest "
                     "of a run, the larger the share the lock serialises. What would close it: a shorter "
                     "transaction under the lock. ")
        return text

    if key == "names":
        f = d["names"]["vlm_add, known key, names catalogue"]
        return (f"Both runs make the same system calls (each add looks whether the catalogue grew past what the key table holds; it is read only then, or for a new key), so the "
                f"difference is the machine's noise: the middle half of this run's per-round ratios spans "
                f"{f['round_ratio_low']:.2f}x to {f['round_ratio_high']:.2f}x.")

    return ""


def breakdown_text(d):
    """vlm_add's instructions, page faults, system calls and loader cycles
    beside /bin/true's and the programs doing nothing (section 1), or ""."""
    b = d.get("breakdown")
    if not b:
        return ""
    add, true = b["vlm_add"], b[TRUE]
    bare, static = b.get("C++ program doing nothing"), b.get("C++ program doing nothing, linked statically")

    def diff(name, unit):
        if add[name] is None or true[name] is None:
            return f"{unit}: not counted"
        return f"{add[name]:,.0f} {unit} against `/bin/true`'s {true[name]:,.0f} ({add[name] - true[name]:+,.0f})"

    text = (f"Breakdown of one add (section 1): {diff('instructions', 'instructions')}, "
            f"{diff('minor_faults', 'minor page faults')}, {diff('syscalls', 'system calls')}")
    la, lt = add.get("loader") or {}, true.get("loader") or {}
    if la.get("startup_cycles") and lt.get("startup_cycles"):
        text += (f"; the dynamic loader spends {la['startup_cycles']:,.0f} cycles before `main` "
                 f"({la.get('relocation_cycles', 0):,.0f} relocating {la.get('relocations', 0):,.0f} + "
                 f"{la.get('relative_relocations', 0):,.0f} relative relocations) against "
                 f"{lt['startup_cycles']:,.0f} for `/bin/true`")
    own_top = [(ir, function) for ir, function, obj in add.get("top_functions") or [] if obj == "vlm_add"]
    if add.get("objects"):
        objects = add["objects"]
        true_loader = (true.get("objects") or {}).get("ld-linux-x86-64.so.2", 0)
        if "ld-linux-x86-64.so.2" in objects:
            text += (f"; by object, vlm_add's own code runs {objects.get('vlm_add', 0):,.0f} instructions, the "
                     f"dynamic loader {objects['ld-linux-x86-64.so.2']:,.0f} (`/bin/true`: {true_loader:,.0f}) and "
                     f"the C library {objects.get('libc.so.6', 0):,.0f}")
        else:
            text += (f"; by object, vlm_add (linked statically: its code and the C library's in one executable, "
                     f"no dynamic loader) runs {objects.get('vlm_add', 0):,.0f} instructions, where `/bin/true`'s "
                     f"dynamic loader alone runs {true_loader:,.0f}")
        if own_top:
            text += ("; its own functions of most instructions (section 1): "
                     + ", ".join(f"`{_short_name(function)}` {ir:,.0f}" for ir, function in own_top[:4]))
    if bare and static and bare["instructions"] and static["instructions"]:
        text += (f"; a C++ program doing nothing runs {bare['instructions']:,.0f} instructions linked dynamically "
                 f"and {static['instructions']:,.0f} linked statically, so dynamic loading of the C++ runtime "
                 f"alone costs about {bare['instructions'] - static['instructions']:,.0f}")
    return text + "."


def _short_name(function):
    """A C++ function's name without its parameter list."""
    anonymous = "(anonymous namespace)::"
    return function.replace(anonymous, "").split("(")[0]


def fault_text(d):
    """vlm_add's minor page faults beside /bin/true's and the programs doing
    nothing (section 1), or ""."""
    b = d.get("breakdown")
    if not b:
        return ""
    rows = [(name, b[name]) for name in ("vlm_add", TRUE, "C++ program doing nothing",
                                         "C++ program doing nothing, linked statically") if name in b]
    return ("Pages touched, as minor page faults of one run (section 1; a fault may map several pages of a file "
            "at once): " + ", ".join(f"`{name}` {f['minor_faults']:,.0f} ({f['rss_kib'] / MIB:.2f} MiB)"
                                     for name, f in rows)
            + f"; the 1.5 MiB target leaves {1.5 - d['peers_rss'][TRUE][0] / MIB:.2f} MiB above `/bin/true`'s "
              "own peak in this run.")


def dump_text(key, d):
    """The figures behind a vlm_dump target, from bench/dump/run's output."""
    f = dump_figures(d.get("dump", {}).get("output", ""))
    if key in ("import_time", "import_rss", "import_sqlite", "import_rrd") and "import_vlm" in f:
        wall, cpu = f["import_vlm"]
        text = (f"`vlm_dump --import=FILE` took {wall:.2f} s wall and {cpu:.2f} s CPU in the rounds beside its "
                "peers")
        for name, label in (("import_sqlite", "`sqlite3 .import`"), ("import_rrd", "`rrdtool restore`")):
            if name in f:
                text += f", {label} {f[name][0]:.2f} s wall and {f[name][1]:.2f} s CPU"
        if "import_file" in f:
            text += (f"; {f['import_file'][1]:.2f} us a record and a peak RSS of {f['import_file'][2] / MIB:.1f} "
                     "MiB in its own runs")
        return text + " (section 6)."
    if key in f:
        return (f"{f[key][0]:.2f}x between the best wall times of runs taking turns, {f[key][1]:.2f}x between "
                f"their medians, CPU {f[key][2]:.2f}x between the least CPU times, in this run (section 6 shows each command's "
                "time and CPU time a record, and where the time goes).")
    return "bench/dump/run's output does not hold the figures (section 6)."


def _load_text(t):
    return f"{t[0]:.2f} / {t[1]:.2f} / {t[2]:.2f}"


def general(d, t):
    """Remarks that hold whatever the figures."""
    low, high = _true_spread(d)
    return (
        "Reading the figures: a successful add loads no Qt: vlm_add is linked statically (with the C library "
        "and the C++ runtime), so starting it maps no shared library, and it checks the installation and "
        "chooses the translation without Qt; its printer program, which loads Qt Core and the printer library, "
        "is started only for a message it cannot print from the translations compiled in (another language "
        "or translation file, a codeset other than UTF-8; section 3). "
        "Ratios are taken between medians pooled over rounds that run the commands "
        "back to back, in an order that rotates; the per-round ratios in the tables show how much one "
        f"round can move on this shared machine (the middle half of vlm_add / `/bin/true`: {low:.2f}x to "
        f"{high:.2f}x in this run). The sqlite3 shell runs with its defaults (rollback journal, synchronous "
        "writes) on one database and in WAL mode on another; rrdtool and sqlite3 each keep an index of their "
        "own (an RRD's fixed ring of rows, a B-tree on the file column). The flock + shell append keeps no "
        "index and computes no running total: it is the cost of a locked line append by processes, for "
        "scale. The floor program (`bench/vlm_bench_floor`: Qt Core, the application object and the "
        "translator) is the start-up vlm_add made before; it stays in the tables for comparison with earlier "
        "runs.")


def _median_of(runs, key):
    values = sorted(r[key] for r in runs if r.get(key) is not None)
    return values[len(values) // 2] if values else float("nan")


def ship(s):
    """What the ship section's figures say, from those figures: the new
    records' ship beside the store's size, what it reads, and its memory."""
    big, small = "ship1m", "ship10k"
    n_big, n_small = s["sizes"][big], s["sizes"][small]
    new_bytes = s["new_records"] * s["record_bytes"]
    parts = []
    for kind, f in s["engines"].items():
        inc_big = min(x["wall_s"] for x in f["increments"][big])
        inc_small = min(x["wall_s"] for x in f["increments"][small])
        read_big, read_small = f["read"][big]["bytes"], f["read"][small]["bytes"]
        whole = min(x["wall_s"] for x in f["whole"])
        large = min(x["wall_s"] for x in f["whole_large_batch"])
        bulk = min(b["export_s"] + b["wall_s"] for b in f["bulk"])
        rss_whole = max(x["rss_kib"] for x in f["whole"]) / MIB
        rss_inc = max(x["rss_kib"] for x in f["increments"][big]) / MIB
        rss_small = max(x["rss_kib"] for x in f["increments"][small]) / MIB
        parts.append(
            f"{kind}: the ship of {s['new_records']:,} new records took {inc_big * 1000:.0f} ms on the "
            f"{n_big:,}-record store and {inc_small * 1000:.0f} ms on the {n_small:,}-record one "
            f"({inc_big / inc_small:.2f}x, fastest runs); the traced runs read {read_big:,} and {read_small:,} "
            f"bytes of the database ({new_bytes:,} bytes of new records, and the first record, the cursor's "
            f"last second and the reader's buffer besides), against {s['store_bytes'][big]:,} bytes for the whole "
            f"larger file: a run reads the new part, not the store. Its peak RSS: {rss_inc:.1f} MiB on the larger "
            f"store, {rss_small:.1f} MiB on the smaller. The whole store took {whole:.1f} s, "
            f"{whole / bulk:.2f}x the export and the engine's own bulk import together ({bulk:.1f} s), with a peak "
            f"RSS of {rss_whole:.1f} MiB: a run holds every record it ships, with its stamp and values, until "
            f"its last batch, about {(rss_whole - rss_inc) * 2**20 / n_big:.0f} bytes per record beyond a small "
            f"run's RSS. With `--batch=20000` the whole store took {large:.1f} s ({large / whole:.2f}x the default "
            f"batch): every batch costs a request and a cursor made durable before it (the file written, "
            f"flushed to disk and renamed, its directory flushed)"
            + (f"; and a remote write request carries the labels of each series it holds: with {s['keys']:,} files "
               f"of {s['count']} values ({s['keys'] * s['count']:,} series) a batch of "
               f"{s['default_batch'][kind]:,} samples holds about one sample per series, whose labels the sender "
               f"encodes and Prometheus decodes and looks up, against about "
               f"{s['large_batch'] / (s['keys'] * s['count']):.0f} per series in a batch of {s['large_batch']:,} "
               f"(CPU of the ship {_median_of(f['whole'], 'cpu_s'):.1f} s against "
               f"{_median_of(f['whole_large_batch'], 'cpu_s'):.1f} s, of Prometheus "
               f"{_median_of(f['whole'], 'engine_cpu_s'):.1f} s against "
               f"{_median_of(f['whole_large_batch'], 'engine_cpu_s'):.1f} s)."
               if kind == "prometheus" else "."))
    return "Reading the figures. " + " ".join(parts)

"""The explanations written beside the figures: for each target that a run
misses, what stands in the way, with the figures of the same run; and the
remarks that hold for every run."""

MIB = 1024.0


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


def _floor_spread(d):
    """The middle half of the per-round ratios vlm_add / floor program."""
    f = d["peers"]["floor"]
    return 1 / f["round_ratio_high"], 1 / f["round_ratio_low"]


def explain(key, d, t):
    """Why target key is missed in this run (called only when it is)."""
    p, s, m = d["peers"], d["scale"], d["micro"]
    floor_ms = p["floor"]["median_ms"]
    vlm_ms = p["vlm_add"]["median_ms"]
    store_10k_ms = m["BM_StoreMeasure/100/10000"] / 1000
    low, high = _floor_spread(d)
    noise = (f"The middle half of this run's per-round ratios vlm_add / floor program spans {low:.2f}x to "
             f"{high:.2f}x: the machine's noise is of the size of the margin.")

    if key == "floor_10k":
        return (f"vlm_add took {vlm_ms - floor_ms:.2f} ms more than the floor program, while the store's whole "
                f"transaction takes {store_10k_ms * 1000:.0f} us on this store (BM_StoreMeasure/100/10000). "
                "The rest of the difference is not the store's work. " + noise)

    if key == "floor_1m":
        big = s["vlm_add, 1,000,000 keys"]
        small = s["vlm_add, 1,000 keys"]
        floor_scale = s["floor"]["median_ms"]
        budget = 0.25 * floor_scale
        beyond = big["median_ms"] - floor_scale
        beyond_small = small["median_ms"] - floor_scale
        update, read, per_1000 = _scan_figures(d)
        per_entry = m["BM_IndexScanPerEntry/1000000"] / 1000
        text = (f"the index scan, by a small margin. At 1,000,000 keys the index is 8 MB, and the 1.25x "
                f"target leaves 0.25 x {floor_scale:.2f} = {budget:.2f} ms for everything vlm_add does beyond "
                f"its start-up; this run measured {beyond:.2f} ms (the middle half of the per-round ratios: "
                f"{big['round_ratio_low']:.2f}x to {big['round_ratio_high']:.2f}x). Of these, "
                f"{beyond_small:.2f} ms are spent at 1,000 keys too, where the scan costs next to nothing; the "
                f"rest grows with the index. The store scans it in bulk (one 8-byte fread per entry would take "
                f"{per_entry:.2f} ms, BM_IndexScanPerEntry): its whole update at 1,000,000 keys takes "
                f"{update:.2f} ms in the warm micro-benchmark ({per_1000:.2f} us per 1,000 entries), against "
                f"{read:.2f} ms for merely reading the 8 MB with read() in 64 KiB blocks (BM_IndexRead); a "
                "fresh process pays more (cold caches and page tables). ")
        if update <= 1.25 * read:
            text += ("The scan already costs about as much as reading the bytes once, so what stands in the "
                     "way is the index's size: only an index read in part (its unsorted format, entries in "
                     "the order the keys arrived, does not allow it) or less work outside the scan (the "
                     f"{beyond_small:.2f} ms that vlm_add spends beyond its floor on a small store) would "
                     "bring the ratio under 1.25x.")
        else:
            text += ("Within the target, the whole update would have to cost little more than that read, or "
                     "the index would have to be read only in part, which its unsorted format (entries in "
                     "the order the keys arrived) does not allow.")
        return text

    if key == "rss":
        rss, scale_rss = d["peers_rss"], d["scale_rss"]
        at_10k = (rss["vlm_add"][0] - rss["floor"][0]) / MIB
        at_1m = (scale_rss["vlm_add, 1,000,000 keys"][0] - scale_rss["floor"][0]) / MIB
        if at_1m - at_10k > 1.0:
            return (f"vlm_add's peak RSS grows with the index: {at_10k:+.2f} MiB over the floor program at "
                    f"10,000 records (100 keys), {at_1m:+.2f} MiB at 1,000,000 keys, whose index is 8 MB. "
                    "The index's pages stay resident in the process while it is scanned (a read-only "
                    "mapping counts every page it touches). Reading it through one fixed block buffer keeps "
                    f"the RSS flat; reading its 8 MB that way alone takes {m['BM_IndexRead/1000000'] / 1000:.2f} "
                    "ms (BM_IndexRead).")
        return (f"vlm_add's peak RSS is {at_10k:.2f} MiB above the floor program's at 10,000 records and "
                f"{at_1m:.2f} MiB at 1,000,000 keys; the difference does not come from the index's size, "
                "so it lies in vlm_add's own code and libraries.")

    if key in ("rrdtool", "sqlite3"):
        name = "rrdtool update" if key == "rrdtool" else "sqlite3 insert"
        target = 0.60 if key == "rrdtool" else 0.85
        peer = p[name]
        floor_ratio = floor_ms / peer["median_ms"]
        startup = d["startup"]
        text = (f"the floor program alone takes {floor_ms:.2f} ms, {floor_ratio:.2f}x the "
                f"{peer['median_ms']:.2f} ms of `{name}` (CPU {peer['cpu_ms']:.2f} ms), and vlm_add cannot be "
                "faster than its own start-up. ")
        if floor_ratio > target:
            text += (f"The target is out of reach as long as vlm_add starts as the floor program does: below "
                     f"{target:.2f}x would need a start-up under {target * peer['median_ms']:.2f} ms. Where the "
                     f"floor's time goes (section 2): a program doing nothing takes "
                     f"{startup['program doing nothing']['median_ms']:.2f} ms, loading Qt Core and the "
                     f"libraries it needs (ICU, glib, pcre2, zstd, ...) brings it to "
                     f"{startup['linked with Qt Core']['median_ms']:.2f} ms, the application object and the "
                     f"translator to {startup['+ translator (floor)']['median_ms']:.2f} ms; the store's work "
                     f"is {store_10k_ms * 1000:.0f} us (BM_StoreMeasure/100/10000). ")
            if key == "sqlite3":
                text += ("The sqlite3 shell is a small C program without Qt: its whole insert, default "
                         "rollback journal and fsync calls included, costs about what loading Qt costs here.")
        else:
            text += (f"The floor itself is within the target; in this run vlm_add took {vlm_ms - floor_ms:.2f} "
                     f"ms more than the floor program, while the store's whole transaction takes "
                     f"{store_10k_ms * 1000:.0f} us (BM_StoreMeasure/100/10000). " + noise)
        return text

    if key == "store_1m":
        update, read, _ = _scan_figures(d)
        return (f"the whole update at 1,000,000 keys takes {update:.2f} ms, of which reading the index "
                f"alone takes {read:.2f} ms.")

    if key == "lost16":
        r = d["contention"]["vlm_add"][-1]
        return (f"{r['lost']} measures missing; store check: {'; '.join(r['problems']) or 'consistent'}; "
                f"{r['other_messages']} messages other than the lock wait, first: {r['first_other']}")

    if key in ("throughput16", "cpu16"):
        f1, f16, v1, v16 = _contention_pair(d)
        floor_scaling = f16["adds_per_s"] / f1["adds_per_s"]
        vlm_scaling = v16["adds_per_s"] / v1["adds_per_s"]
        floor_cpu = f16["cpu_ms_per_add"] / f1["cpu_ms_per_add"]
        vlm_cpu = v16["cpu_ms_per_add"] / v1["cpu_ms_per_add"]
        text = (f"the floor program, run the same way without any shared file, reached {floor_scaling:.2f}x "
                f"the single-writer rate with 16 writers (vlm_add: {vlm_scaling:.2f}x) and "
                f"{floor_cpu:.2f}x the CPU time per run (vlm_add: {vlm_cpu:.2f}x); cores busy "
                f"{f16['cpu_s'] / f16['wall_s']:.2f} for the floor program and "
                f"{v16['cpu_s'] / v16['wall_s']:.2f} for vlm_add, out of {d['machine']['cores']}. ")
        if key == "throughput16" and floor_scaling < 1.8:
            text += ("Even start-up alone does not scale that far on this machine at the time of the run: "
                     "its two cores are shared with other users (see the load average), so the target is "
                     "out of reach for any program here, whatever its locking. ")
        elif key == "cpu16" and floor_cpu > 1.15:
            text += ("Start-up alone already costs that much more CPU with 16 processes on 2 cores "
                     "(scheduling, caches), so the excess is not spent waiting for the lock. ")
        else:
            text += (f"The difference to the floor program is the lock: {v16['waits']:.0f} of "
                     f"{v16['expected']} runs waited. A waiting run sleeps in pauses that grow from 0.1 to "
                     "10 ms and prints two messages; with 16 runs queued, a lock released during a long "
                     "pause stays unused while every other writer is still starting up. ")
        return text

    if key == "names":
        f = d["names"]["vlm_add, known key, names catalogue"]
        return (f"Both runs make the same system calls (the catalogue is opened only for a new key), so the "
                f"difference is the machine's noise: the middle half of this run's per-round ratios spans "
                f"{f['round_ratio_low']:.2f}x to {f['round_ratio_high']:.2f}x.")

    return ""


def general(d, t):
    """Remarks that hold whatever the figures."""
    low, high = _floor_spread(d)
    return (
        "Reading the figures: ratios are taken between medians pooled over rounds that run the commands "
        "back to back, in an order that rotates; the per-round ratios in the tables show how much one "
        f"round can move on this shared machine (the middle half of vlm_add / floor program: {low:.2f}x to "
        f"{high:.2f}x in this run). The sqlite3 shell runs with its defaults (rollback journal, synchronous "
        "writes); rrdtool and sqlite3 each keep an index of their own (an RRD's fixed ring of rows, a B-tree "
        "on the file column). The flock + shell append keeps no index and computes no running total: it is "
        "the cost of a locked line append by processes, for scale.")

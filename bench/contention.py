"""Contention: 1, 4 and 16 concurrent writers, each adding its measures one
process after the other into one store, for vlm_add, sqlite3 (with a busy
timeout) and rrdtool update. Each run starts from a fresh copy of the
10,000-measure files. `/bin/true` and the floor program run the same way as
controls."""

import glob
import json
import os
import shutil
import sqlite3

import qt_census
from benchlib import median, run
from stores import PREFILL, check_vlm_store, copy_vlm_store, reset_live

WRITER_INSERT = "INSERT INTO measures VALUES(strftime('%s','now'),'src/writer_{w}.c',17)"


def commands(layout):
    """tool -> argv of one add ({w} is the writer's number). The controls
    share no file: `/bin/true` shows what starting and reaping that many
    processes at once costs on this machine by itself, the floor program the
    same for a Qt start-up, and vlm_add with a store of its own per writer
    the same for adds that never meet another's lock."""
    return {
        "/bin/true (control)": ["/bin/true"],
        "floor (control)": [layout.floor],
        "vlm_add, a store per writer (control)": [layout.vlm_add, "-metric=contend{w}", "-file=src/writer_{w}.c",
                                                  "17"],
        "vlm_add": [layout.vlm_add, "-metric=contend", "-file=src/writer_{w}.c", "17"],
        "sqlite3": ["/usr/bin/sqlite3", "-cmd", ".timeout 60000", layout.sqlite(), WRITER_INSERT],
        "rrdtool": ["/usr/bin/rrdtool", "update", layout.rrd(), "N:17"],
    }


def _stderr_lines(err_dir):
    lines = []
    for name in sorted(glob.glob(os.path.join(err_dir, "*.err"))):
        with open(name, errors="replace") as f:
            lines += f.read().splitlines()
    return lines


def _classify_rrd(lines):
    """Counts of the reasons rrdtool gave for refused updates."""
    reasons = {}
    for line in lines:
        if not line.startswith("ERROR"):
            continue
        if "lock" in line:
            reason = "file locked"
        elif "illegal attempt to update" in line:
            reason = "time not after the last update"
        else:
            reason = line[:80]
        reasons[reason] = reasons.get(reason, 0) + 1
    return reasons


def run_one(layout, tool, argv, writers, adds, log, env=None):
    """One contention run of tool with writers x adds; env replaces the
    layout's environment."""
    reset_live(layout)
    if tool == "vlm_add":
        copy_vlm_store(layout, "s10k", "contend")
    elif tool.startswith("vlm_add"):
        for w in range(writers):
            copy_vlm_store(layout, "s10k", f"contend{w}")
    err_dir = os.path.join(layout.work, f"contend_{tool}_{writers}")
    shutil.rmtree(err_dir, ignore_errors=True)
    os.makedirs(err_dir)
    driver = [layout.contend, str(writers), str(adds), err_dir] + argv
    log(f"contention: {tool}, {writers} writers x {adds}")
    result = json.loads(run(driver, cwd=layout.build, env=env or layout.env()))
    expected = writers * adds
    lines = _stderr_lines(err_dir)
    extra = {}
    if tool == "vlm_add":
        records, problems = check_vlm_store(layout.vlm_base("contend"))
        stored = records - PREFILL
        extra["waits"] = sum(1 for line in lines if "File is now available" in line)
        other = [line for line in lines if "Kestal" in line and "currently in use" not in line
                 and "now available" not in line]
        extra["other_messages"] = len(other)
        extra["first_other"] = other[0] if other else ""
        extra["problems"] = problems
    elif tool == "sqlite3":
        con = sqlite3.connect(os.path.join(layout.build, layout.sqlite()))
        stored = con.execute("SELECT count(*) FROM measures").fetchone()[0] - PREFILL
        con.close()
        extra["errors"] = sum(1 for line in lines if line.strip())
    elif tool.endswith("(control)"):
        stored = expected - result["failed"]
    else:
        # An RRD keeps no count of its updates: an update is lost when
        # rrdtool refused it (its exit status and message say why).
        stored = expected - result["failed"]
        extra["reasons"] = _classify_rrd(lines)
    result.update({
        "tool": tool,
        "expected": expected,
        "stored": stored,
        "lost": expected - stored,
        "adds_per_s": stored / result["wall_s"] if result["wall_s"] > 0 else 0.0,
        "cpu_ms_per_add": result["cpu_s"] * 1000 / expected if expected else 0.0,
        "argv": [layout.contend, str(writers), str(adds), "ERR_DIR"] + argv,
    })
    result.update(extra)
    return result


def _median_result(results):
    """One result standing for several repetitions of a run: the median wall
    and CPU times (and the rates formed from them); the largest loss."""
    if len(results) == 1:
        return results[0]
    out = dict(results[len(results) // 2])
    out["wall_s"] = median([r["wall_s"] for r in results])
    out["cpu_s"] = median([r["cpu_s"] for r in results])
    out["stored"] = min(r["stored"] for r in results)
    out["lost"] = max(r["lost"] for r in results)
    out["adds_per_s"] = median([r["adds_per_s"] for r in results])
    out["cpu_ms_per_add"] = median([r["cpu_ms_per_add"] for r in results])
    out["wall_all"] = [r["wall_s"] for r in results]
    if "waits" in out:
        out["waits"] = median([r["waits"] for r in results])
        out["problems"] = [p for r in results for p in r["problems"]]
        out["other_messages"] = sum(r["other_messages"] for r in results)
    return out


def run_all(layout, writer_counts, adds, repetitions, log):
    """tool -> [result per writer count]. vlm_add and the controls run
    repetitions times, alternating, so that all see the same conditions;
    the peers run once (their runs are long)."""
    argvs = commands(layout)
    raw = {tool: {w: [] for w in writer_counts} for tool in argvs}
    for _ in range(repetitions):
        for w in writer_counts:
            for tool in ("/bin/true (control)", "floor (control)", "vlm_add, a store per writer (control)",
                         "vlm_add"):
                raw[tool][w].append(run_one(layout, tool, argvs[tool], w, adds, log))
    for tool in ("sqlite3", "rrdtool"):
        for w in writer_counts:
            raw[tool][w].append(run_one(layout, tool, argvs[tool], w, adds, log))
    return {tool: [_median_result(raw[tool][w]) for w in writer_counts] for tool in argvs}


def census(layout, writer_counts, adds, log):
    """writers -> the figures of one more vlm_add run of each writer count,
    untimed, under the Qt audit (qt_census): its "qt_loads" (processes that
    loaded Qt Core), the runs that waited for the lock, the measures lost."""
    out = {}
    for w in writer_counts:
        counter = os.path.join(layout.work, f"qt_loads_contend_{w}")
        env = qt_census.audit_env(layout, layout.env(), counter)
        r = run_one(layout, "vlm_add", commands(layout)["vlm_add"], w, adds, log, env=env)
        r["qt_loads"] = qt_census.loads(counter)
        log(f"Qt census, {w} writers: {r['qt_loads']} Qt loads, {r['waits']} runs waited, {r['lost']} lost")
        out[w] = {key: r[key] for key in ("writers", "expected", "lost", "waits", "qt_loads", "other_messages",
                                          "first_other", "problems")}
    return out

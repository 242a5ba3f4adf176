"""Where a run's cost goes, measured in runs of their own beside /bin/true:
instructions (total Ir of one run under valgrind's callgrind, the machine
having no hardware counters to read), minor page faults (ru_minflt from
wait4, median of several runs), system calls (strace -f -c) and the dynamic
loader's own start-up (LD_DEBUG=statistics: cycles in the loader, of which
relocation and loading objects, median of several runs). None of these runs
is timed; a statically linked program doing nothing shows start-up without
the dynamic loader. The instructions are also split by function and by
object (the program, the loader, the C library) with callgrind_annotate."""

import os
import re
import shlex
import shutil
import subprocess

from benchlib import median, run
from stores import TARGET

STATIC = "C++ program doing nothing, linked statically"
BARE = "C++ program doing nothing"

# "total startup time in dynamic loader: 123 cycles" and its kin, as
# LD_DEBUG=statistics prints them (with or without thousands separators).
_LOADER_FIGURES = {
    "startup_cycles": re.compile(r"total startup time in dynamic loader:\s*([\d,']+)"),
    "relocation_cycles": re.compile(r"time needed for relocation:\s*([\d,']+)"),
    "load_cycles": re.compile(r"time needed to load objects:\s*([\d,']+)"),
    "relocations": re.compile(r"^\s*\d*:?\s*number of relocations:\s*([\d,']+)", re.M),
    "relative_relocations": re.compile(r"number of relative relocations:\s*([\d,']+)"),
}


def group(layout, message_command):
    """name -> (command line, status it ends with): /bin/true, the programs
    doing nothing, vlm_add's successful add on the 10,000-record store and
    its message run."""
    return {
        "/bin/true": ("/bin/true", 0),
        STATIC: ("bench/vlm_bench_startup_static", 0),
        BARE: ("bench/vlm_bench_startup_bare", 0),
        "vlm_add": (f"{layout.vlm_add} -metric=s10k -file={TARGET} 17", 0),
        "vlm_add, linked dynamically": (f"bench/vlm_bench_add_dynamic -metric=s10kd -file={TARGET} 17", 0),
        "vlm_add, message": (message_command, 1),
    }


def _number(text):
    return int(re.sub(r"[,']", "", text))


# A function's line in callgrind_annotate's listing:
# "100,032 (20.70%)  file:function [object]".
_FUNCTION_LINE = re.compile(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*?)\s+\[(.+)\]\s*$")
TOP_FUNCTIONS = 8


def profile(out_name):
    """(the functions of most instructions, [(Ir, function, object)], and
    object -> Ir) from a callgrind output file, self cost; ([], {}) without
    callgrind_annotate."""
    if shutil.which("callgrind_annotate") is None:
        return [], {}
    text = subprocess.run(["callgrind_annotate", "--inclusive=no", "--threshold=100", out_name],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, errors="replace").stdout
    functions, objects = [], {}
    for line in text.splitlines():
        m = _FUNCTION_LINE.match(line)
        if not m:
            continue
        ir, where, obj = _number(m.group(1)), m.group(2), os.path.basename(m.group(3))
        function = where.split(":", 1)[1] if ":" in where else where
        functions.append((ir, function, obj))
        objects[obj] = objects.get(obj, 0) + ir
    functions.sort(reverse=True)
    return functions[:TOP_FUNCTIONS], objects


def instructions(layout, argv, env, status):
    """(total instructions (Ir) of one run under callgrind, and its output
    file's name), or (None, None) without valgrind."""
    if shutil.which("valgrind") is None:
        return None, None
    out_name = os.path.join(layout.work, "callgrind.out")
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_name] + argv,
                          cwd=layout.build, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != status:
        raise RuntimeError(f"{shlex.join(argv)} under callgrind: status {done.returncode}: {done.stderr[-500:]}")
    with open(out_name) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1]), out_name
    raise RuntimeError(f"no instruction total in {out_name}")


def loader_statistics(layout, argv, env, status, runs):
    """The median over runs of each LD_DEBUG=statistics figure; {} for a
    program the dynamic loader does not start."""
    env = dict(env, LD_DEBUG="statistics")
    found = {key: [] for key in _LOADER_FIGURES}
    for _ in range(runs):
        done = subprocess.run(argv, cwd=layout.build, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True, errors="replace")
        if done.returncode != status:
            raise RuntimeError(f"{shlex.join(argv)} with LD_DEBUG: status {done.returncode}")
        for key, pattern in _LOADER_FIGURES.items():
            m = pattern.search(done.stderr)
            if m:
                found[key].append(_number(m.group(1)))
    return {key: median(values) for key, values in found.items() if values}


def page_faults(layout, argv, env, status, runs):
    """(median minor page faults, median peak RSS in KiB) over runs."""
    text = run([layout.peak_rss, f"--status={status}", "--faults", str(runs)] + argv, cwd=layout.build, env=env)
    pairs = [line.split() for line in text.splitlines() if line.strip()]
    return median([int(p[1]) for p in pairs]), median([int(p[0]) for p in pairs])


def syscalls(layout, argv, env, status):
    """Total system calls of one run (strace -f -c), or None without strace."""
    if shutil.which("strace") is None:
        return None
    out_name = os.path.join(layout.work, "strace-breakdown.txt")
    done = subprocess.run(["strace", "-f", "-c", "-o", out_name] + argv, cwd=layout.build, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode != status:
        raise RuntimeError(f"{shlex.join(argv)} under strace: status {done.returncode}")
    with open(out_name) as f:
        for line in f:
            words = line.split()
            if words and words[-1] == "total" and len(words) >= 4:
                return int(words[3])
    return None


def measure(layout, commands, env_of, reset, runs, log):
    """name -> {"instructions", "top_functions", "objects", "minor_faults",
    "rss_kib", "syscalls", "loader": {...}} for each (command, status) of commands; env_of(name)
    gives each its environment, reset(layout) puts the store back before
    each command, which then runs once unmeasured."""
    out = {}
    for name, (command, status) in commands.items():
        argv = shlex.split(command)
        env = env_of(name)
        reset(layout)
        # One run first, unmeasured: the first add after a reset checks the
        # store's key table against the index, which the timed runs' warm-up
        # runs do too; the figures are those of the steady add after it.
        subprocess.run(argv, cwd=layout.build, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        figures = {}
        figures["instructions"], out_name = instructions(layout, argv, env, status)
        figures["top_functions"], figures["objects"] = profile(out_name) if out_name else ([], {})
        figures["minor_faults"], figures["rss_kib"] = page_faults(layout, argv, env, status, runs)
        figures["syscalls"] = syscalls(layout, argv, env, status)
        figures["loader"] = loader_statistics(layout, argv, env, status, runs)
        log(f"breakdown: {name}: {figures['instructions']} instructions, {figures['minor_faults']} minor faults, "
            f"{figures['syscalls']} system calls")
        out[name] = figures
    reset(layout)
    return out

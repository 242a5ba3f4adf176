"""Helpers shared by the benchmark scripts: running processes, medians, the
machine's description and the load average."""

import os
import platform
import shlex
import statistics
import subprocess
import time


def median(values):
    return statistics.median(values) if values else float("nan")


def run(argv, cwd=None, env=None, stdin=None):
    """Runs argv to its end and returns its standard output; raises with the
    standard error text when it fails."""
    done = subprocess.run(argv, cwd=cwd, env=env, input=stdin, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{shlex.join(argv)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def run_once(argv, cwd, env):
    """Runs argv once with its standard output on /dev/null; returns its exit
    status and its standard error text."""
    done = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return done.returncode, done.stderr.decode(errors="replace")


def load_average():
    return os.getloadavg()


def wait_for_quiet(limit, max_wait_s, log):
    """Waits until the 1-minute load average is below limit, at most
    max_wait_s seconds. Returns the load average found at the end."""
    deadline = time.monotonic() + max_wait_s
    load = load_average()
    while load[0] >= limit and time.monotonic() < deadline:
        log(f"load average {load[0]:.2f} >= {limit}: waiting")
        time.sleep(15)
        load = load_average()
    return load


def _first_line(argv):
    try:
        out = subprocess.run(argv, capture_output=True, text=True)
        text = (out.stdout or out.stderr).strip()
        return text.splitlines()[0] if text else "unknown"
    except OSError:
        return "not installed"


def machine_description():
    cpu = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem_kib = 0
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    mem_kib = int(line.split()[1])
    except OSError:
        pass
    debian = "unknown"
    try:
        with open("/etc/debian_version") as f:
            debian = f.read().strip()
    except OSError:
        pass
    return {
        "cpu": cpu,
        "cores": os.cpu_count(),
        "memory_gib": mem_kib / 1024 / 1024,
        "kernel": platform.release(),
        "debian": debian,
        "hyperfine": _first_line(["hyperfine", "--version"]),
        "rrdtool": _first_line(["rrdtool", "--version"]),
        "sqlite3": _first_line(["sqlite3", "--version"]),
        "flock": _first_line(["flock", "--version"]),
        "compiler": _first_line(["c++", "--version"]),
        "qt": _first_line(["qtpaths6", "--qt-version"]),
    }

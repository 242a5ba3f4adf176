"""The engines of Debian's packages for the ship runs, started as the engine
tests start them (tests/dump/engine_servers.cpp): each daemon on 127.0.0.1
only, on ports free at run time, with its files in a directory of its own,
waited for a bounded time, and killed and waited for when it is no longer
needed (a `with` block), whatever happened inside it."""

import json
import os
import shutil
import signal
import socket
import subprocess
import time
import urllib.error
import urllib.parse
import urllib.request

READY_WAIT_S = 60    # the longest wait for a daemon to answer
REQUEST_WAIT_S = 120  # the longest wait for one HTTP answer (a query over millions of points)
DATABASE = "bench"    # the InfluxDB database the runs write into


def find_program(name):
    """The path of name in PATH or the system directories, or None."""
    return shutil.which(name) or shutil.which(name, path="/usr/bin:/usr/sbin:/bin:/sbin")


def free_port():
    """A TCP port of 127.0.0.1 that was free a moment ago."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def http(port, method, target, body=None):
    """(status, body text) of one request to 127.0.0.1:port; (0, reason)
    when the connection fails."""
    request = urllib.request.Request(f"http://127.0.0.1:{port}{target}", data=body, method=method)
    try:
        with urllib.request.urlopen(request, timeout=REQUEST_WAIT_S) as answer:
            return answer.status, answer.read().decode(errors="replace")
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode(errors="replace")
    except (urllib.error.URLError, OSError) as e:
        return 0, str(e)


class Engine:
    """A daemon of its own under dir: kind is "prometheus" or "influxdb".
    Use it in a `with` block; url is what vlm_dump --ship is given."""

    def __init__(self, kind, dir):
        self.kind = kind
        self.dir = dir
        self.process = None
        self.port = 0
        self.log_name = os.path.join(dir, kind + ".log")

    def __enter__(self):
        os.makedirs(self.dir, mode=0o700, exist_ok=True)
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def _spawn(self, argv):
        with open(self.log_name, "wb") as log:
            self.process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            start_new_session=True)

    def _wait_ready(self, target, status):
        deadline = time.monotonic() + READY_WAIT_S
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                break
            if http(self.port, "GET", target)[0] == status:
                return
            time.sleep(0.1)
        with open(self.log_name, errors="replace") as f:
            tail = f.read()[-2000:]
        raise RuntimeError(f"{self.kind} did not come up within {READY_WAIT_S} s; its log ends:\n{tail}")

    def _start(self):
        program = find_program("prometheus" if self.kind == "prometheus" else "influxd")
        if program is None:
            raise RuntimeError(f"{self.kind}: its server program is not installed")
        self.port = free_port()
        if self.kind == "prometheus":
            config = os.path.join(self.dir, "prometheus.yml")
            with open(config, "w") as f:
                f.write("global: {}\n")
            self._spawn([program, "--config.file=" + config, "--storage.tsdb.path=" + os.path.join(self.dir, "data"),
                         f"--web.listen-address=127.0.0.1:{self.port}", "--storage.tsdb.retention.time=100y",
                         "--web.enable-remote-write-receiver"])
            self._wait_ready("/-/ready", 200)
            self.url = f"http://127.0.0.1:{self.port}/api/v1/write"
            return
        rpc_port = free_port()
        config = os.path.join(self.dir, "influxdb.conf")
        with open(config, "w") as f:
            f.write("reporting-disabled = true\n"
                    f"bind-address = \"127.0.0.1:{rpc_port}\"\n"
                    f"[meta]\n  dir = \"{self.dir}/meta\"\n"
                    f"[data]\n  dir = \"{self.dir}/data\"\n  wal-dir = \"{self.dir}/wal\"\n"
                    "  query-log-enabled = false\n"
                    "[monitor]\n  store-enabled = false\n"
                    f"[http]\n  bind-address = \"127.0.0.1:{self.port}\"\n  log-enabled = false\n"
                    "[continuous_queries]\n  enabled = false\n")
        self._spawn([program, "-config", config])
        self._wait_ready("/ping", 204)
        status, text = self.query("CREATE DATABASE " + DATABASE, method="POST")
        if status != 200 or "error" in text:
            raise RuntimeError(f"influxd did not create the database: {status} {text}")
        self.url = f"http://127.0.0.1:{self.port}/write?db={DATABASE}"

    def query(self, text, method="GET", at=None, database=None):
        """(status, body) of a query: InfluxQL for InfluxDB (in database,
        default DATABASE), PromQL (an instant query at the time at) for
        Prometheus."""
        if self.kind == "prometheus":
            fields = {"query": text} if at is None else {"query": text, "time": at}
            target = "/api/v1/query?" + urllib.parse.urlencode(fields)
        else:
            target = "/query?" + urllib.parse.urlencode({"db": database or DATABASE, "q": text})
        return http(self.port, method, target)

    def number(self, text, at=None, database=None):
        """The one number a query answers (a sum, a count; InfluxDB's columns
        added up): 0 when it finds nothing; raises when the query fails."""
        status, body = self.query(text, at=at, database=database)
        if status != 200:
            raise RuntimeError(f"{self.kind} query {text!r}: {status} {body[:500]}")
        answer = json.loads(body)
        if self.kind == "prometheus":
            result = answer["data"]["result"]
            return float(result[0]["value"][1]) if result else 0
        series = answer["results"][0].get("series") or []
        return sum(float(v) for s in series for row in s["values"] for v in row[1:] if v is not None)

    def peak_rss_kib(self):
        """The daemon's peak RSS so far (VmHWM), in KiB, or None."""
        try:
            with open(f"/proc/{self.process.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except (OSError, AttributeError):
            pass
        return None

    def cpu_s(self):
        """The CPU time (user + system) the daemon has used so far, in
        seconds, or None."""
        try:
            with open(f"/proc/{self.process.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        except (OSError, AttributeError, IndexError, ValueError):
            return None

    def stop(self):
        """Kills the daemon (its whole session) and waits for it."""
        if self.process is not None and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
        self.process = None

#!/usr/bin/env python3
"""vlm_dump --html in a real browser: headless Chromium, driven through its
DevTools protocol, opens the report of two generated stores and checks from
the page's DOM what a reader sees: every store's section, its charts, the
table of heaviest files sorted by a click on a heading, the tooltip under
the pointer over a sparkline naming the exact record (compared with what
vlm_dump --csv says of that record), a phone's width without sideways
scrolling, a screenshot with a picture in it, and not one request that
leaves the file.

    html_report_test.py STAGE_DIR [--screenshot PNG]

STAGE_DIR is the staged installation (bin/vlm_dump). With --screenshot the
desktop screenshot is also written to PNG (the picture in docs/vlm_dump.md).
Exit status 0 when every check passes, 77 when Chromium is not installed.
"""
import base64
import csv
import io
import json
import os
import random
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

BROWSERS = ("chromium", "chromium-browser")
DEADLINE = 60  # seconds for everything the browser does


def fail(text):
    sys.stderr.write("FAIL: " + text + "\n")
    sys.exit(1)


def run_dump(stage, env, *args):
    done = subprocess.run([os.path.join(stage, "bin", "vlm_dump"), *args], env=env,
                          capture_output=True, timeout=120)
    if done.returncode != 0:
        fail("vlm_dump %s: status %d\n%s" % (" ".join(args), done.returncode, done.stderr.decode()))
    return done.stdout.decode()


def key_of(stage, env, name):
    out = run_dump(stage, env, "--key-of=" + name)
    for word in out.split():
        if word.startswith("0x"):
            return word.rstrip(":,")
    fail("no key in vlm_dump --key-of's answer: " + out)


def make_stores(stage, env, root):
    """Two stores: compile (two values, 30 files over three weeks, one name
    that HTML must escape, file05 60% slower from the 12th day on) and tests
    (one value, 5 files)."""
    rng = random.Random(25)
    names = ["src/lib/file%02d.c" % i for i in range(29)] + ['src/<b>&"odd\'.c']
    keys = {name: key_of(stage, env, name) for name in names}
    start = 1796083200  # 2026-12-01T00:00:00Z
    lines = ["time,key,name,compile[ms],compile[ms]_total,object[B],object[B]_total"]
    latest = {}
    for build in range(21):
        for i, name in enumerate(names):
            t = start + build * 86400 + i * 30
            ms = int(rng.gauss(200 + 40 * i, 15) * (1.6 if i == 5 and build >= 11 else 1))
            size = 1000 * (i + 1) + rng.randrange(100)
            latest[name] = (ms, size)
            total_ms = sum(v[0] for v in latest.values())
            total_size = sum(v[1] for v in latest.values())
            stamp = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(t))
            quoted = '"' + name.replace('"', '""') + '"'
            lines.append("%s,%s,%s,%d,%d,%d,%d" % (stamp, keys[name], quoted, ms, total_ms, size, total_size))
    path = os.path.join(root, "..", "compile.csv")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    run_dump(stage, env, "-metric=compile", "--import=" + path)

    lines = ["time,key,name,value1,total1"]
    latest = {}
    for r in range(50):
        name = "test%d" % (r % 5)
        value = rng.randrange(1, 50)
        latest[name] = value
        stamp = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(start + r * 600))
        lines.append("%s,%s,%s,%d,%d" % (stamp, key_of(stage, env, name), name, value, sum(latest.values())))
    path = os.path.join(root, "..", "tests.csv")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    run_dump(stage, env, "-metric=tests", "--import=" + path)


class WebSocket:
    """A WebSocket client (RFC 6455) of text messages, enough for the
    DevTools protocol on 127.0.0.1: no extension, no TLS."""

    def __init__(self, url):
        host_port, path = url[len("ws://"):].split("/", 1)
        host, port = host_port.rsplit(":", 1)
        self.sock = socket.create_connection((host, int(port)), timeout=DEADLINE)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n"
                           % (path, host_port, key)).encode())
        answer = b""
        while b"\r\n\r\n" not in answer:
            chunk = self.sock.recv(4096)
            if not chunk:
                fail("the browser closed the connection during the handshake")
            answer += chunk
        head, self.pending = answer.split(b"\r\n\r\n", 1)
        if not head.startswith(b"HTTP/1.1 101"):
            fail("the browser refused the WebSocket: " + head.decode(errors="replace"))

    def exactly(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                fail("the browser closed the connection")
            self.pending += chunk
        data, self.pending = self.pending[:n], self.pending[n:]
        return data

    def frame(self, opcode, payload):
        mask = os.urandom(4)
        length = len(payload)
        if length < 126:
            head = struct.pack(">BB", 0x80 | opcode, 0x80 | length)
        elif length < 1 << 16:
            head = struct.pack(">BBH", 0x80 | opcode, 0x80 | 126, length)
        else:
            head = struct.pack(">BBQ", 0x80 | opcode, 0x80 | 127, length)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def send(self, text):
        self.frame(0x1, text.encode())

    def recv(self):
        message = b""
        while True:
            first, second = self.exactly(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self.exactly(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self.exactly(8))[0]
            payload = self.exactly(length)
            opcode = first & 0x0F
            if opcode == 0x9:
                self.frame(0xA, payload)
                continue
            if opcode == 0x8:
                fail("the browser closed the DevTools connection")
            if opcode in (0x0, 0x1, 0x2):
                message += payload
                if first & 0x80:
                    return message.decode()


class DevTools:
    """The least of the DevTools protocol: commands and the events seen."""

    def __init__(self, url):
        self.socket = WebSocket(url)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    fail("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, method):
        for i, event in enumerate(self.events):
            if event.get("method") == method:
                del self.events[: i + 1]
                return event
        end = time.time() + DEADLINE
        while time.time() < end:
            message = json.loads(self.socket.recv())
            if message.get("method") == method:
                return message
            self.events.append(message)
        fail("no " + method + " within %d s" % DEADLINE)

    def value(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            fail("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")


def start_browser(browser, profile):
    args = [browser, "--headless=new", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
            "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
            "--user-data-dir=" + profile, "about:blank"]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # Chromium refuses to run its sandbox as root
    process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    port_file = os.path.join(profile, "DevToolsActivePort")
    end = time.time() + DEADLINE
    while time.time() < end:
        if os.path.exists(port_file):
            with open(port_file) as f:
                port = f.readline().strip()
            if port:
                break
        if process.poll() is not None:
            fail("chromium ended with status %d before it listened" % process.returncode)
        time.sleep(0.1)
    else:
        process.kill()
        fail("chromium did not listen within %d s" % DEADLINE)
    with urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port, timeout=DEADLINE) as answer:
        pages = [t for t in json.load(answer) if t.get("type") == "page"]
    if not pages:
        process.kill()
        fail("chromium has no page")
    return process, pages[0]["webSocketDebuggerUrl"]


def png_pixels(data):
    """Width, height and the RGB(A) rows of a PNG of 8-bit colour channels."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("the screenshot is not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                fail("unexpected PNG kind: depth %d colour %d" % (depth, colour))
            step = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * step
    rows, prior = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            a = row[x - step] if x >= step else 0
            b = prior[x]
            c = prior[x - step] if x >= step else 0
            if kind == 1:
                row[x] = (row[x] + a) & 255
            elif kind == 2:
                row[x] = (row[x] + b) & 255
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(row))
        prior = row
    return width, height, step, rows


def check_command_line(stage, env, top):
    """One store, the standard output, --top, --sort and --title, and the
    runs refused: an option of --svg alone, a report that cannot be
    written."""
    out = run_dump(stage, env, "-metric=tests", "--html=-", "--title=<Tests> & more")
    if not out.startswith("<!DOCTYPE html>") or out.count('<section class="store">') != 1 \
            or "<title>&lt;Tests&gt; &amp; more</title>" not in out:
        fail("-metric=tests --html=- --title=...: not the one store's page with that title:\n" + out[:400])
    out = run_dump(stage, env, "-metric=compile", "--html=-", "--top=3", "--sort=count")
    body = out[out.index("<tbody>"):out.index("</tbody>")]
    if body.count("<tr>") != 3:
        fail("--top=3 shows %d files" % body.count("<tr>"))
    # What changed: the slowed file first, flagged slower, and no other.
    out = run_dump(stage, env, "-metric=compile", "--html=-", "--before=..2026-12-10", "--after=2026-12-12..")
    changes = out[out.index('<table class="sortable changes">'):]
    changes = changes[changes.index("<tbody>"):changes.index("</tbody>")]
    rows = changes.split("<tr")[1:]
    if not rows or "src/lib/file05.c" not in rows[0] or not rows[0].startswith(' class="slower">'):
        fail("the report's changes do not begin with src/lib/file05.c, slower:\n" + changes[:600])
    if sum(1 for row in rows if row.startswith(' class="')) != 1:
        fail("the report flags other files than src/lib/file05.c:\n" + changes)
    if out.count('<div class="chart">') != 3:
        fail("the report with --before/--after has %d charts, not 3" % out.count('<div class="chart">'))
    vlm_dump = os.path.join(stage, "bin", "vlm_dump")
    for args, status, said in (
            (["-metric=compile", "--html=-", "--size=300x200"], 2, "--size"),
            (["-metric=compile", "--html=" + os.path.join(top, "no such dir", "r.html")], 1,
             "no such dir"),
            (["-metric=absent", "--html=-"], 1, "absent"),
            (["-user=report", "--html=-"], 2, "-metric=METRIC_ID")):
        done = subprocess.run([vlm_dump, *args], env=env, capture_output=True, timeout=120)
        if done.returncode != status or said not in done.stderr.decode():
            fail("vlm_dump %s: status %d, expected %d and a message naming %s:\n%s"
                 % (" ".join(args), done.returncode, status, said, done.stderr.decode()))


def main():
    if len(sys.argv) not in (2, 4) or (len(sys.argv) == 4 and sys.argv[2] != "--screenshot"):
        sys.stderr.write(__doc__)
        return 2
    stage = os.path.abspath(sys.argv[1])
    top = tempfile.mkdtemp(prefix="vlm html ")
    try:
        root = os.path.join(top, "root")
        os.mkdir(root)
        env = dict(os.environ, OBRAN_VLM_ROOT=root, OBRAN_VLM_USER="report", KESTALDIR=stage, LC_ALL="C",
                   TZ="UTC")
        make_stores(stage, env, root)
        report = os.path.join(top, "report.html")
        run_dump(stage, env, "--html=" + report)
        with open(report, encoding="utf-8") as f:
            page = f.read()

        # The file itself: a policy that forbids every fetch, no outside
        # address to fetch, the odd name escaped.
        if "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';" not in page:
            fail("the report has no policy that forbids fetches")
        for needle in ("<script src", "<link", "@import", "url(http", 'src="http', "href=\"http"):
            if needle in page:
                fail("the report refers to an outside resource: " + needle)
        if '<b>&"odd' in page or "&lt;b&gt;&amp;&quot;odd&#39;.c" not in page:
            fail("the name src/<b>&\"odd'.c is not escaped in the report")
        check_command_line(stage, env, top)

        browser = next((shutil.which(b) for b in BROWSERS if shutil.which(b)), None)
        if browser is None:
            print("chromium is not installed: the report is not checked in a browser")
            return 77

        # The last record of the first value of the heaviest file, as --csv
        # tells it: the tooltip at the right end of its sparkline names it.
        heaviest = 'src/<b>&"odd\'.c'
        rows = list(csv.reader(io.StringIO(run_dump(stage, env, "-metric=compile", "--csv",
                                                    "--file=" + heaviest))))
        last = rows[-1]
        expected_tip = "%s \u00b7 compile[ms] %s \u00b7 compile[ms]_total %s" % (
            last[0], last[3], last[4])

        profile = os.path.join(top, "profile")
        os.mkdir(profile)
        process, url = start_browser(browser, profile)
        try:
            tools = DevTools(url)
            tools.call("Network.enable")
            tools.call("Page.enable")
            tools.call("Emulation.setDeviceMetricsOverride", width=1280, height=900, deviceScaleFactor=1,
                       mobile=False)
            tools.call("Page.navigate", url="file://" + urllib.request.pathname2url(report))
            tools.wait_for("Page.loadEventFired")

            sections = tools.value("document.querySelectorAll('section.store').length")
            charts = tools.value("document.querySelectorAll('section.store .chart svg').length")
            table_rows = tools.value("Array.from(document.querySelectorAll('table.sortable')).map("
                                     "t => t.tBodies[0].rows.length)")
            sparks = tools.value("document.querySelectorAll('svg.spark polyline').length")
            if sections != 2 or charts != 4 or table_rows != [20, 5] or sparks != 25:
                fail("the report shows %s sections, %s charts, table rows %s, %s sparklines; expected 2, 4, "
                     "[20, 5], 25" % (sections, charts, table_rows, sparks))
            first_name = tools.value("document.querySelector('table.sortable tbody td').textContent")
            if first_name != heaviest:
                fail("the heaviest file shown first is %r, not %r" % (first_name, heaviest))

            # Clicks on the heading of the first value's mean: the rows sort
            # by it, highest first, then lowest first.
            def click(selector):
                box = tools.value("(() => { const e = document.querySelector(%s); e.scrollIntoView({block: 'center'});"
                                  " const r = e.getBoundingClientRect();"
                                  " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(selector))
                for kind in ("mousePressed", "mouseReleased"):
                    tools.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left",
                               clickCount=1)

            mean_column = "table.sortable thead th:nth-child(3)"
            column_values = ("Array.from(document.querySelector('table.sortable').tBodies[0].rows)"
                             ".map(r => parseFloat(r.cells[2].getAttribute('data-v')))")
            click(mean_column)
            down = tools.value(column_values)
            click(mean_column)
            up = tools.value(column_values)
            if down != sorted(down, reverse=True) or up != sorted(up) or len(set(up)) < 2:
                fail("a click on a heading does not sort the rows: %s then %s" % (down, up))
            if tools.value("document.querySelector(%s).getAttribute('aria-sort')" % json.dumps(mean_column)) \
                    != "ascending":
                fail("the sorted heading does not say which way")

            # The tooltip over the right end of the odd file's sparkline.
            spark = ("Array.from(document.querySelectorAll('table.sortable tbody tr')).find("
                     "r => r.cells[0].textContent === %s).querySelector('svg.spark')" % json.dumps(heaviest))
            box = tools.value("(() => { const s = %s; s.scrollIntoView({block: 'center'}); "
                              "const r = s.getBoundingClientRect(); return [r.right - 1, r.top + r.height / 2]; })()"
                              % spark)
            tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=box[0], y=box[1])
            tip = tools.value("(() => { const t = document.getElementById('tip'); "
                              "return [t.hidden, t.textContent]; })()")
            if tip[0] or tip[1] != expected_tip:
                fail("the tooltip is %r, expected the record %r" % (tip, expected_tip))

            # The desktop screenshot, from the top of the page, has a
            # picture in it.
            tools.value("window.scrollTo(0, 0)")
            shot = base64.b64decode(tools.call("Page.captureScreenshot", format="png")["data"])
            width, height, step, pixels = png_pixels(shot)
            colours = {row[x:x + 3] for row in pixels[::7] for x in range(0, len(row), step * 5)}
            if width != 1280 or height != 900 or len(colours) < 8:
                fail("the screenshot is %dx%d with %d colours" % (width, height, len(colours)))
            if len(sys.argv) == 4:
                with open(sys.argv[3], "wb") as f:
                    f.write(shot)

            # A phone's width: the page itself never scrolls sideways.
            tools.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=2,
                       mobile=True)
            tools.call("Page.reload")
            tools.wait_for("Page.loadEventFired")
            widths = tools.value("[document.documentElement.scrollWidth, window.innerWidth]")
            if widths[0] > widths[1]:
                fail("at a phone's width the page is %d px wide in a window of %d" % tuple(widths))

            # Not one request but the file's own.
            requested = [e["params"]["request"]["url"] for e in tools.events
                         if e.get("method") == "Network.requestWillBeSent"]
            requested += tools.value("performance.getEntriesByType('resource').map(e => e.name)")
            outside = [u for u in requested if not u.startswith("file://")]
            if outside:
                fail("the report asked for " + ", ".join(outside))
        finally:
            process.kill()
            process.wait(timeout=DEADLINE)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    print("the report reads in Chromium: 2 stores, 4 charts, sorting, tooltip, phone width, no request")
    return 0


if __name__ == "__main__":
    sys.exit(main())

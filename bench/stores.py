"""The files every run starts from: measure stores of several sizes (the
10,000-record one holds 100 keys), and the peers' files (an RRD, two SQLite
databases, one with the default rollback journal and one in WAL mode, a CSV
file), each holding 10,000 measures. They are written once into pristine/
and copied to live/ before each round, so that every round starts from the
same sizes.

The scale stores live in scale/ instead, each with its key table made once
by an add: a copy is another inode, whose table the next add would rebuild
(48 MB written at 1,000,000 keys), so they are put back in place before each
round (the records appended cut off, the index bytes written back over the
same file). The first add of a round then reads the index once to check the
table's keys digest, and stamps the index; every add after it finds a
trusted table, as a store in daily use does."""

import os
import shutil
import struct
import time

from benchlib import run

USER = "bench"
TARGET = "src/target.c"  # the file name whose key is the last of every index
PREFILL = 10000          # measures already held by the 10,000-record store and by the peers

# metric -> (keys, records)
VLM_STORES = {
    "s10k": (100, 10000),
}

# The scale stores, in scale/: metric -> (keys, records). A run given the
# build of the add before the key table (--before) adds to copies of its own
# ("b" for "k"), so that its index writes never touch the other's table.
SCALE_STORES = {
    "k100": (100, 10000),
    "k100000": (100000, 100000),
    "k1000000": (1000000, 1000000),
}
BEFORE_STORES = {"b100": "k100", "b1000000": "k1000000"}

# The key table's header fields the checks read (store/key_table_format.h).
KEYS_ENDING = ".keys"
KEYS_MAGIC = b"VLMKEYS1"
KEYS_INODE_AT = 32
KEYS_INDEX_LENGTH_AT = 40
KEYS_STAMP_AT = 56


class Layout:
    """Paths of one bench run; commands run with the build directory as their
    working directory and name every file relative to it."""

    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.work_rel = "bench-work"
        self.work = os.path.join(self.build, self.work_rel)
        self.pristine = os.path.join(self.work, "pristine")
        self.live = os.path.join(self.work, "live")
        self.live_rel = os.path.join(self.work_rel, "live")
        self.scale = os.path.join(self.work, "scale")
        self.scale_rel = os.path.join(self.work_rel, "scale")
        self.scale_saved = {}
        self.vlm_add = "stage/bin/vlm_add"
        self.floor = "bench/vlm_bench_floor"
        self.make_store = "bench/vlm_bench_make_store"
        self.contend = "bench/vlm_bench_contend"
        self.peak_rss = "bench/vlm_bench_peak_rss"
        self.micro = "bench/vlm_store_bench"

    def env(self):
        env = dict(os.environ)
        env.update({
            "KESTALDIR": os.path.join(self.build, "stage"),
            "OBRAN_VLM_ROOT": self.live,
            "OBRAN_VLM_USER": USER,
            "LC_ALL": "C.UTF-8",
        })
        env.pop("VAREDAZI_ZED", None)
        return env

    def rrd(self):
        return os.path.join(self.live_rel, "measures.rrd")

    def sqlite(self):
        return os.path.join(self.live_rel, "measures.db")

    def sqlite_wal(self):
        return os.path.join(self.live_rel, "measures_wal.db")

    def csv(self):
        return os.path.join(self.live_rel, "measures.csv")

    def vlm_base(self, metric, where=None):
        return os.path.join(where or self.live, f"{metric}.{USER}.1")

    def scale_env(self):
        """The environment of the scale runs: their stores are in scale/."""
        env = self.env()
        env["OBRAN_VLM_ROOT"] = self.scale
        return env


def _make_stores(layout, stores, log):
    commands = []
    for metric, (keys, records) in stores.items():
        argv = [layout.make_store, layout.vlm_base(metric, os.path.join(layout.work_rel, "pristine")),
                "1", str(keys), str(records), TARGET]
        log(f"store {metric}: {keys} keys, {records} records")
        run(argv, cwd=layout.build)
        commands.append(" ".join(argv))
    return commands


def prepare_scale(layout, log, before_add=None, only=None):
    """Writes the scale stores into pristine/, copies them to scale/ and makes
    each one's key table with one add (so a store holds one record more than
    written); with before_add, copies for that program too; only (a list of
    metrics of SCALE_STORES) makes those alone. Returns the commands used."""
    shutil.rmtree(layout.scale, ignore_errors=True)
    os.makedirs(layout.pristine, exist_ok=True)
    os.makedirs(layout.scale)
    scale_stores = {m: v for m, v in SCALE_STORES.items() if only is None or m in only}
    commands = _make_stores(layout, scale_stores, log)
    metrics = list(scale_stores) + (list(BEFORE_STORES) if before_add else [])
    for metric in metrics:
        source = BEFORE_STORES.get(metric, metric)
        for ending in (".idx", ".vlm"):
            shutil.copyfile(layout.vlm_base(source, layout.pristine) + ending, layout.vlm_base(metric, layout.scale) + ending)
    for metric in scale_stores:
        argv = [layout.vlm_add, f"-metric={metric}", f"-file={TARGET}", "17"]
        run(argv, cwd=layout.build, env=layout.scale_env())
        if key_table_state(layout.vlm_base(metric, layout.scale)) is None:
            raise RuntimeError(f"the add made no key table for {metric}")
    commands.append("scale stores copied to bench-work/scale/, then each store's key table made by one add: "
                    f"OBRAN_VLM_ROOT=$BUILD/{layout.scale_rel} stage/bin/vlm_add -metric=METRIC -file={TARGET} 17")
    if before_add:
        commands.append(f"stores {', '.join(BEFORE_STORES)}: copies of "
                        f"{', '.join(BEFORE_STORES.values())} for the add before the key table")
    # What each round puts back: the store as the add left it, less its
    # key table (kept in place).
    layout.scale_saved = {}
    for metric in metrics:
        base = layout.vlm_base(metric, layout.scale)
        with open(base + ".idx", "rb") as f:
            index = f.read()
        layout.scale_saved[metric] = (index, os.path.getsize(base + ".vlm"))
    return commands


def reset_scale(layout):
    """Puts every scale store back as prepare_scale left it, in place: the
    files keep their inodes, so their key tables stay theirs (and so does the
    names catalogue the preparing add may have begun). The index is
    written again (a new modification time), so the first add of the round
    checks the table's digest and stamps the index."""
    for metric, (index, db_length) in layout.scale_saved.items():
        base = layout.vlm_base(metric, layout.scale)
        with open(base + ".idx", "r+b") as f:
            f.write(index)
            f.truncate()
        os.truncate(base + ".vlm", db_length)


def key_table_state(base):
    """(table inode, index inode in the header, described length, stamp,
    index inode, index modification time in ns, index length) of the store
    base's key table, or None when it has none."""
    try:
        with open(base + KEYS_ENDING, "rb") as f:
            header = f.read(80)
            table_inode = os.fstat(f.fileno()).st_ino
    except FileNotFoundError:
        return None
    if len(header) < 80 or header[:8] != KEYS_MAGIC:
        return None
    index = os.stat(base + ".idx")
    return (table_inode, struct.unpack_from("<Q", header, KEYS_INODE_AT)[0],
            struct.unpack_from("<Q", header, KEYS_INDEX_LENGTH_AT)[0],
            struct.unpack_from("<Q", header, KEYS_STAMP_AT)[0], index.st_ino, index.st_mtime_ns, index.st_size)


def table_trusted(state):
    """Whether a table in that state (key_table_state) is trusted by the next
    add without reading the index: its index, whole, and the stamp its last
    writer gave the index."""
    return (state is not None and state[1] == state[4] and state[2] == state[6] and state[3] != 0
            and state[3] == state[5])


def prepare(layout, log):
    """Writes every pristine file; returns the commands used, for the report."""
    shutil.rmtree(layout.work, ignore_errors=True)
    os.makedirs(layout.pristine)
    os.makedirs(layout.live)
    commands = _make_stores(layout, VLM_STORES, log)

    # The 10,000-record store again, with a names catalogue of all its keys
    # beside it: names made up, but the last key's is the target's own, so
    # that the add meets its name there (another name of its key would be
    # a further name, warned of).
    pristine_s10k = layout.vlm_base("s10k", layout.pristine)
    pristine_s10kn = layout.vlm_base("s10kn", layout.pristine)
    for ending in (".idx", ".vlm"):
        shutil.copyfile(pristine_s10k + ending, pristine_s10kn + ending)
    with open(pristine_s10k + ".idx", "rb") as index, open(pristine_s10kn + ".names", "w") as names:
        entries = index.read()
        for at in range(0, len(entries), 8):
            key = struct.unpack_from("<I", entries, at)[0]
            name = TARGET if at == len(entries) - 8 else f"src/file_{at // 8}.c"
            names.write(f"0x{key:08x}\t{name}\n")
    commands.append("store s10kn: a copy of s10k with s10kn.bench.1.names naming its 100 keys")

    # The 10,000-record store once more for the Qt-linked program of the
    # same rounds, so that both programs add to a store of the same size.
    pristine_s10kq = layout.vlm_base("s10kq", layout.pristine)
    for ending in (".idx", ".vlm"):
        shutil.copyfile(pristine_s10k + ending, pristine_s10kq + ending)
    commands.append("store s10kq: a copy of s10k, for the Qt-linked program")

    # And once more for vlm_add linked dynamically (bench/vlm_bench_add_dynamic).
    pristine_s10kd = layout.vlm_base("s10kd", layout.pristine)
    for ending in (".idx", ".vlm"):
        shutil.copyfile(pristine_s10k + ending, pristine_s10kd + ending)
    commands.append("store s10kd: a copy of s10k, for vlm_add linked dynamically")

    # RRD: one row a second; its 20,000 rows keep the 10,000 prefilled
    # updates and those of the runs. The prefill ends one second before now,
    # so that the updates at "N" come after it.
    rrd = os.path.join(layout.pristine, "measures.rrd")
    end = int(time.time()) - 1
    start = end - PREFILL
    create = ["rrdtool", "create", rrd, "--start", str(start), "--step", "1",
              "DS:value:GAUGE:600:U:U", "RRA:LAST:0.5:1:20000"]
    run(create)
    for first in range(0, PREFILL, 1000):
        run(["rrdtool", "update", rrd] +
            [f"{start + 1 + i}:{(i * 37) % 1000}" for i in range(first, first + 1000)])
    commands.append(" ".join(create).replace(layout.build + "/", ""))
    commands.append(f"rrdtool update {os.path.relpath(rrd, layout.build)} T1:V1 ... T1000:V1000  "
                    f"(10 times, 10,000 updates one second apart)")

    db = os.path.join(layout.pristine, "measures.db")
    sql = ("CREATE TABLE measures(time INTEGER NOT NULL, file TEXT NOT NULL, value INTEGER NOT NULL);"
           "CREATE INDEX measures_file ON measures(file);"
           f"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {PREFILL - 1}) "
           "INSERT INTO measures SELECT 1700000000 + i, 'src/file_' || (i % 100) || '.c', (i * 37) % 1000 FROM n;")
    run(["sqlite3", db, sql])
    commands.append(f"sqlite3 {os.path.relpath(db, layout.build)} \"{sql}\"")
    # The same database in WAL mode (the mode is kept in the file).
    db_wal = os.path.join(layout.pristine, "measures_wal.db")
    sql_wal = "PRAGMA journal_mode=WAL;" + sql
    mode = run(["sqlite3", db_wal, sql_wal]).strip()
    if mode != "wal":
        raise RuntimeError(f"sqlite3 did not put {db_wal} in WAL mode: {mode!r}")
    commands.append(f"sqlite3 {os.path.relpath(db_wal, layout.build)} \"{sql_wal}\"")

    with open(os.path.join(layout.pristine, "measures.csv"), "w") as f:
        for i in range(PREFILL):
            f.write(f"{1700000000 + i},src/file_{i % 100}.c,{(i * 37) % 1000}\n")
    commands.append("measures.csv: 10,000 lines \"time,file,value\" written directly")
    return commands


def reset_live(layout):
    """Copies every pristine file over live/ and removes anything else there."""
    shutil.rmtree(layout.live, ignore_errors=True)
    shutil.copytree(layout.pristine, layout.live)


def copy_vlm_store(layout, source_metric, metric):
    """Copies a pristine store into live/ under another metric name."""
    for ending in (".idx", ".vlm"):
        shutil.copyfile(layout.vlm_base(source_metric, layout.pristine) + ending,
                        layout.vlm_base(metric) + ending)


def check_vlm_store(base, count=1):
    """Reads a store and checks it: whole records, every running total the sum
    of each key's latest value, each key once in the index and pointing at its
    latest record. Returns (records, problems) where problems lists what is
    wrong (empty when the store is consistent)."""
    record = 8 + 8 * count
    with open(base + ".vlm", "rb") as f:
        data = f.read()
    with open(base + ".idx", "rb") as f:
        index = f.read()
    problems = []
    if len(data) % record:
        problems.append(f"database of {len(data)} bytes ends in a partial record")
    if len(index) % 8:
        problems.append(f"index of {len(index)} bytes ends in a partial entry")
    latest_value = {}
    latest_offset = {}
    totals = [0] * count
    records = len(data) // record
    for r in range(records):
        words = struct.unpack_from(f"<iI{2 * count}i", data, r * record)
        key = words[1]
        for i in range(count):
            value, total = words[2 + 2 * i], words[3 + 2 * i]
            old = latest_value.get(key, [0] * count)[i]
            totals[i] = (totals[i] + value - old + 2**31) % 2**32 - 2**31
            if total != totals[i] and len(problems) < 5:
                problems.append(f"record {r}: total {total}, expected {totals[i]}")
        latest_value[key] = list(words[2::2][:count])
        latest_offset[key] = r * record
    entries = {}
    for e in range(len(index) // 8):
        key, offset = struct.unpack_from("<II", index, e * 8)
        if key in entries:
            problems.append(f"key {key:#x} twice in the index")
        entries[key] = offset
    if entries != latest_offset:
        wrong = [k for k in set(entries) | set(latest_offset) if entries.get(k) != latest_offset.get(k)]
        problems.append(f"{len(wrong)} index entries do not point at their key's latest record")
    return records, problems

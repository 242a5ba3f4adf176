#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz_dump target into corpus/dump/.

Each seed is a small store in the target's input layout: count, selection
flags, since, until, last K, index length (0xFFFF: no index file), index
bytes, database bytes. Run it again after changing a seed here; the files it
writes are the ones kept in the source tree.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "dump")

BY_KEY, SINCE, UNTIL, LAST, CSV, JSON, VALUES = 1, 2, 4, 8, 16, 32, 64
NO_INDEX = 0xFFFF


def key(name):
    return zlib.crc32(name.encode())


def store(count, adds):
    """Records and the sound index of the adds (time, file name, values)."""
    latest, order, offsets, db = {}, [], {}, b""
    record_size = 8 + 8 * count
    for time, name, values in adds:
        k = key(name)
        if k not in latest:
            order.append(k)
        latest[k] = values
        offsets[k] = len(db)
        totals = [sum(v[i] for v in latest.values()) & 0xFFFFFFFF for i in range(count)]
        words = [time & 0xFFFFFFFF, k]
        for v, t in zip(values, totals):
            words += [v & 0xFFFFFFFF, t]
        db += struct.pack("<%dI" % len(words), *words)
        assert len(db) % record_size == 0
    index = b"".join(struct.pack("<II", k, offsets[k]) for k in order)
    return index, db


def seed(count, index, db, flags=0, since=0, until=0, last=0, index_length=None):
    if index_length is None:
        index_length = NO_INDEX if index is None else len(index)
    return (struct.pack("<BBiiBH", count, flags, since, until, last, index_length) + (index or b"") + db)


T = 1781271259
THREE = [(T, "a.c", [1]), (T + 1, "b.c", [10]), (T + 2, "a.c", [5])]
index3, db3 = store(1, THREE)
index_wide, db_wide = store(3, [(T, "a.c", [1, -2, 3]), (T + 60, "b.c", [2147483647, 0, -7]),
                                (T + 3600, "a.c", [4, 5, 6]), (T + 86400, "c.c", [-1, -1, -1])])
index0, db0 = store(0, [(T, "a.c", []), (T + 5, "b.c", []), (T + 9, "a.c", [])])
index10, db10 = store(10, [(-5, "x", list(range(-5, 5)))])
wrong_first = bytearray(db3)
wrong_first[12] ^= 1  # the first record's total
bad_entries = struct.pack("<II", key("a.c"), 1000) + struct.pack("<II", key("b.c"), 4) + struct.pack("<II", 7, 0)

SEEDS = {
    "sound": seed(1, index3, db3),
    "sound_csv_by_key": seed(1, index3, db3, BY_KEY | CSV),
    "sound_json_last": seed(1, index3, db3, LAST | JSON, last=2),
    "empty_index": seed(1, b"", db3),
    "older_index": seed(1, store(1, THREE[:2])[0], db3),
    "torn_tail": seed(1, index3, db3 + b"\x01\x02\x03"),
    "partial_entry": seed(1, index3 + b"\x09\x09", db3),
    "wrong_first_total": seed(1, index3, bytes(wrong_first)),
    "bad_entries": seed(1, bad_entries, db3),
    "no_index": seed(1, None, db3),
    "no_database": seed(1, index3, b""),
    "wide_time_window": seed(3, index_wide, db_wide, SINCE | UNTIL | VALUES | BY_KEY, since=T + 1, until=T + 4000),
    "no_values": seed(0, index0, db0, JSON),
    "ten_values_before_1970": seed(10, index10, db10, CSV),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in os.listdir(OUT):
        os.remove(os.path.join(OUT, name))
    for name, data in sorted(SEEDS.items()):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes vlm_add's compiled translations: each shipped translation source
(.ts) as a sorted C++ table (context, source text, comment -> translation),
tied to the size and content hash of the .qm file the build made from it.

    make_translation_table.py OUTPUT TS QM [TS QM ...]

vlm_add translates from a table only when the file that Qt's translator
would load has that size and hash (store/content_hash.h), so a table is
never used for a file it was not made with. The table holds what lrelease
puts in the .qm: finished and unfinished translations with a text, no
obsolete or vanished ones, no empty ones (Qt returns the source text for
those).
"""

import struct
import sys
import xml.etree.ElementTree as ElementTree

MASK = (1 << 64) - 1


def content_hash(data):
    """vlm_content_hash (store/content_hash.h) in the host's byte order:
    four lanes over the whole 32-byte blocks, folded, then the rest."""
    order = "<" if sys.byteorder == "little" else ">"
    multiplier = 0xFF51AFD7ED558CCD
    lanes = [(0x9E3779B97F4A7C15 ^ len(data)) & MASK, 0xC2B2AE3D27D4EB4F, 0x165667B19E3779F9,
             0x27D4EB2F165667C5]
    blocks = len(data) - len(data) % 32
    for i in range(0, blocks, 32):
        words = struct.unpack(order + "4Q", data[i:i + 32])
        lanes = [((lane ^ word) * multiplier) & MASK for lane, word in zip(lanes, words)]
    value = lanes[0]

    def mix(word):
        nonlocal value
        value = ((value ^ word) * multiplier) & MASK
        value ^= value >> 32

    for lane in lanes[1:]:
        mix(lane)
    whole = len(data) - len(data) % 8
    for i in range(blocks, whole, 8):
        mix(struct.unpack(order + "Q", data[i:i + 8])[0])
    if whole < len(data):
        mix(struct.unpack(order + "Q", data[whole:] + b"\0" * (8 - (len(data) - whole)))[0])
    return value


def entries_of(ts_path):
    """The (context, source, comment, translation) UTF-8 byte tuples that
    lrelease compiles from ts_path, sorted and without duplicate keys."""
    root = ElementTree.parse(ts_path).getroot()
    entries = {}
    for context in root.iter("context"):
        name = context.findtext("name", default="")
        for message in context.iter("message"):
            if message.get("numerus") == "yes":
                raise SystemExit(f"{ts_path}: plural forms are not compiled")
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("obsolete", "vanished"):
                continue
            if len(translation) != 0:
                raise SystemExit(f"{ts_path}: a translation with markup is not compiled")
            text = translation.text or ""
            if text == "":
                continue
            key = (name.encode("utf-8"), (message.findtext("source") or "").encode("utf-8"),
                   (message.findtext("comment") or "").encode("utf-8"))
            entries[key] = text.encode("utf-8")
    return [key + (entries[key],) for key in sorted(entries)]


def literal(data):
    """data as a C string literal: printable ASCII as it is, every other byte
    as a three-digit octal escape (which never runs on into a digit)."""
    out = ['"']
    for byte in data:
        char = chr(byte)
        if char in '"\\?':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def main(argv):
    if len(argv) < 4 or len(argv) % 2 != 0:
        raise SystemExit("usage: make_translation_table.py OUTPUT TS QM [TS QM ...]")
    lines = ["// Written by add/make_translation_table.py from the translation sources", "// and the .qm files the build made from them. Do not edit.", ""]
    tables = []
    for n, (ts_path, qm_path) in enumerate(zip(argv[2::2], argv[3::2])):
        with open(qm_path, "rb") as qm:
            data = qm.read()
        entries = entries_of(ts_path)
        # Each distinct string once, NUL-terminated, in one text; the
        # entries hold offsets into it.
        offsets = {}
        text = []
        size = 0

        def offset(string):
            nonlocal size
            if string not in offsets:
                offsets[string] = size
                text.append(f"    {literal(string + bytes(1))}")
                size += len(string) + 1
            return offsets[string]

        rows = [f"    {{{offset(c)}u, {offset(s)}u, {offset(m)}u, {offset(t)}u}}," for c, s, m, t in entries]
        lines.append(f"// {ts_path.rsplit('/', 1)[-1]}")
        lines.append(f"const char vlm_translation_text_{n}[] =")
        lines.extend(text)
        lines.append("    ;")
        lines.append(f"const vlm_translation_entry vlm_translation_entries_{n}[] = {{")
        lines.extend(rows)
        lines.append("};")
        lines.append("")
        tables.append(f"    {{{len(data)}u, 0x{content_hash(data):016x}ull, vlm_translation_entries_{n}, {len(entries)}u, "
                      f"vlm_translation_text_{n}}},")
    lines.append("const vlm_translation_table vlm_translation_tables[] = {")
    lines.extend(tables)
    lines.append("};")
    with open(argv[1], "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv)

#!/usr/bin/env python3
"""layering_check.py against breaches planted on purpose.

Each case starts from a fresh copy and plants one breach, then checks that
layering_check.py exits 1 and names it:

  - in a copy of the source tree (its README and the folders of its map):
    a back arrow (the first room of dump/, dump/text/, including a header
    of a room below it), a circle between units (a.h includes b.h while
    b.cpp includes a.h: no cycle between files, one between the two units),
    and an include of the command line's room, dump/cli/, from a command
    room; the rooms are read from the README's table, so that a room
    renamed there changes no case;
  - in a small tree made here (a README with the map's two tables, a few
    files that keep them): the same three, and nothing planted, where the
    check must exit 0 and print nothing; the real tree may still hold
    breaches that others are removing, so it cannot serve for that case.

Prints a line per failed case; exit status 1 when one failed.

    layering_check_test.py SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

source = os.path.abspath(sys.argv[1])
check = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'layering_check.py')

SMALL_README = """# A tree

## Map of the code

| Folder | What it holds | Look here for |
|---|---|---|
| `common/` | helpers | |
| `report/` | messages | |
| `store/` | the store | |
| `capi/` | the C interface | |
| `printer/` | Qt printing | |
| `add/` | the adder | |
| `dump/` | the reader; its rooms below | |

| Room | What it holds | Look here for |
|---|---|---|
| `dump/text/` | text | |
| `dump/read/` | reading | |
| `dump/records/` | records | |
| `dump/ship/` | shipping | |
| `dump/cli/` | the command line | |

## Set-up
"""

SMALL_FILES = {
    'common/util/path.h': '#pragma once\n',
    'common/util/path.cpp': '#include "common/util/path.h"\n',
    'store/store_io.h': '#pragma once\n#include <stdio.h>\n#include "common/util/path.h"\n',
    'store/store_io.cpp': '#include "store/store_io.h"\n',
    'printer/qt_printer.cpp': '#include <QString>\n#include "store/store_io.h"\n',
    'dump/text/output_buffer.h': '#pragma once\n',
    'dump/text/output_buffer.cpp': '#include "dump/text/output_buffer.h"\n',
    'dump/read/find_stores.h': '#pragma once\n#include "dump/text/output_buffer.h"\n',
    'dump/read/find_stores.cpp': '#include "dump/read/find_stores.h"\n#include "store/store_io.h"\n',
    'dump/records/record_formats.h': '#pragma once\n#include "dump/read/find_stores.h"\n',
    'dump/records/record_formats.cpp': '#include "dump/records/record_formats.h"\n',
    'dump/ship/ship_store.h': '#pragma once\n#include "dump/records/record_formats.h"\n',
    'dump/ship/ship_store.cpp': '#include "dump/ship/ship_store.h"\n',
    'dump/cli/dump_options.h': '#pragma once\n#include "dump/read/find_stores.h"\n',
    'dump/cli/dump_options.cpp': '#include "dump/cli/dump_options.h"\n',
    'dump/main.cpp': '#include "dump/cli/dump_options.h"\n#include "dump/ship/ship_store.h"\n',
}


def copy_source(into):
    """The README and the folders of the map, copied from the real tree."""
    shutil.copy(os.path.join(source, 'README.md'), into)
    for folder in ('common', 'report', 'store', 'capi', 'printer', 'add', 'dump'):
        shutil.copytree(os.path.join(source, folder), os.path.join(into, folder),
                        ignore=shutil.ignore_patterns('*.o', '__pycache__'))


def make_small(into):
    with open(os.path.join(into, 'README.md'), 'w', encoding='utf-8') as f:
        f.write(SMALL_README)
    for path, text in SMALL_FILES.items():
        write(into, path, text)


def write(top, path, text):
    os.makedirs(os.path.dirname(os.path.join(top, path)), exist_ok=True)
    with open(os.path.join(top, path), 'w', encoding='utf-8') as f:
        f.write(text)


def append(top, path, text):
    with open(os.path.join(top, path), 'a', encoding='utf-8') as f:
        f.write(text)


def rooms_of(top):
    """The rooms of dump/ in the order of the README's second table."""
    with open(os.path.join(top, 'README.md'), encoding='utf-8') as f:
        return re.findall(r'^\| `dump/([a-z]+)/` \|', f.read(), re.M)


def a_header(top, room):
    """A header of dump/ROOM/ in the tree at top, as an include names it."""
    names = sorted(n for n in os.listdir(os.path.join(top, 'dump', room)) if n.endswith('.h'))
    return f'dump/{room}/{names[0]}' if names else None


def plant_back_arrow(top, real):
    """A file of the first room of dump/ including a header of a room below
    it (in the real tree: the lowest command room that has one)."""
    rooms = rooms_of(top)
    first = rooms[0]
    target = next(h for h in (a_header(top, room) for room in reversed(rooms[1:-1])) if h)
    path = f'dump/{first}/planted_back_arrow.cpp' if real else f'dump/{first}/output_buffer.cpp'
    append(top, path, f'#include "{target}"\n')
    return [f'{path}: includes {target}, from a room below dump/{first}/']


def plant_unit_circle(top, real):
    """a.h includes b.h, b.cpp includes a.h: no file includes itself back,
    yet the units a and b lean on each other."""
    room = 'dump/' + rooms_of(top)[1]
    write(top, f'{room}/planted_a.h', f'#pragma once\n#include "{room}/planted_b.h"\n')
    write(top, f'{room}/planted_a.cpp', f'#include "{room}/planted_a.h"\n')
    write(top, f'{room}/planted_b.h', '#pragma once\n')
    write(top, f'{room}/planted_b.cpp', f'#include "{room}/planted_b.h"\n#include "{room}/planted_a.h"\n')
    return [f'include circle between units: {room}/planted_a, {room}/planted_b']


def plant_cli_include(top, real):
    """A command room (the one just above the command line's) including a
    header of the command line's room, the last."""
    rooms = rooms_of(top)
    target = a_header(top, rooms[-1])
    path = f'dump/{rooms[-2]}/planted_cli_user.cpp'
    write(top, path, f'#include "{target}"\n')
    return [f'{path}: includes {target}: only a main includes dump/{rooms[-1]}/']


def run_check(top):
    done = subprocess.run([sys.executable, check, top], capture_output=True, text=True, timeout=300)
    return done.returncode, done.stdout + done.stderr


failures = []


def expect_breach(name, real, plant):
    with tempfile.TemporaryDirectory(prefix='layering check ') as top:
        (copy_source if real else make_small)(top)
        _, before = run_check(top)
        wanted = plant(top, real)
        status, out = run_check(top)
        if status != 1:
            failures.append(f'{name}: exit status {status}, not 1\n{out}')
        for text in wanted:
            if text not in out:
                failures.append(f'{name}: no line names "{text}"\n{out}')
        # The breach planted is news: the unplanted copy said nothing of it.
        for text in wanted:
            if text in before:
                failures.append(f'{name}: "{text}" was reported before it was planted')


with tempfile.TemporaryDirectory(prefix='layering check ') as top:
    make_small(top)
    status, out = run_check(top)
    if status != 0 or out:
        failures.append(f'small tree, nothing planted: exit status {status}, output:\n{out}')

for real in (False, True):
    tree = 'source tree' if real else 'small tree'
    expect_breach(f'{tree}, back arrow', real, plant_back_arrow)
    expect_breach(f'{tree}, circle between units', real, plant_unit_circle)
    expect_breach(f'{tree}, dump/cli/ included by a command room', real, plant_cli_include)

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)

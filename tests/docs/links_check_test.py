#!/usr/bin/env python3
"""links_check.py on a small tree of documents, a case at a time: a README
and docs/ whose links all resolve (status 0, nothing printed), then the
same with one line changed, which the check must report by its document
and line (status 1), or must leave alone (status 0).

Prints a line per failed case; exit status 1 when one failed.

    links_check_test.py
"""
import os
import subprocess
import sys
import tempfile

check = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'links_check.py')

README = """# A tree

See [the guide](docs/guide.md), [its options](docs/guide.md#options---all-of-them),
[the second one](docs/guide.md#options---all-of-them-1), the [picture](docs/chart.png),
[the pages](docs/man/), [the web](https://example.org/nowhere.md) and [this](#a-tree).
"""

GUIDE = """# The guide

Back to [the front](../README.md#a-tree).

## Options: `--all` of them

```
[not a link](missing.md)
```

## Options: `--all` of them

A `[code span](missing.md)` is text.
"""

# (name, document, line number, the line put there, the status wanted)
CASES = [
    ('a missing file', 'README.md', 5, 'Read [this](docs/gone.md).', 1),
    ('a missing heading', 'README.md', 5, 'Read [this](docs/guide.md#no-such-heading).', 1),
    ('a missing heading of its own document', 'docs/guide.md', 3, 'See [above](#the-guid).', 1),
    ('a repeated heading numbered past its count', 'README.md', 5, '[x](docs/guide.md#options---all-of-them-2)', 1),
    ('a missing picture', 'docs/guide.md', 3, '![chart](chart.svg)', 1),
    ('a path out of docs/ that is not there', 'docs/guide.md', 3, '[x](../docs/docs/guide.md)', 1),
    ('a link in a fenced block', 'docs/guide.md', 8, '[nothing](nowhere.md)', 0),
    ('a link in a code span', 'docs/guide.md', 13, 'Write `[x](nowhere.md)` for a link.', 0),
    ('a web address', 'README.md', 5, '[x](http://example.org/missing.md#nowhere)', 0),
]


def make_tree(top):
    os.makedirs(os.path.join(top, 'docs', 'man'))
    files = {'README.md': README, 'docs/guide.md': GUIDE, 'docs/chart.png': 'png', 'docs/man/a.1': '.TH A 1\n'}
    for path, text in files.items():
        with open(os.path.join(top, path), 'w', encoding='utf-8') as f:
            f.write(text)


def run(top):
    done = subprocess.run([sys.executable, check, top], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout + done.stderr


failures = []
with tempfile.TemporaryDirectory(prefix='links check ') as top:
    make_tree(top)
    status, out = run(top)
    if status != 0 or out:
        failures.append(f'every link resolves: status {status}, output:\n{out}')

for name, document, number, line, wanted in CASES:
    with tempfile.TemporaryDirectory(prefix='links check ') as top:
        make_tree(top)
        path = os.path.join(top, document)
        with open(path, encoding='utf-8') as f:
            lines = f.read().split('\n')
        lines[number - 1] = line
        with open(path, 'w', encoding='utf-8') as f:
            f.write('\n'.join(lines))
        status, out = run(top)
        if status != wanted:
            failures.append(f'{name}: status {status}, not {wanted}\n{out}')
        elif wanted == 1 and not out.startswith(f'{document}:{number}: '):
            failures.append(f'{name}: the report does not name {document}:{number}\n{out}')
        elif wanted == 0 and out:
            failures.append(f'{name}: printed\n{out}')

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)

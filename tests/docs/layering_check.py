#!/usr/bin/env python3
"""Checks the source tree against the README's map of the code.

The map's table lists the folders in their layering order. A file in one of
them may include headers of its own folder and of the folders listed above
it, never of one listed below; report/ and store/ include no Qt header; and
no chain of includes between the project's files comes back to where it
started. Prints every breach, one per line; exit status 1 when there is one.

    layering_check.py SOURCE_DIR
"""
import os
import re
import sys

top = sys.argv[1]
readme = open(os.path.join(top, 'README.md'), encoding='utf-8').read()
section = readme.split('## Map of the code', 1)[1].split('\n## ', 1)[0]
order = re.findall(r'^\| `([a-z]+)/` \|', section, re.M)
if len(order) < 4:
    print('README: no map of the folders found')
    sys.exit(1)
rank = {folder: i for i, folder in enumerate(order)}
qt_free = {'report', 'store', 'capi'}

include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
files = {}
for folder in order:
    for root, _, names in os.walk(os.path.join(top, folder)):
        for name in names:
            if name.endswith(('.h', '.cpp', '.c')):
                path = os.path.relpath(os.path.join(root, name), top)
                files[path] = open(os.path.join(top, path), encoding='utf-8').read()

breaches = []
edges = {}
for path, text in sorted(files.items()):
    folder = path.split('/', 1)[0]
    edges[path] = []
    for kind, target in include.findall(text):
        if kind == '<':
            if folder in qt_free and re.match(r'Q|qt', target):
                breaches.append(f'{path}: includes Qt header <{target}>')
            continue
        target_folder = target.split('/', 1)[0]
        if target_folder in rank and rank[target_folder] > rank[folder]:
            breaches.append(f'{path}: includes {target}, from a folder below {folder}/ in the map')
        if target in files:
            edges[path].append(target)

# Include cycles between files: depth-first search with colours.
state = {}
def visit(node, trail):
    state[node] = 'open'
    trail.append(node)
    for nxt in edges.get(node, []):
        if state.get(nxt) == 'open':
            breaches.append('include cycle: ' + ' -> '.join(trail[trail.index(nxt):] + [nxt]))
        elif nxt not in state:
            visit(nxt, trail)
    trail.pop()
    state[node] = 'done'
for node in sorted(edges):
    if node not in state:
        visit(node, [])

for breach in breaches:
    print(breach)
sys.exit(1 if breaches else 0)

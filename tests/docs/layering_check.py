#!/usr/bin/env python3
"""Checks the source tree against the README's map of the code.

The map's first table lists the folders in their layering order. A file in
one of them may include headers of its own folder and of the folders listed
above it, never of one listed below; report/ and store/ include no Qt header.
The second table lists the rooms of dump/ in the same way: a file in a room
includes only its own room and those above it, and only a file directly in
dump/ (a program's main) includes the command line's room, the last one.
No chain of includes comes back to where it started, neither between files
nor between units (a header and its source taken together, as one).
Prints every breach, one per line; exit status 1 when there is one.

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
rooms = re.findall(r'^\| `dump/([a-z]+)/` \|', section, re.M)
if len(rooms) < 4:
    print('README: no table of the rooms of dump/ found')
    sys.exit(1)
room_rank = {room: i for i, room in enumerate(rooms)}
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

def room_of(path):
    """The room of a path below dump/, '' for a file directly in dump/."""
    parts = path.split('/')
    return parts[1] if len(parts) > 2 else ''

def check_room(path, target):
    here, there = room_of(path), room_of(target)
    if there and there not in room_rank:
        breaches.append(f'{path}: includes {target}, from dump/{there}/ that the rooms table does not list')
    elif here == '' or here == there:
        return
    elif here not in room_rank:
        breaches.append(f'{path}: lies in dump/{here}/ that the rooms table does not list')
    elif there == rooms[-1]:
        breaches.append(f'{path}: includes {target}: only a main includes dump/{there}/')
    elif there and room_rank[there] > room_rank[here]:
        breaches.append(f'{path}: includes {target}, from a room below dump/{here}/ in the map')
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
        if folder == 'dump' and target_folder == 'dump':
            check_room(path, target)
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

# Cycles between units: a header and its source are one node, so that a
# header including b.h while b.cpp includes a.h is a circle too.
def unit(path):
    return path.rsplit('.', 1)[0]
unit_edges = {}
for path, targets in edges.items():
    unit_edges.setdefault(unit(path), set()).update(unit(t) for t in targets if unit(t) != unit(path))
index, low, stack, on_stack, counter = {}, {}, [], set(), [0]
def strong(node):
    index[node] = low[node] = counter[0]
    counter[0] += 1
    stack.append(node)
    on_stack.add(node)
    for nxt in sorted(unit_edges.get(node, ())):
        if nxt not in index:
            strong(nxt)
            low[node] = min(low[node], low[nxt])
        elif nxt in on_stack:
            low[node] = min(low[node], index[nxt])
    if low[node] == index[node]:
        group = []
        while True:
            member = stack.pop()
            on_stack.discard(member)
            group.append(member)
            if member == node:
                break
        if len(group) > 1:
            breaches.append('include circle between units: ' + ', '.join(sorted(group)))
sys.setrecursionlimit(10000)
for node in sorted(unit_edges):
    if node not in index:
        strong(node)

for breach in breaches:
    print(breach)
sys.exit(1 if breaches else 0)

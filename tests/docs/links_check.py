#!/usr/bin/env python3
"""Checks the relative links of the README and of the documents in docs/.

Every link `[text](target)` or picture `![text](target)` of README.md and
docs/*.md whose target is not a web address names a file or folder that
exists, relative to the document that holds it; a target with `#anchor`
into a Markdown file (or a bare `#anchor` into its own document) names a
heading of that file, as GitHub makes a heading's anchor (lower case, the
punctuation left out, blanks made `-`, a repeated heading numbered `-1`,
`-2`, ...). Links inside code (fenced blocks, `code spans`) are text, not
links. Prints every broken link, one per line with its document and line;
exit status 1 when there is one.

    links_check.py SOURCE_DIR
"""
import os
import re
import sys

LINK = re.compile(r'!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)')
FENCE = re.compile(r'^\s*(```|~~~)')


def prose_lines(text):
    """(number, line) of each line outside fenced code, as it stands."""
    fenced = False
    for number, line in enumerate(text.split('\n'), 1):
        if FENCE.match(line):
            fenced = not fenced
        elif not fenced:
            yield number, line


def without_code_spans(line):
    return re.sub(r'(`+)(?:(?!\1).)+?\1', '', line)


def anchors(path, cache={}):
    """The anchors GitHub gives the headings of the Markdown file at path."""
    if path not in cache:
        seen = {}
        found = set()
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for _, line in prose_lines(text):
            heading = re.match(r'^#{1,6}\s+(.*?)\s*#*\s*$', line)
            if not heading:
                continue
            slug = re.sub(r'[^\w\- ]', '', heading.group(1).replace('`', '').lower()).replace(' ', '-')
            count = seen.get(slug, 0)
            seen[slug] = count + 1
            found.add(slug if count == 0 else f'{slug}-{count}')
        cache[path] = found
    return cache[path]


def check(top):
    documents = ['README.md']
    docs = os.path.join(top, 'docs')
    if os.path.isdir(docs):
        documents += sorted('docs/' + name for name in os.listdir(docs) if name.endswith('.md'))
    broken = []
    for document in documents:
        path = os.path.join(top, document)
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for number, line in prose_lines(text):
            for target in LINK.findall(without_code_spans(line)):
                if re.match(r'[a-z][a-z0-9+.-]*:', target, re.I):
                    continue  # a web address or mail: not checked here
                file_part, _, anchor = target.partition('#')
                where = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
                if not os.path.exists(where):
                    broken.append(f'{document}:{number}: {target}: no such file')
                elif anchor and where.endswith('.md') and anchor not in anchors(where):
                    broken.append(f'{document}:{number}: {target}: no such heading')
    return broken


if __name__ == '__main__':
    problems = check(sys.argv[1])
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)

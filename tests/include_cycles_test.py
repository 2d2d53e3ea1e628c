#!/usr/bin/env python3
"""No file of ours includes, directly or through others, a file that includes it back.

Every quoted #include is followed, by its path from the top of the tree (as the build's
include path gives it) or beside the including file; a system header (<...>) is not ours.
Prints each cycle found and fails; with a folder as its argument, checks that tree instead.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCES = ('.h', '.hpp', '.cpp', '.cc', '.inc')
SKIPPED = {'.git', 'node_modules'}


def files_of(root):
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = [s for s in subfolders if s not in SKIPPED and not s.startswith('build')]
        for name in names:
            if name.endswith(SOURCES):
                yield os.path.relpath(os.path.join(folder, name), root)


def includes_of(root, path):
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
        text = f.read()
    for name in INCLUDE.findall(text):
        for candidate in (name, os.path.normpath(os.path.join(os.path.dirname(path), name))):
            if os.path.isfile(os.path.join(root, candidate)):
                yield candidate
                break


def cycles(graph):
    """Each cycle once, as the list of files from its first to itself again."""
    found = []
    state = {}  # absent: not seen; 1: on the path; 2: done
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for nxt in graph.get(node, ()):
            if state.get(nxt) == 1:
                found.append(path[path.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        path.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    graph = {path: sorted(set(includes_of(root, path))) for path in files_of(root)}
    found = cycles(graph)
    if found:
        print('Files that include themselves again through their includes:')
        for cycle in found:
            print('  ' + ' -> '.join(cycle))
        return 1
    print(f'No include cycle among {len(graph)} files.')
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Fails when a source folder includes from a folder that, directly or through others,
includes it back. Folders are compared by the path in the include line ("ui/main/x.h")."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+(?:/[a-z_]+)*)/[^/"]+"', re.M)


def folder_graph(root, tops):
    graph = {}
    for top in tops:
        for folder, _, files in os.walk(os.path.join(root, top)):
            rel = os.path.relpath(folder, root)
            for name in files:
                if not name.endswith(('.h', '.cpp')):
                    continue
                with open(os.path.join(folder, name), encoding='utf-8') as f:
                    for used in INCLUDE.findall(f.read()):
                        if used != rel:
                            graph.setdefault(rel, set()).add(used)
    return graph


def cycle_from(graph, start):
    """A path start -> ... -> start, or None."""
    stack, seen = [(start, [start])], set()
    while stack:
        node, path = stack.pop()
        for nxt in sorted(graph.get(node, ())):
            if nxt == start:
                return path + [start]
            if nxt not in seen:
                seen.add(nxt)
                stack.append((nxt, path + [nxt]))
    return None


def main():
    root = sys.argv[1]
    tops = sys.argv[2:] or ['core', 'ssh', 'devices', 'sites', 'plan', 'settings', 'ui', 'cli']
    graph = folder_graph(root, tops)
    cycles = {tuple(c) for c in (cycle_from(graph, f) for f in graph) if c}
    for c in sorted(cycles):
        print('Ordnerzyklus: ' + ' -> '.join(c))
    return 1 if cycles else 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that folders of the source tree have no include cycles between modules.

A module is a header and its source file together (game/gryph.h and
game/gryph.cpp are the module game/gryph). Module A depends on module B when
either file of A includes B's header. Inside each folder named on the command
line the modules must form a layered order: every module includes only
modules below it, so no chain of includes leads from a module back to itself.
Includes of modules outside the folder are not looked at.

    scripts/check-include-cycles.py [--root src] game/ menus/

Prints each cycle found (the modules that reach each other) and exits with
status 1 when there is one, 0 when there is none, 2 on bad arguments.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def module_graph(root):
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith(('.h', '.cpp')):
                path = os.path.join(folder, name)
                with open(path, errors='ignore') as f:
                    files[os.path.relpath(path, root).replace(os.sep, '/')] = INCLUDE.findall(f.read())
    graph = {}
    for rel, includes in files.items():
        module = os.path.splitext(rel)[0]
        graph.setdefault(module, set())
        for inc in includes:
            # An include names a file under the root, or one beside the includer.
            target = inc
            if target not in files:
                target = os.path.normpath(os.path.join(os.path.dirname(rel), inc)).replace(os.sep, '/')
            if target in files:
                other = os.path.splitext(target)[0]
                if other != module:
                    graph[module].add(other)
    return graph


def cycles(graph, scope):
    """The strongly connected components of more than one module inside scope."""
    nodes = sorted(m for m in graph if m.startswith(scope))
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if not w.startswith(scope):
                continue
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in nodes:
        if v not in index:
            visit(v)
    return sorted(found)


def main():
    parser = argparse.ArgumentParser(description='Finds include cycles between the modules of source folders.')
    parser.add_argument('--root', default='src', help='the source tree (default: src)')
    parser.add_argument('folders', nargs='+', help='folders under the root to check, e.g. game/')
    args = parser.parse_args()
    if not os.path.isdir(args.root):
        parser.error('no such folder: ' + args.root)
    graph = module_graph(args.root)
    bad = False
    for folder in args.folders:
        scope = folder.rstrip('/') + '/'
        for component in cycles(graph, scope):
            bad = True
            print('include cycle in %s: %s' % (scope, ' '.join(component)))
    if not bad:
        print('no include cycles in ' + ' '.join(args.folders))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())

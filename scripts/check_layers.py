#!/usr/bin/env python3
"""Fails when the folders under src/ include each other against the layers.

Each folder has a layer; a folder may include its own files and folders of lower layers only.
Folders of one layer stand side by side and never include one another, except in the core, where
any order goes as long as there is no cycle. Reads the `#include "folder/..."` lines; a new folder
must be given a layer here before it can be included.
"""

import pathlib
import re
import sys

CORE, PLATFORM, WIDGETS, SCREENS, TOP = range(5)
LAYERS = {
    "common": CORE,
    "imageio": CORE,
    "ImageProcessing": CORE,
    "effects": CORE,
    "imagesets": CORE,
    "webcam": CORE,
    "platform": PLATFORM,
    "widgets": WIDGETS,
    "capture": SCREENS,
    "editor": SCREENS,
    "gallery": SCREENS,
    "sharing": SCREENS,
    "app": TOP,
    "cli": TOP,
}
LAYER_NAMES = ["core", "platform", "widgets", "screens", "shell and command line"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"', re.M)


def includes(src):
    """(from folder, to folder) -> first file and line that makes the edge."""
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".hpp", ".cpp", ".cc") or not path.is_file():
            continue
        folder = path.relative_to(src).parts[0]
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            target = match.group(1)
            if target == folder or not (src / target).is_dir():
                continue
            line = text.count("\n", 0, match.start()) + 1
            edges.setdefault((folder, target), f"{path}:{line}: {match.group(0).strip()}")
    return edges


def layer_faults(edges):
    faults = []
    for (source, target), where in sorted(edges.items()):
        for folder in (source, target):
            if folder not in LAYERS:
                faults.append(f"{where}\n  src/{folder}/ has no layer: add it to {__file__}")
        if source not in LAYERS or target not in LAYERS:
            continue
        low, high = LAYERS[target], LAYERS[source]
        if low < high or (low == high == CORE):
            continue
        kind = "a folder beside it" if low == high else "a higher layer"
        faults.append(f"{where}\n  {source} ({LAYER_NAMES[high]}) includes {kind}: "
                      f"{target} ({LAYER_NAMES[low]})")
    return faults


def cycle_faults(edges):
    graph = {}
    for source, target in edges:
        graph.setdefault(source, set()).add(target)
    faults, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                loop = stack[stack.index(nxt):] + [nxt]
                lines = "\n".join("  " + edges[(a, b)] for a, b in zip(loop, loop[1:]))
                faults.append(f"folder cycle {' -> '.join(loop)}:\n{lines}")
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    src = root / "src"
    edges = includes(src)
    faults = cycle_faults(edges) + layer_faults(edges)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} layering fault(s) in {src}", file=sys.stderr)
        return 1
    print(f"Layers hold: {len(edges)} folder-to-folder includes in {src}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

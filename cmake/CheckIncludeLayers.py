#!/usr/bin/env python3
"""Fails when a directory includes a layer above its own.

    CheckIncludeLayers.py <source root>

Reads every include of every C and C++ file in the layered directories, finds the file it
names (beside the including file first, then from the root, as the compiler does), and prints
one line per include that reaches a higher layer: the file and line, the including file's layer
and the included file's. Exit status 1 when there is any, 0 when there is none, 2 on bad use.
docs/layout.md describes the layers.
"""
import os
import re
import sys

# Bottom up; the directories of one entry form one layer.
LAYERS = [
    ("base",),
    ("platform",),
    ("Runtime",),
    ("QuarnEngine", "scripting-api", "iOSTarnekSDK"),
    ("game", "data"),
    ("Classes",),
    ("tools",),
]
# Above every layer: they may include anything, and nothing layered includes them.
UNLAYERED = ("tests", "bench", "cmake", "scripts")

SOURCES = (".h", ".hh", ".hpp", ".hxx", ".c", ".cc", ".cpp", ".cxx", ".inc", ".inl", ".ipp", ".tpp", ".m", ".mm")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')

RANK = {name: rank for rank, names in enumerate(LAYERS) for name in names}
RANK.update({name: len(LAYERS) for name in UNLAYERED})


def layer_name(directory):
    rank = RANK[directory]
    return f"{directory} (layer {rank + 1})" if rank < len(LAYERS) else f"{directory} (above every layer)"


def top_directory(relative):
    first = relative.split("/", 1)[0]
    return first if first in RANK and "/" in relative else None


def resolve(root, including, path, quoted):
    """The included file's root-relative path and top directory, or None when it is not the tree's."""
    if quoted:
        beside = os.path.normpath(os.path.join(root, os.path.dirname(including), path))
        relative = os.path.relpath(beside, root).replace(os.sep, "/")
        if os.path.isfile(beside) and not relative.startswith("../"):
            top = top_directory(relative)
            return (relative, top) if top else None
    relative = os.path.normpath(path).replace(os.sep, "/")
    top = top_directory(relative)
    return (relative, top) if top else None


def check(root):
    findings = []
    for directory in sorted(d for names in LAYERS for d in names):
        base = os.path.join(root, directory)
        for folder, subfolders, names in os.walk(base):
            subfolders.sort()
            for name in sorted(names):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(folder, name)
                including = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, "rb") as f:
                    lines = f.read().decode("utf-8", "replace").splitlines()
                for number, line in enumerate(lines, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    quoted = match.group(1) is not None
                    found = resolve(root, including, match.group(1) or match.group(2), quoted)
                    if found is None:
                        continue
                    included, top = found
                    if RANK[top] > RANK[directory]:
                        findings.append(f"{including}:{number}: {layer_name(directory)} includes {included} of "
                                        f"{layer_name(top)}, a layer above its own")
    return findings


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print("usage: CheckIncludeLayers.py <source root>", file=sys.stderr)
        return 2
    findings = check(os.path.realpath(argv[1]))
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

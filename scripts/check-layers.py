#!/usr/bin/env python3
"""Fails when a source file includes a header of a folder above its own.

The folders of src/ form layers, lowest first; a file may include headers of
its own folder and of the folders below it, never of one above it.
Usage: check-layers.py SRC_DIR
"""
import pathlib
import re
import sys

LAYERS = ["common", "platform", "text", "logging", "profiles", "run", "copy",
          "schedule", "notify", "services", "remote", "shell", "ui"]
RANK = {name: i for i, name in enumerate(LAYERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z_]+)/')


def upward_includes(src):
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        own = path.relative_to(src).parts[0]
        if own not in RANK:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if m and m.group(1) in RANK and RANK[m.group(1)] > RANK[own]:
                found.append(f"{path.relative_to(src)}:{number}: {own} includes {m.group(1)}: {line.strip()}")
    return found


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    missing = sorted(p.name for p in src.iterdir() if p.is_dir() and p.name not in RANK)
    if missing:
        print("folders without a layer: " + ", ".join(missing))
        return 1
    found = upward_includes(src)
    for line in found:
        print(line)
    print(f"{len(found)} include(s) point up" if found else "every include points down or sideways")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

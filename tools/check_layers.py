#!/usr/bin/env python3
"""Checks that each folder includes only the libraries it depends on, and that those form no cycle."""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def read_libraries():
    """Maps each library's name to its folder and the names it depends on."""
    libraries = {}
    for pattern in ("*", "baselib/*", "engine/*"):
        for path in ROOT.glob(pattern + "/CMakeLists.txt"):
            call = re.search(r"quorvex_library\(\s*(\w+)([^)]*)\)", path.read_text())
            if call:
                depends = re.search(r"DEPENDS((?:\s+[a-z]\w*)*)", call[2])
                libraries[call[1]] = (path.parent, depends[1].split() if depends else [])
    return libraries


def reachable(libraries, name, trail=()):
    if name in trail:
        sys.exit("dependency cycle: " + " -> ".join(trail + (name,)))
    found = {name}
    for other in libraries[name][1]:
        found |= reachable(libraries, other, trail + (name,))
    return found


def main():
    libraries = read_libraries()
    prefixes = {name: f"{folder.relative_to(ROOT)}/" for name, (folder, _) in libraries.items()}
    faults = []
    for name, (folder, _) in libraries.items():
        allowed = tuple(prefixes[other] for other in reachable(libraries, name))
        for path in [*folder.rglob("*.h"), *folder.rglob("*.cpp")]:
            for header in re.findall(r'^#include ["<]([^">]+)', path.read_text(), re.M):
                upward = header.startswith(tuple(prefixes.values())) and not header.startswith(allowed)
                if upward or (header.startswith("wx/") and name != "gui"):
                    faults.append(f"{path.relative_to(ROOT)}: {name} does not depend on {header}")
    sys.exit("\n".join(faults) or 0)


main()

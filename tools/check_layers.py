#!/usr/bin/env python3
"""Checks that each folder includes only the libraries it depends on, and no test code, that those
libraries form no cycle, and that no two folders, sub-folders of one library included, include each
other through any chain of folders. Checks the tree it lies in, or the one named as its argument."""
import re
import sys
from pathlib import Path

ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent.parent).resolve()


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


def tree_path(source, header):
    """A quoted include as a path from the top of the tree: such a name is looked for beside the
    including file first, so "../x.h" cannot step around the check."""
    beside = (source.parent / header).resolve()
    if beside.is_file() and beside.is_relative_to(ROOT):
        return beside.relative_to(ROOT).as_posix()
    return header


def folder_cycles(includes):
    """The include cycles between folders, each as the folders along it; `includes` maps a folder
    to the folders that its files include."""
    cycles = []
    state = {}  # folder -> "open" while on the walk's trail, "done" once all it reaches is seen

    def walk(folder, trail):
        state[folder] = "open"
        trail.append(folder)
        for other in sorted(includes.get(folder, ())):
            if state.get(other) == "open":
                cycles.append(trail[trail.index(other):] + [other])
            elif other not in state:
                walk(other, trail)
        trail.pop()
        state[folder] = "done"

    for folder in sorted(includes):
        if folder not in state:
            walk(folder, [])
    return cycles


def main():
    libraries = read_libraries()
    prefixes = {name: f"{folder.relative_to(ROOT)}/" for name, (folder, _) in libraries.items()}
    faults = []
    libraries_above = tuple(prefixes.values())
    folder_includes = {}
    for name, (folder, _) in libraries.items():
        allowed = tuple(prefixes[other] for other in reachable(libraries, name))
        for path in [*folder.rglob("*.h"), *folder.rglob("*.cpp")]:
            for quote, header in re.findall(r'^\s*#\s*include\s*(["<])([^">]+)', path.read_text(),
                                            re.M):
                # The compiler finds a tree header named in angle brackets too, from the top.
                if quote == '"':
                    header = tree_path(path, header)
                if (ROOT / header).is_file():
                    source_folder = path.parent.relative_to(ROOT).as_posix()
                    header_folder = Path(header).parent.as_posix()
                    if header_folder != source_folder:
                        folder_includes.setdefault(source_folder, set()).add(header_folder)
                upward = header.startswith(libraries_above) and not header.startswith(allowed)
                toolkit = header.startswith("wx/") and name != "gui"
                if upward or toolkit or header.startswith("tests/"):
                    faults.append(f"{path.relative_to(ROOT)}: {name} does not depend on {header}")
    for cycle in folder_cycles(folder_includes):
        faults.append("include cycle between folders: " + " -> ".join(cycle))
    sys.exit("\n".join(faults) or 0)


main()

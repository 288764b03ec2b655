#!/usr/bin/env python3
"""The layer check on a small tree of two libraries: it passes the tree as it is, and names the
cycle or the upward include that each planted include makes, however the include is written."""
import subprocess
import sys
import tempfile
from pathlib import Path

CHECK = Path(__file__).resolve().parent / "check_layers.py"

TREE = {
    "low/CMakeLists.txt": "quorvex_library(low)\n",
    "low/cell.h": "#pragma once\n",
    "top/CMakeLists.txt": "quorvex_library(top DEPENDS low)\n",
    "top/base/text.h": '#pragma once\n#include "low/cell.h"\n',
    "top/base/text.cpp": '#include "top/base/text.h"\n',
    "top/plots/pane.h": '#pragma once\n#include "../base/text.h"\n',
    "top/shell/window.h": '#pragma once\n#include "top/plots/pane.h"\n',
    "top/shell/window.cpp": '#include "window.h"\n',
}

# A line added to one file, and what the check must then say.
PLANTS = [
    ("top/base/text.cpp", '#include "top/plots/pane.h"',
     "include cycle between folders: top/base -> top/plots -> top/base"),
    ("top/base/text.cpp", '#include "../plots/pane.h"',
     "include cycle between folders: top/base -> top/plots -> top/base"),
    ("top/base/text.cpp", "#include <top/plots/pane.h>",
     "include cycle between folders: top/base -> top/plots -> top/base"),
    ("top/base/text.h", ' #  include "top/shell/window.h"',
     "include cycle between folders: top/base -> top/shell -> top/plots -> top/base"),
    ("low/cell.h", '#include "top/base/text.h"', "low/cell.h: low does not depend on top/base/text.h"),
    ("low/cell.h", '#include "../top/base/text.h"',
     "low/cell.h: low does not depend on top/base/text.h"),
]


def check(root):
    run = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return run.returncode, run.stderr


def main():
    faults = []
    with tempfile.TemporaryDirectory() as scratch:
        root = Path(scratch)
        for name, text in TREE.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        status, said = check(root)
        if status != 0:
            faults.append(f"the clean tree fails: {said}")
        for name, line, expected in PLANTS:
            (root / name).write_text(TREE[name] + line + "\n")
            status, said = check(root)
            if status == 0 or expected not in said:
                faults.append(f"{line!r} in {name}: status {status}, said {said!r}")
            (root / name).write_text(TREE[name])
    sys.exit("\n".join(faults) or 0)


main()

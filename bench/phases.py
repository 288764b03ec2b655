#!/usr/bin/env python3
"""Times the phases of a run at two sizes, the second with about four times the cells, in two and in
three dimensions, and prints how much longer each phase took on the larger mesh.

A phase whose cost grows as its method does takes about four times as long; the table marks a ratio
above five. The figures come from the run's own timing lines (DEBUG(TIMING)); meshing is the wall
time of a run that only meshes (and writes its mesh), less that of a run on a mesh of a few cells.
Plotting and file writing run on the refined mesh. A phase under 5 ms at either size shows "~".
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SQUARE = """
BOUNDARIES
  REGION 1
    START (0, 0){value}
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
"""
CUBE = """
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom'{value}
  SURFACE 'top'{value}
  REGION 1
    START (0, 0){value}
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
"""
# Poisson's equation with a smooth exact solution; one refinement of every cell that misses a
# tight error limit, then the usual plots and exports on the refined mesh.
SOLVE = """TITLE 'Phases'
{coordinates}
SELECT ngrid = {ngrid}  order = 2  errlim = 1e-9  gridlimit = 2  DEBUG(TIMING)
VARIABLES u
DEFINITIONS exact = {exact}
EQUATIONS
  u: div(grad(u)) + {dims}*pi^2*exact = 0
{domain}
PLOTS
  CONTOUR(u){on}
  ELEVATION(u) FROM (0.1, 0.5{z}) TO (0.9, 0.5{z}) EXPORT
  VTK(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(u) AS 'total'
END
"""
MESH_ONLY = """TITLE 'Mesh'
{coordinates}
SELECT ngrid = {ngrid}
{domain}
END
"""
CASES = {
    2: dict(coordinates="", exact="sin(pi*x)*sin(pi*y)", domain=SQUARE, z="", on="", sizes=(25, 50)),
    3: dict(coordinates="COORDINATES cartesian3", exact="sin(pi*x)*sin(pi*y)*sin(pi*z)",
            domain=CUBE, z=", 0.5", on=" ON z = 0.5", sizes=(8, 13)),
}
# A phase's timing line, and the line whose time it includes and that is not part of it: the
# final plots stamp the time since their start after the plots and again after the exports.
PHASES = [("meshing", None, None), ("refinement", "Refine", None),
          ("assembly", "Build_Matrix", None), ("error measure", "Measure", None),
          ("plotting", "Show_Plots", None), ("file writing", "Do_Exports", "Show_Plots")]


def run(program, text, threads):
    """Runs a script in a fresh folder; returns the wall time, its timing lines and its log."""
    with tempfile.TemporaryDirectory() as folder:
        script = Path(folder) / "phases.pde"
        script.write_text(text)
        # A home of its own, so that the settings of whoever runs it cannot move the run's files.
        home = Path(folder) / "home"
        home.mkdir()
        start = time.monotonic()
        subprocess.run([program, "-S", f"-T{threads}", script.name], cwd=folder, check=True,
                       env=dict(os.environ, HOME=str(home)), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.monotonic() - start
        output = Path(folder) / "phases_output"
        debug = "".join(p.read_text(errors="replace") for p in output.glob("*debug*.txt"))
        if not debug:
            sys.exit(f"the run left no debug file in {output}")
        log = "".join(p.read_text(errors="replace") for p in output.glob("*_log.txt"))
        return wall, debug, log


def first_timing(debug, name):
    """Milliseconds of the first timing line of that name, or None."""
    match = re.search(rf"Timing: {name} ms=(\d+)", debug)
    return int(match.group(1)) if match else None


def measure(program, dims, ngrid, threads, rounds):
    """Medians over the rounds of each phase in milliseconds, and the cells of the first mesh."""
    case = CASES[dims]
    fields = dict(case, ngrid=ngrid, dims=dims, domain=case["domain"].format(value=" VALUE(u) = 0"))
    bare = dict(fields, domain=case["domain"].format(value=""))
    samples = {name: [] for name, _, _ in PHASES}
    cells = 0
    for _ in range(rounds):
        empty, _, _ = run(program, MESH_ONLY.format(**dict(bare, ngrid=1)), threads)
        meshed, _, _ = run(program, MESH_ONLY.format(**bare), threads)
        samples["meshing"].append(max(meshed - empty, 0) * 1000)
        _, debug, log = run(program, SOLVE.format(**fields), threads)
        for name, label, before in PHASES[1:]:
            value = first_timing(debug, label)
            earlier = first_timing(debug, before) if before else 0
            if value is not None and earlier is not None:
                samples[name].append(value - earlier)
        grids = re.findall(r"GRID 1 Nodes=\d+ Cells=(\d+)", log)
        cells = int(grids[0]) if grids else cells
    return {name: statistics.median(values) if values else None
            for name, values in samples.items()}, cells


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    # Each run is started in a folder of its own, so a relative path is taken from here first.
    parser.add_argument("program", type=lambda path: str(Path(path).resolve()),
                        help="path to quorvex-batch")
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()

    columns, cells = [], []
    for dims, case in CASES.items():
        small, large = (measure(options.program, dims, n, options.threads, options.rounds)
                        for n in case["sizes"])
        columns.append((dims, small[0], large[0]))
        cells.append((dims, small[1], large[1]))

    header = f"{'phase':14}" + "".join(f"{f'{d}D small':>10}{f'{d}D large':>10}{'ratio':>7}"
                                        for d, _, _ in columns)
    print(f"Phase times in ms on {options.threads} thread(s), median of {options.rounds}")
    print(header)
    print("-" * len(header))
    worst = 0
    for name, _, _ in PHASES:
        line = f"{name:14}"
        for _, small, large in columns:
            a, b = small[name], large[name]
            if a is None or b is None:
                line += f"{'-':>10}{'-':>10}{'-':>7}"
                continue
            # Below a few milliseconds the clock's resolution decides the ratio.
            if a < 5 or b < 5:
                line += f"{a:10.0f}{b:10.0f}{'~':>7}"
                continue
            ratio = b / a
            worst = max(worst, ratio)
            line += f"{a:10.0f}{b:10.0f}{ratio:6.1f}{'!' if ratio > 5 else ' '}"
        print(line)
    print("cells         " + "".join(f"{a:10d}{b:10d}{b / max(a, 1):6.1f} " for _, a, b in cells))
    print(f"largest ratio of a phase: {worst:.1f} (bound 5)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

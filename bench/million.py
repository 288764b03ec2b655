#!/usr/bin/env python3
"""Solves Poisson's equation with about a million unknowns, in two and in three dimensions, and
prints for each the unknowns, the wall time and the peak resident memory of the run.

Quadratic cells on the unit square and the unit cube; the mesh size is chosen so that the
unknowns just pass a million. Each run takes a minute or more and up to 2 GB, so this is no test:
run it by hand, one problem at a time, on an otherwise quiet machine.
"""
import argparse
import re
import resource
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SCRIPT = """TITLE 'Poisson, about a million unknowns'
{coordinates}
SELECT regrid = off  ngrid = {ngrid}  order = 2
VARIABLES u
DEFINITIONS exact = {exact}
EQUATIONS
  u: div(grad(u)) + {dims}*pi^2*exact = 0
{extrusion}
BOUNDARIES
{surfaces}
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT sqrt({integral}((u - exact)^2)) AS 'misfit'
END
"""
CASES = {
    2: dict(coordinates="", ngrid=465, exact="sin(pi*x)*sin(pi*y)", extrusion="", surfaces="",
            integral="INTEGRAL"),
    3: dict(coordinates="COORDINATES cartesian3", ngrid=51,
            exact="sin(pi*x)*sin(pi*y)*sin(pi*z)",
            extrusion="EXTRUSION\n  SURFACE 'bottom' z = 0\n  SURFACE 'top' z = 1",
            surfaces="  SURFACE 'bottom' VALUE(u) = 0\n  SURFACE 'top' VALUE(u) = 0",
            integral="VOL_INTEGRAL"),
}


def solve(program, dims, threads):
    """Runs one problem in a fresh folder; returns unknowns, seconds, peak MB and the misfit."""
    with tempfile.TemporaryDirectory() as folder:
        script = Path(folder) / f"million{dims}d.pde"
        script.write_text(SCRIPT.format(dims=dims, **CASES[dims]))
        start = time.monotonic()
        # Each problem runs in a child of its own, so the peak of the children is this run's.
        subprocess.run([program, "-NI", f"-T{threads}", script.name], cwd=folder,
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        wall = time.monotonic() - start
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
        output = Path(folder) / f"million{dims}d_output"
        log = (output / f"million{dims}d_log.txt").read_text(errors="replace")
        unknowns = re.findall(r"DOF=(\d+)", log)
        misfit = re.search(r"misfit=\s*(\S+)", (output / "result.txt").read_text())
        return (int(unknowns[-1]) if unknowns else 0, wall, peak,
                misfit.group(1) if misfit else "-")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    # The run is started in a folder of its own, so a relative path is taken from here first.
    parser.add_argument("program", type=lambda path: str(Path(path).resolve()),
                        help="path to quorvex-batch")
    parser.add_argument("dims", type=int, choices=(2, 3), help="2 or 3 dimensions")
    parser.add_argument("--threads", type=int, default=1)
    options = parser.parse_args()
    unknowns, wall, peak, misfit = solve(options.program, options.dims, options.threads)
    print(f"{options.dims}D: {unknowns} unknowns, {wall:.1f} s, peak {peak:.0f} MB, "
          f"misfit {misfit}")
    return 0 if unknowns >= 1_000_000 and peak < 2048 else 1


if __name__ == "__main__":
    sys.exit(main())

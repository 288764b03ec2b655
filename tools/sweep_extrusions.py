#!/usr/bin/env python3
"""Meshes extruded models drawn from a fixed seed and tabulates how each front closed.

The models are of kinds a user writes: pinch-outs whose rim is a plan path, balls LIMITED to or
VOID in a layer, FEATURE walls and NODE POINTs inside a volume, stacks of thin layers, curved
surfaces over circles and arcs, EXCLUDEs, and periodic extrusions with curved inner surfaces.
Each run is mesh only (-S -N). The table gives the outcome (meshed, failed, crashed, hung or a
script error), the repairs named in the debug file, the cells, the least quality
q = 6 sqrt(2) V / (RMS leg)^3 and the volume against the exact one. --select adds a SELECT control
to every model, so that the same models can be meshed with SHEETLINKS off.

  tools/sweep_extrusions.py build/bin/quorvex-batch [--count 60] [--seed 11] [-j 3]
      [--select 'sheetlinks = off'] [kind ...]
"""
import argparse
import concurrent.futures as cf
import math
import os
import random
import re
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

PI = math.pi


def square(x0, y0, x1, y1):
    return f"START ({x0:g}, {y0:g}) LINE TO ({x1:g}, {y0:g}) TO ({x1:g}, {y1:g}) TO ({x0:g}, {y1:g}) TO CLOSE"


def circle(cx, cy, r):
    return f"START ({cx + r:g}, {cy:g}) ARC (CENTER = {cx:g}, {cy:g}) ANGLE = 360"


def disc_x2(cx, r):
    """The integral of x^2 over a disc of radius r centred at x = cx."""
    return PI * r * r * (cx * cx + r * r / 4)


def lens(g):
    """A middle layer pinched to nothing outside region 2, whose rim is the region's path."""
    a = round(g.uniform(0.05, 0.6), 3)
    tilt = round(g.uniform(-0.2, 0.2), 3)
    mid = f"(1 + ({tilt:g})*x)"
    if g.random() < 0.5:
        cx, cy, r = round(g.uniform(-0.5, 0.5), 2), round(g.uniform(-0.5, 0.5), 2), round(g.uniform(0.4, 1.2), 2)
        d = f"{a:g}*MAX(0, {r * r:g} - (x - ({cx:g}))^2 - (y - ({cy:g}))^2)"
        inner, inner_volume = circle(cx, cy, r), a * PI * r ** 4
    else:
        x0, y0 = round(g.uniform(-1.5, 0), 2), round(g.uniform(-1.5, 0), 2)
        x1, y1 = round(x0 + g.uniform(0.5, 1.5), 2), round(y0 + g.uniform(0.5, 1.5), 2)
        d = f"{a:g}*MAX(0, MIN(MIN(x - ({x0:g}), {x1:g} - x), MIN(y - ({y0:g}), {y1:g} - y)))"
        w, h = sorted((x1 - x0, y1 - y0))
        inner, inner_volume = square(x0, y0, x1, y1), 2 * a * (w * w * h / 4 - w ** 3 / 12)
    return dict(defs=f"d = {d}", extrusion=f"z = 0, {mid} - d, {mid} + d, 2",
                regions=f"REGION 1 {square(-2, -2, 2, 2)}\n  REGION 2 {inner}", volume=32,
                part=(4, inner_volume))


def wedge(g):
    """A top layer that rises from nothing along a plan edge inside the square."""
    x0, s = round(g.uniform(0.2, 0.8), 2), round(g.uniform(0.05, 2), 2)
    base = round(g.uniform(0.2, 1), 2)
    return dict(extrusion=f"z = 0, {base:g}, {base:g} + {s:g}*MAX(0, x - {x0:g})",
                regions=f"REGION 1 {square(0, 0, x0, 1)}\n  REGION 2 {square(x0, 0, 1, 1)}",
                volume=base + s * (1 - x0) ** 2 / 2)


def ball(g):
    """A ball in the middle layer of a box, LIMITED to it or VOID there."""
    cx, cy, r = round(g.uniform(-0.6, 0.6), 2), round(g.uniform(-0.6, 0.6), 2), round(g.uniform(0.3, 1.2), 2)
    low, high = round(g.uniform(1.3, 2.5), 2), round(g.uniform(1.3, 2.5), 2)
    void = g.random() < 0.5
    ball_volume = 4 * PI * r ** 3 / 3
    kind = "VOID " if void else ""
    if g.random() < 0.5:
        inner = f"LIMITED REGION 2 LAYER 2 {kind}{circle(cx, cy, r)}"
    else:
        inner = f"REGION 2 LAYER 2 {kind}{circle(cx, cy, r)}"
    total = 16 * (low + high)
    return dict(defs=f"dome = SPHERE(({cx:g}, {cy:g}, 0), {r:g})",
                extrusion=f"SURFACE z = -{low:g} SURFACE z = -dome SURFACE z = dome SURFACE z = {high:g}",
                regions=f"REGION 1 {square(-2, -2, 2, 2)}\n  {inner}",
                volume=total - ball_volume if void else total, curved=void,
                part=None if void else (4, ball_volume))


def inner_features(g):
    """FEATURE walls and NODE POINTs inside the volume of a two-layer block with a curved top."""
    a, mid = round(g.uniform(0, 0.5), 2), round(g.uniform(0.2, 0.8), 2)
    lines = [f"REGION 1 {square(0, 0, 1, 1)}"]
    for _ in range(g.randint(1, 3)):
        p = [round(g.uniform(0.1, 0.9), 2) for _ in range(4)]
        if abs(p[0] - p[2]) + abs(p[1] - p[3]) < 0.2:
            continue
        layer = g.choice(["", "LIMITED FEATURE LAYER 1 ", "LIMITED FEATURE LAYER 2 "])
        lines.append((layer or "FEATURE ") + f"START ({p[0]:g}, {p[1]:g}) LINE TO ({p[2]:g}, {p[3]:g})")
    for _ in range(g.randint(0, 3)):
        x, y, z = (round(g.uniform(0.1, 0.9), 2) for _ in range(3))
        lines.append(f"  NODE POINT ({x:g}, {y:g}, {z * mid:g})")
    return dict(extrusion=f"z = 0, {mid:g}, 1 + {a:g}*x^2", regions="\n  ".join(lines),
                volume=1 + a / 3, curved=a > 0)


def thin_stack(g):
    """Several thin layers stacked, flat or all bent alike, some uneven."""
    bend = round(g.choice([0, 0, g.uniform(0.1, 0.5)]), 2)
    zs, z = ["0"], round(g.uniform(0.3, 1), 2)
    zs.append(f"{z:g} + {bend:g}*x^2" if bend else f"{z:g}")
    for _ in range(g.randint(2, 4)):
        t = float(f"{10 ** g.uniform(-3, -1):.2g}")
        uneven = round(g.choice([0, g.uniform(0, 2 * t)]), 4)
        z += t
        top = f"{z:g} + {uneven:g}*y" if uneven else f"{z:g}"
        zs.append(f"{top} + {bend:g}*x^2" if bend else top)
        z += uneven
    z += bend + round(g.uniform(0.2, 1), 2)
    zs.append(f"{z:g}")
    return dict(extrusion="z = " + ", ".join(zs), regions=f"REGION 1 {square(0, 0, 1, 1)}", volume=z)


def curved_disc(g):
    """A disc or half disc under a top bent in x and y over a bottom bent down."""
    r, h = round(g.uniform(0.5, 2), 2), round(g.uniform(0.3, 1.5), 2)
    a, b, c = (round(g.uniform(0, 0.5), 2) for _ in range(3))
    top = f"{h:g} + {a:g}*x^2 + {b:g}*y^2"
    bottom = f"-{c:g}*(x^2 + y^2)"
    if g.random() < 0.5:
        path, x2 = circle(0, 0, r), disc_x2(0, r)
        area = PI * r * r
    else:
        path = f"START ({r:g}, 0) ARC (CENTER = 0, 0) ANGLE = 180 LINE TO CLOSE"
        area, x2 = PI * r * r / 2, disc_x2(0, r) / 2
    return dict(extrusion=f"z = {bottom}, {top}", regions=f"REGION 1 {path}",
                volume=h * area + (a + b + 2 * c) * x2, curved=True)


def excluded(g):
    """A disc with a hole EXCLUDEd, under a curved top, in one or two layers."""
    r, h, a = round(g.uniform(1, 2), 2), round(g.uniform(0.3, 1.5), 2), round(g.uniform(0, 0.4), 2)
    e = round(g.uniform(0.2, 0.6) * r, 2)
    ex = round(g.uniform(-1, 1) * (r - e) * 0.6, 2)
    two = g.random() < 0.5
    extrusion = f"z = 0, {h / 2:g}, {h:g} + {a:g}*x^2" if two else f"z = 0, {h:g} + {a:g}*x^2"
    volume = h * PI * (r * r - e * e) + a * (disc_x2(0, r) - disc_x2(ex, e))
    return dict(extrusion=extrusion,
                regions=f"REGION 1 {circle(0, 0, r)}\n  EXCLUDE {circle(ex, 0, e)}",
                volume=volume, curved=True)


def periodic(g):
    """A periodic extrusion whose inner surface is a curved wave, over a plan periodic or not."""
    a, k, mid = round(g.uniform(0.05, 0.3), 2), g.randint(1, 2), round(g.uniform(0.35, 0.65), 2)
    wave = f"{mid:g} + {a:g}*SIN(2*PI*{k}*x)*COS(2*PI*y)"
    if g.random() < 0.5:
        path = ("START (0, 0) LINE TO (1, 0) PERIODIC (x - 1, y) LINE TO (1, 1) "
                "PERIODIC (x, y - 1) LINE TO (0, 1) LINE TO CLOSE")
    else:
        path = square(0, 0, 1, 1)
    return dict(extrusion=f"z = 0, {wave}, 1", periodic=True, regions=f"REGION 1 {path}", volume=1)


def mixed(g):
    """A bent film over a block with a hole EXCLUDEd, a LIMITED block in a layer and a FEATURE."""
    bend, form = round(g.uniform(0, 0.6), 2), g.choice(["x^2", "y^2", "x*y"])
    t = float(f"{10 ** g.uniform(-3, -1.5):.2g}")
    low = round(g.uniform(0.3, 0.6), 2)
    f = f"{bend:g}*{form}"
    top = round(low + t + bend + g.uniform(0.3, 0.8), 2)
    zs = f"z = 0, {low:g} + {f}, {low + t:g} + {f}, {top:g}"
    ex, ey, e = round(g.uniform(0.3, 0.7), 2), round(g.uniform(0.3, 0.7), 2), round(g.uniform(0.05, 0.2), 2)
    lines = [f"REGION 1 {square(0, 0, 1, 1)}"]
    volume = top
    if g.random() < 0.5:
        lines.append(f"EXCLUDE {circle(ex, ey, e)}")
        volume -= PI * e * e * top
    if g.random() < 0.5:
        x0, y0 = round(g.uniform(0.05, 0.4), 2), round(g.uniform(0.05, 0.4), 2)
        if not (abs(x0 - ex) < e + 0.3 and abs(y0 - ey) < e + 0.3):
            lines.append(f"LIMITED REGION 2 LAYER {g.choice([1, 3])} {square(x0, y0, x0 + 0.25, y0 + 0.25)}")
    if g.random() < 0.5:
        lines.append(f"FEATURE START (0.1, {round(g.uniform(0.1, 0.9), 2):g}) LINE TO (0.9, {round(g.uniform(0.1, 0.9), 2):g})")
    return dict(extrusion=zs, regions="\n  ".join(lines), volume=volume, curved=any("EXCLUDE" in line for line in lines))


def balls(g):
    """Two balls side by side in the middle layer, one LIMITED to it and one VOID, and a NODE
    POINT in the layer below."""
    r1, r2 = round(g.uniform(0.2, 0.8), 2), round(g.uniform(0.2, 0.8), 2)
    gap = round(g.uniform(0.02, 0.5), 2)
    x1 = round(-r1 - gap / 2, 3)
    x2 = round(r2 + gap / 2, 3)
    y = round(g.uniform(-0.5, 0.5), 2)
    defs = (f"one = SPHERE(({x1:g}, {y:g}, 0), {r1:g})\n  two = SPHERE(({x2:g}, {y:g}, 0), {r2:g})")
    px, py = round(g.uniform(-1.5, 1.5), 2), round(g.uniform(-1.5, 1.5), 2)
    regions = (f"REGION 1 {square(-2, -2, 2, 2)}\n  NODE POINT ({px:g}, {py:g}, -1)\n"
               f"  LIMITED REGION 2 LAYER 2 {circle(x1, y, r1)}\n"
               f"  LIMITED REGION 3 LAYER 2 VOID {circle(x2, y, r2)}")
    return dict(defs=defs, extrusion="SURFACE z = -2 SURFACE z = -one - two SURFACE z = one + two "
                "SURFACE z = 2", regions=regions, volume=64 - 4 * PI * r2 ** 3 / 3, curved=True,
                part=(5, 4 * PI * r1 ** 3 / 3))


def film_region(g):
    """A bent film with a region LIMITED to the film, or a film that ends at a plan path, where it
    pinches out into the layers about it."""
    bend, t = round(g.uniform(0, 0.4), 2), float(f"{10 ** g.uniform(-3, -1.5):.2g}")
    f = f"{bend:g}*x*y"
    x0, y0 = round(g.uniform(0.1, 0.5), 2), round(g.uniform(0.1, 0.5), 2)
    x1, y1 = round(x0 + g.uniform(0.2, 0.45), 2), round(y0 + g.uniform(0.2, 0.45), 2)
    top = round(0.5 + t + bend + g.uniform(0.2, 0.6), 2)
    if g.random() < 0.5:
        return dict(extrusion=f"z = 0, 0.5 + {f}, {0.5 + t:g} + {f}, {top:g}",
                    regions=f"REGION 1 {square(0, 0, 1, 1)}\n  LIMITED REGION 2 LAYER 2 "
                            f"{square(x0, y0, x1, y1)}", volume=top, part=(4, None))
    # Thickness t inside the rectangle, nothing outside: a pinch-out whose rim is its path.
    d = f"{t:g}*MAX(0, MIN(1, 20*MIN(MIN(x - {x0:g}, {x1:g} - x), MIN(y - {y0:g}, {y1:g} - y))))"
    return dict(defs=f"d = {d}", extrusion=f"z = 0, 0.5 + {f}, 0.5 + {f} + d, {top:g}",
                regions=f"REGION 1 {square(0, 0, 1, 1)}\n  REGION 2 {square(x0, y0, x1, y1)}",
                volume=top)


KINDS = {"lens": lens, "wedge": wedge, "ball": ball, "inner": inner_features,
         "thin": thin_stack, "disc": curved_disc, "exclude": excluded, "periodic": periodic,
         "mixed": mixed, "balls": balls, "film": film_region}


def script(name, model, ngrid, selects=()):
    select = [f"ngrid = {ngrid}"] if ngrid else []
    select += list(selects)
    select = "".join(f"SELECT {s}\n" for s in select)
    defs = f"DEFINITIONS {model['defs']}\n" if "defs" in model else ""
    head = "PERIODIC EXTRUSION" if model.get("periodic") else "EXTRUSION"
    return (f"TITLE '{name}'\nCOORDINATES cartesian3\n{select}{defs}{head} {model['extrusion']}\n"
            f"BOUNDARIES\n  {model['regions']}\nPLOTS\n  GRID(x, y, z)\nEND\n")


def tet_volume(p):
    """The signed volume of the tetrahedron of four points."""
    u = [[p[j][d] - p[0][d] for d in range(3)] for j in (1, 2, 3)]
    return (u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1])
            - u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0])
            + u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0])) / 6


def triangle_area(a, b, c):
    u = [b[d] - a[d] for d in range(3)]
    v = [c[d] - a[d] for d in range(3)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    return math.sqrt(sum(x * x for x in n)) / 2


class Mesh:
    """What a mesh dump holds of its tetrahedra, with the figures the sweeps check."""

    def __init__(self, xfr):
        lines = xfr.read_text().splitlines()
        self.pos, self.cells, self.side_face, self.face_names = {}, [], {}, {}
        i = 0
        while i < len(lines):
            m = re.match(r"\s*(\d+) (NODES|CELLS|SIDES|FACES)\b", lines[i])
            if m:
                n = int(m[1])
                for line in lines[i + 1:i + 1 + n]:
                    f = line.split()
                    if m[2] == "NODES":
                        self.pos[int(f[0])] = tuple(map(float, f[1:4]))
                    elif m[2] == "SIDES":
                        self.side_face[int(f[0])] = int(f[2])
                    elif m[2] == "FACES":
                        # Nine numbers, then the name.
                        self.face_names[int(f[0])] = f[9] if len(f) > 10 else f[0]
                    else:
                        # Number, flag, four nodes, four sides, six legs, four neighbours, region.
                        self.cells.append((int(f[-2]), tuple(int(x) for x in f[2:6]),
                                           tuple(int(x) for x in f[6:10]),
                                           tuple(int(x) for x in f[16:20])))
                i += n
            i += 1

    def figures(self):
        """Cells, least q, total volume, volume per region and faces with more than two cells."""
        least, volume, parts, faces = 1e300, 0.0, {}, {}
        for region, c, _, _ in self.cells:
            p = [self.pos[k] for k in c]
            v = tet_volume(p)
            legs = sum(sum((p[a][d] - p[b][d]) ** 2 for d in range(3))
                       for a in range(4) for b in range(a + 1, 4))
            least = min(least, 6 * math.sqrt(2) * v / math.sqrt(legs / 6) ** 3)
            volume += v
            parts[region] = parts.get(region, 0) + v
            for skip in range(4):
                key = tuple(sorted(c[k] for k in range(4) if k != skip))
                faces[key] = faces.get(key, 0) + 1
        crowded = sum(1 for n in faces.values() if n > 2)
        return len(self.cells), least, volume, parts, crowded

    def face_areas(self):
        """The area of the sides on each named face, each side once; and that of the sides with
        a cell on one side only, which is the bound of the meshed volume."""
        areas, seen, bound = {}, set(), 0.0
        for _, c, sides, nabors in self.cells:
            for k in range(4):
                corners = [self.pos[c[j]] for j in range(4) if j != k]
                area = triangle_area(*corners)
                if nabors[k] == 0:
                    bound += area
                face = self.side_face.get(sides[k], 0)
                if face > 0 and sides[k] not in seen:
                    seen.add(sides[k])
                    name = self.face_names.get(face, str(face))
                    areas[name] = areas.get(name, 0) + area
        return areas, bound


def read_mesh(xfr):
    """Cells, least q, total volume, volume per compartment and faces with more than two cells."""
    return Mesh(xfr).figures()


def script_error(log, code):
    """The first line of the log that tells of an error, with the line after it where the message
    follows on its own lines."""
    lines = [re.sub(r"^\+[\d:]+\|\s*", "", line.strip()) for line in log.splitlines()]
    lines = [line for line in lines if line]
    for i, line in enumerate(lines):
        if re.search(r"rror|crossed|meet inside|empty|Halt", line):
            if line.endswith(":") and i + 1 < len(lines):
                line += " " + lines[i + 1]
            return line[:70]
    return f"exit {code}"


def mesh_run(args, tag, files, script_name):
    """Writes the files into the model's folder, meshes the script there and says how it ended:
    a row with the outcome, the repairs named in the debug file and the mesh dump, if any."""
    folder = Path(args.out) / tag
    # A run reads the mesh that an earlier one left in its output folder.
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, text in files.items():
        (folder / name).write_text(text)
    pde = folder / script_name
    stem = pde.stem
    env = dict(os.environ, HOME=args.home)
    start = time.monotonic()
    try:
        done = subprocess.run([args.program, "-S", "-N", str(pde)], env=env, capture_output=True,
                              timeout=args.limit, text=True, errors="replace")
        code = done.returncode
    except subprocess.TimeoutExpired:
        code = "timeout"
    wall = time.monotonic() - start
    out = folder / f"{stem}_output"
    read = lambda p: p.read_text(errors="replace") if p.exists() else ""
    debug, log = read(out / f"{stem}_debug.txt"), read(out / f"{stem}_log.txt")
    rungs = []
    if "one plan for all" in debug: rungs.append("oneplan")
    if "cut where the" in debug: rungs.append("bends")
    if "centre nodes closed" in debug: rungs.append("centre")
    if debug.count("closed it"): rungs.append(f"regrow{debug.count('closed it')}")
    if "left open after" in debug: rungs.append(f"open{debug.count('left open after')}")
    if "internal error" in debug: rungs.append("interr")
    if code == "timeout":
        state = "HUNG"
    elif isinstance(code, int) and code < 0:
        state = f"CRASHED signal {-code}"
    elif "Mesh Generation Complete" in log:
        state = "ok"
    elif "Mesh Generation Failed" in log:
        state = "FAILED"
    else:
        state = "ERROR " + script_error(log, code)
    # The furthest step that the repairs took, for the table of rungs.
    rung = ("plan" if "oneplan" in rungs or "bends" in rungs else "restart" if "left open after" in debug
            else "regrow" if "closed it" in debug else "centre" if "centre nodes closed" in debug
            else "front")
    row = dict(tag=tag, state=state, rungs=" ".join(rungs) or "front", rung=rung, wall=wall)
    xfr = out / f"{stem}_initialmesh.xfr"
    if state == "ok" and xfr.exists():
        row["mesh"] = Mesh(xfr)
    return row


def judge(row, volume, curved=False, part=None):
    """Adds the mesh's figures to the row and marks it WRONG when a cell is not positive, a face
    has more than two cells or the volume is off. Straight cells under a curved bound cut its
    bulges: those are judged loosely."""
    mesh = row.get("mesh")
    if mesh is None:
        return row
    cells, least, total, parts, crowded = mesh.figures()
    error = total / volume - 1
    row.update(cells=cells, least=least, volume=total, error=error, crowded=crowded, parts=parts)
    if part and part[1]:
        region, exact = part
        row["part_error"] = parts.get(region, 0) / exact - 1
    limit = 5e-2 if curved else 1e-9
    if least <= 0 or crowded or abs(error) > limit:
        row["state"] = "WRONG"
    return row


def run(args, tag, model, ngrid):
    name = f"{tag}.pde"
    row = mesh_run(args, tag, {name: script(tag, model, ngrid, args.select)}, name)
    return judge(row, model["volume"], model.get("curved", False), model.get("part"))


def common_arguments(parser, scratch):
    parser.add_argument("program")
    scratch = Path(tempfile.gettempdir()) / scratch
    parser.add_argument("--out", default=str(scratch))
    parser.add_argument("--home", default=str(scratch / "home"))
    parser.add_argument("--limit", type=float, default=120)
    parser.add_argument("--seed", type=int, default=11)
    parser.add_argument("--count", type=int, default=10, help="models of each kind")
    parser.add_argument("-j", type=int, default=3)
    parser.add_argument("kinds", nargs="*")


def sweep(args, jobs, run_one):
    """Runs the jobs, prints a line for each as it ends and the count of each outcome."""
    tally = {}
    with cf.ThreadPoolExecutor(args.j) as pool:
        for row in pool.map(lambda job: run_one(args, *job), jobs):
            state = row["state"]
            key = row["rung"] if state == "ok" else state.split()[0]
            tally[key] = tally.get(key, 0) + 1
            figures = ""
            if "cells" in row:
                figures = (f"{row['cells']:7d} q {row['least']:.1e} vol {row['volume']:.6g}"
                           f" ({row['error']:+.1e})")
                if "part_error" in row: figures += f" part {row['part_error']:+.1e}"
                if row["crowded"]: figures += f" crowded {row['crowded']}"
                if row.get("note"): figures += f" {row['note']}"
            print(f"{row['tag']:11} {state[:60]:14} {row['rungs']:18} {figures} {row['wall']:6.1f}s",
                  flush=True)
    print(" ".join(f"{k} {v}" for k, v in sorted(tally.items())))


def main():
    parser = argparse.ArgumentParser()
    common_arguments(parser, "sweep_extrusions")
    parser.add_argument("--select", action="append", default=[],
                        help="a SELECT control for every model, as 'sheetlinks = off'")
    args = parser.parse_intermixed_args()
    g = random.Random(args.seed)
    jobs = []
    for kind, make in KINDS.items():
        for n in range(args.count):
            model = make(g)
            ngrid = g.choice([0, 3, 4, 5, 6, 7, 8])
            if not args.kinds or kind in args.kinds:
                jobs.append((f"{kind}{n:02d}", model, ngrid))
    sweep(args, jobs, run)


if __name__ == "__main__":
    main()

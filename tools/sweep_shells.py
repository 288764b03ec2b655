#!/usr/bin/env python3
"""Meshes volumes bounded by OBJ surfaces drawn from a fixed seed and tabulates how each front
closed, as sweep_extrusions.py does for extrusions.

The surfaces are of kinds a user imports: boxes and star-shaped prisms with coarse or fine faces,
triangles or quadrilaterals, spheres and ellipsoids, tori, several shells in one object or in
several, shells nested in a hollow (with or without an object that fills it), objects that share
a face or touch along an edge, at a corner or with a corner on a face, thin slabs, and all of them scaled from 1e-6 to 1e6
and moved off the origin. Groups name faces. A flat shell, which encloses nothing, must fail, and
so must objects that overlap or share part of a face without sharing its triangles; each must
give its own reason, an open shell as open even where it passes through another.
Each run is mesh only. Besides the checks of the extrusion sweep, every region's volume is compared
with that of its shell, the area of every named face with that of its triangles, and the area of
the mesh's bound with that of the triangles no two objects share.

  tools/sweep_shells.py build/bin/quorvex-batch [--count 20] [--seed 11] [-j 3] [kind ...]
"""
import argparse
import math
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from sweep_extrusions import common_arguments, judge, mesh_run, sweep, tet_volume, triangle_area

PI = math.pi
# The reasons that models which must fail give.
HOLES, OVERLAP = "this will leave holes", "overlap at"


def halves(c, cut):
    """A quadrilateral's two triangles, cut through its least vertex, or across that when `cut`
    is 1, so that it is cut alike whichever way it turns."""
    k = (c.index(min(c)) + cut) % 4
    c = c[k:] + c[:k]
    return (c[0], c[1], c[2]), (c[0], c[2], c[3])


class Surface:
    """Vertices and faces (three or four vertices, 0-based, turning anticlockwise seen from
    outside), each with its object and group."""

    def __init__(self):
        self.points, self.faces = [], []

    def point(self, p):
        self.points.append(tuple(float(x) for x in p))
        return len(self.points) - 1

    def face(self, obj, group, corners, flip=False, cut=0):
        self.faces.append((obj, group, tuple(reversed(corners)) if flip else tuple(corners), cut))

    def text(self, scale, shift, quads):
        """The OBJ file. Faces are written in runs of one object and group; a quadrilateral is
        written as one record when `quads`, else as two triangles."""
        lines = [f"v {scale * p[0] + shift[0]:.17g} {scale * p[1] + shift[1]:.17g} "
                 f"{scale * p[2] + shift[2]:.17g}" for p in self.points]
        last = None
        for obj, group, c, cut in self.faces:
            if (obj, group) != last:
                lines += [f"o {obj}", f"g {group}"]
                last = (obj, group)
            for t in halves(c, cut) if len(c) == 4 and not quads else [c]:
                lines.append("f " + " ".join(str(k + 1) for k in t))
        return "\n".join(lines) + "\n"

    def triangles(self, quads):
        """The triangles as the reader makes them: a quadrilateral record about its mean point."""
        for obj, group, c, cut in self.faces:
            p = [self.points[k] for k in c]
            if len(c) == 3:
                yield obj, group, c, [p]
            elif quads:
                m = tuple(sum(q[d] for q in p) / 4 for d in range(3))
                yield obj, group, c, [[p[k], p[(k + 1) % 4], m] for k in range(4)]
            else:
                yield obj, group, c, [[self.points[k] for k in t] for t in halves(c, cut)]

    def expected(self, scale, quads):
        """The volume of each object, the area of each group's faces and of the faces that only
        one object has, all scaled."""
        volumes, groups, bound, seen = {}, {}, 0.0, {}
        for obj, _, c, _ in self.triangles(quads):
            key = tuple(sorted(c))
            seen[key] = seen.get(key, 0) + 1
        counted = set()
        for obj, group, c, tris in self.triangles(quads):
            o = self.points[0]
            volume = sum(tet_volume([o] + t) for t in tris)
            area = sum(triangle_area(*t) for t in tris)
            volumes[obj] = volumes.get(obj, 0) + volume * scale ** 3
            key = tuple(sorted(c))
            if key not in counted:
                counted.add(key)
                groups[group] = groups.get(group, 0) + area * scale ** 2
            if seen[key] == 1:
                bound += area * scale ** 2
        return volumes, groups, bound


def grid_face(s, obj, group, corner, u, v, nu, nv, flip=False, diagonals="alike"):
    """A parallelogram from `corner` along u and v, cut into nu by nv quadrilaterals whose
    corners are shared with neighbouring faces through the dictionary `s.at`."""
    ids = [[s.at(tuple(corner[d] + u[d] * i / nu + v[d] * j / nv for d in range(3)))
            for j in range(nv + 1)] for i in range(nu + 1)]
    for i in range(nu):
        for j in range(nv):
            q = [ids[i][j], ids[i + 1][j], ids[i + 1][j + 1], ids[i][j + 1]]
            s.face(obj, group, q, flip, (i + j) % 2 if diagonals == "alternate" else 0)


class Shapes(Surface):
    """A surface whose points are found again by position, so that faces of one object or of
    several share their corners."""

    def __init__(self):
        super().__init__()
        self.index = {}

    def at(self, p):
        key = tuple(round(x, 12) for x in p)
        if key not in self.index:
            self.index[key] = self.point(p)
        return self.index[key]

    def box(self, obj, lo, hi, n, groups=None, flip=False, diagonals="alike"):
        """An axis box with n[d] divisions along axis d; groups in the order x lo, x hi, y lo,
        y hi, z lo, z hi."""
        groups = groups or ["wall"] * 6
        ex = [hi[d] - lo[d] for d in range(3)]
        axis = lambda d, t: tuple(t if k == d else 0 for k in range(3))
        for d in range(3):
            a, b = (d + 1) % 3, (d + 2) % 3
            for side, start in ((0, lo), (1, hi)):
                corner = tuple(start[d] if k == d else lo[k] for k in range(3))
                # Seen from outside, (a, b) turns anticlockwise on the high side.
                u, v, nu, nv = axis(a, ex[a]), axis(b, ex[b]), n[a], n[b]
                if side == 0:
                    u, v, nu, nv = v, u, nv, nu
                grid_face(self, obj, groups[2 * d + side], corner, u, v, nu, nv, flip, diagonals)

    def sphere(self, obj, centre, radii, level, group="skin", flip=False):
        """An icosahedron divided `level` times, its points pushed onto the ellipsoid."""
        t = (1 + math.sqrt(5)) / 2
        base = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
                (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
        tris = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4),
                (11, 10, 2), (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8),
                (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
        unit = lambda p: tuple(x / math.sqrt(sum(y * y for y in p)) for x in p)
        pts = [unit(p) for p in base]
        for _ in range(level):
            mids, finer = {}, []

            def mid(a, b):
                key = (min(a, b), max(a, b))
                if key not in mids:
                    pts.append(unit(tuple((pts[a][d] + pts[b][d]) / 2 for d in range(3))))
                    mids[key] = len(pts) - 1
                return mids[key]
            for a, b, c in tris:
                ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
                finer += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
            tris = finer
        ids = [self.at(tuple(centre[d] + radii[d] * p[d] for d in range(3))) for p in pts]
        for a, b, c in tris:
            self.face(obj, group, (ids[a], ids[b], ids[c]), flip)

    def torus(self, obj, centre, big, small, n, m, group="skin"):
        ids = [[self.at((centre[0] + (big + small * math.cos(2 * PI * j / m)) * math.cos(2 * PI * i / n),
                         centre[1] + (big + small * math.cos(2 * PI * j / m)) * math.sin(2 * PI * i / n),
                         centre[2] + small * math.sin(2 * PI * j / m)))
                for j in range(m)] for i in range(n)]
        for i in range(n):
            for j in range(m):
                a, b = ids[i][j], ids[(i + 1) % n][j]
                c, d = ids[(i + 1) % n][(j + 1) % m], ids[i][(j + 1) % m]
                self.face(obj, group, (a, b, c, d))

    def prism(self, obj, centre, radii, z0, z1, layers, groups=("floor", "side", "roof")):
        """A prism over a polygon star-shaped about its centre, its caps fanned from the centre."""
        k = len(radii)
        ring = lambda z: [self.at((centre[0] + r * math.cos(2 * PI * i / k),
                                   centre[1] + r * math.sin(2 * PI * i / k), z))
                          for i, r in enumerate(radii)]
        rings = [ring(z0 + (z1 - z0) * l / layers) for l in range(layers + 1)]
        low, high = self.at((centre[0], centre[1], z0)), self.at((centre[0], centre[1], z1))
        for i in range(k):
            j = (i + 1) % k
            self.face(obj, groups[0], (low, rings[0][j], rings[0][i]))
            self.face(obj, groups[2], (high, rings[-1][i], rings[-1][j]))
            for l in range(layers):
                self.face(obj, groups[1], (rings[l][i], rings[l][j], rings[l + 1][j], rings[l + 1][i]))


def divisions(g, fine):
    return [g.randint(1, fine) for _ in range(3)]


def box_model(g, s):
    lo = [round(g.uniform(-1, 0), 2) for _ in range(3)]
    hi = [round(lo[d] + g.uniform(0.3, 2), 2) for d in range(3)]
    groups = g.choice([None, ["x0", "x1", "y0", "y1", "bottom", "top"], ["side"] * 4 + ["end"] * 2])
    s.box("block", lo, hi, divisions(g, g.choice([1, 3, 8])), groups,
          diagonals=g.choice(["alike", "alternate"]))


def sphere_model(g, s):
    r = round(g.uniform(0.3, 1.5), 2)
    radii = [r * (round(g.uniform(0.4, 1), 2) if g.random() < 0.4 else 1) for _ in range(3)]
    s.sphere("ball", [0, 0, 0], radii, g.randint(0, 3))


def torus_model(g, s):
    big = round(g.uniform(0.6, 1.5), 2)
    s.torus("ring", [0, 0, 0], big, round(big * g.uniform(0.15, 0.6), 2), g.randint(6, 24),
            g.randint(4, 12))


def prism_model(g, s):
    k = g.randint(3, 12)
    radii = [round(g.uniform(0.3, 1.2), 2) for _ in range(k)]
    s.prism("prism", [0, 0], radii, 0, round(g.uniform(0.1, 1.5), 2), g.randint(1, 4))


def several_model(g, s):
    """Two or three shells apart, in one object or each in its own."""
    one = g.random() < 0.5
    for i in range(g.randint(2, 3)):
        obj = "parts" if one else f"part{i + 1}"
        # A face lies between two regions at most.
        group = "skin" if one or i < 2 else f"skin{i + 1}"
        x = 3 * i
        if g.random() < 0.5:
            s.box(obj, [x, 0, 0], [x + round(g.uniform(0.5, 2), 2), 1, 1], divisions(g, 4),
                  [group] * 6)
        else:
            s.sphere(obj, [x + 1, 0.5, 0.5], [round(g.uniform(0.3, 1), 2)] * 3, g.randint(1, 2),
                     group)


def nested_model(g, s):
    """A hollow: an outer shell and an inner one turned inwards, and maybe a core filling it."""
    n = g.choice([1, 2, 4])
    if g.random() < 0.5:
        s.box("hollow", [0, 0, 0], [2, 2, 2], [n] * 3)
    else:
        s.sphere("hollow", [1, 1, 1], [1.2] * 3, g.randint(2, 3))
    a = round(g.uniform(0.5, 0.7), 2)
    b = round(g.uniform(1.3, 1.5), 2)
    inner = g.random() < 0.5
    if inner:
        s.box("hollow", [a, a, a], [b, b, b], [n] * 3, ["hole"] * 6, flip=True)
    else:
        s.sphere("hollow", [1, 1, 1], [b - 1] * 3, g.randint(1, 2), "hole", flip=True)
    if g.random() < 0.6:
        # The core's shell is the hole's, faces turned the other way.
        for obj, group, c, cut in list(s.faces):
            if group == "hole":
                s.face("core", "hole", c, True, cut)


def touching_model(g, s):
    """Two boxes sharing a face, each its own object, or touching along an edge (their nodes on it
    alike or not) or at a corner, in one object or two; or a tetrahedron standing on one corner
    on the top of a box."""
    n = divisions(g, 3)
    how = g.choice(["face", "face", "edge", "corner", "point"])
    two = how in ("face", "point") or g.random() < 0.5
    s.box("first", [0, 0, 0], [1, 1, 1], n, ["outside"] * 6)
    if how == "point":
        x, y = round(g.uniform(0.1, 0.9), 2), round(g.uniform(0.1, 0.9), 2)
        h = round(g.uniform(0.3, 1), 2)
        a = s.at((x, y, 1))
        b, c, d = (s.at((x + 0.5 * math.cos(t), y + 0.5 * math.sin(t), 1 + h))
                   for t in (0.3, 2.4, 4.3))
        for corners in ((a, c, b), (a, d, c), (a, b, d), (b, c, d)):
            s.face("second", "tip", corners)
        return
    shift = {"face": [1, 0, 0], "edge": [1, 1, 0], "corner": [1, 1, 1]}[how]
    groups = ["outside"] * 6
    if how == "face":
        # The face x = 1 of the first box, as the second's face x = 1.
        groups[0] = "contact"
        s.faces = [(o, "contact" if all(s.points[k][0] == 1 for k in c) else gr, c, cut)
                   for o, gr, c, cut in s.faces]
    far = [shift[d] + round(g.uniform(0.5, 1.5), 2) if shift[d] else 1 for d in range(3)]
    m = list(n)
    if how == "face":
        m[0] = g.randint(1, 3)
    elif how == "edge" and two:
        m[2] = g.randint(1, 3)
    s.box("second" if two else "first", shift, far, m, groups)


def thin_model(g, s):
    """A slab thin against its width, or a flat one of no thickness, which must fail as open."""
    t = float(f"{10 ** g.uniform(-3, -1):.2g}")
    flat = g.random() < 0.15
    n = [g.randint(1, 6), g.randint(1, 6), 1]
    s.box("slab", [0, 0, 0], [1, round(g.uniform(0.5, 1), 2), 0 if flat else t], n)
    return HOLES if flat else None


def overlap_model(g, s):
    """Objects that no mesh can fill as they are, which must fail: one inside another that has
    no hollow for it, or with one of its shells inside, or on four of its corners, two that pass
    through each other, two that share part of a face but not its triangles, and one twice. An
    open box that another passes through must fail as open."""
    how = g.choice(["inside", "shell", "through", "offset", "corners", "twice", "open"])
    n = divisions(g, 3)
    s.box("first", [0, 0, 0], [1, 1, 1], n, ["outer"] * 6)
    if how == "open":
        # The top of the box left out.
        s.faces = [f for f in s.faces if not all(s.points[k][2] == 1 for k in f[2])]
        lo = [round(g.uniform(0.2, 0.8), 2) for _ in range(3)]
        s.box("second", lo, [x + 1 for x in lo], divisions(g, 3), ["inner"] * 6)
        return HOLES
    if how == "corners":
        a, b, c, d = (s.at(p) for p in ((0, 0, 0), (1, 1, 0), (1, 0, 1), (0, 1, 1)))
        for corners in ((a, b, c), (a, d, b), (a, c, d), (b, d, c)):
            s.face("second", "inner", corners)
    elif how == "twice":
        for obj, group, c, cut in list(s.faces):
            s.face("second", "inner", c, False, cut)
    if how == "inside":
        s.sphere("second", [0.5, 0.5, 0.5], [round(g.uniform(0.1, 0.4), 2)] * 3, g.randint(0, 2),
                 "inner")
    elif how == "shell":
        s.box("second", [2, 0, 0], [3, 1, 1], divisions(g, 3), ["inner"] * 6)
        s.sphere("second", [0.5, 0.5, 0.5], [round(g.uniform(0.1, 0.4), 2)] * 3, g.randint(0, 2),
                 "inner")
    elif how == "through":
        lo = [round(g.uniform(0.2, 0.8), 2) for _ in range(3)]
        s.box("second", lo, [x + 1 for x in lo], divisions(g, 3), ["inner"] * 6)
    elif how == "offset":
        y = round(g.uniform(0.1, 0.9), 2)
        s.box("second", [1, y, 0], [2, y + 1, 1], divisions(g, 3), ["inner"] * 6)
    return OVERLAP


KINDS = {"box": box_model, "sphere": sphere_model, "torus": torus_model, "prism": prism_model,
         "several": several_model, "nested": nested_model, "touching": touching_model,
         "thin": thin_model, "overlap": overlap_model}


def script(name, objects, groups, refine):
    select = "" if refine else "SELECT refineobj = off\n"
    materials = "  ".join(f"'{o}': k = {i + 1}" for i, o in enumerate(objects))
    conditions = " ".join(f"'{x}':" for x in groups)
    return (f"TITLE '{name}'\nCOORDINATES cartesian3\n{select}MATERIALS {materials}\n"
            f"BOUNDARY CONDITIONS {conditions}\nBOUNDARIES\n  IMPORT OBJ '{name}.obj'\n"
            f"PLOTS\n  GRID(x, y, z)\nEND\n")


def run(args, tag, s, scale, shift, quads, refine, must_fail):
    """Meshes one model. `must_fail` is the reason that the run must give for failing, if any."""
    objects = list(dict.fromkeys(f[0] for f in s.faces))
    groups = list(dict.fromkeys(f[1] for f in s.faces))
    files = {f"{tag}.obj": s.text(scale, shift, quads),
             f"{tag}.pde": script(tag, objects, groups, refine)}
    row = mesh_run(args, tag, files, f"{tag}.pde")
    volumes, areas, bound = s.expected(scale, quads)
    assert must_fail or all(v > 0 for v in volumes.values()), f"{tag}: a shell turns inwards"
    if must_fail:
        debug = Path(args.out) / tag / f"{tag}_output" / f"{tag}_debug.txt"
        why = debug.read_text(errors="replace") if debug.exists() else ""
        if row["state"] != "FAILED":
            row["state"] = "WRONG " + row["state"]
        elif must_fail in why:
            row["state"] = "failed as it must"
        else:
            row["state"] = "WRONG reason"
            row["note"] = f"not '{must_fail}'"
        return row
    judge(row, sum(volumes.values()))
    mesh = row.pop("mesh", None)
    if mesh is None:
        return row
    wrong = []
    for i, o in enumerate(objects):
        if abs(row["parts"].get(i + 1, 0) / volumes[o] - 1) > 1e-9:
            wrong.append(f"vol {o} {row['parts'].get(i + 1, 0):.6g}/{volumes[o]:.6g}")
    faces, outside = mesh.face_areas()
    for name, area in areas.items():
        if abs(faces.get(name, 0) / area - 1) > 1e-9:
            wrong.append(f"area {name} {faces.get(name, 0):.6g}/{area:.6g}")
    if abs(outside / bound - 1) > 1e-9:
        wrong.append(f"bound {outside:.6g}/{bound:.6g}")
    if wrong:
        row["state"] = "WRONG"
        row["note"] = " ".join(wrong)
    return row


def main():
    parser = argparse.ArgumentParser()
    common_arguments(parser, "sweep_shells")
    args = parser.parse_intermixed_args()
    g = random.Random(args.seed)
    jobs = []
    for kind, make in KINDS.items():
        for n in range(args.count):
            s = Shapes()
            must_fail = make(g, s)
            scale = 10.0 ** g.choice([0, 0, 0, -6, -3, 3, 6])
            shift = [scale * round(g.uniform(-10, 10), 1) for _ in range(3)]
            quads, refine = g.random() < 0.5, g.random() < 0.8
            if not args.kinds or kind in args.kinds:
                jobs.append((f"{kind}{n:02d}", s, scale, shift, quads, refine, must_fail))
    sweep(args, jobs, run)


if __name__ == "__main__":
    main()

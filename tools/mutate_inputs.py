#!/usr/bin/env python3
"""Feeds damaged copies of valid input files to quorvex-batch and sorts what happens.

Every mutant must end in a result or a clear error. A fault caught by the signal handler, a death
by signal or a sanitizer report counts as a crash; a run past the time limit counts as a hang.
Inputs that crash or hang are kept in the output folder with the program's output beside them.

  tools/mutate_inputs.py BUILD/bin/quorvex-batch --kinds script table transfer settings \
      --count 200 --seed 1 --keep /tmp/mutants -j 3

Kinds: script (the examples, and a file that one includes), table (a TABLE file read by a script),
transfer (TRANSFER files, plane and layered, a restart file written by one script and read by
another, and the mesh that a run saves and the second run of its script imports), settings (the
user's preference file), dxf and plot (a drawing and plot files, read by read_input beside
quorvex-batch), obj (a surface mesh imported by a three-dimensional script and filled with
tetrahedra), objopen (a surface mesh opened as the window program opens one: read_input writes the
script for it, which then runs), window (the window program itself, quorvex-gui beside
quorvex-batch, on a virtual display: the settings with every chapter it reads, a script opened
in its editor and run, a drawing and a surface that it converts to scripts (the surface's then
runs), and a table read into a text page), viewer (plot files opened in the window program's viewer on a display of
its own: each waits until the program has drawn the file and gone idle, steps through a few frames,
and is then closed from its menu; a program that never goes idle, or does not close, hangs),
unattended (the same plot files opened by quorvex-gui -S on one display that all its runs share:
the program ends by itself once it has read the file, with status 0 when it could show a frame).
"""
import argparse
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from virtual_display import start_display

# Without -noreset the server starts afresh whenever its last client leaves, and drops a program
# that connects meanwhile.
DISPLAY_OPTIONS = ("-noreset",)

ROOT = Path(__file__).resolve().parent.parent
EXAMPLES = ROOT / "examples"

# The signal handler's report, a sanitizer's, and a failed assertion or critical warning of the
# window toolkit.
CAUGHT = re.compile(rb"Quorvex Catches|AddressSanitizer|LeakSanitizer|runtime error:|"
                    rb"UndefinedBehaviorSanitizer|\): assert \"|Gtk-CRITICAL|GLib-CRITICAL")
NUMBER = re.compile(rb"[-+]?\d+(\.\d*)?([eE][-+]?\d+)?")
TOKEN = re.compile(rb"[A-Za-z_]\w*|[-+]?\d+(\.\d*)?([eE][-+]?\d+)?|[^\s\w]")
ODD_NUMBERS = [b"0", b"-1", b"1e308", b"-1e308", b"1e-308", b"nan", b"inf", b"2147483648",
               b"-2147483649", b"99999999999999999999", b"0.0", b"1e400", b"3", b"-0", b"4e-320",
               b"65536", b"-2147483648", b"9223372036854775808", b"1e-400", b"4294967296",
               b"-nan", b"1e", b"1.5e+", b"0x10", b"123456789012345678901234567890"]


# ----------------------------------------------------------------------------- mutations

def flip_bytes(data: bytes, rng: random.Random) -> bytes:
    b = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        if b:
            b[rng.randrange(len(b))] ^= 1 << rng.randrange(8)
    return bytes(b)


def truncate(data: bytes, rng: random.Random) -> bytes:
    return data[:rng.randrange(len(data) + 1)] if data else data


def swap_tokens(data: bytes, rng: random.Random) -> bytes:
    spans = [m.span() for m in TOKEN.finditer(data)]
    if len(spans) < 2:
        return data
    (a0, a1), (b0, b1) = sorted(rng.sample(spans, 2))
    return data[:a0] + data[b0:b1] + data[a1:b0] + data[a0:a1] + data[b1:]


# A script's and a table's comments, and a file's header between braces: numbers there are read
# by nobody.
COMMENT = re.compile(rb"![^\n]*|\{[^}]*\}")


def read_spans(pattern, data: bytes):
    """The spans of a pattern's matches outside comments."""
    comments = [m.span() for m in COMMENT.finditer(data)] if b"\0" not in data[:4096] else []
    return [m.span() for m in pattern.finditer(data)
            if not any(c0 <= m.start() < c1 for c0, c1 in comments)]


def edit_number(data: bytes, rng: random.Random) -> bytes:
    spans = read_spans(NUMBER, data)
    if not spans:
        return data
    for _ in range(rng.randint(1, 3)):
        s0, s1 = rng.choice(spans)
        if s1 > len(data):
            continue
        data = data[:s0] + rng.choice(ODD_NUMBERS) + data[s1:]
        spans = read_spans(NUMBER, data)
        if not spans:
            break
    return data


def move_line(data: bytes, rng: random.Random) -> bytes:
    """Copies or moves a line elsewhere in the file: a section, a record or a statement out of
    its place."""
    lines = data.splitlines(keepends=True)
    if len(lines) < 2:
        return data
    line = lines[rng.randrange(len(lines))]
    if rng.random() < 0.5:
        lines.remove(line)
    lines.insert(rng.randrange(len(lines) + 1), line)
    return b"".join(lines)


def drop_span(data: bytes, rng: random.Random) -> bytes:
    """Removes a run of a few tokens, and what lies between them."""
    spans = [m.span() for m in TOKEN.finditer(data)]
    if not spans:
        return data
    first = rng.randrange(len(spans))
    last = min(len(spans) - 1, first + rng.randint(0, 3))
    return data[:spans[first][0]] + data[spans[last][1]:]


def duplicate_line(data: bytes, rng: random.Random) -> bytes:
    lines = data.splitlines(keepends=True)
    if not lines:
        return data
    i = rng.randrange(len(lines))
    if rng.random() < 0.5:
        return b"".join(lines[:i] + [lines[i]] * rng.randint(2, 5) + lines[i + 1:])
    del lines[i]
    return b"".join(lines)


def swap_lines(data: bytes, rng: random.Random) -> bytes:
    lines = data.splitlines(keepends=True)
    if len(lines) < 2:
        return data
    a, b = rng.sample(range(len(lines)), 2)
    lines[a], lines[b] = lines[b], lines[a]
    return b"".join(lines)


def cut_at_line(data: bytes, rng: random.Random) -> bytes:
    """Ends the file at a line boundary, as a writer stopped between two records leaves it."""
    lines = data.splitlines(keepends=True)
    return b"".join(lines[:rng.randrange(len(lines) + 1)])


# Where a section of a text file begins: a script's head at the left margin, a counted record of
# a transfer file (" 96 NODES"), a table's axis or data line, a settings chapter, a surface's
# object or group.
SECTION_HEAD = re.compile(rb"^(?:[A-Za-z\[]|\s*-?\d+ +[A-Z]{2})")


def section_spans(data: bytes):
    """The sections of a text file as (first line, line past the last), and the lines. A drawing's
    sections are its entities, each opened by the group code 0; a surface's, its objects and
    groups."""
    lines = data.splitlines(keepends=True)
    if lines and lines[0].strip() == b"0":
        starts = [i for i in range(0, len(lines), 2) if lines[i].strip() == b"0"]
    elif any(line.startswith(b"f ") for line in lines):
        starts = [i for i, line in enumerate(lines) if line[:2] in (b"o ", b"g ")]
    else:
        starts = [i for i, line in enumerate(lines) if SECTION_HEAD.match(line)]
    starts = sorted(set([0] + starts))
    return [(a, b) for a, b in zip(starts, starts[1:] + [len(lines)])], lines


def swap_sections(data: bytes, rng: random.Random) -> bytes:
    spans, lines = section_spans(data)
    if len(spans) < 2:
        return data
    (a0, a1), (b0, b1) = sorted(rng.sample(spans, 2))
    return b"".join(lines[:a0] + lines[b0:b1] + lines[a1:b0] + lines[a0:a1] + lines[b1:])


def duplicate_section(data: bytes, rng: random.Random) -> bytes:
    """Repeats a section in its place, or puts a copy of it elsewhere, or drops it."""
    spans, lines = section_spans(data)
    if not spans:
        return data
    a, b = rng.choice(spans)
    section = lines[a:b]
    choice = rng.random()
    if choice < 0.4:
        return b"".join(lines[:b] + section + lines[b:])
    if choice < 0.7:
        at = rng.choice(spans)[0]
        return b"".join(lines[:at] + section + lines[at:])
    return b"".join(lines[:a] + lines[b:])


WHOLE_NUMBER = re.compile(rb"(?<![\w.])(?<![eE][-+])-?\d+(?![\w.])")


def change_count(data: bytes, rng: random.Random) -> bytes:
    """Sets a whole number, such as a record's count or a grid's size, one off, or to 0."""
    spans = read_spans(WHOLE_NUMBER, data)
    if not spans:
        return data
    s0, s1 = rng.choice(spans)
    value = int(data[s0:s1]) + rng.choice([-1, 1]) if rng.random() < 0.8 else 0
    return data[:s0] + str(value).encode() + data[s1:]


# A value given to a name: after "=", after a settings chapter, or a record's leading count.
VALUE = re.compile(rb"(?:=|\])[ \t]*(\'[^\'\n]*\'|\"[^\"\n]*\"|[^\s,()]+)|"
                   rb"^[ \t]*(-?\d+)[ \t]+[A-Z]{2}", re.M)


def drop_value(data: bytes, rng: random.Random) -> bytes:
    """Deletes the value of a keyword or of a name, or a record's count, leaving the name."""
    spans = [m.span(1) if m.group(1) is not None else m.span(2) for m in VALUE.finditer(data)]
    if not spans:
        return data
    s0, s1 = rng.choice(spans)
    return data[:s0] + data[s1:]


# Words that stand where another of their group may stand: a damaged script then names a valid
# thing in a place that does not expect it.
WORD_GROUPS = [
    [b"VALUE", b"NATURAL", b"LOAD", b"CONTACT", b"JUMP", b"PERIODIC", b"ANTIPERIODIC", b"NOBC"],
    [b"STAGES", b"MODES", b"NGRID", b"ERRLIM", b"REGRID", b"ORDER", b"THREADS"],
    [b"MINIMIZE", b"MAXIMIZE"],
    [b"LINE", b"ARC", b"SPLINE"],
    [b"TRANSFER", b"TRANSFERMESH", b"TABLE", b"RESTART", b"IMPORT"],
    [b"REGION", b"EXCLUDE", b"FEATURE", b"LIMITED"],
    [b"LAYER", b"SURFACE", b"EXTRUSION"],
    [b"TIME", b"PLOTS", b"HISTORIES", b"MONITORS"],
]
GROUP_WORD = re.compile(rb"\b(" + b"|".join(w for g in WORD_GROUPS for w in g) + rb")\b", re.I)


def swap_word(data: bytes, rng: random.Random) -> bytes:
    found = list(GROUP_WORD.finditer(data))
    if not found:
        return edit_number(data, rng)
    m = rng.choice(found)
    group = next(g for g in WORD_GROUPS if m.group(1).upper() in g)
    return data[:m.start(1)] + rng.choice(group) + data[m.end(1):]


# Binary words a record may hold: none, the largest and smallest signed and unsigned shorts and
# ints, and a float's infinity and NaN.
ODD_WORDS = [b"\0\0", b"\xff\xff", b"\xff\x7f", b"\x00\x80", b"\0\0\0\0", b"\xff\xff\xff\xff",
             b"\xff\xff\xff\x7f", b"\x00\x00\x80\x7f", b"\x00\x00\xc0\x7f", b"\x00\x00\x80\xff"]


def odd_word(data: bytes, rng: random.Random) -> bytes:
    """Overwrites a few bytes with a word that a reader of binary records must check."""
    if not data:
        return data
    word = rng.choice(ODD_WORDS)
    at = rng.randrange(0, max(1, len(data) - len(word) + 1)) & ~1
    return data[:at] + word + data[at + len(word):]


def move_chunk(data: bytes, rng: random.Random) -> bytes:
    """Repeats or removes a run of bytes: a record written twice, or lost."""
    if len(data) < 2:
        return data
    a = rng.randrange(len(data))
    b = min(len(data), a + rng.randint(1, 64))
    if rng.random() < 0.5:
        return data[:b] + data[a:b] + data[b:]
    return data[:a] + data[b:]


# The first word of a line, after a record's count or inside a chapter's brackets: a section
# head, a record's name, a settings chapter, a drawing's entity, a surface's statement.
LINE_WORD = re.compile(rb"^[ \t]*(?:-?\d+[ \t]+)?\[?([A-Za-z_][A-Za-z_0-9]*)", re.M)
# The heads of a script's sections, which a file of another kind may meet as well.
SECTION_WORDS = [b"TITLE", b"SELECT", b"COORDINATES", b"VARIABLES", b"DEFINITIONS",
                 b"INITIAL", b"EQUATIONS", b"CONSTRAINTS", b"EXTRUSION", b"BOUNDARIES", b"TIME",
                 b"MONITORS", b"PLOTS", b"HISTORIES", b"END", b"DATA", b"NODES", b"SECTION"]


def swap_keyword(data: bytes, rng: random.Random) -> bytes:
    """Puts the word that opens one line in the place of another's, or a section head of a
    script: a keyword out of its section, a record under another record's name."""
    found = [m for m in LINE_WORD.finditer(data) if len(m.group(1)) > 1]
    if not found:
        return data
    words = sorted({m.group(1) for m in found} | set(SECTION_WORDS))
    m = rng.choice(found)
    word = rng.choice([w for w in words if w != m.group(1)])
    return data[:m.start(1)] + word + data[m.end(1):]


def crlf(data: bytes, rng: random.Random) -> bytes:
    """Line ends written on another system: every one, or one line's, or a lone carriage
    return in place of a line feed."""
    choice = rng.random()
    if choice < 0.5:
        return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    ends = [m.start() for m in re.finditer(rb"\n", data)]
    if not ends:
        return data + b"\r\n"
    at = rng.choice(ends)
    return data[:at] + (b"\r\n" if choice < 0.8 else b"\r") + data[at + 1:]


def byte_order_mark(data: bytes, rng: random.Random) -> bytes:
    """A UTF-8 byte order mark, as some editors save it: at the start, or at a line's."""
    if rng.random() < 0.7:
        return b"\xef\xbb\xbf" + data
    starts = [0] + [m.end() for m in re.finditer(rb"\n", data)]
    at = rng.choice(starts)
    return data[:at] + b"\xef\xbb\xbf" + data[at:]


# Bytes that no valid UTF-8 text holds in that order: a lone lead byte, a lone continuation, a
# surrogate, an overlong slash, a code beyond the last plane, and a null; and valid letters
# outside ASCII, which a reader of bytes must pass through.
ODD_TEXT = [b"\xff", b"\xc3", b"\x80", b"\xed\xa0\x80", b"\xc0\xaf", b"\xf4\x90\x80\x80",
            b"\x00", b"\xc3\xa9", b"\xe2\x88\x9e", b"\xf0\x9f\x98\x80"]


def odd_text(data: bytes, rng: random.Random) -> bytes:
    """Puts bytes of text that is not plain ASCII, or not UTF-8 at all, inside a word, a string,
    a number or between them."""
    at = rng.randrange(len(data) + 1)
    return data[:at] + rng.choice(ODD_TEXT) * rng.randint(1, 3) + data[at:]


def long_line(data: bytes, rng: random.Random) -> bytes:
    """Makes one line very long: a word, a number or a string of tens of thousands of
    characters, a run of blanks, or the line itself repeated without its line end."""
    lines = data.splitlines(keepends=True) or [b""]
    i = rng.randrange(len(lines))
    size = rng.choice([4096, 65536, 300000])
    line = lines[i]
    choice = rng.randrange(5)
    if choice == 0:
        filler = b"x" * size
    elif choice == 1:
        filler = b"1" * size
    elif choice == 2:
        filler = b"'" + b"s" * size + b"'"
    elif choice == 3:
        filler = b" " * size
    else:
        body = line.rstrip(b"\r\n") or b"x"
        filler = body * max(1, size // len(body))
    at = rng.randrange(len(line.rstrip(b"\r\n")) + 1)
    lines[i] = line[:at] + filler + line[at:]
    return b"".join(lines)


MUTATIONS = [flip_bytes, truncate, swap_tokens, edit_number, duplicate_line, move_line,
             drop_span]
# Mutations that know the shape of a text file, each drawn twice as often as one above.
STRUCTURED = [swap_lines, cut_at_line, swap_sections, duplicate_section, change_count,
              drop_value, swap_word, swap_keyword]
# What other editors and systems make of a text file, drawn as often as one above.
FOREIGN = [crlf, byte_order_mark, odd_text, long_line]
BINARY = [odd_word, move_chunk]


def mutate(data: bytes, rng: random.Random):
    """The mutant and the names of the mutations made."""
    text = b"\0" not in data[:4096]
    choices = MUTATIONS + (STRUCTURED * 2 + FOREIGN if text else BINARY * 3)
    made = []
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        mutation = rng.choice(choices)
        data = mutation(data, rng)
        made.append(mutation.__name__)
    return data, made


# ----------------------------------------------------------------------------- cases
# A case is a folder to copy, the script to run in it, and the file in it to damage. Setup runs
# the unmutated programs first where the damaged file is itself written by a run.

class Case:
    def __init__(self, kind, folder, script, target, before=(), home_target=False, extra=None,
                 reader=None, program="quorvex-batch", switches=("-S",)):
        self.kind, self.folder, self.script, self.target = kind, folder, script, target
        self.before, self.home_target = list(before), home_target
        self.extra = extra or {}  # files written into the copied folder, by name
        # read_input's kind of file: it reads the target first, and the script, if any, runs
        # only once it has.
        self.reader = reader
        self.program = program  # beside the binary given
        self.switches = list(switches)


# Every chapter of the preference file, with a full ring of recent files.
FULL_SETTINGS = ("[ATAN2]\n[TRANSFERMESHTIME]\n[CONSOLIDATE_OUTPUT] 0\n"
                 "[EDITFONT] 12 400 1 \"Mono Sans\"\n[EDITCOLORS]\n  0 0 0\n  10 20 30\n"
                 "  255 0 255\n  1 2 3\n[THREADS] 2\n[DEFAULTORDER] 2\n[REMEMBERWINDOW] 1\n"
                 "[WINDOW] 10 20 640 480\n[DIR] \"/tmp/some folder\"\n[AUTOLOADMESH] 0\n"
                 "[AUTOTRANSFER] 0\n[RECENTFILES] 20\n"
                 + "".join(f'"/home/u/job{k}.pde"\n' for k in range(22)) + "[FLAGS] 5\n")


# Takes the mesh and the field of the file that field_write.pde leaves, on the same square.
MESH_READ = """TITLE 'Read a mesh'
SELECT regrid = off
VARIABLES u
DEFINITIONS
  TRANSFERMESH('field_write_output/field.xfr', f)
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = f
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY
    REPORT VAL(u, 0.5, 0.5) AS 'read_back'
END
"""


# The unit cube as one object, its sides in three groups: the script that opening it writes
# runs as it is.
BLOCK_OBJ = ("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0 0 1\nv 1 0 1\nv 0 1 1\nv 1 1 1\n"
             "o block\ng side\nf 1 5 7 3\nf 2 4 8 6\nf 1 2 6 5\nf 3 7 8 4\n"
             "g floor\nf 1 3 4 2\ng roof\nf 5 6 8 7\n")


# Scripts whose plot files are damaged: contours, elevations, histories, modes, surfaces and 3D
# pictures, in one frame or many.
PLOT_SEEDS = [("exchange", "field_write.pde"), ("plots", "histories.pde"),
              ("plots", "modes_plots.pde"), ("plots", "solid_plots.pde"),
              ("time", "cooling_rod.pde"), ("solid", "staged_cover.pde"),
              ("eigen", "periodic_modes.pde")]

# Tables written by one run and read by another, in one, two and three dimensions, and a source
# written by hand. A conductivity read from a table is not among them: damaged to zero, or given a
# third axis whose values are missing and so zero, it makes a sound run refine for minutes about
# the layers it leaves.
TABLE_SEEDS = [("exchange", "table_read.pde", "field_write_output/field.tbl"),
               ("time", "cylinder_profile.pde", "cooling_cylinder_output/cooling_cylinder_2.p02"),
               ("exchange", "warmed_plate_read.pde", "warmed_plate_write_output/warmed_2.tbl"),
               ("exchange", "block_table_read.pde", "block_table_write_output/block.tbl"),
               ("time", "tabulated_source.pde", "rising_source.tbl")]

TRANSFER_SEEDS = [("heat_wave_read.pde", "periodic_heat_wave_output/heat_wave.xfr"),
                  ("cooling_read.pde", "cooling_write_output/plate_1.xfr"),
                  ("channel_heat.pde", "channel_write_output/flow.xfr"),
                  ("disc_stress_read.pde", "disc_heat_write_output/disc_temp.xfr")]


# Seconds the run of a valid example that writes a seed may take, far more than a mutant gets: at
# least this, and this many times a mutant's limit, which grows with a slower build's.
SEED_TIMEOUT = 300.0
SEED_TIMEOUT_FACTOR = 15

# Scripts run twice, the second run importing the mesh that the first saved.
SAVED_MESH_SEEDS = [("steady", "poisson_square.pde"), ("steady", "annular_pipe.pde"),
                    ("solid", "box.pde"), ("solid", "layers.pde")]


# Folders of further scripts, each run in its own folder like the examples (--more-scripts).
MORE_SCRIPTS = []


def comments(script: Path, keyword: str):
    """The values of a script's comments "! keyword value"."""
    return re.findall(rf"^! *{keyword} +(.*\S)", script.read_text(errors="replace"), re.M)


def cases(kind: str):
    if kind == "script":
        for pde in sorted(EXAMPLES.glob("*/*.pde")):
            # A script that reads what another writes runs after it, as its comments say.
            yield Case(kind, pde.parent, pde.name, pde.name, before=comments(pde, "after"))
        yield Case(kind, EXAMPLES / "language", "expressions.pde", "expressions.inc")
        for folder in MORE_SCRIPTS:
            for pde in sorted(Path(folder).resolve().rglob("*.pde")):
                yield Case(kind, pde.parent, pde.name, pde.name, before=comments(pde, "after"))
    elif kind == "table":
        yield Case(kind, EXAMPLES / "language", "tables.pde", "tables.tbl")
        # Tables that runs write, read by others: on a plane, along a line and through a block.
        for folder, script, table in TABLE_SEEDS:
            writer = comments(EXAMPLES / folder / script, "after")
            yield Case(kind, EXAMPLES / folder, script, table, before=writer)
    elif kind == "transfer":
        yield Case(kind, EXAMPLES / "exchange", "transfer_read.pde", "field_write_output/field.xfr",
                   before=["field_write.pde"])
        yield Case(kind, EXAMPLES / "exchange", "mesh_read.pde", "field_write_output/field.xfr",
                   before=["field_write.pde"], extra={"mesh_read.pde": MESH_READ})
        yield Case(kind, EXAMPLES / "exchange", "restart_second.pde",
                   "restart_first_output/restart_first_restart.xfr", before=["restart_first.pde"])
        yield Case(kind, EXAMPLES / "exchange", "layers_reuse.pde",
                   "layers_write_output/layers.xfr", before=["layers_write.pde"])
        # A complex periodic field in three dimensions, a field of a time-dependent run, two
        # variables in one file, and a temperature read by an elastic run.
        for script, target in TRANSFER_SEEDS:
            yield Case(kind, EXAMPLES / "exchange", script, target,
                       before=comments(EXAMPLES / "exchange" / script, "after"))
        # The mesh that a first run saves and the second run of the same script imports: plane,
        # curved, extruded and layered.
        for folder, script in SAVED_MESH_SEEDS:
            stem = script[:-4]
            yield Case(kind, EXAMPLES / folder, script, f"{stem}_output/{stem}_initialmesh.xfr",
                       before=[script])
    elif kind == "dxf":
        # A drawing as a program writes one, mostly tables; one of every entity that is read, on
        # two layers, with bulges and boundary texts; and circles on a layer of their own.
        for drawing in ("plate.dxf", "shapes.dxf"):
            yield Case(kind, ROOT / "tests/engine/exchange/data", None, drawing, reader="dxf")
        yield Case(kind, EXAMPLES / "exchange", None, "drawn_ring.dxf", reader="dxf")
    elif kind == "obj":
        yield Case(kind, ROOT / "tests/engine/exchange/data", "stack.pde", "stack.obj")
        yield Case(kind, EXAMPLES / "eigen", "obj_box_modes.pde", "box.obj")
        yield Case(kind, EXAMPLES / "solid", "obj_blocks_in_contact.pde", "stack.obj")
        yield Case(kind, EXAMPLES / "solid", "obj_wedge.pde", "wedge.obj")
    elif kind == "objopen":
        yield Case(kind, ROOT / "tests/engine/exchange/data", "block.pde", "block.obj",
                   reader="obj", extra={"block.obj": BLOCK_OBJ})
    elif kind == "window":
        steady = EXAMPLES / "steady"
        # Once with the window hidden, and once shown, as the settings place and draw it.
        for switches in (["-S"], ["-R", "-X"]):
            yield Case(kind, steady, "poisson_square.pde", "quorvex7.ini", home_target=True,
                       extra={".home/Quorvex7user/quorvex7.ini": FULL_SETTINGS},
                       program="quorvex-gui", switches=switches)
        for script in ("poisson_square.pde", "heating_wire.pde"):
            yield Case(kind, steady, script, script, program="quorvex-gui")
        # What the window program opens by itself: a drawing and a surface, converted to scripts
        # (the surface's then runs), and a file of any other kind, read into a text page.
        data = ROOT / "tests/engine/exchange/data"
        yield Case(kind, data, "plate.dxf", "plate.dxf", program="quorvex-gui")
        yield Case(kind, data, "block.obj", "block.obj", extra={"block.obj": BLOCK_OBJ},
                   program="quorvex-gui")
        yield Case(kind, EXAMPLES / "language", "tables.tbl", "tables.tbl", program="quorvex-gui")
    elif kind in ("plot", "viewer", "unattended"):
        for folder, script in PLOT_SEEDS:
            stem = script[:-4]
            target = f"{stem}_output/{stem}.pg7"
            if kind == "plot":
                yield Case(kind, EXAMPLES / folder, None, target, before=[script], reader="plot")
            else:
                yield Case(kind, EXAMPLES / folder, target, target, before=[script],
                           program="quorvex-gui",
                           switches=["-NI"] + (["-S"] if kind == "unattended" else []))
    elif kind == "settings":
        yield Case(kind, EXAMPLES / "steady", "poisson_square.pde", "quorvex7.ini",
                   home_target=True)
        yield Case(kind, EXAMPLES / "steady", "poisson_square.pde", "quorvex7.ini",
                   home_target=True, extra={".home/Quorvex7user/quorvex7.ini": FULL_SETTINGS})


def run(binary, folder: Path, home: Path, case, script, timeout: float, threads: int,
        display=None):
    """Reads the case's target and runs the script: the worse of the two outcomes."""
    env = dict(os.environ, HOME=str(home), ASAN_OPTIONS="detect_leaks=0:abort_on_error=0",
               UBSAN_OPTIONS="print_stacktrace=1")
    if display:
        env["DISPLAY"] = display
    commands = []
    if case is not None and case.reader:
        commands.append([str(Path(binary).with_name("read_input")), case.reader, case.target])
    if script is not None:
        program = str(Path(binary).with_name(case.program)) if case is not None else binary
        switches = case.switches if case is not None else ["-S"]
        commands.append([program, *switches, script] + ([f"-T{threads}"] if threads else []))
    out = b""
    for args in commands:
        if case is not None and case.kind == "viewer" and args[0].endswith("quorvex-gui"):
            returncode, shown, errors = run_viewer(args, folder, env, timeout)
            out += shown + debug_logs(home, folder)
            if returncode is None:
                return "hang", out
            if returncode < 0 or CAUGHT.search(out):
                return "crash", out
            if returncode != 0 or errors:
                return "clear error", out
            continue
        if "-X" in args:
            returncode, shown = run_shown(args, folder, env, timeout)
            if returncode is None:
                return "hang", out + shown
            p = subprocess.CompletedProcess(args, returncode, shown)
        else:
            try:
                p = subprocess.run(args, cwd=folder, env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, timeout=timeout,
                                   stdin=subprocess.DEVNULL)
            except subprocess.TimeoutExpired as e:
                return "hang", out + (e.stdout or b"")
        out += p.stdout + debug_logs(home, folder)
        if p.returncode < 0 or CAUGHT.search(out):
            return "crash", out
        if p.returncode != 0:
            return "clear error", out
    return "ok", out


def xdo(env, *arguments):
    return subprocess.run(["xdotool", *arguments], env=env, capture_output=True, text=True,
                          timeout=30).stdout.split()


def run_shown(args, folder, env, timeout):
    """Runs the window program with its window shown, on a display of its own, and answers each
    box it shows with its first button, as a user who reads it would: (status, output), with
    status None for a hang."""
    server, display = start_display(*DISPLAY_OPTIONS)
    if server is None:
        # Not a result of the mutant: a run that counted it as one would pass unseen.
        raise RuntimeError("no virtual display (Xvfb) could be started")
    env = dict(env, DISPLAY=display)
    try:
        with tempfile.TemporaryFile() as output:
            process = subprocess.Popen(args, cwd=folder, env=env, stdout=output,
                                       stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
            end, tries, answered = time.monotonic() + timeout, {}, 0
            while process.poll() is None and time.monotonic() < end:
                time.sleep(0.5)
                for window in xdo(env, "search", "--onlyvisible", "--name", ".*"):
                    if xdo(env, "getwindowname", window) == ["Quorvex7"]:
                        continue
                    tried = tries.setdefault(window, 0)
                    tries[window] += 1
                    if tried == 0:  # drawn by the next poll
                        continue
                    click_box(env, window, tried - 1)
                    answered += tried == 1
            status = process.poll()
            if status is None:
                process.kill()
                process.wait()
            output.seek(0)
            shown = output.read() + f"\n{answered} boxes answered\n".encode()
            return status, shown
    finally:
        server.terminate()
        server.wait()


def debug_logs(home: Path, folder: Path):
    """The tails of the program's own log and of the viewer's, where reports may land."""
    out = b""
    program_log = home / "Quorvex7user" / "Quorvex7_debug.txt"
    for log in [program_log, *folder.rglob("*_view_debug.txt")]:
        if log.exists():
            title = "debug log" if log == program_log else log.name
            out += f"\n--- {title} ---\n".encode() + log.read_bytes()[-20000:]
    return out


def processor_ticks(pid):
    """The processor time that a process and all its threads have used, in clock ticks, or None
    while one of its threads is running or waiting to run, or once it has gone: on a busy machine
    a thread may wait long for a processor."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        for thread in Path(f"/proc/{pid}/task").iterdir():
            if (thread / "stat").read_text().rsplit(")", 1)[1].split()[0] == "R":
                return None
    except (OSError, IndexError):
        return None
    return int(fields[11]) + int(fields[12])


def boxes_of(env, main):
    """The program's visible windows other than its main window: its message boxes and dialogs.
    The toolkit's own helper windows bear no class."""
    return [w for w in xdo(env, "search", "--onlyvisible", "--class", "quorvex-gui") if w != main]


def click_box(env, box, tried):
    """Clicks where a box's buttons lie, centred along its bottom: the middle one first, then
    the places of the first of two or of three."""
    geometry = dict(line.split("=") for line in
                    xdo(env, "getwindowgeometry", "--shell", box) if "=" in line)
    x, y = int(geometry.get("X", 0)), int(geometry.get("Y", 0))
    width, height = int(geometry.get("WIDTH", 0)), int(geometry.get("HEIGHT", 0))
    offset = (0, -55, -110)[tried % 3]
    xdo(env, "mousemove", str(x + width // 2 + offset), str(y + height - 25))
    xdo(env, "click", "1")


# The viewer has drawn what it was asked to once the program has used almost no processor time
# for this long, with no box open and no thread running: its reading thread then waits for a
# command, and its main thread for an event. The window's status timer wakes it five times a
# second, which a page of thousands of panes (a damaged pane count) makes cost a few per cent.
QUIET_SECONDS = 1.0
IDLE_SHARE = 0.1  # of one processor
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")
FRAME_STEPS = 3


def run_viewer(args, folder, env, timeout):
    """Opens a plot file in the window program on a display of its own, waits until the program
    is idle with every box it shows answered, steps through a few frames likewise, and closes it
    from its File menu: (status, output, errors shown), with status None for a program that never
    went idle or did not close. Every box shown while the file is read is an error; once it is
    shown, only boxes titled "Error" are, since the last frame says that there is no more."""
    server, display = start_display(*DISPLAY_OPTIONS)
    if server is None:
        # Not a result of the mutant: a run that counted it as one would pass unseen.
        raise RuntimeError("no virtual display (Xvfb) could be started")
    env = dict(env, DISPLAY=display)
    try:
        with tempfile.TemporaryFile() as output:
            process = subprocess.Popen(args, cwd=folder, env=env, stdout=output,
                                       stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
            end = time.monotonic() + timeout
            main = None

            def settle():
                """Waits until the program is idle with no box open: (idle, titles of the boxes
                answered); not idle on a timeout or when the program has ended."""
                nonlocal main
                tries, titles, quiet = {}, [], None  # since when, and the ticks then
                while time.monotonic() < end and process.poll() is None:
                    time.sleep(0.25)
                    if main is None:
                        found = xdo(env, "search", "--onlyvisible", "--name", "^Quorvex7$")
                        main = found[0] if found else None
                        continue
                    boxes = boxes_of(env, main)
                    for box in boxes:
                        tried = tries.setdefault(box, 0)
                        tries[box] += 1
                        if tried == 1:
                            titles.append(" ".join(xdo(env, "getwindowname", box)))
                            output.write(f"box: {titles[-1]}\n".encode())
                        if tried:  # drawn by now
                            click_box(env, box, tried - 1)
                    ticks, now = processor_ticks(process.pid), time.monotonic()
                    if boxes or ticks is None:
                        quiet = None
                        continue
                    if quiet is None:
                        quiet = now, ticks
                        continue
                    if now - quiet[0] >= QUIET_SECONDS:
                        used = (ticks - quiet[1]) / TICKS_PER_SECOND
                        if used <= IDLE_SHARE * (now - quiet[0]):
                            return True, titles
                        quiet = now, ticks
                return False, titles

            idle, titles = settle()
            errors = len(titles)
            for _ in range(FRAME_STEPS if idle and not errors else 0):
                xdo(env, "windowfocus", "--sync", main)
                xdo(env, "key", "--clearmodifiers", "ctrl+shift+n")
                idle, titles = settle()
                errors += titles.count("Error")
                if not idle or titles:
                    break
            status = process.poll()
            if idle and status is None:
                # Closed as a user would; a key may miss a window that has not yet got the focus.
                for _ in range(3):
                    xdo(env, "windowfocus", "--sync", main)
                    xdo(env, "key", "--clearmodifiers", "--delay", "250", "alt+f", "x")
                    try:
                        status = process.wait(timeout=10)
                        break
                    except subprocess.TimeoutExpired:
                        for box in boxes_of(env, main):
                            click_box(env, box, 0)
                if status is None:
                    output.write(b"\nthe window did not close\n")
            elif status is None:
                output.write(b"\nthe program did not go idle\n")
            if status is None:
                process.kill()
                process.wait()
            output.seek(0)
            return status, output.read() + f"\n{errors} errors shown\n".encode(), errors
    finally:
        server.terminate()
        server.wait()


def prepare(case: Case, binary, work: Path, timeout: float):
    """Copies the case's folder and runs its writers, once per case."""
    stem = Path(case.script or "read").stem + ("-extra" if case.extra else "")
    stem += "".join(case.switches) if case.switches != ["-S"] else ""
    # Folders of further scripts may repeat the examples' folder and script names.
    if not case.folder.resolve().is_relative_to(ROOT):
        stem += "-" + hashlib.sha1(str(case.folder.resolve()).encode()).hexdigest()[:8]
    folder = work / "base" / f"{case.kind}-{case.folder.name}-{stem}-{Path(case.target).name}"
    if folder.exists():
        return folder
    shutil.copytree(case.folder, folder)
    home = folder / ".home"
    (home / "Quorvex7user").mkdir(parents=True)
    for name, text in case.extra.items():
        (folder / name).write_text(text)
    # The seeds are the examples' own runs: on a busy machine a time-dependent one in three
    # dimensions takes longer than a mutant is given, and a seed cut short has nothing to mutate.
    seed_timeout = max(SEED_TIMEOUT_FACTOR * timeout, SEED_TIMEOUT)
    for writer in case.before:
        run(binary, folder, home, None, writer, seed_timeout, 0)
    if case.home_target:
        run(binary, folder, home, None, case.script, seed_timeout, 0)
    return folder


def one_mutant(binary, case: Case, base: Path, index: int, seed: int, args, keep: Path):
    rng = random.Random(f"{seed}-{case.kind}-{case.script}-{case.target}-{index}")
    with tempfile.TemporaryDirectory(dir=args.work) as scratch:
        folder = Path(scratch) / "job"
        shutil.copytree(base, folder, symlinks=True)
        home = folder / ".home"
        target = (home / "Quorvex7user" / case.target) if case.home_target else folder / case.target
        if not target.exists():
            return case, "missing seed", b"", []
        mutant, made = target.read_bytes(), ["none"]
        if index is not None and args.every_line:
            made = [f"cut_at_line {index}"]
            mutant = b"".join(mutant.splitlines(keepends=True)[:index])
        elif index is not None:
            mutant, made = mutate(mutant, rng)
        target.write_bytes(mutant)
        outcome, out = run(binary, folder, home, case, case.script, args.timeout, args.threads,
                           args.display if case.program == "quorvex-gui" else None)
        # A mutant that changed only numbers and still succeeded is kept too, to be compared
        # with its seed's answer: a wrong answer given as a result is a fault as well.
        numbers_only = all(m == "edit_number" or m == "change_count" for m in made)
        place = keep / "succeeded" if outcome == "ok" and numbers_only and args.log else keep
        if outcome in ("crash", "hang") or place != keep or index is None and args.log:
            name = f"{case.kind}-{Path(case.target).stem}-{seed}-{index}"
            place.mkdir(parents=True, exist_ok=True)
            (place / (name + Path(case.target).suffix)).write_bytes(mutant)
            (place / (name + ".out")).write_bytes(
                f"{outcome}: {case.folder}/{case.script} with {case.target}\n".encode() + out)
        return case, outcome, out, made


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("--kinds", nargs="+",
                        default=["script", "table", "transfer", "settings", "dxf", "plot", "obj",
                                 "objopen"],
                        help="window, viewer and unattended are left out unless named: they "
                             "need the window program, Xvfb and xdotool")
    parser.add_argument("--count", type=int, default=50, help="mutants for each seed file")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=20.0)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--keep", default="mutants", help="where crashing inputs are kept")
    parser.add_argument("--work", default=None, help="scratch folder (a temporary one by default)")
    parser.add_argument("--only", nargs="+", default=None,
                        help="only seed scripts (or targets) whose name has one of these")
    parser.add_argument("--every-line", action="store_true",
                        help="cut each seed file at each of its line boundaries in turn, up to "
                             "--count of them, in place of random mutants")
    parser.add_argument("--log", default=None,
                        help="a file given a line for each mutant: its seed, outcome and "
                             "mutations; mutants that changed only numbers and succeeded are "
                             "then kept under KEEP/succeeded, with the seeds' own outputs")
    parser.add_argument("--errors", default=None,
                        help="a file given the last lines of each clear error, to read whether "
                             "they are clear")
    parser.add_argument("--more-scripts", nargs="+", default=[], metavar="FOLDER",
                        help="further seeds of the script kind: every script below each folder, "
                             "run in its own folder after the scripts its comments "
                             "\"! after NAME\" name")
    parser.add_argument("-j", type=int, default=3)
    args = parser.parse_args()
    MORE_SCRIPTS.extend(args.more_scripts)
    binary = str(Path(args.binary).resolve())
    keep = Path(args.keep).resolve()
    own_work = args.work is None
    args.work = Path(tempfile.mkdtemp(prefix="mutants-") if own_work else args.work).resolve()
    (args.work / "base").mkdir(parents=True, exist_ok=True)

    # The window program's kinds are driven through a virtual display and xdotool; without them
    # they are left out, said so, rather than counted as results.
    for kind in ("window", "viewer", "unattended"):
        if kind in args.kinds and not (shutil.which("Xvfb") and shutil.which("xdotool")):
            print(f"skip {kind}: Xvfb or xdotool is not installed", flush=True)
            args.kinds.remove(kind)
    server, args.display = None, None
    shared = [kind for kind in ("window", "unattended") if kind in args.kinds]
    if shared:
        server, args.display = start_display(*DISPLAY_OPTIONS)
        if server is None:
            print(f"skip {' '.join(shared)}: no virtual display (Xvfb) could be started",
                  flush=True)
            for kind in shared:
                args.kinds.remove(kind)

    if not args.kinds:
        return 77  # nothing left that this machine can run

    prepared, jobs, counts = [], [], {}
    for kind in args.kinds:
        for case in cases(kind):
            if args.only and not any(o in (case.script or case.target) for o in args.only):
                continue
            prepared.append((case, prepare(case, binary, args.work, args.timeout)))
    # A seed that fails unharmed would make every mutant of it a clear error; only the example
    # scripts that teach an error message may end in one.
    with ThreadPoolExecutor(max_workers=args.j) as pool:
        seeds = [pool.submit(one_mutant, binary, c, b, None, args.seed, args, keep)
                 for c, b in prepared]
        for (case, base), future in zip(prepared, seeds):
            _, outcome, out, _ = future.result()
            if outcome == "clear error" and case.kind == "script":
                print(f"seed ends in its error: {case.script}", flush=True)
            elif outcome != "ok":
                print(f"seed {outcome}: {case.kind} {case.script or case.target}\n"
                      + out.decode(errors="replace")[-2000:], flush=True)
                counts[(case.kind, "seed fails")] = 1
                continue
            count = args.count
            if args.every_line:
                # One mutant for each line boundary of the file, the whole file left out.
                target = (base / ".home" / "Quorvex7user" / case.target if case.home_target
                          else base / case.target)
                count = min(count, len(target.read_bytes().splitlines()))
            jobs += [(case, base, i) for i in range(count)]

    with ThreadPoolExecutor(max_workers=args.j) as pool:
        futures = [pool.submit(one_mutant, binary, c, b, i, args.seed, args, keep)
                   for c, b, i in jobs]
        errors = open(args.errors, "w", buffering=1) if args.errors else None
        log = open(args.log, "w", buffering=1) if args.log else None
        for index, future in enumerate(futures):
            case, outcome, out, made = future.result()
            if log:
                log.write(f"{case.kind}\t{case.script or case.target}\t{case.target}\t"
                          f"{jobs[index][2]}\t{outcome}\t{' '.join(made)}\n")
            if errors and outcome == "clear error":
                said = out.split(b"\n--- debug log ---\n")[0].decode(errors="replace").strip().splitlines()
                errors.write(f"== {case.kind} {case.script or case.target} {jobs[index][2]}\n"
                             + "".join(f"   {line}\n" for line in said[-6:]))
            key = (case.kind, outcome)
            counts[key] = counts.get(key, 0) + 1
            if outcome in ("crash", "hang", "missing seed"):
                print(f"{outcome}: {case.kind} {case.script or case.target}", flush=True)
    if errors:
        errors.close()
    if log:
        log.close()
    if server is not None:
        server.terminate()
        server.wait()
    if own_work:
        shutil.rmtree(args.work, ignore_errors=True)

    print(f"{'kind':10} {'mutants':>7} {'ok':>6} {'error':>6} {'crash':>6} {'hang':>6}")
    for kind in args.kinds:
        row = [counts.get((kind, o), 0) for o in ("ok", "clear error", "crash", "hang")]
        print(f"{kind:10} {sum(row):7} " + " ".join(f"{n:6}" for n in row))
    return 1 if any(o in ("crash", "hang", "missing seed", "seed fails") for _, o in counts) else 0


if __name__ == "__main__":
    sys.exit(main())

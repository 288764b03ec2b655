#!/usr/bin/env python3
"""Runs each script twice with the same RANDOM_SEED and thread count and lists the files that differ.

  check_repeatable.py PATH/TO/quorvex-batch [--threads 1 4 8] [--seed N | --unseeded] [-j N]
                      SCRIPT-OR-FOLDER...

A folder stands for every .pde file below it. Each script is copied with the files that its
'! needs FILE' comments name, and with the scripts that its '! after OTHER.pde' comments run first;
every copy gets RANDOM_SEED in its SELECT section. Both runs of a pair take place in the same
folder, under a fresh home and with no input, so that paths in the outputs agree, and the second
starts a clock second after the first ended, so that a draw from a generator that the seed does
not reach shows. Before the outputs are compared, what is meant to change between runs is masked:
clock times, dates, elapsed times (in plot files too, whose groups read_input beside the program
lists), pointer values, memory figures and the process debug file in the home folder.
With --unseeded the scripts run as they are: this shows which results depend on the generators
seeded from the clock.
Exits with status 1 when any pair differs.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

SELECT = re.compile(r"(?im)^([ \t]*SELECT\b)")
# The first section that may follow SELECT, for scripts that have none.
AFTER_SELECT = re.compile(
    r"(?im)^[ \t]*(VARIABLES|DEFINITIONS|EQUATIONS|INITIAL|EXTRUSION|BOUNDARIES|CONSTANTS|PARAMETERS"
    r"|GLOBAL|LIMITS|TIME|MONITORS|PLOTS|HISTORIES|END)\b")
MASKS = [
    (re.compile(rb"\b\d{1,2}:\d\d:\d\d\b"), b"<time>"),
    (re.compile(rb"\b\d\d/\d\d/\d\d(\d\d)?\b"), b"<date>"),
    (re.compile(rb"\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) +\d{1,2} +\d{4}\b"), b"<date>"),
    (re.compile(rb"0x[0-9a-fA-F]+"), b"<pointer>"),
    (re.compile(rb"(?i)\b\d+(\.\d+)? *(bytes|[kmg]b)\b"), b"<memory>"),
    (re.compile(rb"(?i)\btime *=? *\d+ *ms\b"), b"time <elapsed> ms"),
    (re.compile(rb"\bMEM=\d+"), b"MEM=<memory>"),
]


def directives(script, word):
    return re.findall(rf"(?m)^! *{word} +(.*?)\s*$", script.read_text(errors="replace"))


def seeded(text, seed):
    """The script text with RANDOM_SEED set in its first SELECT section."""
    if SELECT.search(text):
        return SELECT.sub(rf"\1 RANDOM_SEED = {seed}", text, count=1)
    place = AFTER_SELECT.search(text)
    if not place:
        return text
    return f"{text[:place.start()]}SELECT RANDOM_SEED = {seed}\n{text[place.start():]}"


def stage(script, folder, seed):
    """Copies the script, what it needs and what runs before it; returns the scripts in run order."""
    order = []
    for name in directives(script, "after"):
        order += stage(script.parent / name, folder, seed)
    for name in directives(script, "needs"):
        shutil.copy(script.parent / name, folder)
    text = script.read_text(errors="replace")
    (folder / script.name).write_text(text if seed is None else seeded(text, seed))
    return order + [script.name]


# A plot group begins with its nodes, cells, error, time and step; then come the run's seconds.
SECONDS_IN_GROUP = slice(4 + 4 + 8 + 8 + 4, 4 + 4 + 8 + 8 + 4 + 4)


def without_seconds(path, text, reader):
    """The plot file with the seconds of each group set to zero."""
    listed = subprocess.run([str(reader), "plot", str(path)], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    text = bytearray(text)
    for start in map(int, re.findall(r"(?m)^group at (\d+):", listed.stdout)):
        text[start + SECONDS_IN_GROUP.start:start + SECONDS_IN_GROUP.stop] = bytes(4)
    return bytes(text)


def outputs(folder, options):
    """Maps each output file below the folder to its masked contents."""
    found = {}
    for path in sorted(folder.rglob("*")):
        relative = path.relative_to(folder)
        if path.is_file() and relative.parts[0] != "home":
            text = path.read_bytes()
            if re.fullmatch(r"\.pg\d", path.suffix, re.I):
                text = without_seconds(path, text, options.reader)
            for pattern, mask in MASKS:
                text = pattern.sub(mask, text)
            found[str(relative)] = text
    return found


def run_once(script, folder, options):
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir()
    (folder / "home").mkdir()
    statuses = []
    for name in stage(script, folder, options.seed):
        try:
            job = subprocess.run([options.program, "-S", f"-T{options.threads_now}", name], cwd=folder,
                                 timeout=options.time_limit, env={**os.environ, "HOME": str(folder / "home")},
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            statuses.append(job.returncode)
            (folder / f"{name}.terminal").write_bytes(job.stdout)
        except subprocess.TimeoutExpired:
            statuses.append("timeout")
    return statuses, outputs(folder, options)


def first_difference(a, b):
    for number, (x, y) in enumerate(zip(a.splitlines(), b.splitlines()), 1):
        if x != y:
            column = next((i for i, (p, q) in enumerate(zip(x, y)) if p != q), min(len(x), len(y)))
            shown = lambda line: line[max(0, column - 30):column + 50].decode(errors="replace")
            return f"line {number}: {shown(x)!r} / {shown(y)!r}"
    return "one is longer"


def compare(script, threads, options):
    """Returns the differences between two seeded runs of the script."""
    options = argparse.Namespace(**vars(options), threads_now=threads)
    with tempfile.TemporaryDirectory(prefix="repeat-") as name:
        folder = Path(name) / "run"
        status_a, first = run_once(script, folder, options)
        time.sleep(1)  # so that anything seeded from the clock starts apart
        status_b, second = run_once(script, folder, options)
    found = []
    if status_a != status_b:
        found.append(f"exit status {status_a} then {status_b}")
    for path in sorted(set(first) | set(second)):
        if path not in first or path not in second:
            found.append(f"{path} written by one run only")
        elif first[path] != second[path]:
            found.append(f"{path} {first_difference(first[path], second[path])}")
    if "timeout" in status_a + status_b:
        found.append("a run did not end in time")
    return found


def scripts_of(places):
    found = []
    for place in map(Path, places):
        found += sorted(place.rglob("*.pde")) if place.is_dir() else [place]
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", type=os.path.abspath, help="path to quorvex-batch")
    parser.add_argument("places", nargs="+", metavar="SCRIPT-OR-FOLDER")
    parser.add_argument("--threads", type=int, nargs="+", default=[1, 4, 8], metavar="N")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--unseeded", dest="seed", action="store_const", const=None,
                        help="leave the seeds to the clock")
    parser.add_argument("--shown", type=int, default=8, metavar="N", help="differences listed per pair")
    parser.add_argument("-j", type=int, default=1, metavar="N", help="pairs to run at a time")
    parser.add_argument("--time-limit", type=float, default=300, metavar="SECONDS", help="per run")
    options = parser.parse_intermixed_args()
    options.reader = Path(options.program).with_name("read_input")
    if not options.reader.exists():
        sys.exit(f"{options.reader} is needed to read plot files: build it first")

    work = [(script, threads) for script in scripts_of(options.places) for threads in options.threads]
    differing = 0
    with ThreadPoolExecutor(options.j) as pool:
        for (script, threads), found in zip(work, pool.map(lambda w: compare(*w, options), work)):
            differing += bool(found)
            print(f"{'DIFF' if found else 'same'} -T{threads} {script}", flush=True)
            for line in found[:options.shown]:
                print(f"     {line}", flush=True)
            if len(found) > options.shown:
                print(f"     and {len(found) - options.shown} more", flush=True)
    print(f"{len(work) - differing} pairs the same, {differing} differ")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())

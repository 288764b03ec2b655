#!/usr/bin/env python3
"""Runs example scripts through quorvex-batch and compares what they report with their known answers.

Each script runs silently in a fresh folder with a fresh home, and writes its numbers with
SUMMARY EXPORT FILE 'result.txt'. Comments in the script say what is expected:

  ! expect NAME = VALUE +- TOL     the last value reported as NAME
  ! expect NAME[k] = VALUE +- TOL  its k-th value (stage, plot time or mode)
  ! expect error "TEXT"            the run exits with status 1 and shows TEXT
  ! after OTHER.pde                that script runs first, in the same folder
  ! needs FILE                     that file is copied along
"""
import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

REAL = r"[-+]?\d+\.?\d*(?:e[-+]?\d+)?"


class Miss(Exception):
    """The script could not be run as it asks."""


def comments(script, keyword):
    return re.findall(rf"^! *{keyword} +(.*\S)", script.read_text(), re.M)


class Sandbox:
    """A folder in which scripts run and leave their results."""

    def __init__(self, folder, options):
        self.folder, self.options = folder, options
        (folder / "home").mkdir()

    def results(self):
        numbered = lambda path: list(map(int, re.findall(r"\d+", path.name)))
        return sorted(self.folder.rglob("result*.txt"), key=numbered)

    def series(self, label):
        """Everything reported under a label, in order; NaN for what is no number."""
        text = "\n".join(path.read_text(errors="replace") for path in self.results())
        text = re.sub(r"^\{$.*?^\}$", "", text, flags=re.M | re.S)  # the files' headers
        words = [word for name, word in re.findall(r"(\w+)= *(\S+)", text) if name == label]
        return [float(word) if re.fullmatch(REAL, word) else math.nan for word in words]

    def run(self, script):
        """Returns the exit status, and all that the terminal and the run log show."""
        for name in comments(script, "after"):
            status, shown = self.run(script.with_name(name))
            if status != 0:
                raise Miss(f"{name} ended with status {status}:\n{shown}")
            for path in self.results():
                path.unlink()
        for name in [script.name] + comments(script, "needs"):
            shutil.copy(script.parent / name, self.folder)
        command = [self.options.program, "-S", f"-T{self.options.threads}", script.name]
        done = subprocess.run(command, cwd=self.folder, timeout=self.options.time_limit,
                              env=dict(os.environ, HOME=str(self.folder / "home")),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, errors="replace")
        logs = self.folder.rglob(script.stem + "_log.txt")
        shown = "\n".join([done.stdout] + [log.read_text(errors="replace") for log in logs])
        # An echo of the script must not pass for the message that it expects.
        return done.returncode, re.sub(r"^.*! *expect.*$", "", shown, flags=re.M)


def misses(script, sandbox):
    expectations = comments(script, "expect")
    if not expectations:
        raise Miss("it expects nothing")
    status, shown = sandbox.run(script)
    wanted = int(any(line.startswith('error "') for line in expectations))
    if status != wanted:
        raise Miss(f"exit status {status} instead of {wanted}:\n{shown[-2000:]}")
    for line in expectations:
        if error := re.fullmatch(r'error "(.+)"', line):
            if error[1] not in shown:
                yield f'"{error[1]}" is not in:\n{shown[-2000:]}'
        elif value := re.fullmatch(rf"(\w+)(?:\[([1-9]\d*)\])? = ({REAL}) \+- ({REAL})", line):
            series = sandbox.series(value[1])
            place = int(value[2] or len(series))
            got = series[place - 1] if 1 <= place <= len(series) else None
            if got is None or not abs(got - float(value[3])) <= float(value[4]):
                yield f"expected {line}, got {got}"
        else:
            yield f"unreadable expectation: {line}"


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", type=os.path.abspath, help="the quorvex-batch to run")
    parser.add_argument("scripts", type=Path, nargs="+")
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--time-limit", type=float, default=600, help="seconds for each run")
    options = parser.parse_args()

    failed = False
    for script in options.scripts:
        with tempfile.TemporaryDirectory(prefix="quorvex-example-") as folder:
            try:
                found = list(misses(script, Sandbox(Path(folder), options)))
            except (Miss, OSError, subprocess.TimeoutExpired) as miss:
                found = [str(miss)]
        print("FAIL" if found else "ok  ", script, *("\n  " + miss for miss in found), flush=True)
        failed |= bool(found)
    return int(failed)


if __name__ == "__main__":
    sys.exit(main())

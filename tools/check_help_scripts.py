#!/usr/bin/env python3
"""Runs every complete script of the help pages through quorvex-batch.

A complete script is the text of a <pre class="script"> block. Each runs silently in a fresh
folder with a fresh home; the check fails when a run ends with a non-zero status or shows an
error, and when the pages hold no script at all.
"""
import argparse
import html
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

SCRIPT = re.compile(r'<pre class="script">(.*?)</pre>', re.S)
# The engine marks every message of a failed run with a row of stars; a crash shows the exception.
FAILURE = re.compile(r"^\s*\*{5}|Exception", re.M)


def scripts(pages):
    for page in sorted(pages):
        for number, block in enumerate(SCRIPT.findall(page.read_text()), 1):
            if re.search(r"<[A-Za-z/]", block):
                raise SystemExit(f"{page}: script {number} holds markup")
            yield page, number, html.unescape(block)


def run(program, text, time_limit):
    with tempfile.TemporaryDirectory(prefix="quorvex-help-") as folder:
        folder = Path(folder)
        (folder / "home").mkdir()
        (folder / "page.pde").write_text(text)
        done = subprocess.run([program, "-S", "page.pde"], cwd=folder, timeout=time_limit,
                              env=dict(os.environ, HOME=str(folder / "home")),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, errors="replace")
        shown = done.stdout + "".join(log.read_text(errors="replace")
                                      for log in folder.rglob("page_log.txt"))
        # The log echoes the script, whose own words must not count as a failure.
        for line in text.splitlines():
            shown = shown.replace(line, "")
        return done.returncode, shown


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", type=os.path.abspath, help="the quorvex-batch to run")
    parser.add_argument("help", type=Path, help="the folder of the help pages")
    parser.add_argument("--time-limit", type=float, default=300, help="seconds for each run")
    options = parser.parse_args()

    found = list(scripts(options.help.rglob("*.html")))
    if not found:
        print(f"no <pre class=\"script\"> in {options.help}")
        return 1
    failed = False
    for page, number, text in found:
        try:
            status, shown = run(options.program, text, options.time_limit)
            wrong = status != 0 or FAILURE.search(shown)
        except subprocess.TimeoutExpired:
            status, shown, wrong = "timeout", "", True
        name = f"{page.relative_to(options.help)} script {number}"
        print("FAIL" if wrong else "ok  ", name, flush=True)
        if wrong:
            print(f"  status {status}\n" + "\n".join("  " + line for line in
                                                     shown.strip().splitlines()[-30:]))
        failed |= bool(wrong)
    return int(failed)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Drives quorvex-gui in a virtual X server as a user would, and compares what it writes with the
console program. Exits 77 (skipped) when no virtual X server is installed.

    drive_window.py GUI BATCH    with QUORVEX_ONLY=name,... to run only the scenarios whose names
                                 hold one of the parts, QUORVEX_SHOTS=folder to keep screenshots,
                                 QUORVEX_WAIT_FACTOR=n to make every wait n times as long (for a
                                 sanitized build), QUORVEX_THREADS=n to give every run of both
                                 programs n threads

The scenarios live in window/, one module for each area of the program (shell, editor, jobs,
plots, viewer, mesher), on the helpers of window/harness.py (programs, display, checks, waits)
and window/screen.py (pixels and pictures). A new scenario is a function (env, work) in the
module of its area, listed in SCENARIOS below, which sets the order of the run."""
import os
import shutil
import sys
import tempfile
from pathlib import Path
from window.harness import check, failures, FRAMES, GUI, start_display
from window.shell import (batch_list, edit_and_run, exit_in_file_questions, file_drops, help_page,
                          new_template, parse_error_in_include, preferences_restart, recent_files,
                          two_questions, unattended_opens, unwritable_folder)
from window.editor import editor_font_and_colours, print_script, replace_dialog
from window.jobs import (exit_while_paused, finish_items, finish_newton, status_panel,
                         stop_and_pause)
from window.plots import close_while_rotating, plots_on_screen
from window.viewer import movie_stop_key, plot_file_viewer, stop_movie
from window.mesher import edit_at_mesher_pause, turn_while_meshing


SCENARIOS = (edit_and_run, stop_and_pause, parse_error_in_include, batch_list, unwritable_folder,
             recent_files, status_panel, new_template, replace_dialog, print_script,
             two_questions, preferences_restart, file_drops, close_while_rotating, help_page,
             plot_file_viewer, plots_on_screen, movie_stop_key, editor_font_and_colours,
             finish_items, exit_while_paused, stop_movie, turn_while_meshing,
             edit_at_mesher_pause, exit_in_file_questions, finish_newton, unattended_opens)


def stray_programs():
    """Window programs that an abandoned scenario left running."""
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and os.readlink(entry / "exe") == os.path.realpath(GUI):
                yield int(entry.name)
        except OSError:
            continue


def sanitizer_options(reports):
    """The environment's sanitizer options, each also told to write its reports into `reports`:
    a report from any run of either program, whatever the scenario checks, fails the test."""
    options = {}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
        given = os.environ.get(name, "")
        options[name] = (given + ":" if given else "") + f"log_path={reports / name[:4].lower()}"
    return options


def sanitizer_reports(reports):
    return sorted(path for path in reports.iterdir() if path.stat().st_size > 0)


def main():
    server, display = start_display()
    work = Path(tempfile.mkdtemp(prefix="quorvex-gui-"))
    reports = work / "sanitizer-reports"
    reports.mkdir()
    env = dict(os.environ, DISPLAY=display, HOME=str(work / "home"), **sanitizer_options(reports))
    (work / "home").mkdir()
    only = os.environ.get("QUORVEX_ONLY", "")
    try:
        for scenario in SCENARIOS:
            if only and not any(part in scenario.__name__ for part in only.split(",")):
                continue
            # Key presses race the focus on a busy machine without a window manager, so a
            # scenario that fails is run again from the start, in a fresh folder; a fault in the
            # program fails every try.
            for trial in (1, 2, 3):
                before = len(failures)
                place = work / f"{scenario.__name__}-{trial}"
                place.mkdir()
                try:
                    scenario(env, place)
                except Exception as error:
                    # A window that a busy display had not shown in time leaves the scenario
                    # nothing to press keys on: a failed try like any other.
                    check(False, f"{scenario.__name__} could not go on: {error!r}")
                if len(failures) == before:
                    break
                print(f"{scenario.__name__}, try {trial}: " + "; ".join(failures[before:]),
                      flush=True)
                for stray in stray_programs():
                    os.kill(stray, 9)
                if trial < 3:
                    del failures[before:]
        for report in sanitizer_reports(reports):
            check(False, f"no sanitizer report ({report.name}):\n"
                  + report.read_text(errors="replace")[:4000])
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(FRAMES, ignore_errors=True)


main()
if failures:
    # The names again at the end, where a shortened log still shows them.
    print(f"{len(failures)} failed: " + "; ".join(failures), flush=True)
    sys.exit(1)

#!/usr/bin/env python3
"""Kills quorvex-batch part way through runs, and fills or locks the disk under it.

A run killed at any moment must leave restart, mesh, export and settings files that the next run
either uses correctly (the answer of an uninterrupted run) or refuses with a clear message. A full
disk or a read-only folder must give a message that names the file and status 1.

  tools/interrupted_runs.py BUILD/bin/quorvex-batch kill --kills 40
  tools/interrupted_runs.py BUILD/bin/quorvex-batch cuts
  tools/interrupted_runs.py BUILD/bin/quorvex-batch disk

kill   starts the writing run and sends SIGKILL at moments spread over it, then checks that every
       file left under its own name is whole, has the viewer's reader read the plot file, runs
       the scripts that read what is left, and checks that the next complete run leaves no
       draft behind; it also plants stale drafts beside every file the writer writes, which
       the writer must remove, and other files of like names, which it must keep;
cuts   puts complete files cut at chosen lengths (as a kill would leave a file written in place)
       where the reading scripts and the viewer's reader look for them;
window kills the window program (quorvex-gui beside the program given, on a virtual display)
       while it runs the writing script from a settings file with every chapter the window
       program keeps (editor font and colours, window place, recent files), then checks that the
       settings file is whole and that the next window run reads it, answers right and leaves no
       draft; then cuts that settings file at chosen lengths for the window program to read;
       then kills it while it converts a drawing, at the question it asks meanwhile, where the
       next conversion must remove the draft of the script and write it whole; then puts the
       settings on a read-only and on a full file system, where the window program must still
       answer right, say that it could not write the settings, and keep the old ones;
disk   runs the writing script on a full file system (small tmpfs mounts, and file size limits),
       in a read-only one (a tmpfs remounted read-only), in a folder without write permission and
       over files protected from writing (as nobody when this is root); it skips what this
       machine does not allow.

Status 0 when nothing was found, 1 when something was, 77 when every check had to be skipped.
"""
import argparse
import math
import os
import random
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from virtual_display import start_display

SKIPPED = 77

# Heat leaving a square; the exact solution is exp(-2 t) sin(x) sin(y). The run writes a transfer
# export and a table at its plot times, its initial mesh after meshing, and a restart file at its
# end; the settings file is written when the program ends.
WRITER = """TITLE 'Cooling'
SELECT regrid = off  ngrid = 20  errlim = 1e-6
VARIABLES u
INITIAL VALUES u = sin(x)*sin(y)
EQUATIONS
  u: div(grad(u)) = dt(u)
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (pi, 0) TO (pi, pi) TO (0, pi) TO CLOSE
TIME 0 TO 0.25
PLOTS
  FOR t = 0.05 BY 0.05 TO 0.25
  TRANSFER(u) FILE 'field.xfr'
  TABLE(u) FILE 'field.tbl'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, pi/2, pi/2) AS 'written'
END
"""

# The second half of the cooling, from the restart file.
RESTARTER = """TITLE 'Cooling, second half'
SELECT regrid = off  ngrid = 6  errlim = 1e-5
VARIABLES u
INITIAL VALUES
  RESTART('writer_output/writer_restart.xfr')
EQUATIONS
  u: div(grad(u)) = dt(u)
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (pi, 0) TO (pi, pi) TO (0, pi) TO CLOSE
TIME 0.25 TO 0.5
PLOTS
  FOR t = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, pi/2, pi/2) AS 'restarted'
    REPORT INTEGRAL(u) AS 'heat'
END
"""

# The exported field on its own mesh, and the exported table on another.
IMPORTER = """TITLE 'Exported field'
SELECT regrid = off
VARIABLES w
DEFINITIONS
  TRANSFERMESH('writer_output/field_5.xfr', f)
  g = TABLE('writer_output/field_5.tbl')
EQUATIONS
  w: div(grad(w)) - w + f = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(w) = 0
    LINE TO (pi, 0) TO (pi, pi) TO (0, pi) TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(f, 1.1, 2.2) AS 'field'
    REPORT INTEGRAL(f) AS 'field_total'
    REPORT VAL(g, 1.1, 2.2) AS 'table'
    REPORT INTEGRAL(g) AS 'table_total'
    REPORT VAL(w, pi/2, pi/2) AS 'solved'
END
"""

# The writer with its table alone, and no restart file: a table that cannot be written is then
# the run's only fault.
TABLER = WRITER.replace("  TRANSFER(u) FILE 'field.xfr'\n", "").replace(
    "SELECT regrid", "SELECT autotransfer = off  regrid")

# The same with a VTK file, which another program reads.
VTKER = TABLER.replace("TABLE(u) FILE 'field.tbl'", "VTK(u) FILE 'field.vtk'")

SCRIPTS = {"writer": WRITER, "restarter": RESTARTER, "importer": IMPORTER, "tabler": TABLER,
           "vtker": VTKER}


def solid(script):
    """The same script on the square extruded into a block of two layers, insulated above and
    below, where the exact solution is the same; values are taken part way up."""
    script = re.sub(r"^(TITLE .*\n)", r"\1COORDINATES cartesian3\n", script, flags=re.M)
    script = script.replace("BOUNDARIES\n", "EXTRUSION z = 0, 0.5, 1\nBOUNDARIES\n")
    script = script.replace("ngrid = 20", "ngrid = 8").replace("INTEGRAL(", "VOL_INTEGRAL(")
    return re.sub(r"VAL\((\w+), ([^,()]+), ([^,()]+)\)", r"VAL(\1, \2, \3, 0.3)", script)

READERS = ["restarter", "importer", "writer"]  # the writer reads its own initial mesh again

CRASH = re.compile(r"Quorvex Catches|receives longjmp|Sanitizer|runtime error:|Unknown exception")
MESSAGE = re.compile(r"^\*{5} |Error|Halt|ERROR|Can't|Invalid|not writable|not written|failed",
                     re.M)
REPORT = re.compile(r"(\w+)= *([-+]?\d+\.?\d*(?:[eE][-+]?\d+)?)")


class Sandbox:
    """A folder with the scripts and a home of its own."""

    def __init__(self, root, program, time_limit, home=None):
        self.folder, self.program, self.time_limit = Path(root), program, time_limit
        self.home = home or self.folder / "home"
        self.folder.mkdir(parents=True, exist_ok=True)
        self.home.mkdir(parents=True, exist_ok=True)
        for name, text in SCRIPTS.items():
            (self.folder / f"{name}.pde").write_text(text)

    @property
    def settings(self):
        return self.home / "Quorvex7user" / "quorvex7.ini"

    user = []  # a command that runs the program as another user, or nothing

    def command(self, name):
        return self.user + [self.program, "-S", "-T1", f"{name}.pde"]

    def environment(self):
        return dict(os.environ, HOME=str(self.home))

    def start(self, name, limits=None):
        for stale in self.folder.rglob("result*.txt"):
            stale.unlink()
        return subprocess.Popen(self.command(name), cwd=self.folder, env=self.environment(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, preexec_fn=limits)

    def run(self, name, limits=None):
        """The exit status (None for a hang), what was shown, and the values reported."""
        process = self.start(name, limits)
        try:
            shown, _ = process.communicate(timeout=self.time_limit)
            status = process.returncode
        except subprocess.TimeoutExpired:
            process.kill()
            shown, _ = process.communicate()
            status = None
        shown = self.terminal = shown.decode(errors="replace")
        logs = self.folder.rglob(f"{name}_log.txt")
        shown += "".join(log.read_text(errors="replace") for log in logs)
        values = {}
        for path in sorted(self.folder.rglob("result*.txt")):
            text = re.sub(r"^\{$.*?^\}$", "", path.read_text(errors="replace"), flags=re.M | re.S)
            for label, number in REPORT.findall(text):
                values[label] = float(number)
        return status, shown, values


def verdict(name, status, shown, values, reference):
    """What is wrong with a run that read what an interrupted run left; None when nothing."""
    if status is None:
        return f"{name} hangs"
    if status < 0:
        return f"{name} dies by signal {-status}:\n{shown[-1500:]}"
    if CRASH.search(shown):
        return f"{name} crashes:\n{shown[-1500:]}"
    if status == 0:
        wrong = [f"{label} = {values.get(label)} instead of {good}"
                 for label, good in reference.items()
                 if label not in values or not math.isclose(values[label], good, rel_tol=1e-9,
                                                             abs_tol=1e-12)]
        return f"{name} reports success with a wrong answer: {'; '.join(wrong)}" if wrong else None
    if status != 1:
        return f"{name} ends with status {status}"
    if not MESSAGE.search(shown):
        return f"{name} fails without a message:\n{shown[-1500:]}"
    return None


def read_plot_file(program, path, time_limit):
    """The viewer's reading of a plot file: (whole groups read or None when refused, fault or
    None). The plot file is written as the run goes, so a killed run always leaves a cut one: the
    reader takes the groups that are whole, and refuses with a message only a file cut inside
    its header."""
    reader = Path(program).with_name("read_input")
    if not reader.exists() or not path.exists():
        return None, None
    try:
        done = subprocess.run([str(reader), "plot", str(path)], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=time_limit)
    except subprocess.TimeoutExpired:
        return None, f"the viewer hangs on {path.name}"
    shown = done.stdout.decode(errors="replace")
    if done.returncode == 0 and (groups := re.search(r"^(\d+) groups$", shown, re.M)):
        return int(groups.group(1)), None
    if done.returncode == 1 and "Error" in shown and not CRASH.search(shown):
        return None, None
    return None, f"the viewer ends with status {done.returncode} on {path.name}:\n{shown[-1500:]}"


def plot_file_fault(program, path, time_limit):
    return read_plot_file(program, path, time_limit)[1]


def settings_fault(sandbox, complete):
    """A settings file that is neither absent nor one that was written whole."""
    if sandbox.settings.exists() and sandbox.settings.read_text() not in complete:
        return f"settings file left half written:\n{sandbox.settings.read_text()!r}"
    return None


def references(program, root, time_limit):
    """The answers of every script after an uninterrupted writer; every whole version of each
    file that the writer leaves (its own mesh and the one it saved give answers that agree to
    the digits that the files keep); the settings file."""
    sandbox = Sandbox(root, program, time_limit)
    answers, shown_all, files = {}, "", {}
    for name in ["writer", "writer", "restarter", "importer"]:  # the second writer loads the mesh
        status, shown, values = sandbox.run(name)
        if status != 0 or not values:
            sys.exit(f"the uninterrupted {name} fails (status {status}):\n{shown[-3000:]}")
        if name in answers and answers[name] != values:
            sys.exit(f"writer gives {values} from its saved mesh, {answers[name]} without it")
        answers[name] = values
        shown_all += shown
        for path in (sandbox.folder / "writer_output").iterdir():
            if path.is_file():
                files.setdefault(path.name, set()).add(path.read_bytes())
    if "Mesh Import Complete" not in shown_all:
        sys.exit("the second writer does not load the initial mesh of the first")
    return answers, files, sandbox.settings.read_text()


def read_back(sandbox, answers, settings):
    """Runs the readers in order; the faults they show."""
    faults = []
    for name in READERS:
        status, shown, values = sandbox.run(name)
        if fault := verdict(name, status, shown, values, answers[name]):
            faults.append(fault)
        if fault := settings_fault(sandbox, settings):
            faults.append(fault)
    return faults


# ----------------------------------------------------------------------------- kills

# Written as the run goes, never read by another run.
STREAMED = re.compile(r".*(_log\.txt|_debug\.txt|\.pg7)")


def torn_files(folder, files):
    """Files that the run reads or writes whole, found under their names but not whole."""
    return [f"{path.name} is left torn ({path.stat().st_size} bytes)"
            for path in sorted(folder.glob("*"))
            if path.name in files and not STREAMED.fullmatch(path.name)
            and path.read_bytes() not in files[path.name]]


DRAFT = re.compile(r".+\.part\d+@.*")


def host_mark():
    """What follows the process number in the drafts of this machine."""
    return "@" + re.sub(r"[^A-Za-z0-9.-]", "_", socket.gethostname())


def drafts_left(sandbox):
    """The drafts found beside the writer's files and the settings."""
    return sorted(path.name for folder in (sandbox.folder / "writer_output", sandbox.settings.parent)
                  if folder.is_dir() for path in folder.iterdir() if DRAFT.fullmatch(path.name))


def ended_process():
    """The number of a process that has ended."""
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


def stale_draft_trial(options, files, workroot):
    """Drafts that killed runs left beside every file the writer writes are removed by the next
    write of that file; drafts of files it does not write, of a process still running, and files
    that only look like drafts stay. The faults found."""
    sandbox = Sandbox(workroot / "stale_drafts", options.program, options.time_limit)
    output = sandbox.folder / "writer_output"
    output.mkdir()
    sandbox.settings.parent.mkdir(parents=True)
    dead = ended_process()
    targets = [output / name for name in files if not STREAMED.fullmatch(name)]
    targets.append(sandbox.settings)
    here = host_mark()
    stale = [path.with_name(f"{path.name}.part{dead}{here}") for path in targets]
    # A draft of another machine sharing the folder may be live whatever its number says here.
    kept = [output / f"unrelated.xfr.part{dead}{here}",
            output / f"field_5.xfr.part{os.getpid()}{here}", output / "field_5.xfr.partial",
            output / f"field_5.xfr.part{dead}x{here}", output / f"field_5.xfr.part{dead}@elsewhere",
            output / f"field_5.xfr.part{dead}"]
    for path in stale + kept:
        path.write_text("half written\n")
    status, shown, _ = sandbox.run("writer")
    faults = [] if status == 0 else [f"the writer fails beside stale drafts:\n{shown[-2000:]}"]
    faults += [f"{path.name} is not removed" for path in stale if path.exists()]
    faults += [f"{path.name} is removed, though no stale draft of a written file" for path in kept
               if not path.exists()]
    print(f"{'FAIL' if faults else 'ok  '} {len(stale)} stale drafts beside the written files,",
          f"{len(kept)} other files", *("\n  " + f for f in faults), flush=True)
    if not faults and not options.keep:
        shutil.rmtree(sandbox.folder)
    return faults


def kill_moments(options, duration):
    """(trial, moment) for each kill: one moment at random in each of equal slots of the run."""
    spread = random.Random(options.seed)
    return [(trial, duration * (trial + spread.random()) / options.kills)
            for trial in range(options.kills)]


def kill_trials(options, answers, files, settings, workroot):
    """Kills the writer at moments spread over an uninterrupted run; the faults found."""
    sandbox = Sandbox(workroot / "timing", options.program, options.time_limit)
    began = time.monotonic()
    sandbox.run("writer")
    duration = time.monotonic() - began
    print(f"an uninterrupted writer takes {duration:.2f} s", flush=True)

    faults = []
    for trial, moment in kill_moments(options, duration):
        folder = workroot / f"kill{trial}"
        sandbox = Sandbox(folder, options.program, options.time_limit)
        if trial % 2:  # half of the trials find the files of an earlier complete run in place
            sandbox.run("writer")
        process = sandbox.start("writer")
        time.sleep(moment)
        process.send_signal(signal.SIGKILL)
        process.communicate()
        left = sorted(p.name for p in (folder / "writer_output").glob("*") if p.is_file())
        left = [name for name in left if not re.fullmatch(r"(field|result)_\d\.\w+", name)] + \
            [f"{sum(1 for name in left if re.match('(field|result)_', name))} exports"]
        found = torn_files(folder / "writer_output", files)
        if fault := plot_file_fault(options.program, folder / "writer_output" / "writer.pg7",
                                    options.time_limit):
            found.append(fault)
        found += read_back(sandbox, answers, settings)
        # The readers end with a complete writer, which replaces every file the killed one began.
        found += [f"draft {name} is left after the next complete run"
                  for name in drafts_left(sandbox)]
        print(f"{'FAIL' if found else 'ok  '} kill at {moment:.3f} s, left {' '.join(left)}",
              *("\n  " + f for f in found), flush=True)
        faults += found
        if not found and not options.keep:
            shutil.rmtree(folder)
    return faults


# ----------------------------------------------------------------------------- the window program

# Every chapter that the window program keeps in the settings, with a full ring of recent files.
WINDOW_SETTINGS = ("[CONSOLIDATE_OUTPUT] 0\n[EDITFONT] 12 400 1 \"Mono Sans\"\n[EDITCOLORS]\n"
                   "  0 0 0\n  10 20 30\n  255 0 255\n  1 2 3\n[THREADS] 1\n"
                   "[REMEMBERWINDOW] 1\n[WINDOW] 10 20 640 480\n[DIR] \"/tmp/some folder\"\n"
                   "[AUTOLOADMESH] 0\n[AUTOTRANSFER] 0\n[RECENTFILES] 20\n"
                   + "".join(f'"/home/u/job{k}.pde"\n' for k in range(20)))


class WindowSandbox(Sandbox):
    """A sandbox whose runs are the window program's, unattended on a display."""

    display = None

    def command(self, name):
        return [str(Path(self.program).with_name("quorvex-gui")), "-S", "-T1", f"{name}.pde"]

    def environment(self):
        return dict(super().environment(), DISPLAY=self.display)

    def place_settings(self, text):
        self.settings.parent.mkdir(parents=True, exist_ok=True)
        self.settings.write_text(text)


def window_run_fault(sandbox, answers, complete):
    """Runs the writer in the window program from the settings in place; what is wrong."""
    status, shown, values = sandbox.run("writer")
    found = [fault] if (fault := verdict("window writer", status, shown, values,
                                         answers["writer"])) else []
    if "Corrupt" in shown:
        found.append("the window program finds the settings corrupt")
    if fault := settings_fault(sandbox, complete):
        found.append(fault)
    found += [f"draft {name} is left after a complete window run" for name in drafts_left(sandbox)]
    return found


def fill_disk(folder):
    """Writes a file into the folder until its file system is full."""
    with open(folder / "filler", "wb", buffering=0) as filler:
        try:
            while True:
                filler.write(b"\0" * 4096)
        except OSError:
            pass


def unwritable_window_settings(options, answers, workroot):
    """The window program with its settings folder read-only, and on a full disk: the run answers
    as ever (or fails with status 1 and a message), says once which settings file it could not
    write and why, and leaves the old settings whole beside no draft. The faults found."""
    faults = []
    for case in ("read-only", "full"):
        home = workroot / f"window_{case}_home"
        mounted = mounted_tmpfs(home, "64k")
        if not mounted and (case == "full" or os.geteuid() == 0):
            print(f"skip window settings on a {case} disk (no tmpfs may be mounted here)",
                  flush=True)
            continue
        sandbox = WindowSandbox(workroot / f"window_{case}", options.program, options.time_limit,
                                home)
        try:
            sandbox.place_settings(WINDOW_SETTINGS)
            if case == "full":
                fill_disk(home)
            elif mounted:
                subprocess.run(["mount", "-o", "remount,ro", str(home)], check=True)
            else:
                sandbox.settings.parent.chmod(0o555)
            status, shown, values = sandbox.run("writer")
            found = [fault] if (fault := verdict("window writer", status, shown, values,
                                                 answers["writer"])) else []
            if f"Create failed: {sandbox.settings}" not in sandbox.terminal:
                found.append("the window program does not say that its settings are not written")
            told = sandbox.terminal.count("Create failed")
            if told > 1:
                found.append(f"the unwritten settings are reported {told} times, not once")
            why = ("No space left on device" if case == "full" else
                   "Read-only file system" if mounted else "Permission denied")
            if told and why not in sandbox.terminal:
                found.append(f"the report does not say why ({why})")
            if sandbox.settings.read_text() != WINDOW_SETTINGS:
                found.append("the old settings are not kept")
            found += [f"draft {name} is left" for name in drafts_left(sandbox)]
            said = next((line for line in sandbox.terminal.splitlines() if "Create" in line), "")
            print(f"{'FAIL' if found else 'ok  '} window settings on a {case} disk: status "
                  f"{status}, {said}", *("\n  " + f for f in found), flush=True)
            faults += [f"window settings on a {case} disk: {f}" for f in found]
        finally:
            if mounted:
                unmount(home)
            elif case == "read-only":
                sandbox.settings.parent.chmod(0o755)
    return faults


DRAWING = Path(__file__).resolve().parent.parent / "tests/engine/exchange/data/plate.dxf"


def killed_drawing_conversion(options, workroot):
    """The window program, with its window (-Q, -X), converts a drawing to a script and waits for
    its user to answer a question meanwhile; killed there, it leaves the script's draft. The next
    conversion must remove the draft and write the script whole. The faults found."""
    gui = str(Path(options.program).with_name("quorvex-gui"))
    reference = WindowSandbox(workroot / "drawing_reference", options.program, options.time_limit)
    shutil.copy(DRAWING, reference.folder)
    subprocess.run([gui, "-S", DRAWING.name], cwd=reference.folder, env=reference.environment(),
                   stdin=subprocess.DEVNULL, capture_output=True, timeout=options.time_limit)
    script = DRAWING.with_suffix(".pde").name
    converted = (reference.folder / script).read_text() if (reference.folder / script).exists() \
        else None
    if converted is None:
        print("FAIL the window program does not convert the drawing", flush=True)
        return ["the window program does not convert the drawing"]
    faults = []
    for switch in ("-Q", "-X"):
        sandbox = WindowSandbox(workroot / f"drawing{switch}", options.program, options.time_limit)
        shutil.copy(DRAWING, sandbox.folder)
        process = subprocess.Popen([gui, switch, DRAWING.name], cwd=sandbox.folder,
                                   env=sandbox.environment(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + options.time_limit
        # A program that ends before it begins the script is not waited for to the limit.
        while (time.monotonic() < end and process.poll() is None
               and not list(sandbox.folder.glob(f"{script}.part*"))):
            time.sleep(0.1)
        left = [path.name for path in sandbox.folder.glob(f"{script}.part*")]
        process.send_signal(signal.SIGKILL)
        process.wait()
        status = subprocess.run([gui, "-S", DRAWING.name], cwd=sandbox.folder,
                                env=sandbox.environment(), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=options.time_limit).returncode
        found = [] if status == 0 else [f"the next conversion ends with status {status}"]
        found += [f"draft {path.name} is left after the next conversion"
                  for path in sandbox.folder.glob(f"{script}.part*")]
        written = (sandbox.folder / script).read_text() if (sandbox.folder / script).exists() \
            else ""
        if written != converted:
            found.append("the next conversion does not write the script whole")
        print(f"{'FAIL' if found else 'ok  '} drawing conversion under {switch} killed with its "
              f"script begun, leaving {' '.join(left) or 'no draft'}", *("\n  " + f for f in found),
              flush=True)
        faults += [f"drawing conversion killed under {switch}: {f}" for f in found]
        if not found and not options.keep:
            shutil.rmtree(sandbox.folder)
    return faults


def window_trials(options, answers, workroot):
    """Kills the window program at moments spread over its run, then cuts its settings file; the
    faults found and whether the checks ran."""
    gui = Path(options.program).with_name("quorvex-gui")
    if not gui.exists() or not shutil.which("Xvfb"):
        print("skip window: no quorvex-gui beside the program, or no Xvfb", flush=True)
        return [], False
    server, display = start_display("-noreset")
    if server is None:
        print("skip window: no virtual display could be started", flush=True)
        return [], False
    WindowSandbox.display = display
    try:
        reference = WindowSandbox(workroot / "window_reference", options.program,
                                  options.time_limit)
        reference.place_settings(WINDOW_SETTINGS)
        began = time.monotonic()
        status, shown, values = reference.run("writer")
        duration = time.monotonic() - began
        if fault := verdict("window writer", status, shown, values, answers["writer"]):
            print(f"FAIL the uninterrupted window program: {fault}", flush=True)
            return [fault], True
        # The settings as placed, as a run writes them at its start (the console program's
        # run writes the same), and as a whole window run leaves them, with its script at the
        # head of the recent files: in the reference's folder, to be moved to each trial's.
        whole = [WINDOW_SETTINGS, reference.settings.read_text()]
        console = Sandbox(workroot / "window_console", options.program, options.time_limit)
        WindowSandbox.place_settings(console, WINDOW_SETTINGS)
        console.run("writer")
        whole.append(console.settings.read_text())

        def complete(sandbox):
            return {text.replace(str(reference.folder), str(sandbox.folder)) for text in whole}
        print(f"an uninterrupted window run takes {duration:.2f} s", flush=True)

        faults = []
        for trial, moment in kill_moments(options, duration):
            folder = workroot / f"window_kill{trial}"
            sandbox = WindowSandbox(folder, options.program, options.time_limit)
            sandbox.place_settings(WINDOW_SETTINGS)
            process = sandbox.start("writer")
            time.sleep(moment)
            process.send_signal(signal.SIGKILL)
            process.communicate()
            found = [fault] if (fault := settings_fault(sandbox, complete(sandbox))) else []
            found += window_run_fault(sandbox, answers, complete(sandbox))
            print(f"{'FAIL' if found else 'ok  '} window killed at {moment:.3f} s",
                  *("\n  " + f for f in found), flush=True)
            faults += found
            if not found and not options.keep:
                shutil.rmtree(folder)

        # A cut settings file is read, or discarded with a message; the run goes on either way,
        # and writes settings that the next run reads whole.
        data = reference.settings.read_text()
        for length in cut_lengths(len(data), options.cuts):
            folder = workroot / f"window_cut{length}"
            sandbox = WindowSandbox(folder, options.program, options.time_limit)
            sandbox.place_settings(data[:length])
            status, shown, values = sandbox.run("writer")
            found = [fault] if (fault := verdict("window writer", status, shown, values,
                                                 answers["writer"])) else []
            written = sandbox.settings.read_text() if sandbox.settings.exists() else ""
            found += window_run_fault(sandbox, answers, complete(sandbox) | {written})
            print(f"{'FAIL' if found else 'ok  '} window settings cut to {length} of "
                  f"{len(data)} bytes", *("\n  " + f for f in found), flush=True)
            faults += [f"window settings cut to {length}: {f}" for f in found]
            if not found and not options.keep:
                shutil.rmtree(folder)
        faults += killed_drawing_conversion(options, workroot)
        return faults + unwritable_window_settings(options, answers, workroot), True
    finally:
        server.terminate()
        server.wait()


# ----------------------------------------------------------------------------- cuts

def cut_lengths(size, count):
    """Lengths from empty to one byte short, including the ends of the last lines."""
    lengths = {0, 1, size // 2, max(size - 1, 0), max(size - 2, 0), max(size - 12, 0)}
    lengths |= {size * k // count for k in range(1, count)}
    return sorted(length for length in lengths if length < size)


def cut_trials(options, answers, files, settings, workroot):
    """Cuts each written file at chosen lengths and runs the readers on it; the faults found."""
    faults = []
    # A table may hold fewer values than its grid (the rest are 0), so a cut table reads: the
    # writer must never leave one, which the kills check. Each file goes to the script that
    # reads it; any run reads the settings, and the viewer the plot file.
    cases = [(name, min(files[name]), reader)
             for name, reader in (("writer_restart.xfr", "restarter"),
                                  ("writer_initialmesh.xfr", "writer"),
                                  ("field_5.xfr", "importer"))]
    cases.append(("quorvex7.ini", settings.encode(), "restarter"))
    cases.append(("writer.pg7", min(files["writer.pg7"]), "viewer"))
    for name, data, reader in cases:
        read_before = None  # the groups read at the last shorter cut of a plot file
        whole_groups = None
        if reader == "viewer":
            whole = workroot / f"whole_{name}"
            whole.write_bytes(data)
            whole_groups, fault = read_plot_file(options.program, whole, options.time_limit)
            if fault or not whole_groups:
                return faults + [f"the whole {name} is not read: {fault}"]
        for length in cut_lengths(len(data), options.cuts):
            folder = workroot / f"cut_{name}_{length}"
            sandbox = Sandbox(folder, options.program, options.time_limit)
            output = folder / "writer_output"
            output.mkdir()
            for other, versions in files.items():
                (output / other).write_bytes(min(versions))
            target = sandbox.settings if name == "quorvex7.ini" else output / name
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(data[:length])
            if reader == "viewer":
                # A longer cut keeps every group that a shorter one kept; once the header is
                # whole, the file is read, never refused.
                groups, fault = read_plot_file(options.program, target, options.time_limit)
                # Half the file is well past its header; one byte short cuts the last group.
                if not fault and groups is None and 2 * length >= len(data):
                    fault = "refused, though its header is whole"
                elif not fault and length == len(data) - 1 and groups != whole_groups - 1:
                    fault = f"{groups} groups read, where the groups before the last are " \
                            f"{whole_groups - 1}"
                elif not fault and groups is None and read_before is not None:
                    fault = f"refused, though a shorter cut gave {read_before} groups"
                elif not fault and groups is not None and groups < (read_before or 0):
                    fault = f"{groups} groups, though a shorter cut gave {read_before}"
                read_before = groups if groups is not None else read_before
            else:
                status, shown, values = sandbox.run(reader)
                fault = verdict(reader, status, shown, values, answers[reader])
            found = [fault] if fault else []
            print(f"{'FAIL' if found else 'ok  '} {name} cut to {length} of {len(data)} bytes",
                  *("\n  " + f for f in found), flush=True)
            faults += [f"{name} cut to {length}: {fault}" for fault in found]
            if not found and not options.keep:
                shutil.rmtree(folder)
    return faults


# ----------------------------------------------------------------------------- disks

def mounted_tmpfs(folder, size):
    """Mounts a small tmpfs on the folder; False when this machine does not allow it."""
    folder.mkdir(parents=True, exist_ok=True)
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(folder)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return done.returncode == 0


def unmount(folder):
    subprocess.run(["umount", str(folder)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def file_size_limit(limit):
    """For the child: writes past `limit` bytes fail with EFBIG, as on a full disk."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


# A message names one of the writer's files or its folder.
NAMED = re.compile(r"(writer|tabler|vtker)_|field_|_output")


def disk_verdict(case, status, shown):
    """What is wrong with a run that could not write its files; None when nothing."""
    if status == 1 and not CRASH.search(shown) and MESSAGE.search(shown) and NAMED.search(shown):
        return None
    return f"{case}: status {status} instead of 1 with a message naming the file:\n{shown[-2000:]}"


def unprivileged(program):
    """A command prefix under which permissions hold: none when this process is not root, else
    one that runs as nobody; None when nobody may not run the program."""
    if os.geteuid() != 0:
        return []
    user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
    try:
        done = subprocess.run(user + ["test", "-x", program], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    except OSError:
        return None
    return user if done.returncode == 0 else None


def protection_cases(options, workroot):
    """A script folder that may not be written, and files in it that are protected from writing:
    (case, status, terminal) for each, and what could not be tried."""
    user = unprivileged(options.program)
    if user is None:
        return [], ["folders and files without write permission (nobody may not run the program)"]
    root = workroot / "protected"
    home = root / "home"
    home.mkdir(parents=True)
    for path in (workroot, root, home):
        path.chmod(0o777 if path == home else 0o755)

    def sandbox(name):
        box = Sandbox(root / name, options.program, options.time_limit, home)
        box.user = user
        box.folder.chmod(0o777)
        return box

    cases = []
    locked = sandbox("locked")
    locked.folder.chmod(0o555)
    status, _, _ = locked.run("writer")
    cases.append(("folder without write permission", status, locked.terminal))
    locked.folder.chmod(0o755)

    kept = sandbox("kept")
    kept.run("writer")
    output = kept.folder / "writer_output"
    protected = [output / "field_1.tbl", output / "writer_restart.xfr"]
    before = [path.read_bytes() for path in protected]
    for path in protected:
        path.chmod(0o444)
    status, _, _ = kept.run("writer")
    shown = kept.terminal
    changed = [path.name for path, old in zip(protected, before)
               if path.read_bytes() != old or path.stat().st_mode & 0o222]
    if changed:
        shown += "\nprotected files replaced: " + " ".join(changed)
        status = f"{status} (protection lost)"
    cases.append(("files protected from writing", status, shown))
    return cases, []


def disk_trials(options, workroot):
    """The writer on a full disk and in a read-only folder; the faults found and the cases run."""
    home = workroot / "disk_home"  # writable, so that only the script's folder fails
    cases, skipped = [], []

    def run_in(folder, script="writer", limits=None, lock=False):
        sandbox = Sandbox(folder, options.program, options.time_limit, home)
        if lock:
            subprocess.run(["mount", "-o", "remount,ro", str(folder)], check=True)
        status, _, _ = sandbox.run(script, limits)
        return status, sandbox.terminal  # the message must reach the user, not only the log

    # The disk fills at the initial mesh, the first transfer export, part way through the plot
    # times, and at the restart file when the run is done.
    for size in ("48k", "200k", "1000k", "2000k"):
        full = workroot / f"full{size}"
        if not mounted_tmpfs(full, size):
            skipped.append("full disk (no tmpfs may be mounted here)")
            break
        try:
            cases.append((f"disk full at {size}", *run_in(full)))
        finally:
            unmount(full)
    for script, limit in (("writer", 0), ("writer", 60000), ("tabler", 150000),
                          ("vtker", 150000)):
        cases.append((f"{script} with files limited to {limit} bytes",
                      *run_in(workroot / f"{script}{limit}", script, file_size_limit(limit))))
    locked = workroot / "locked"
    if mounted_tmpfs(locked, "1m"):
        try:
            cases.append(("read-only folder", *run_in(locked, lock=True)))
        finally:
            unmount(locked)
    else:
        skipped.append("read-only folder (no tmpfs may be mounted here)")
    protected, not_tried = protection_cases(options, workroot)
    cases += protected
    skipped += not_tried

    faults = []
    for case, status, shown in cases:
        fault = disk_verdict(case, status, shown)
        said = next((line for line in shown.splitlines() if MESSAGE.search(line)), "")
        print(f"{'FAIL' if fault else 'ok  '} {case}: {said}",
              *(("\n  " + fault,) if fault else ()), flush=True)
        faults += [fault] if fault else []
    for skip in skipped:
        print(f"skip {skip}", flush=True)
    return faults, len(cases)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", type=os.path.abspath, help="the quorvex-batch to run")
    parser.add_argument("checks", nargs="+", choices=["kill", "cuts", "window", "disk"])
    parser.add_argument("--kills", type=int, default=20, help="moments at which to kill")
    parser.add_argument("--seed", type=int, default=1, help="where in its slot each kill falls")
    parser.add_argument("--cuts", type=int, default=4, help="cuts spread over each file")
    parser.add_argument("--time-limit", type=float, default=120, help="seconds for each run")
    parser.add_argument("--keep", type=Path, help="keep the folders of faulty trials here")
    parser.add_argument("--solid", action="store_true",
                        help="run the scripts on a block extruded from their square")
    options = parser.parse_args()
    if options.solid:
        SCRIPTS.update((name, solid(text)) for name, text in SCRIPTS.items())

    with tempfile.TemporaryDirectory(prefix="quorvex-interrupted-") as temporary:
        workroot = options.keep or Path(temporary)
        workroot.mkdir(parents=True, exist_ok=True)
        faults, ran = [], 0
        if {"kill", "cuts", "window"} & set(options.checks):
            answers, files, settings = references(options.program, workroot / "reference",
                                                  options.time_limit)
            if "kill" in options.checks:
                faults += stale_draft_trial(options, files, workroot)
                faults += kill_trials(options, answers, files, settings, workroot)
                ran += 1
            if "cuts" in options.checks:
                faults += cut_trials(options, answers, files, settings, workroot)
                ran += 1
            if "window" in options.checks:
                found, window_ran = window_trials(options, answers, workroot)
                faults += found
                ran += window_ran
        if "disk" in options.checks:
            found, disk_ran = disk_trials(options, workroot)
            faults += found
            ran += disk_ran
    print(f"{len(faults)} faults")
    return 1 if faults else (0 if ran else SKIPPED)


if __name__ == "__main__":
    sys.exit(main())

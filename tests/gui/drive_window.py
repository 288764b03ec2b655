#!/usr/bin/env python3
"""Drives quorvex-gui in a virtual X server as a user would, and compares what it writes with the
console program. Exits 77 (skipped) when no virtual X server is installed."""
import os
import shutil
import subprocess
import sys
import tempfile
import struct
import time
import zlib
from pathlib import Path

GUI, BATCH = sys.argv[1], sys.argv[2]
SOURCE = Path(__file__).resolve().parents[2]
SCRIPT = SOURCE / "examples" / "steady" / "poisson_square.pde"
EXAMPLES = SOURCE / "examples"

# A forced heat problem that runs for some seconds, and one that would run for minutes.
FORCED = """TITLE 'Forced square'
COORDINATES cartesian2
SELECT regrid = off  ngrid = 12  errlim = 1e-6
VARIABLES u (threshold = 0.01)
INITIAL VALUES u = 0
EQUATIONS
  u: div(grad(u)) + sin(50*t) = dt(u)
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO END_TIME
PLOTS
  FOR t = END_TIME
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5) AS 'centre'
END
"""
SHOTS = os.environ.get("QUORVEX_SHOTS")  # a folder for screenshots, when set
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


FRAMES = Path(tempfile.mkdtemp(prefix="quorvex-fb-"))


def start_display():
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("skipped: Xvfb or xdotool is not installed")
        sys.exit(77)
    # The server picks a free display itself, so that parallel tests never share one.
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-fbdir", str(FRAMES), "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if number.strip() and server.poll() is None:
        return server, ":" + number.decode().strip()
    print("skipped: no X display could be started")
    sys.exit(77)


def results(folder):
    """Every exported value, by the file's name."""
    found = {}
    for path in sorted(Path(folder).rglob("result*.txt")):
        found[path.name] = [line for line in path.read_text(errors="replace").splitlines()
                            if line and not line.startswith(("Quorvex", "Date", "Time"))]
    return found


def xdo(env, *arguments):
    return subprocess.run(["xdotool", *arguments], env=env, capture_output=True, text=True,
                          timeout=30).stdout.strip()


def wait_window(env, name, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        found = xdo(env, "search", "--onlyvisible", "--name", name)
        if found:
            return found.split()[0]
        time.sleep(0.3)
    return None


def key(env, window, *keys):
    """Activates the window once: a second activation would close an open menu."""
    xdo(env, "windowactivate", "--sync", window)
    time.sleep(0.2)
    xdo(env, "key", "--clearmodifiers", "--delay", "250", *keys)
    time.sleep(0.3)


def screen(left=0, top=0, right=None, bottom=None):
    """The virtual screen, which the server keeps as an XWD file, as rows of RGB bytes."""
    data = (FRAMES / "Xvfb_screen0").read_bytes()
    head = struct.unpack(">25I", data[:100])
    header_size, width, height, byte_order = head[0], head[4], head[5], head[7]
    bits, line_bytes, colours = head[11], head[12], head[19]
    if bits != 32:
        return []
    start = header_size + 12 * colours
    rows = []
    for y in range(top, min(height, bottom or height)):
        row = data[start + y * line_bytes:start + y * line_bytes + 4 * width]
        pixels = bytearray()
        for x in range(4 * left, 4 * min(width, right or width), 4):
            b, g, r = (row[x], row[x + 1], row[x + 2]) if byte_order == 0 else \
                (row[x + 3], row[x + 2], row[x + 1])
            pixels += bytes((r, g, b))
        rows.append(bytes(pixels))
    return rows


def shot(env, name):
    """Writes the virtual screen as a PNG."""
    if not SHOTS:
        return
    rows = [b"\0" + row for row in screen()]
    if not rows:
        return
    width, height = (len(rows[0]) - 1) // 3, len(rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0,
                                                               0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
    Path(SHOTS).mkdir(parents=True, exist_ok=True)
    (Path(SHOTS) / f"{name}.png").write_bytes(png)


def gtk_noise(text, env=None):
    """Toolkit warnings on the terminal and, once the program has set its handler, in its log."""
    if env is not None:
        log = Path(env["HOME"]) / "Quorvex7user" / "Quorvex7_debug.txt"
        if log.exists():
            text += log.read_text(errors="replace")
    return [line for line in text.splitlines() if "Gtk-" in line or "GLib-" in line
            or "GLib error" in line or "assert" in line.lower()]


class Session:
    """One run of the window program on a script, with its output kept."""

    def __init__(self, env, work, *arguments):
        self.env = env
        self.log = open(work / f"session-{time.monotonic_ns()}.log", "w+")
        self.process = subprocess.Popen([GUI, *arguments], env=env, stdout=self.log,
                                        stderr=self.log)
        self.window = wait_window(env, "Quorvex7")
        time.sleep(1.0)

    def key(self, *keys, window=None):
        key(self.env, window or self.window, *keys)

    def answer(self, box):
        """Presses Return in a box until it has gone: without a window manager a key may reach
        the box before it has the focus."""
        for _ in range(5):
            self.key("Return", window=box)
            time.sleep(0.5)
            if box not in xdo(self.env, "search", "--onlyvisible", "--name", ".").split():
                return

    def output(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def exit(self, what):
        if self.window:
            self.key("alt+f", "x")
        try:
            status = self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            status = None
        check(status == 0, f"{what}: the program exits with status 0 (got {status})")
        noise = gtk_noise(self.output(), self.env)
        check(not noise, f"{what}: no toolkit warning: " + " | ".join(noise))


def wait_results(folder, seconds):
    end = time.time() + seconds
    while time.time() < end and not results(folder):
        time.sleep(0.3)
    return results(folder)


def console_results(env, folder, script):
    subprocess.run([BATCH, "-NI", str(folder / script)], env=env, timeout=300,
                   capture_output=True)
    found = results(folder)
    for path in Path(folder).rglob("result*.txt"):
        path.unlink()
    return found


def stop_and_pause(env, work):
    folder = work / "stop"
    folder.mkdir()
    (folder / "mid.pde").write_text(FORCED.replace("END_TIME", "0.2"))
    (folder / "long.pde").write_text(FORCED.replace("END_TIME", "2"))
    expected = console_results(env, folder, "mid.pde")
    check(bool(expected), "the console program solves the forced problem")

    # Pause, then Continue: the run ends as if it had not been paused.
    session = Session(env, work, "-NI", str(folder / "mid.pde"))
    session.key("ctrl+r")
    time.sleep(1.5)
    # Stop Now!, Stop Solver, Finish Iteration, Finish Timestep: a time-dependent run has no
    # grid, stage or mode items to finish.
    session.key("alt+s", *["Down"] * 4, "Return")
    pause = wait_window(env, "^Pause$", 10)
    check(pause is not None, "Pause asks whether to go on")
    if pause:
        shot(env, "pause-question")
        session.answer(pause)
    check(wait_results(folder, 60) == expected, "a paused run that goes on writes the same values")
    session.exit("pause")

    # Stop Now! ends a run of minutes at once.
    session = Session(env, work, "-NI", str(folder / "long.pde"))
    session.key("ctrl+r")
    time.sleep(2.0)
    session.key("alt+s", "Return")
    halt = wait_window(env, "^Interrupt$", 10)
    check(halt is not None, "Stop Now! asks before halting")
    if halt:
        shot(env, "halt-question")
        session.answer(halt)
    stopped = None
    end = time.time() + 30
    while time.time() < end and not stopped:
        # The job says that it stopped, in a box of the same title as the question.
        found = xdo(env, "search", "--onlyvisible", "--name", "^Interrupt$").split()
        stopped = next((w for w in found if w != halt), None)
        time.sleep(0.3)
    if stopped is None:
        shot(env, "not-stopped")
    check(stopped is not None, "Stop Now! ends the long run")
    # Closing the page while its job waits in that box answers the box, and asks nothing more
    # than whether to interrupt.
    session.key("ctrl+w")
    asked = wait_window(env, "^Quorvex$", 5)
    check(asked is not None, "closing a job that waits in a box asks whether to interrupt it")
    if asked:
        shot(env, "close-while-waiting")
        session.answer(asked)
    session.exit("stop")


def side_panel_pixels():
    """Counts, in the side panel's column, the pixels of dark text and of the cells' and errors'
    red trace, and returns them with the status lines' rows."""
    rows = screen(40, 60, 240, 1000)
    text = red = 0
    for y, row in enumerate(rows):
        for x in range(0, len(row), 3):
            r, g, b = row[x], row[x + 1], row[x + 2]
            text += r < 80 and g < 80 and b < 80
            red += r > 150 and g < 120 and b < 120 and r - g > 100
    return text, red, b"".join(rows[:250])


def status_panel(env, work):
    """The side panel shows status lines and status plots while a steady, a time-dependent and an
    eigenvalue problem run, and keeps them when the run is done."""
    folder = work / "status"
    folder.mkdir()
    shutil.copy(SCRIPT, folder / "steady.pde")
    shutil.copy(EXAMPLES / "eigen" / "drum.pde", folder / "eigen.pde")
    (folder / "time.pde").write_text(FORCED.replace("END_TIME", "0.2"))
    for name in ("steady", "time", "eigen"):
        for path in folder.rglob("result*.txt"):
            path.unlink()
        session = Session(env, work, "-NI", str(folder / f"{name}.pde"))
        session.key("ctrl+r")
        if name == "time":
            time.sleep(3.0)
            shot(env, "status-time-running")
            first = side_panel_pixels()
            time.sleep(1.5)
            second = side_panel_pixels()
            check(first[2] != second[2], "the status lines change while a time-dependent run goes on")
            check(first[1] > 30, f"status plots are drawn during the run ({first[1]} red pixels)")
        check(bool(wait_results(folder, 120)), f"the {name} run ends")
        time.sleep(1.0)
        shot(env, f"status-{name}-done")
        text, red, _ = side_panel_pixels()
        check(text > 1500, f"{name}: the status lines stay when the run is done ({text} pixels)")
        check(red > 30, f"{name}: the status plots stay when the run is done ({red} red pixels)")
        session.exit(f"status {name}")


def parse_error_in_include(env, work):
    folder = work / "include"
    folder.mkdir()
    text = SCRIPT.read_text().replace("EQUATIONS", '#INCLUDE "extra.inc"\nEQUATIONS')
    (folder / "main.pde").write_text(text)
    (folder / "extra.inc").write_text("{ included }\n  k = 1 +* 2\n")
    session = Session(env, work, "-NI", str(folder / "main.pde"))
    session.key("ctrl+r")
    box = wait_window(env, "^Error$", 30)
    check(box is not None, "a parse error in an included file is shown")
    if box:
        time.sleep(0.5)
        shot(env, "include-error")
        session.answer(box)
        time.sleep(0.5)
        shot(env, "include-selected")
    session.exit("parse error")


def batch_list(env, work):
    folder = work / "batch"
    folder.mkdir()
    for name in ("batch_list.pde", "field_write.pde", "restart_first.pde"):
        shutil.copy(EXAMPLES / "exchange" / name, folder / name)
    subprocess.run([BATCH, "-NI", str(folder / "batch_list.pde")], env=env, timeout=300,
                   capture_output=True)
    expected = {str(p.relative_to(folder)): p.read_text().splitlines()[5:]
                for p in folder.rglob("*.txt") if "_output" in str(p) and "result" in p.name}
    for path in folder.rglob("*_output"):
        shutil.rmtree(path)
    run = subprocess.run([GUI, "-S", "-NI", str(folder / "batch_list.pde")], env=env, timeout=300,
                         capture_output=True, text=True, errors="replace")
    got = {str(p.relative_to(folder)): p.read_text().splitlines()[5:]
           for p in folder.rglob("*.txt") if "_output" in str(p) and "result" in p.name}
    check(run.returncode == 0 and bool(expected) and got == expected,
          f"-S runs a BATCH list to its end with the console's values ({len(got)} files)")


def recent_files(env, work):
    folder = work / "recent"
    folder.mkdir()
    home = dict(env, HOME=str(work / "recent-home"))
    (work / "recent-home").mkdir()
    for k in range(1, 22):
        (folder / f"file{k}.pde").write_text(SCRIPT.read_text())
        session = Session(home, work, str(folder / f"file{k}.pde"))
        session.exit(f"recent {k}") if k in (1, 21) else session.exit("recent")
    # The oldest file has gone; a file that is opened becomes the newest, the last item.
    listed = [f"file{k}" for k in range(2, 22)]
    for item in (1, 10, 20):
        name = listed.pop(item - 1)
        listed.append(name)
        session = Session(home, work)
        session.key("alt+f", "Down", "Down", "Right", *["Down"] * (item - 1))
        if item == 20:
            shot(home, "recent-menu")
        session.key("Return")
        time.sleep(1.5)
        check(f"START JOB {name}\n" in session.output(),
              f"recent item {item} opens the file it names")
        session.exit("recent item")


def main():
    server, display = start_display()
    work = Path(tempfile.mkdtemp(prefix="quorvex-gui-"))
    env = dict(os.environ, DISPLAY=display, HOME=str(work / "home"))
    (work / "home").mkdir()
    try:
        # The console program's answer.
        console = work / "console"
        console.mkdir()
        shutil.copy(SCRIPT, console / "square.pde")
        subprocess.run([BATCH, "-NI", str(console / "square.pde")], env=env, timeout=300,
                       capture_output=True)
        expected = results(console)
        check(bool(expected), "the console program writes its exports")

        # -S ends by itself with the same values, in a folder with non-ASCII letters.
        silent = work / "Größe ü"
        silent.mkdir()
        shutil.copy(SCRIPT, silent / "square.pde")
        run = subprocess.run([GUI, "-S", "-NI", str(silent / "square.pde")], env=env, timeout=300,
                             capture_output=True, text=True, errors="replace")
        check(run.returncode == 0, f"-S exits by itself with status 0 (got {run.returncode})")
        check(results(silent) == expected, "-S writes the same exported values as the console")
        check(not gtk_noise(run.stderr, env), "no toolkit warning under -S: " + " | ".join(
            gtk_noise(run.stderr, env)))

        # A user opens, edits, saves, runs and closes a script, then exits.
        edited = work / "edit"
        edited.mkdir()
        script = edited / "square.pde"
        shutil.copy(SCRIPT, script)
        log = open(work / "gui.log", "w+")
        gui = subprocess.Popen([GUI, "-NI", str(script)], env=env, stdout=log, stderr=log)
        window = wait_window(env, "Quorvex7")
        check(window is not None, "the main window opens")
        if window:
            time.sleep(1.5)
            shot(env, "opened")
            key(env, window, "ctrl+End")
            xdo(env, "type", "--delay", "20", "\n{ edited }")
            time.sleep(0.5)
            key(env, window, "ctrl+s")
            time.sleep(0.5)
            check(script.read_text().rstrip().endswith("{ edited }"), "Ctrl+S saves the edit")
            check(SCRIPT.read_bytes() + b"\n{ edited }" == script.read_bytes(),
                  "saving keeps every other byte")
            key(env, window, "ctrl+r")
            end = time.time() + 120
            while time.time() < end and not results(edited):
                time.sleep(0.5)
            time.sleep(1.0)
            shot(env, "ran")
            check(results(edited) == expected, "Run writes the same exported values")
            # An edit that is not saved is offered for saving on close.
            key(env, window, "ctrl+e")
            xdo(env, "type", "--delay", "20", "\n{ more }")
            key(env, window, "ctrl+w")
            question = wait_window(env, "^Quorvex$", 10)
            check(question is not None, "closing a changed page asks to save it")
            if question:
                shot(env, "save-question")
                key(env, question, "Return")  # the first button: Yes
                time.sleep(1.0)
                check(script.read_text().rstrip().endswith("{ more }"), "Yes saves on close")
            time.sleep(1.0)
            key(env, window, "alt+f", "x")
        try:
            status = gui.wait(timeout=30)
        except subprocess.TimeoutExpired:
            gui.kill()
            status = None
        check(status == 0, f"the program exits with status 0 after the last page (got {status})")
        log.seek(0)
        noise = gtk_noise(log.read(), env)
        check(not noise, "no toolkit warning in a session: " + " | ".join(noise))
        only = os.environ.get("QUORVEX_ONLY", "")
        for scenario in (stop_and_pause, parse_error_in_include, batch_list, recent_files,
                         status_panel):
            if not only or only in scenario.__name__:
                scenario(env, work)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(FRAMES, ignore_errors=True)


# Key presses race the window manager's focus on a busy machine, so a session that fails is run
# once more from the start; a fault in the program fails both.
for trial in (1, 2):
    failures.clear()
    FRAMES.mkdir(exist_ok=True)
    main()
    if not failures:
        break
    print(f"session {trial}: {len(failures)} failed", flush=True)
if failures:
    sys.exit(1)

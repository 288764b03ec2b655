#!/usr/bin/env python3
"""Drives quorvex-gui in a virtual X server as a user would, and compares what it writes with the
console program. Exits 77 (skipped) when no virtual X server is installed."""
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import struct
import time
import zlib
from pathlib import Path

from file_drop import drop_files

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


def untitled_box(env, seconds=10):
    """A message box of the toolkit, which bears no title here."""
    end = time.time() + seconds
    while time.time() < end:
        for window in xdo(env, "search", "--onlyvisible", "--class", ".").split():
            if not xdo(env, "getwindowname", window):
                return window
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

    def __init__(self, env, work, *arguments, cwd=None, focus=False):
        self.env = env
        self.log = open(work / f"session-{time.monotonic_ns()}.log", "w+")
        self.process = subprocess.Popen([GUI, *arguments], env=env, stdout=self.log,
                                        stderr=self.log, cwd=cwd)
        self.window = wait_window(env, "Quorvex7")
        time.sleep(1.0)
        # Started without a file, the program shows its About box, which may lie under the
        # pointer and so take the keys: `focus` gives them to the main window, as a window
        # manager would.
        if self.window and focus:
            xdo(env, "windowfocus", "--sync", self.window)

    def key(self, *keys, window=None):
        key(self.env, window or self.window, *keys)

    def box_key(self, box, *keys):
        """Keys for a box of the program. Without a window manager a box is not given the focus."""
        xdo(self.env, "windowfocus", "--sync", box)
        time.sleep(0.3)
        xdo(self.env, "key", "--clearmodifiers", "--delay", "200", *keys)
        time.sleep(0.5)

    def type(self, box, text):
        xdo(self.env, "windowfocus", "--sync", box)
        time.sleep(0.3)
        xdo(self.env, "type", "--delay", "30", text)
        time.sleep(0.3)

    def click(self, box, x, y):
        """A click at a place of a box, from its top left corner."""
        geometry = xdo(self.env, "getwindowgeometry", "--shell", box)
        at = dict(line.split("=") for line in geometry.splitlines())
        xdo(self.env, "mousemove", str(int(at["X"]) + x), str(int(at["Y"]) + y), "click", "1")
        time.sleep(0.7)

    def gone(self, box, seconds=10):
        end = time.time() + seconds
        while time.time() < end:
            if box not in xdo(self.env, "search", "--onlyvisible", "--name", ".").split():
                return True
            time.sleep(0.3)
        return False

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
            xdo(self.env, "windowfocus", "--sync", self.window)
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
    # Some seconds long: the window no longer slows the run, and the Pause must find it going.
    (folder / "mid.pde").write_text(FORCED.replace("END_TIME", "0.6"))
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
    # The job says that it stopped, in a box of the same title as the question, wherever in the
    # run the halt reached it: inside a step or between two.
    stopped = None
    end = time.time() + 30
    while time.time() < end and not stopped:
        found = xdo(env, "search", "--onlyvisible", "--name", "^Interrupt$").split()
        stopped = next((w for w in found if w != halt), None)
        time.sleep(0.3)
    if stopped is None:
        shot(env, "stopped-quietly")
    check(stopped is not None, "Stop Now! ends the long run and says so")
    if stopped:
        # Closing the page while its job waits in that box answers the box, and asks nothing
        # more than whether to interrupt.
        session.key("ctrl+w")
        asked = wait_window(env, "^Quorvex$", 5)
        check(asked is not None, "closing a job that waits in a box asks whether to interrupt it")
        if asked:
            shot(env, "close-while-waiting")
            session.answer(asked)
    session.exit("stop")

    # Finish Timestep, which the Stop menu offers a time-dependent run after Stop Now!, Stop Solver
    # and Finish Iteration, ends the run of minutes after its current step, without a question.
    shutil.rmtree(folder / "long_output", ignore_errors=True)
    session = Session(env, work, "-NI", str(folder / "long.pde"))
    session.key("ctrl+r")
    time.sleep(2.0)
    session.key("alt+s", "Down", "Down", "Down", "Return")
    log = folder / "long_output" / "long_log.txt"
    check(wait_file(log, 30, "User Interrupt") and wait_window(env, "^Interrupt$", 1) is None,
          "Finish Timestep ends the long run without asking")
    session.exit("finish timestep")

    # Closing the page of a run that is computing asks whether to interrupt it, then offers to save
    # the script that was changed meanwhile; the program stays, with no page.
    shutil.rmtree(folder / "long_output", ignore_errors=True)
    session = Session(env, work, "-NI", str(folder / "long.pde"))
    session.key("ctrl+r")
    time.sleep(2.0)
    session.key("ctrl+e", "ctrl+End")
    xdo(env, "type", "--delay", "20", "\n{ closed running }")
    session.key("ctrl+w")
    asked = wait_window(env, "^Quorvex$", 10)
    check(asked is not None, "closing a running job asks whether to interrupt it")
    if asked:
        session.answer(asked)  # Yes, interrupt
        save = wait_window(env, "^Quorvex$", 10)
        check(save is not None, "and offers to save its changed script")
        if save:
            session.answer(save)  # Yes, save
    check(wait_file(folder / "long.pde", 10, "{ closed running }"), "the changed script is saved")
    session.exit("close while running")


# The re-entrant corner refined for some seconds in each of two stages, and a drum whose modes
# take some seconds of passes.
CORNER = (EXAMPLES / "adaptive" / "reentrant_corner.pde").read_text().replace(
    "errlim = 3e-5  gridlimit = 16", "errlim = 1e-7  gridlimit = 40  stages = 2").replace(
    "u: div(grad(u)) = 0", "u: div(grad(u)) = source").replace(
    "DEFINITIONS", "DEFINITIONS\n  source = STAGED(0, 1)")
DRUM = (EXAMPLES / "eigen" / "drum.pde").read_text().replace(
    "ngrid = 12  errlim = 1e-4  modes = 6", "ngrid = 36  errlim = 1e-9  modes = 8")


def numbers(log, pattern):
    return [int(n) for n in re.findall(pattern, log)]


def first_stage_grids(log):
    return numbers(log.split("END STAGE 1")[0], r"\| GRID (\d+) ")


def finish_items(env, work):
    """Each Finish item of the Stop menu ends the run as its category says: at the end of the
    stage, of the grid, of the iteration or of the solve, or after the eigenvalue pass."""
    folder = work / "finish"
    folder.mkdir()
    (folder / "corner.pde").write_text(CORNER)
    (folder / "drum.pde").write_text(DRUM)
    logs = {}
    for name in ("corner", "drum"):
        subprocess.run([BATCH, "-NI", str(folder / f"{name}.pde")], env=env, timeout=300,
                       capture_output=True)
        path = folder / f"{name}_output" / f"{name}_log.txt"
        logs[name] = path.read_text(errors="replace") if path.exists() else ""
    grids = len(first_stage_grids(logs["corner"]))
    passes = len(numbers(logs["drum"], r"Pass (\d+) Lambda"))
    check(grids > 6 and "END STAGE 2" in logs["corner"] and passes > 5,
          f"the console program refines the corner in two stages ({grids} grids in the first) "
          f"and the drum in {passes} passes")

    def fewer_grids(log):
        return 0 < len(first_stage_grids(log)) < grids and "END STAGE 2" not in log

    # Steps down from Stop Now! over the items that the run offers: after Stop Solver, a staged
    # steady run has Finish Iteration, Finish Grid and Finish Stage, an eigenvalue run Finish Modes.
    cases = (
        ("corner", "| GRID 6 ", 4, "Finish Stage",
         lambda log: len(first_stage_grids(log)) == grids and "END STAGE 2" not in log),
        ("corner", "| GRID 6 ", 3, "Finish Grid", fewer_grids),
        ("corner", "| GRID 6 ", 2, "Finish Iteration", fewer_grids),
        ("corner", "| GRID 6 ", 1, "Stop Solver", fewer_grids),
        ("drum", " Pass 3 ", 2, "Finish Modes",
         lambda log: 3 <= len(numbers(log, r"Pass (\d+) Lambda")) < passes and "GRID 1" in log),
    )
    for name, sign, downs, item, ended_so in cases:
        shutil.rmtree(folder / f"{name}_output", ignore_errors=True)
        session = Session(env, work, "-NI", str(folder / f"{name}.pde"))
        session.key("ctrl+r")
        path = folder / f"{name}_output" / f"{name}_log.txt"
        reached = wait_file(path, 60, sign)
        session.key("alt+s", *["Down"] * downs, "Return")
        ended = wait_file(path, 120, "--DONE--")
        log = path.read_text(errors="replace") if path.exists() else ""
        check(reached and ended and "User Interrupt" in log and ended_so(log) and
              wait_window(env, "^Interrupt$", 1) is None,
              f"{item} ends the run as it says, without asking")
        session.exit(item)


def exit_while_paused(env, work):
    """The program exits while a job's Pause question is open: a job that ends asks for the exit,
    and the paused job is interrupted and offers to save its changed script."""
    folder = work / "paused"
    folder.mkdir()
    (folder / "long.pde").write_text(FORCED.replace("END_TIME", "2"))
    (folder / "mid.pde").write_text(FORCED.replace("END_TIME", "0.4"))
    session = Session(env, work, "-X", "-NI", str(folder / "long.pde"))
    session.key("ctrl+r")
    time.sleep(1.0)
    session.key("ctrl+e", "ctrl+End")
    xdo(env, "type", "--delay", "20", "\n{ paused }")
    session.key("ctrl+o")
    chooser = wait_window(env, "^Choose a file$", 10)
    if chooser:
        session.type(chooser, str(folder / "mid.pde"))
        session.box_key(chooser, "Return")
        session.gone(chooser, 5)
    time.sleep(1.0)
    session.key("ctrl+r")
    xdo(env, "mousemove", "105", "43", "click", "1")  # back to the long job's tab
    time.sleep(1.0)
    session.key("alt+s", *["Down"] * 4, "Return")
    pause = wait_window(env, "^Pause$", 10)
    check(pause is not None, "Pause asks whether to go on")
    # The short job ends, which under -X asks for the exit; the paused job is asked about. A
    # sanitized build takes minutes for it.
    asked = wait_window(env, "^Quorvex$", 240)
    check(asked is not None and pause in xdo(env, "search", "--onlyvisible", "--name",
                                             "^Pause$").split(),
          "the exit asks whether to interrupt the paused job")
    shot(env, "exit-while-paused")
    if asked:
        session.answer(asked)  # Yes, interrupt
        save = wait_window(env, "^Quorvex$", 10)
        check(save is not None, "and offers to save its changed script")
        if save:
            session.answer(save)  # Yes, save
    check(wait_file(folder / "long.pde", 10, "{ paused }"), "the changed script is saved")
    session.window = None
    session.exit("exit while paused")


def side_panel_pixels():
    """Counts, in the side panel's column, the pixels of dark text and of the cells' and errors'
    red trace, and returns them with the status lines' rows."""
    rows = screen(44, 60, 222, 1000)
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
    (folder / "time.pde").write_text(FORCED.replace("END_TIME", "0.6"))
    for name in ("steady", "time", "eigen"):
        for path in folder.rglob("result*.txt"):
            path.unlink()
        session = Session(env, work, "-NI", str(folder / f"{name}.pde"))
        session.key("ctrl+r")
        if name == "time":
            # The lines as soon as they are shown, then as they next change: the run lasts only
            # some seconds, and on a busy machine it may start late.
            end = time.time() + 30
            first = side_panel_pixels()
            while time.time() < end and first[0] < 1500:
                time.sleep(0.2)
                first = side_panel_pixels()
            shot(env, "status-time-running")
            second, end = first, time.time() + 10
            while time.time() < end and second[2] == first[2]:
                time.sleep(0.2)
                second = side_panel_pixels()
            check(first[2] != second[2], "the status lines change while a time-dependent run goes on")
            check(second[1] > 30, f"status plots are drawn during the run ({second[1]} red pixels)")
        check(bool(wait_results(folder, 120)), f"the {name} run ends")
        time.sleep(1.0)
        shot(env, f"status-{name}-done")
        text, red, _ = side_panel_pixels()
        check(text > 1500, f"{name}: the status lines stay when the run is done ({text} pixels)")
        check(red > 30, f"{name}: the status plots stay when the run is done ({red} red pixels)")
        session.exit(f"status {name}")


PLOTTED = """TITLE 'Plotted square'
SELECT regrid = off  ngrid = 12
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = x
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SURFACE(u)
  CONTOUR(u) PAINTED
  CONTOUR(u) PAINTED PNG(2048)
  CONTOUR(u) PAINTED JPEG(1024)
  CONTOUR(u) PAINTED TIFF(640)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5) AS 'centre'
END
"""

# A monitored heat problem that runs for several seconds.
MONITORED = FORCED.replace("PLOTS", "MONITORS\n  FOR cycle = 2\n  CONTOUR(u) PAINTED\nPLOTS")


def read_png(path):
    """Width, height and RGB rows of an 8-bit PNG, decoded here and not by the toolkit."""
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, width, height, kind, idat = 8, 0, 0, 0, b""
    while at < len(data):
        length, name = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if name == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and kind in (2, 6) and body[12] == 0, "plain 8-bit RGB(A) only"
        elif name == b"IDAT":
            idat += body
        at += 12 + length
    step = 3 if kind == 2 else 4
    raw, stride = zlib.decompress(idat), width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        filter_type = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if filter_type == 1:
                line[i] = (line[i] + left) & 255
            elif filter_type == 2:
                line[i] = (line[i] + up) & 255
            elif filter_type == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif filter_type == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 255
        previous = line
        rows.append(bytes(line) if step == 3 else
                    bytes(b for x in range(width) for b in line[4 * x:4 * x + 3]))
    return width, height, rows


def picture_size(path):
    """The size of a JPEG or TIFF picture as a third-party reader sees it; None without one."""
    for python in (sys.executable, "/usr/bin/python3"):
        found = subprocess.run([python, "-c", "import sys; from PIL import Image; "
                                "print(*Image.open(sys.argv[1]).size)", str(path)],
                               capture_output=True, text=True)
        if found.returncode == 0:
            return tuple(int(v) for v in found.stdout.split())
    return None


def vivid(pixel):
    return max(pixel) - min(pixel) > 80


def painted_boxes(rows=None, least=40):
    """The boxes (left, top, right, bottom) of the painted areas on screen, top to bottom, joined
    from runs of vivid pixels on every fourth row."""
    rows = rows if rows is not None else screen()
    found = []
    for y in range(0, len(rows), 4):
        row, x = rows[y], 0
        width = len(row) // 3
        while x < width:
            if vivid(row[3 * x:3 * x + 3]):
                start = x
                while x < width and vivid(row[3 * x:3 * x + 3]):
                    x += 1
                if x - start >= least:
                    for box in found:
                        if abs(box[0] - start) < 8 and abs(box[2] - x) < 8 and y - box[3] <= 8:
                            box[3] = y
                            break
                    else:
                        found.append([start, y, x, y])
            x += 1
    return [box for box in found if box[3] - box[1] > 20]


def band_seams(rows, box):
    """Near-white pixels inside a painted box, and the share of pixels in its 40 commonest
    colours: bands of a palette colour each, seamless, show none and nearly all."""
    left, top, right, bottom = box
    white, counts = 0, {}
    for y in range(top + 3, bottom - 3):
        row = rows[y]
        for x in range(left + 3, right - 3):
            pixel = row[3 * x:3 * x + 3]
            white += min(pixel) > 235
            counts[pixel] = counts.get(pixel, 0) + 1
    total = sum(counts.values()) or 1
    return white, sum(sorted(counts.values())[-40:]) / total


def centre(box):
    return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2


def side_column(env, window):
    """The side panel's column of the main window: its box on screen and its pixels now."""
    x, y, _, height = window_box(env, window)
    box = (x, y, x + 180, y + height)
    return box, screen(*box)


def rotation_controls(column, seconds):
    """Waits for the rotation controls to take the mesh pane's place at the foot of the side
    panel, and returns the box of what changed there: the view pane with the controls below."""
    (left, top, right, bottom), before = column
    end = time.time() + seconds
    while time.time() < end:
        now = screen(left, top, right, bottom)
        changed = [y for y, (a, b) in enumerate(zip(before, now)) if a != b]
        # The controls end with the switch button, below the cube's pane.
        if changed and changed[-1] - changed[0] > 200:
            time.sleep(0.5)
            now = screen(left, top, right, bottom)
            changed = [y for y, (a, b) in enumerate(zip(before, now)) if a != b]
            first = max(changed[0], changed[-1] - 180)
            return left, top + first, right, top + changed[-1]
        time.sleep(0.3)
    return None


def plots_on_screen(env, work):
    """Plots appear in the page's panes as a run draws them; a pane is maximised, zoomed, read
    and restored; a surface is turned; the picture exports decode elsewhere."""
    folder = work / "plots"
    folder.mkdir()
    (folder / "square.pde").write_text(PLOTTED)
    session = Session(env, work, "-NI", str(folder / "square.pde"))
    session.key("ctrl+r")
    check(bool(wait_results(folder, 120)), "the plotted run ends")
    time.sleep(1.5)
    shot(env, "plots-steady")
    exported = {p.suffix: p for p in folder.rglob("square_0*") if p.suffix != ".txt"}
    check(sorted(exported) == [".jpeg", ".png", ".tiff"],
          f"the run exports PNG, JPEG and TIFF pictures ({sorted(exported)})")
    if ".png" in exported:
        width, height, rows = read_png(exported[".png"])
        check((width, height) == (2048, 1536), f"the PNG export is 2048 x 1536 ({width} x {height})")
        bands = max(painted_boxes(rows, 200), key=lambda b: b[2] - b[0], default=None)
        check(bands is not None, "the PNG export holds the painted bands")
        if bands:
            white, common = band_seams(rows, bands)
            check(white == 0 and common > 0.97,
                  f"the bands have their colours without seams ({white} white, {common:.3f})")
    for suffix, size in ((".jpeg", (1024, 768)), (".tiff", (640, 480))):
        if suffix in exported:
            read = picture_size(exported[suffix])
            if read is not None:
                check(read == size, f"the {suffix} export decodes at {size} ({read})")

    grid = painted_boxes()
    check(len(grid) >= 2, f"the panes show the painted plots ({len(grid)} areas)")
    if len(grid) < 2:
        return session.exit("plots")
    # Panes 1 and 2 share the top row: the surface, whose slanted picture is no box of runs, and
    # bands; the next row's two pictures of bands give the distance between the columns.
    bands = grid[0]
    below = [box for box in grid if box[1] > bands[3]]
    row = sorted(box for box in below if box[1] < min(b[1] for b in below) + 8) if below else []
    step = row[-1][0] - row[0][0] if len(row) > 1 else 0
    surface = [bands[0] - step, bands[1], bands[2] - step, bands[3]]
    white, _ = band_seams(screen(), bands)
    check(white == 0, f"painted bands on screen have no seams ({white} white pixels)")

    # Maximise with a double click, zoom and read the pointer's coordinates, then restore.
    x, y = centre(bands)
    xdo(env, "mousemove", str(x), str(y))
    time.sleep(0.3)
    xdo(env, "click", "--repeat", "2", "--delay", "80", "1")
    time.sleep(1.5)
    xdo(env, "mousemove", "5", "5")  # the pointer's cursor would split the painted area
    time.sleep(0.5)
    shot(env, "plots-maximised")
    big = max(painted_boxes(), key=lambda b: b[2] - b[0], default=[0, 0, 0, 0])
    check(big[2] - big[0] > 2 * (bands[2] - bands[0]), f"a double click maximises the pane {big}")
    x, y = centre(big)
    xdo(env, "mousemove", str(x), str(y))
    xdo(env, "key", "z")
    time.sleep(1.0)
    xdo(env, "mousemove", "5", "5")
    time.sleep(0.5)
    zoomed = max(painted_boxes(), key=lambda b: b[2] - b[0], default=[0, 0, 0, 0])
    check(zoomed != big, "Z zooms in about the pointer")
    xdo(env, "mousemove", str(x), str(y))
    time.sleep(0.3)
    xdo(env, "mousedown", "1")
    time.sleep(0.8)
    shot(env, "plots-readout")
    xdo(env, "mouseup", "1")
    xdo(env, "key", "0")
    xdo(env, "mousemove", "5", "5")
    time.sleep(1.0)
    reset = max(painted_boxes(), key=lambda b: b[2] - b[0], default=[0, 0, 0, 0])
    check(all(abs(a - b) <= 4 for a, b in zip(reset, big)), f"0 cancels the zoom {reset}")
    xdo(env, "mousemove", str(x), str(y))
    time.sleep(0.3)
    xdo(env, "click", "--repeat", "2", "--delay", "80", "1")
    time.sleep(1.5)
    xdo(env, "mousemove", "5", "5")
    time.sleep(0.5)
    check(bands in painted_boxes(), "a second double click restores the grid")

    # Turn the surface with the rotation controls, then close them.
    before = screen(surface[0], surface[1], surface[2], surface[3])
    x, y = centre(surface)
    xdo(env, "mousemove", str(x), str(y))
    time.sleep(0.3)
    xdo(env, "click", "3")
    time.sleep(1.0)
    shot(env, "plots-menu")
    column = side_column(env, session.window)
    xdo(env, "mousemove", str(x + 52), str(y + 141), "click", "1")  # Rotate
    controls = rotation_controls(column, 10)
    check(controls is not None, "Rotate brings up the rotation controls in the side panel")
    if controls:
        shot(env, "plots-rotating")
        # A click near the right end of the azimuth slider, the first of the controls' rows.
        left, top, right, bottom = controls
        xdo(env, "mousemove", str(right - 25), str(top + (bottom - top) // 8), "click", "1")
        end = time.time() + 15
        after = before
        while time.time() < end and after == before:
            time.sleep(0.3)
            after = screen(surface[0], surface[1], surface[2], surface[3])
        shot(env, "plots-rotated")
        check(before != after, "moving the azimuth slider turns the surface")
    session.exit("plots")  # with the controls up: the close releases the plot lock

    # A time-dependent run shows its monitors while it goes on.
    for path in folder.rglob("result*.txt"):
        path.unlink()
    (folder / "heat.pde").write_text(MONITORED.replace("END_TIME", "0.2"))
    session = Session(env, work, "-NI", str(folder / "heat.pde"))
    session.key("ctrl+r")
    time.sleep(3.0)
    shot(env, "plots-time-running")
    check(len(painted_boxes()) >= 1, "the monitor is painted during the run")
    check(bool(wait_results(folder, 240)), "the monitored run ends")
    time.sleep(1.0)
    shot(env, "plots-time-done")
    check(len(painted_boxes()) >= 1, "the last monitor stays when the run is done")
    session.exit("monitors")
# A cooling plate plotted at three times, as contours and as a cut through its middle.
VIEWED = """TITLE 'Cooling plate'
SELECT regrid = off  ngrid = 6  errlim = 1e-4
VARIABLES u(threshold = 0.01)
INITIAL VALUES u = sin(pi*x)*sin(pi*y)
EQUATIONS
  u: dt(u) = div(grad(u))
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.1
PLOTS
  FOR t = 0 BY 0.05 TO 0.1
  CONTOUR(u) EXPORT EPS
  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5) EXPORT EPS
END
"""


def png_size(path):
    """The width and height of a PNG file, after decoding every row of it."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    width, height = struct.unpack(">II", data[16:24])
    position, pixels = 8, b""
    while position < len(data):
        length = struct.unpack(">I", data[position:position + 4])[0]
        if data[position + 4:position + 8] == b"IDAT":
            pixels += data[position + 8:position + 8 + length]
        position += 12 + length
    rows = zlib.decompress(pixels)
    return (width, height) if len(rows) == height * (1 + 3 * width) else None


def window_box(env, window):
    """The window's left, top, width and height on the screen."""
    found = xdo(env, "getwindowgeometry", "--shell", window)
    values = dict(line.split("=") for line in found.splitlines() if "=" in line)
    return tuple(int(values.get(name, 0)) for name in ("X", "Y", "WIDTH", "HEIGHT"))


def click_ok(env, box):
    """Clicks the button of a message box that an engine thread shows: such a box does not take
    the keyboard focus without a window manager."""
    x, y, width, height = window_box(env, box)
    xdo(env, "mousemove", str(x + width // 2), str(y + height - 25))
    xdo(env, "click", "1")
    time.sleep(0.5)


def selected_at(env, box, x, y):
    """Whether the place of a box shows the highlight of a chosen row or radio button."""
    left, top, _, _ = window_box(env, box)
    rows = screen(left + x - 10, top + y - 1, left + x + 10, top + y + 2)
    return any(row[k + 2] > 180 and row[k] < 130 for row in rows for k in range(0, len(row), 3))


def box_clicked(env, session, box, place, mark):
    """Clicks a place of a box unless its mark already shows the highlight; true once it does."""
    if not selected_at(env, box, *mark):
        session.click(box, *place)
    return selected_at(env, box, *mark)


def print_plot(env, session, folder, x, y):
    """Prints the pane under (x, y) from its menu to a PostScript file: a landscape page that
    holds the whole 4:3 picture."""
    open_menu(env, x, y)
    shot(env, "viewer-pane-menu")
    # Maximize, then Print: Restore is disabled while the grid is shown.
    xdo(env, "key", "--delay", "200", "Down", "Down", "Return")
    box = wait_window(env, "^Print$", 15)
    check(box is not None, "a pane's Print opens the print box")
    if not box:
        return
    # The printer list fills, and the file's format row appears, only after the box is shown:
    # each click is made again until the box shows that it took.
    # The format's radio buttons move with the width of the file's name: the click is on the
    # middle of the label "Postscript", the highlight looked for in its button's circle.
    for place, mark in (((82, 86), (200, 86)), ((535, 296), (490, 296))):
        wait_for(lambda: box_clicked(env, session, box, place, mark), 20, 0.5)
    shot(env, "viewer-print-box")
    session.click(box, 575, 486)
    printed = folder / "output.ps"
    check(wait_file(printed, 30, "%%EOF"), "the plot is printed to a PostScript file")
    if not printed.exists():
        return
    picture = folder / "plot.ppm"
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-r50",
                    f"-sOutputFile={picture}", str(printed)], timeout=60)
    if SHOTS:
        subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r60",
                        f"-sOutputFile={Path(SHOTS) / 'plot-printed.png'}", str(printed)],
                       timeout=60)
    width, height, pixels = read_ppm(picture)
    inked = [k // 3 for k in range(0, len(pixels) - 2, 3)
             if min(pixels[k], pixels[k + 1], pixels[k + 2]) < 200]
    xs = [k % width for k in inked] or [0]
    ys = [k // width for k in inked] or [0]
    across, down = max(xs) - min(xs), max(ys) - min(ys)
    # Whichever way the renderer turns the page, the picture is 4:3 and not cut at its edges.
    long_side, short_side = max(across, down), max(1, min(across, down))
    check(abs(long_side / short_side - 4 / 3) < 0.06 and min(xs) > 0 and min(ys) > 0
          and max(xs) < width - 1 and max(ys) < height - 1,
          f"the printed picture is whole and 4:3 ({across} x {down} on {width} x {height})")


def wait_for(condition, seconds, step=0.3):
    """The first true value of `condition` within the time, or its last value."""
    end = time.time() + seconds
    while time.time() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()


def complete_file(path, seconds, decoded=None):
    """Waits until a file exists and no longer grows, and, with `decoded`, until that gives a
    value for it: a writer may still be at work when the file first appears."""
    def settled():
        if not path.exists():
            return None
        size = path.stat().st_size
        time.sleep(0.3)
        if size == 0 or path.stat().st_size != size:
            return None
        return decoded(path) if decoded else True
    return wait_for(settled, seconds)


def untitled_windows(env):
    return xdo(env, "search", "--onlyvisible", "--name", "^$").split()


def open_menu(env, x, y):
    """Opens the popup menu of the pane under (x, y), and returns once it is on screen."""
    xdo(env, "mousemove", str(x), str(y))
    time.sleep(0.3)
    before = screen()
    xdo(env, "click", "3")
    shown = wait_for(lambda: screen() != before, 10)
    time.sleep(0.3)  # the menu takes keys once it has been mapped
    return shown


def name_file(env, session, files, name, written):
    """Enters a name in a file box and waits for the file that it makes; a box left open by a key
    that went astray is tried again, then closed, so that the steps after it can go on."""
    def shown():
        return files in xdo(env, "search", "--onlyvisible", "--name", ".").split()

    for _ in range(3):
        time.sleep(0.5)
        session.box_key(files, "ctrl+a")
        session.type(files, str(name))
        session.box_key(files, "Return")
        if session.gone(files, 5):
            break
    if shown():
        session.box_key(files, "Escape")
    complete_file(written, 20)


def pil_size(path):
    """The width and height as another decoder reads them, once it reads the whole file."""
    decoded = subprocess.run(
        ["/usr/bin/python3", "-c", "import sys; from PIL import Image; image = Image.open("
         "sys.argv[1]); image.load(); print(*image.convert('RGB').size)", str(path)],
        capture_output=True, text=True)
    return decoded.stdout.split() if decoded.returncode == 0 else None


def viewer_panes(env, session):
    """The pixels of the pane grid, right of the side panel, when something is drawn there."""
    x, y, width, height = window_box(env, session.window)
    rows = screen(x + 200, y + 90, x + width, y + height)
    inked = sum(1 for row in rows[::8] for k in range(0, len(row) - 2, 24)
                if max(row[k:k + 3]) < 100)
    return rows if inked > 20 else None


def steady_panes(env, session, seconds=10):
    """Waits until the pane grid shows a picture that no longer changes, and returns it."""
    def steady():
        first = viewer_panes(env, session)
        time.sleep(0.4)
        return first if first and first == viewer_panes(env, session) else None
    return wait_for(steady, seconds, 0.1)


def plot_file_viewer(env, work):
    """A plot file of the console program is viewed frame by frame, played as a movie and
    exported frame by frame; closing the page during a movie ends it."""
    # A long name keeps the random part of the path out of the print box, as for scripts.
    folder = work / "viewing-in-a-folder-whose-name-fills-the-file-button"
    folder.mkdir()
    (folder / "heat.pde").write_text(VIEWED)
    subprocess.run([BATCH, "-NI", str(folder / "heat.pde")], env=env, timeout=300,
                   capture_output=True)
    plots = folder / "heat_output" / "heat.pg7"
    check(plots.exists(), "the console program writes a plot file")
    session = Session(env, work, "-NI", str(plots), cwd=folder)
    shown = wait_for(lambda: viewer_panes(env, session), 20)
    check(bool(shown), "the viewer shows the first frame")
    shot(env, "viewer-first")
    # Two steps reach the last of the three frames; a third finds no more.
    for _ in range(2):
        session.key("ctrl+shift+n")
        time.sleep(0.5)
    check(wait_window(env, "^Quorvex$", 2) is None, "the two frames after the first are shown")
    shot(env, "viewer-last")
    session.key("ctrl+shift+n")
    box = wait_window(env, "^Quorvex$", 10)
    check(box is not None, "Next Frame at the last frame says that there is no more")
    if box:
        shot(env, "viewer-no-more")
        click_ok(env, box)

    # The selector lists the frames by their times; a double click on one shows it.
    session.key("ctrl+shift+f")
    selector = wait_window(env, "^Plot Group Selector$", 10)
    check(selector is not None, "Select Frame lists the frames")
    if selector:
        wait_for(lambda: window_box(env, selector)[2] > 1, 5)
        time.sleep(0.5)  # its list is filled once it is mapped
        shot(env, "viewer-selector")
        left, top, _, _ = window_box(env, selector)
        xdo(env, "mousemove", str(left + 60), str(top + 75))
        xdo(env, "click", "--repeat", "2", "--delay", "80", "1")
        picked = session.gone(selector, 5)
        check(picked, "a double click in the selector picks its frame")
        if not picked:
            session.box_key(selector, "Escape")
        steady_panes(env, session)
        shot(env, "viewer-selected")

    # A double click maximises the first pane; its movie is exported frame by frame.
    session.key("ctrl+shift+r")
    steady_panes(env, session)
    shot(env, "viewer-restarted")
    x, y, _, _ = window_box(env, session.window)
    print_plot(env, session, folder, x + 300, y + 150)
    # A movie is exported from one maximised pane only.
    session.key("ctrl+shift+e")
    warning = wait_window(env, "^Quorvex$", 10)
    check(warning is not None, "Export Movie without a maximised pane says what to do first")
    if warning:
        shot(env, "viewer-explode-first")
        click_ok(env, warning)
    grid = steady_panes(env, session)
    xdo(env, "mousemove", str(x + 300), str(y + 150))
    xdo(env, "click", "--repeat", "2", "--delay", "80", "1")
    wait_for(lambda: viewer_panes(env, session) != grid, 10)
    steady_panes(env, session)
    shot(env, "viewer-maximised")
    session.key("ctrl+shift+e")
    # The box has no title; it is the one window without a name.
    untitled = wait_for(lambda: untitled_windows(env), 10)
    shot(env, "viewer-export-dialog")
    check(bool(untitled), "Export Movie shows the export box")
    if untitled:
        session.key("Return", window=untitled[-1])
    files = wait_window(env, "^Create Graphic Export File$", 10)
    check(files is not None, "Export Movie asks for the file name")
    if files:
        name_file(env, session, files, folder / "movie", folder / "movie_001.png")
        frames = [folder / f"movie_00{k}.png" for k in (1, 2, 3)]
        sizes = [complete_file(f, 30, png_size) for f in frames]
        check(sizes == [(2048, 1536)] * 3, f"a movie export writes one picture per frame {sizes}")
        # Exporting it again asks about the first frame's file, which is what would be replaced.
        before = frames[0].stat().st_mtime_ns if frames[0].exists() else 0
        session.key("ctrl+shift+e")
        untitled = wait_for(lambda: untitled_windows(env), 10)
        if untitled:
            session.key("Return", window=untitled[-1])
        files = wait_window(env, "^Create Graphic Export File$", 10)
        if files:
            time.sleep(0.5)
            session.box_key(files, "ctrl+a")
            session.type(files, str(folder / "movie"))
            session.box_key(files, "Return")
            session.gone(files, 5)
        question = wait_window(env, "^Create Graphic Export File$", 10)
        asked = question is not None and question != files
        check(asked, "a second movie export asks before replacing its first frame's file")
        if asked:
            shot(env, "viewer-replace-question")
            session.box_key(question, "Escape")
            session.gone(question, 10)
        check(frames[0].exists() and frames[0].stat().st_mtime_ns == before,
              "a movie export that is not confirmed leaves the frame files alone")

    # The maximised pane's own Export writes JPEG and TIFF pictures that another decoder reads.
    for radio, name, suffix in ((83, "still", ".jpeg"), (57, "still", ".tiff")):
        open_menu(env, x + 300, y + 150)
        # Maximize is disabled on the maximised pane: Restore, Print, Preview, Export.
        xdo(env, "key", "--delay", "200", "Down", "Down", "Down", "Down", "Return")
        untitled = wait_for(lambda: xdo(env, "search", "--onlyvisible", "--name",
                                        "^Graphic Export$").split(), 10)
        check(bool(untitled), f"a pane's Export shows the export box ({suffix})")
        if not untitled:
            continue
        session.click(untitled[-1], 25, radio)
        time.sleep(0.5)
        shot(env, f"viewer-export{suffix}")
        session.box_key(untitled[-1], "Return")
        files = wait_window(env, "^Create Graphic Export File$", 10)
        if not files:
            continue
        written = folder / (name + suffix)
        name_file(env, session, files, folder / name, written)
        shot(env, f"viewer-export-name{suffix}")
        decoded = complete_file(written, 20, pil_size)
        check(decoded == ["2048", "1536"],
              f"the export writes {written.name}, which PIL reads as 2048 x 1536 ({decoded})")

    # A slow movie is still playing when the page is closed.
    session.key("ctrl+shift+r")
    session.key("ctrl+shift+d")
    delay = wait_window(env, "^Movie Frame Delay$", 10)
    check(delay is not None, "Frame Delay asks for the delay")
    if delay:
        xdo(env, "key", "ctrl+a")
        xdo(env, "type", "3000")
        xdo(env, "key", "Return")
        time.sleep(0.5)
    session.key("ctrl+shift+m")
    time.sleep(0.5)
    session.key("ctrl+w")
    time.sleep(1.5)
    shot(env, "viewer-closed")
    check("heat_view_debug" not in " ".join(p.name for p in plots.parent.iterdir()),
          "a viewer that logged nothing leaves no debug log")
    session.exit("viewer")


# The plate again, plotted at eleven times.
FRAMED = VIEWED.replace("FOR t = 0 BY 0.05 TO 0.1", "FOR t = 0 BY 0.01 TO 0.1").replace(
    "  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5) EXPORT EPS\n", "")


def wait_change(region, before, seconds):
    """The screen's region once it differs from `before`, or None."""
    end = time.time() + seconds
    while time.time() < end:
        now = screen(*region)
        if now != before:
            return now
        time.sleep(0.1)
    return None


def movie_stop_key(env, work):
    """Ctrl+Shift+S stops a movie on a viewer page, where Save As does not apply."""
    folder = work / "movie"
    folder.mkdir()
    (folder / "plate.pde").write_text(FRAMED)
    subprocess.run([BATCH, "-NI", str(folder / "plate.pde")], env=env, timeout=300,
                   capture_output=True)
    plots = folder / "plate_output" / "plate.pg7"
    check(plots.exists(), "the console program writes a plot file of eleven frames")
    session = Session(env, work, "-NI", str(plots), cwd=folder)
    if not session.window:
        return session.exit("movie stop")
    x, y, width, height = window_box(env, session.window)
    # The plot and its captions, right of the side panel, whose gauge follows the movie.
    region = (x + 230, y + 60, x + width - 10, y + height - 10)
    session.key("ctrl+shift+d")
    delay = wait_window(env, "^Movie Frame Delay$", 10)
    check(delay is not None, "Frame Delay asks for the delay")
    if delay:
        session.box_key(delay, "ctrl+a")
        session.type(delay, "1000")
        session.box_key(delay, "Return")
        session.gone(delay, 5)
    session.key("ctrl+shift+r")
    time.sleep(1.5)
    first = screen(*region)
    session.key("ctrl+shift+m")
    moved = wait_change(region, first, 10)
    check(moved is not None, "the movie shows the next frame")
    session.key("ctrl+shift+s")
    # The frame that was on its way may still come.
    stopped = wait_change(region, moved, 1.5) or moved
    shot(env, "movie-stopped")
    check(wait_change(region, stopped, 4) is None, "after Ctrl+Shift+S the frame stays")
    session.key("ctrl+shift+l")
    check(wait_change(region, stopped, 10) is not None,
          "the movie had stopped before its last frame")
    # On a script's page the same keys save it as another file.
    session.key("ctrl+o")
    chooser = wait_window(env, "^Choose a file$", 10)
    if chooser:
        session.type(chooser, str(folder / "plate.pde"))
        session.box_key(chooser, "Return")
        session.gone(chooser, 5)
    end = time.time() + 10
    while time.time() < end and "START JOB plate\n" not in session.output():
        time.sleep(0.3)
    shot(env, "movie-script-page")
    session.key("ctrl+shift+s")
    save_as = wait_window(env, "^Save to what File\\?$", 10)
    check(save_as is not None, "on a script's page Ctrl+Shift+S is Save As")
    if save_as:
        session.box_key(save_as, "Escape")
        session.gone(save_as, 5)
    session.exit("movie stop")


def stop_movie(env, work):
    """A movie stops at the frame it shows when Stop Movie is chosen from the View menu; played
    again, it goes on to the next frame."""
    folder = work / "movie"
    folder.mkdir()
    (folder / "plate.pde").write_text(VIEWED)
    subprocess.run([BATCH, "-NI", str(folder / "plate.pde")], env=env, timeout=300,
                   capture_output=True)
    plots = folder / "plate_output" / "plate.pg7"
    check(plots.exists(), "the console program writes a plot file for the movie")
    session = Session(env, work, "-NI", str(plots), cwd=folder)
    first = steady_panes(env, session, 20)
    check(first is not None, "the viewer shows the first frame of the movie")
    session.key("ctrl+shift+d")
    delay = wait_window(env, "^Movie Frame Delay$", 10)
    if delay:
        session.box_key(delay, "ctrl+a")
        session.type(delay, "4000")
        session.box_key(delay, "Return")
        session.gone(delay, 10)
    # The movie shows the second frame at once, then waits 4 s before the third.
    session.key("ctrl+shift+m")
    second = wait_for(lambda: (lambda now: now if now and now != first else None)(
        steady_panes(env, session)), 10, 0.1)
    check(second is not None, "the movie shows the next frame")
    session.key("alt+v", "s")  # View, Stop Movie
    time.sleep(4.0 + 3.0)
    shot(env, "movie-stopped")
    check(second is not None and viewer_panes(env, session) == second,
          "after Stop Movie the frame no longer advances")
    # Played again from there, the movie reaches the third frame.
    session.key("ctrl+shift+m")
    third = wait_for(lambda: (lambda now: now if now and now != second else None)(
        steady_panes(env, session)), 10, 0.1)
    check(third is not None, "played again, the movie goes on to the next frame")
    session.exit("stop movie")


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
        # The selected "*" goes, unsaved; run the main script again from its tab. The included
        # file is saved before the engine reads it.
        session.key("BackSpace")
        xdo(env, "mousemove", "105", "43", "click", "1")
        time.sleep(1.0)
        session.key("ctrl+r")
        check(bool(wait_results(folder, 60)) and
              (folder / "extra.inc").read_text() == "{ included }\n  k = 1 + 2\n",
              "an included file changed in its page is saved before the run reads it")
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


def unwritable_folder(env, work):
    folder = work / "unwritable"
    folder.mkdir()
    shutil.copy(SCRIPT, folder / "square.pde")

    def nothing_written():  # every write fails, as on a full disk
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))

    run = subprocess.run([GUI, "-S", "-NI", str(folder / "square.pde")], env=env, timeout=300,
                         capture_output=True, text=True, errors="replace",
                         preexec_fn=nothing_written)
    check(run.returncode == 1 and "square_output/" in run.stderr,
          f"-S on a disk that takes nothing names the file and ends with status 1 "
          f"(status {run.returncode}: {run.stderr[-400:]!r})")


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
        session = Session(home, work, focus=True)
        session.key("alt+f", "Down", "Down", "Right", *["Down"] * (item - 1))
        if item == 20:
            shot(home, "recent-menu")
        session.key("Return")
        time.sleep(1.5)
        check(f"START JOB {name}\n" in session.output(),
              f"recent item {item} opens the file it names")
        session.exit("recent item")


def wait_file(path, seconds, holding=""):
    end = time.time() + seconds
    while time.time() < end:
        if path.exists() and holding in path.read_text(errors="replace"):
            return True
        time.sleep(0.3)
    return False


NEW_TEMPLATE_ENDS = ("{ Fill in the following sections (removing comment marks ! if necessary),",
                     "END")


def new_template(env, work):
    """New writes the template, which runs as it stands."""
    folder = work / "new"
    folder.mkdir()
    session = Session(env, work, "-NI", focus=True)
    session.key("ctrl+n")
    box = wait_window(env, "^Create New File$", 10)
    check(box is not None, "New asks for a file name")
    if not box:
        return session.exit("new")
    session.type(box, str(folder / "fresh"))
    session.box_key(box, "Return")
    script = folder / "fresh.pde"
    check(wait_file(script, 10, "END"), "New adds the extension and writes the template")
    lines = script.read_text().splitlines() if script.exists() else []
    check(len(lines) == 21 and (lines[0], lines[-1]) == NEW_TEMPLATE_ENDS,
          f"the template has its 21 lines ({len(lines)})")
    time.sleep(1.0)
    session.key("ctrl+r")
    log = folder / "fresh_output" / "fresh_log.txt"
    check(wait_file(log, 60, "--DONE--"), "the template runs to its end unchanged")
    check(wait_window(env, "^Error$", 1) is None, "the template's run shows no error")
    shot(env, "new-template-ran")
    session.exit("new")


def replace_dialog(env, work):
    """Replace All through the real box, down from the start and up from the end."""
    folder = work / "replace"
    folder.mkdir()
    text = folder / "letters.txt"
    text.write_text("aaab\n")
    session = Session(env, work, "-NI", str(text))
    session.key("ctrl+Home", "ctrl+f")
    box = wait_window(env, "^Find and Replace <letters>$", 10)
    check(box is not None, "Find opens the find and replace box named after the file")
    if not box:
        return session.exit("replace")
    # Find text, replace text, three options, then Find Next, Replace, Find->Replace, Replace All.
    session.type(box, "a")
    session.box_key(box, "Tab")
    session.type(box, "aa")
    session.box_key(box, *["Tab"] * 7)
    shot(env, "replace-box")
    session.box_key(box, "space")
    told = untitled_box(env)
    check(told is not None, "Replace All tells how many it replaced")
    if told:
        shot(env, "replace-count")
        session.box_key(told, "Return")
    session.key("ctrl+f")  # closes the box; it keeps its texts
    session.key("ctrl+End", "ctrl+f")
    box = wait_window(env, "^Find and Replace <letters>$", 10)
    if box:
        session.box_key(box, "Tab", "Tab", "Tab", "Tab", "space", *["Tab"] * 4)
        session.box_key(box, "space")
        told = untitled_box(env)
        if told:
            session.box_key(told, "Return")
        session.key("ctrl+f")
    session.key("ctrl+s")
    time.sleep(0.5)
    check(text.read_text() == "a" * 12 + "b\n",
          f"three a's doubled downwards, then six upwards, each once ({text.read_text()!r})")
    session.exit("replace")


def read_ppm(path):
    """Width, height and the RGB bytes of a binary PPM picture."""
    data = path.read_bytes()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    return int(fields[1]), int(fields[2]), data[at + 1:]


def print_script(env, work):
    """Print Script through the toolkit's print box to a PostScript file, read by ghostscript."""
    # The box shows the end of the output file's path, and its width follows that text: a long
    # name of our own keeps the random part of the path out of it, and the buttons in place.
    folder = work / "printing-into-a-folder-whose-name-fills-the-file-button"
    folder.mkdir()
    # A script of a few pages: its notes run on after the end.
    notes = "".join(f"! note {k}\n" for k in range(1, 151))
    (folder / "square.pde").write_text(SCRIPT.read_text() + notes)
    session = Session(env, work, "-NI", str(folder / "square.pde"), cwd=folder)
    session.key("ctrl+p")
    box = wait_window(env, "^Print$", 15)
    check(box is not None, "Print Script opens the print box")
    if not box:
        return session.exit("print")
    # The printer "Print to File", then its PostScript format, then Print.
    session.click(box, 82, 86)
    session.click(box, 475, 296)
    shot(env, "print-box")
    session.click(box, 575, 486)
    printed = folder / "output.ps"
    check(wait_file(printed, 30, "%%EOF"), "the script is printed to a PostScript file")
    if printed.exists():
        pages = re.search(r"^%%Pages: (\d+)", printed.read_text(errors="replace"), re.M)
        count = int(pages.group(1)) if pages else 0
        subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-r100",
                        f"-sOutputFile={folder / 'page%d.ppm'}", str(printed)], timeout=60)
        inked = [sum(1 for k in range(0, len(p) - 2, 3) if p[k] + p[k + 1] + p[k + 2] < 300)
                 for p in (read_ppm(folder / f"page{n}.ppm")[2] for n in range(1, count + 1))]
        check(count >= 3 and all(ink > 500 for ink in inked),
              f"the script is printed on pages that each hold text ({count} pages: {inked})")
        picture = folder / "page1.ppm"
        if SHOTS:
            subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                            "-r60", f"-sOutputFile={Path(SHOTS) / 'printed%d.png'}", str(printed)],
                           timeout=60)
        width, height, pixels = read_ppm(picture)
        # The editor's colours: keywords red, strings blue, comments green.
        seen = {"keyword": 0, "string": 0, "comment": 0}
        for k in range(0, len(pixels) - 2, 3):
            r, g, b = pixels[k], pixels[k + 1], pixels[k + 2]
            if r > 150 and g < 60 and b < 60:
                seen["keyword"] += 1
            elif b > 150 and r < 60 and g < 60:
                seen["string"] += 1
            elif g > 70 and r < 40 and b < 40:
                seen["comment"] += 1
        check(width == 850 and height == 1100, f"a Letter page ({width} x {height})")
        check(all(count > 50 for count in seen.values()), f"printed in the editor's colours {seen}")
    session.exit("print")


def staged():
    text = (EXAMPLES / "steady" / "staged_fin.pde").read_text()
    return text.replace("stages = 3", "stages = 2  autostage = off")


def two_questions(env, work):
    """Two jobs wait in their questions together; each gets its own answer."""
    folder = work / "ask"
    folder.mkdir()
    for name in ("first", "second"):
        (folder / f"{name}.pde").write_text(staged())
    session = Session(env, work, "-NI", str(folder / "first.pde"))
    session.key("ctrl+r")
    first = wait_window(env, "^first$", 30)
    check(first is not None, "the first job asks whether to start its next stage")
    session.key("ctrl+o")
    chooser = wait_window(env, "^Choose a file$", 10)
    if chooser:
        session.type(chooser, str(folder / "second.pde"))
        session.box_key(chooser, "Return")
        time.sleep(1.5)
    session.key("ctrl+r")
    second = wait_window(env, "^second$", 30)
    both = first is not None and second is not None and first in xdo(
        env, "search", "--onlyvisible", "--name", "^first$").split()
    check(both, "the second job asks while the first one's question is open")
    shot(env, "two-questions")
    if both:
        # The window goes on painting: the script of the page on top comes up, and goes again.
        region = (60, 60, 400, 300)
        before = screen(*region)
        session.key("ctrl+e")
        shown = wait_change(region, before, 5)
        check(shown is not None, "the window repaints while both questions are open")
        shot(env, "two-questions-editor")
        session.key("ctrl+l")
        check(shown is None or wait_change(region, shown, 5) is not None,
              "and the plots come back")
        session.box_key(second, "Escape")  # closing the box answers NO
        session.box_key(first, "Return")   # YES
    output = {name: folder / f"{name}_output" for name in ("first", "second")}
    check(wait_file(output["first"] / "result_2.txt", 60, "SUMMARY"),
          "the job answered YES runs its second stage")
    check(wait_file(output["first"] / "first_log.txt", 30, "--DONE--") and
          wait_file(output["second"] / "second_log.txt", 30, "--DONE--"), "both runs end")
    check((output["second"] / "result_1.txt").exists() and
          not (output["second"] / "result_2.txt").exists(),
          "the job answered NO ends after its first stage")
    # Exit while a job waits in its question: the program asks to interrupt it, then ends.
    session.key("ctrl+r")
    waiting = wait_window(env, "^second$", 30)
    if waiting:
        xdo(env, "windowfocus", "--sync", session.window)
        session.key("alt+f", "x")
        asked = wait_window(env, "^Quorvex$", 5)
        check(asked is not None, "exit asks whether to interrupt the job that waits in a box")
        if asked:
            session.box_key(asked, "Return")
        session.window = None
    session.exit("exit while a job waits")


def preferences_restart(env, work):
    """Preferences applied in one session hold in the next."""
    home = work / "prefs-home"
    home.mkdir()
    folder = work / "prefs"
    folder.mkdir()
    shutil.copy(SCRIPT, folder / "square.pde")
    env = dict(env, HOME=str(home))
    session = Session(env, work, str(folder / "square.pde"))
    session.key("ctrl+shift+p")
    box = wait_window(env, "^Quorvex Preferences Dialog$", 10)
    check(box is not None, "Preferences opens")
    if not box:
        return session.exit("preferences")
    # The thread count; past the order to "Consolidate", which is turned off; on to Apply.
    session.box_key(box, "7", "Tab", "Tab", "space", *["Tab"] * 5)
    shot(env, "preferences-apply")
    session.box_key(box, "space")
    session.box_key(box, "Tab", "space")  # Close: nothing is left unapplied
    check(session.gone(box), "Close ends the box without a question")
    settings = (home / "Quorvex7user" / "quorvex7.ini").read_text(errors="replace")
    check("[THREADS] 7" in settings and "[CONSOLIDATE_OUTPUT] 0" in settings,
          "Apply writes the settings file")
    session.exit("preferences")

    session = Session(env, work, str(folder / "square.pde"))
    session.key("ctrl+shift+p")
    box = wait_window(env, "^Quorvex Preferences Dialog$", 10)
    if box:
        time.sleep(0.5)
        shot(env, "preferences-restarted")
        session.box_key(box, "Escape")
    session.key("ctrl+r")
    # Without consolidation the run writes beside the script.
    log = folder / "square_log.txt"
    check(wait_file(log, 60, "--DONE--") and "Using 7 Threads" in log.read_text(),
          "after a restart the run uses the thread count and output folder that were applied")
    session.exit("preferences restarted")


def coloured_text(chosen):
    """The pixels of the editor in a colour, and the tallest run of rows that hold one: the
    height of the letters of that colour."""
    count, run, tallest = 0, 0, 0
    for row in screen(60, 60, 1200, 1000):
        found = sum(1 for x in range(0, len(row), 3) if chosen(row[x], row[x + 1], row[x + 2]))
        count += found
        run = run + 1 if found else 0
        tallest = max(tallest, run)
    return count, tallest


def magenta(r, g, b):
    return r > 140 and g < 60 and b > 140


def editor_font_and_colours(env, work):
    """The font and colour choosers of the preferences change the editor, now and after a
    restart."""
    home = work / "font-home"
    home.mkdir()
    folder = work / "font"
    folder.mkdir()
    shutil.copy(SCRIPT, folder / "square.pde")
    env = dict(env, HOME=str(home))
    session = Session(env, work, str(folder / "square.pde"))
    time.sleep(1.0)
    before = coloured_text(magenta)
    red = coloured_text(lambda r, g, b: r > 180 and g < 40 and b < 40)
    # Font in the Edit menu, its last item, opens the font page.
    session.key("alt+e", "Up", "Return")
    box = wait_window(env, "^Quorvex Preferences Dialog$", 10)
    check(box is not None, "Font opens the preferences")
    if not box:
        return session.exit("font")
    session.click(box, 410, 134)  # the font's Set
    fonts = wait_window(env, "^Select a new Editor Font$", 10)
    check(fonts is not None, "Set opens the font chooser")
    if fonts:
        session.type(fonts, "dejavu serif bold italic")
        session.box_key(fonts, "Down")  # the first font found
        session.click(fonts, 304, 414)  # the size
        session.box_key(fonts, "ctrl+a")
        session.type(fonts, "20")
        session.box_key(fonts, "Tab")
        shot(env, "font-chooser")
        session.click(fonts, 373, 456)  # Select
        session.gone(fonts, 5)
    session.click(box, 185, 284)  # the keywords' Set
    colours = wait_window(env, "^Select a new Editor Color$", 10)
    check(colours is not None, "Set opens the colour chooser")
    if colours:
        session.click(colours, 369, 155)  # the colour's name
        session.box_key(colours, "ctrl+a")
        session.type(colours, "#B000B0")
        session.box_key(colours, "Return")
        shot(env, "colour-chooser")
        session.click(colours, 600, 275)  # Select
        session.gone(colours, 5)
    shot(env, "font-page-chosen")
    session.click(box, 235, 364)  # Apply
    session.click(box, 399, 364)  # Close
    check(session.gone(box), "Close ends the box without a question")
    xdo(env, "mousemove", "5", "5")
    time.sleep(1.0)
    shot(env, "font-applied")
    settings = home / "Quorvex7user" / "quorvex7.ini"
    text = settings.read_text(errors="replace") if settings.exists() else ""
    check(re.search(r'^\[EDITFONT\] 20 .*"DejaVu Serif"$', text, re.M) is not None and
          re.search(r"^\[EDITCOLORS\]\n.*\n  176 0 176$", text, re.M) is not None,
          "Apply stores the chosen font and keyword colour")
    applied = coloured_text(magenta)
    check(before[0] == 0 and applied[0] > 500 and applied[1] >= 1.6 * red[1],
          f"the editor shows keywords in the colour and size chosen ({before} {red} {applied})")
    session.exit("font")

    session = Session(env, work, str(folder / "square.pde"))
    time.sleep(1.0)
    restarted = coloured_text(magenta)
    check(abs(restarted[0] - applied[0]) < applied[0] // 10 and restarted[1] == applied[1],
          f"after a restart the editor has the same font and colours ({restarted})")
    session.exit("font restarted")


def file_drops(env, work):
    """Files dropped on the window open by their extension; a drawing becomes a script."""
    folder = work / "drop"
    folder.mkdir()
    shutil.copy(SCRIPT, folder / "dropped.pde")
    (folder / "notes.txt").write_text("notes\n")
    shutil.copy(SOURCE / "tests" / "engine" / "exchange" / "data" / "plate.dxf", folder)
    session = Session(env, work, "-NI", focus=True)
    if not session.window:
        return session.exit("drop")
    centre = (600, 500)
    drop_files(env["DISPLAY"], int(session.window), *centre,
               [folder / "dropped.pde", folder / "missing.pde", folder / "notes.txt"])
    time.sleep(1.5)
    shot(env, "dropped")
    # A script page makes its job, and the job its log beside the script.
    check(any(folder.rglob("dropped_debug.txt")), "a dropped script opens as a script page")

    def drop_drawing(separation=None):
        drop_files(env["DISPLAY"], int(session.window), *centre, [folder / "plate.dxf"], 2)
        asked = wait_window(env, "^Quorvex$", 5)
        if asked:
            session.box_key(asked, "Return")  # YES, overwrite
        merge = wait_window(env, "^Input$", 10)  # the converter asks how close points merge
        if merge and separation:
            # A text that is no number brings the box back with it.
            session.box_key(merge, "ctrl+a")
            session.type(merge, "abc")
            session.box_key(merge, "Return")
            again = wait_window(env, "^Input$", 5)
            check(again is not None, "a number box given no number asks again")
            if again:
                session.box_key(again, "ctrl+a")
                session.type(again, separation)
                session.box_key(again, "Return")
        elif merge:
            session.box_key(merge, "Return")
        return asked

    drop_drawing("5e-3")
    converted = folder / "plate.pde"
    check(wait_file(converted, 10, "BOUNDARIES"), "a dropped drawing is converted to a script")
    check("MERGEDIST=0.005" in converted.read_text(), "the number typed reaches the converter")
    time.sleep(1.0)
    session.key("ctrl+End")
    xdo(env, "type", "--delay", "20", "\n{ unsaved }")
    # Dropped again, the drawing replaces its open script: that page closes without a question.
    asked = drop_drawing()
    check(asked is not None, "a drawing whose script exists asks before overwriting it")
    time.sleep(2.0)
    shot(env, "dropped-again")
    check(wait_window(env, "^Quorvex$", 2) is None and "unsaved" not in converted.read_text(),
          "the open script page of the drawing closes without asking and opens the new script")
    session.exit("drop")


def close_while_rotating(env, work):
    """Closing a page whose rotation controls are up closes them and still offers to save."""
    folder = work / "rotate"
    folder.mkdir()
    ball = folder / "ball.pde"
    ball.write_text((EXAMPLES / "solid" / "sphere.pde").read_text().replace(
        "PLOTS\n", "PLOTS\n  GRID(x, y, z)\n", 1))
    session = Session(env, work, "-NI", str(ball))
    session.key("ctrl+r")
    check(bool(wait_results(folder, 120)), "the ball is solved")
    time.sleep(1.0)
    # An edit, then back to the plots with the editor's keys: Ctrl+L must not cut the line.
    session.key("ctrl+e")
    session.key("ctrl+End")
    xdo(env, "type", "--delay", "20", "\n{ rotated }")
    session.key("ctrl+l")
    time.sleep(1.0)
    # The pane's menu, then its Rotate item.
    at = (520, 320)
    xdo(env, "mousemove", *map(str, at), "click", "3")
    time.sleep(1.0)
    xdo(env, "mousemove", str(at[0] + 52), str(at[1] + 141), "click", "1")
    time.sleep(1.5)
    shot(env, "rotating")
    # The controls sit in the side panel; the key is the main window's.
    xdo(env, "windowfocus", "--sync", session.window)
    session.key("ctrl+w")
    asked = wait_window(env, "^Quorvex$", 10)
    check(asked is not None, "closing while the rotation controls are up offers to save")
    if asked:
        shot(env, "rotating-save-question")
        session.box_key(asked, "Return")  # Yes
    check(wait_file(ball, 10, "{ rotated }") and ball.read_text().rstrip().endswith("{ rotated }"),
          "the edit is saved whole")
    session.exit("rotating")


# A cube whose volume front is drawn, and waits, at every 1,024th node.
PAUSING_CUBE = """TITLE 'Pausing cube'
COORDINATES cartesian3
SELECT regrid = off  ngrid = 14  debug(grid3 = 2)
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 1
BOUNDARIES
  SURFACE 1 VALUE(u) = 0
  SURFACE 2 VALUE(u) = 1
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5, 0.5) AS 'centre'
END
"""


def press_first_button(env, box):
    """Boxes of a waiting job do not always take the keys here; the pointer reaches them."""
    geometry = xdo(env, "getwindowgeometry", "--shell", box)
    at = dict(line.split("=") for line in geometry.splitlines())
    x, y = int(at["X"]) + int(at["WIDTH"]) // 4, int(at["Y"]) + int(at["HEIGHT"]) - 28
    xdo(env, "mousemove", str(x), str(y), "click", "1")
    time.sleep(0.7)


def turn_while_meshing(env, work):
    """The volume mesher's picture turns while the mesher waits, and the run goes on only once
    the picture is no longer being turned."""
    folder = work / "front"
    folder.mkdir()
    (folder / "cube.pde").write_text(PAUSING_CUBE)
    # Without dialogs the console program only logs the pauses. It runs elsewhere, so that its
    # output leaves the window program nothing to take up.
    console = work / "front-console"
    console.mkdir()
    (console / "cube.pde").write_text(PAUSING_CUBE)
    subprocess.run([BATCH, "-S", str(console / "cube.pde")], env=env, timeout=300,
                   capture_output=True)
    expected = results(console)
    check(bool(expected), "the console program meshes the pausing cube without waiting")
    session = Session(env, work, "-NI", str(folder / "cube.pde"))
    session.key("ctrl+r")
    box = wait_window(env, "^cube$", 60)
    check(box is not None, "the mesher waits with its picture of the front")
    if box:
        def pane():
            return b"".join(screen(240, 110, 1260, 860))
        drawn = pane()
        # The big pane's menu, then its Rotate item, then the azimuth slider.
        xdo(env, "mousemove", "1050", "250", "click", "3")
        time.sleep(1.0)
        xdo(env, "mousemove", "1102", "391", "click", "1")
        time.sleep(1.5)
        # The azimuth slider near its right end, in the controls at the foot of the side panel.
        xdo(env, "mousemove", "195", "868", "click", "1")
        time.sleep(1.5)
        shot(env, "front-turned")
        check(pane() != drawn, "the front is drawn again from the new side")
        # Going on while the controls are up: the job waits for the picture, so it meets no
        # second pause and writes nothing.
        press_first_button(env, box)
        check(wait_window(env, "^cube$", 3) is None and not results(folder),
              "the job waits while its picture is turned")
        xdo(env, "mousemove", "180", "956", "click", "1")  # Close, beside Redraw
    end = time.time() + 120
    while time.time() < end and not results(folder):
        more = wait_window(env, "^cube$", 1)
        if more:
            press_first_button(env, more)
    check(results(folder) == expected, "the run that was turned writes what the console does")
    session.exit("turn while meshing")


def help_page(env, work):
    """The help page lies beside the program; without a browser Help says so in one box."""
    page = Path(GUI).parent / "Help" / "index.html"
    check(page.exists() and "<title>" in page.read_text(),
          "the build puts the help page beside the program")
    session = Session(env, work, "-NI", focus=True)

    def about_box():
        for window in xdo(env, "search", "--onlyvisible", "--class", ".").split():
            size = xdo(env, "getwindowgeometry", "--shell", window)
            if not xdo(env, "getwindowname", window) and "WIDTH=480\nHEIGHT=200" in size:
                return window
        return None

    # Started without a file, the program shows its About box whole; a click hides it, and About
    # in the Help menu brings it back.
    splash = about_box()
    check(splash is not None, "the About box is shown at start, 480 by 200")
    shot(env, "about")
    if splash:
        session.click(splash, 240, 100)
        check(about_box() is None, "a click hides the About box")
        xdo(env, "windowfocus", "--sync", session.window)
        session.key("alt+h", "Up", "Return")
        time.sleep(1.0)
        check(about_box() is not None, "About shows the box again")
        session.click(about_box() or splash, 240, 100)
    session.key("ctrl+h")
    told = wait_window(env, "^Browser Error$", 10)
    if told:
        shot(env, "browser-error")
        others = [w for w in xdo(env, "search", "--onlyvisible", "--name", "Error").split()
                  if w != told]
        check(not others, "a browser that cannot be started is reported in one box")
        session.box_key(told, "Return")
    session.exit("help")


def edit_and_run(env, work):
    """The console program's answer; -S, and a user who edits, saves, runs and closes a script."""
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
    edited = work / "édition ü"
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


SCENARIOS = (edit_and_run, stop_and_pause, parse_error_in_include, batch_list, unwritable_folder,
             recent_files, status_panel, new_template, replace_dialog, print_script,
             two_questions, preferences_restart, file_drops, close_while_rotating, help_page,
             plot_file_viewer, plots_on_screen, movie_stop_key, editor_font_and_colours,
             finish_items, exit_while_paused, stop_movie, turn_while_meshing)


def stray_programs():
    """Window programs that an abandoned scenario left running."""
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and os.readlink(entry / "exe") == os.path.realpath(GUI):
                yield int(entry.name)
        except OSError:
            continue


def main():
    server, display = start_display()
    work = Path(tempfile.mkdtemp(prefix="quorvex-gui-"))
    env = dict(os.environ, DISPLAY=display, HOME=str(work / "home"))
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
                scenario(env, place)
                if len(failures) == before:
                    break
                print(f"{scenario.__name__}, try {trial}: " + "; ".join(failures[before:]),
                      flush=True)
                for stray in stray_programs():
                    os.kill(stray, 9)
                if trial < 3:
                    del failures[before:]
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

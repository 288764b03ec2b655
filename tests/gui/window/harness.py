"""The window program and the console program under test, the virtual display, and the checks
and waits that every scenario uses. The programs' paths come from the command line."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path


GUI, BATCH = sys.argv[1], sys.argv[2]
SOURCE = Path(__file__).resolve().parents[3]
sys.path.insert(0, str(SOURCE / "tools"))
import virtual_display  # noqa: E402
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


# Every wait and time limit below and in the scenarios is written for an optimised build and taken
# this many times as long: QUORVEX_WAIT_FACTOR, 1 by default. A sanitized build runs several times
# slower, the thread sanitizer's most. xdotool's delays between keys stay as they are: it holds
# each key down for half the delay, and a key held much longer repeats.
try:
    WAIT_FACTOR = float(os.environ.get("QUORVEX_WAIT_FACTOR") or 1)
except ValueError:
    WAIT_FACTOR = 0
if not WAIT_FACTOR > 0:
    sys.exit("QUORVEX_WAIT_FACTOR must be a positive number, not "
             f"{os.environ['QUORVEX_WAIT_FACTOR']!r}")


def scaled(seconds):
    """A wait or time limit, in seconds on this build."""
    return seconds * WAIT_FACTOR


def sleep(seconds):
    time.sleep(scaled(seconds))


def deadline(seconds):
    """The clock time at which a wait of this length ends."""
    return time.time() + scaled(seconds)


def milliseconds(length):
    """A length in milliseconds as text, as a box of the program asks for one."""
    return str(round(length * WAIT_FACTOR))


# QUORVEX_THREADS=n gives every run of either program n threads, by its command line.
THREADS = int(os.environ.get("QUORVEX_THREADS") or 0)


def command(program, *arguments, threads=True):
    """A command line of the window or the console program; `threads` False leaves the thread
    count to the settings."""
    return [program, *arguments] + ([f"-T{THREADS}"] if THREADS and threads else [])


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


FRAMES = Path(tempfile.mkdtemp(prefix="quorvex-fb-"))


def start_display():
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("skipped: Xvfb or xdotool is not installed")
        sys.exit(77)
    server, name = virtual_display.start_display("-fbdir", str(FRAMES))
    if server is None:
        print("skipped: no X display could be started")
        sys.exit(77)
    return server, name


def results(folder):
    """Every exported value, by the file's name."""
    found = {}
    for path in sorted(Path(folder).rglob("result*.txt")):
        found[path.name] = [line for line in path.read_text(errors="replace").splitlines()
                            if line and not line.startswith(("Quorvex", "Date", "Time"))]
    return found


def xdo(env, *arguments):
    return subprocess.run(["xdotool", *arguments], env=env, capture_output=True, text=True,
                          timeout=scaled(30)).stdout.strip()


def wait_window(env, name, seconds=30):
    end = deadline(seconds)
    while time.time() < end:
        found = xdo(env, "search", "--onlyvisible", "--name", name)
        if found:
            return found.split()[0]
        sleep(0.3)
    return None


def untitled_box(env, seconds=10):
    """A message box of the toolkit, which bears no title here."""
    end = deadline(seconds)
    while time.time() < end:
        for window in xdo(env, "search", "--onlyvisible", "--class", ".").split():
            if not xdo(env, "getwindowname", window):
                return window
        sleep(0.3)
    return None


def key(env, window, *keys):
    """Activates the window once: a second activation would close an open menu."""
    xdo(env, "windowactivate", "--sync", window)
    sleep(0.2)
    xdo(env, "key", "--clearmodifiers", "--delay", "250", *keys)
    sleep(0.3)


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

    def __init__(self, env, work, *arguments, cwd=None, focus=False, threads=True):
        self.env = env
        self.log = open(work / f"session-{time.monotonic_ns()}.log", "w+")
        self.process = subprocess.Popen(command(GUI, *arguments, threads=threads), env=env,
                                        stdout=self.log, stderr=self.log, cwd=cwd)
        self.window = wait_window(env, "Quorvex7")
        sleep(1.0)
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
        sleep(0.3)
        xdo(self.env, "key", "--clearmodifiers", "--delay", "200", *keys)
        sleep(0.5)

    def type(self, box, text):
        xdo(self.env, "windowfocus", "--sync", box)
        sleep(0.3)
        xdo(self.env, "type", "--delay", "30", text)
        sleep(0.3)

    def click(self, box, x, y):
        """A click at a place of a box, from its top left corner."""
        geometry = xdo(self.env, "getwindowgeometry", "--shell", box)
        at = dict(line.split("=") for line in geometry.splitlines())
        xdo(self.env, "mousemove", str(int(at["X"]) + x), str(int(at["Y"]) + y), "click", "1")
        sleep(0.7)

    def gone(self, box, seconds=10):
        end = deadline(seconds)
        while time.time() < end:
            if box not in xdo(self.env, "search", "--onlyvisible", "--name", ".").split():
                return True
            sleep(0.3)
        return False

    def answer(self, box):
        """Presses Return in a box until it has gone: without a window manager a key may reach
        the box before it has the focus."""
        for _ in range(5):
            self.key("Return", window=box)
            sleep(0.5)
            if box not in xdo(self.env, "search", "--onlyvisible", "--name", ".").split():
                return

    def open_file(self, path):
        """Opens a file through the Open box."""
        self.key("ctrl+o")
        chooser = wait_window(self.env, "^Choose a file$", 10)
        if chooser:
            self.type(chooser, str(path))
            self.box_key(chooser, "Return")
            self.gone(chooser, 5)

    def output(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def exit(self, what):
        if self.window:
            xdo(self.env, "windowfocus", "--sync", self.window)
            self.key("alt+f", "x")
        try:
            status = self.process.wait(timeout=scaled(30))
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            status = None
        check(status == 0, f"{what}: the program exits with status 0 (got {status})")
        noise = gtk_noise(self.output(), self.env)
        check(not noise, f"{what}: no toolkit warning: " + " | ".join(noise))


def wait_results(folder, seconds):
    end = deadline(seconds)
    while time.time() < end and not results(folder):
        sleep(0.3)
    return results(folder)


def console_results(env, folder, script):
    subprocess.run(command(BATCH, "-NI", str(folder / script)), env=env,
                   timeout=scaled(300), capture_output=True)
    found = results(folder)
    for path in Path(folder).rglob("result*.txt"):
        path.unlink()
    return found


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
    sleep(0.5)


def wait_for(condition, seconds, step=0.3):
    """The first true value of `condition` within the time, or its last value."""
    end = deadline(seconds)
    while time.time() < end:
        value = condition()
        if value:
            return value
        sleep(step)
    return condition()


def complete_file(path, seconds, decoded=None):
    """Waits until a file exists and no longer grows, and, with `decoded`, until that gives a
    value for it: a writer may still be at work when the file first appears."""
    def settled():
        if not path.exists():
            return None
        size = path.stat().st_size
        sleep(0.3)
        if size == 0 or path.stat().st_size != size:
            return None
        return decoded(path) if decoded else True
    return wait_for(settled, seconds)


def untitled_windows(env):
    return xdo(env, "search", "--onlyvisible", "--name", "^$").split()


def wait_file(path, seconds, holding=""):
    end = deadline(seconds)
    while time.time() < end:
        if path.exists() and holding in path.read_text(errors="replace"):
            return True
        sleep(0.3)
    return False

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
    xdo(env, "windowactivate", "--sync", window)
    for k in keys:
        xdo(env, "key", "--clearmodifiers", k)
        time.sleep(0.3)


def shot(env, name):
    """Writes the virtual screen, which the server keeps as an XWD file, as a PNG."""
    if not SHOTS:
        return
    data = (FRAMES / "Xvfb_screen0").read_bytes()
    head = struct.unpack(">25I", data[:100])
    header_size, width, height, byte_order = head[0], head[4], head[5], head[7]
    bits, line_bytes, colours = head[11], head[12], head[19]
    if bits != 32:
        return
    start = header_size + 12 * colours
    rows = []
    for y in range(height):
        row = data[start + y * line_bytes:start + y * line_bytes + 4 * width]
        pixels = bytearray()
        for x in range(0, 4 * width, 4):
            b, g, r = (row[x], row[x + 1], row[x + 2]) if byte_order == 0 else \
                (row[x + 3], row[x + 2], row[x + 1])
            pixels += bytes((r, g, b))
        rows.append(b"\0" + bytes(pixels))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0,
                                                               0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
    Path(SHOTS).mkdir(parents=True, exist_ok=True)
    (Path(SHOTS) / f"{name}.png").write_bytes(png)


def gtk_noise(text):
    return [line for line in text.splitlines() if "Gtk-" in line or "GLib-" in line
            or "assert" in line.lower()]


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
        check(not gtk_noise(run.stderr), "no toolkit warning under -S: " + " | ".join(
            gtk_noise(run.stderr)))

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
        noise = gtk_noise(log.read())
        check(not noise, "no toolkit warning in a session: " + " | ".join(noise))
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(FRAMES, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failed", flush=True)
        sys.exit(1)


main()

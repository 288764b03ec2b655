"""Plots drawn by a run: panes, zoom, read-out, rotation, exported pictures, monitors."""
import struct
import subprocess
import sys
import time
import zlib
from pathlib import Path
from window.harness import (check, deadline, EXAMPLES, FORCED, Session, sleep, wait_file,
                            wait_results, wait_window, window_box, xdo)
from window.screen import centre, screen, shot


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


def side_column(env, window):
    """The side panel's column of the main window: its box on screen and its pixels now."""
    x, y, _, height = window_box(env, window)
    box = (x, y, x + 180, y + height)
    return box, screen(*box)


def rotation_controls(column, seconds):
    """Waits for the rotation controls to take the mesh pane's place at the foot of the side
    panel, and returns the box of what changed there: the view pane with the controls below."""
    (left, top, right, bottom), before = column
    end = deadline(seconds)
    while time.time() < end:
        now = screen(left, top, right, bottom)
        changed = [y for y, (a, b) in enumerate(zip(before, now)) if a != b]
        # The controls end with the switch button, below the cube's pane.
        if changed and changed[-1] - changed[0] > 200:
            sleep(0.5)
            now = screen(left, top, right, bottom)
            changed = [y for y, (a, b) in enumerate(zip(before, now)) if a != b]
            first = max(changed[0], changed[-1] - 180)
            return left, top + first, right, top + changed[-1]
        sleep(0.3)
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
    sleep(1.5)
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
    sleep(0.3)
    xdo(env, "click", "--repeat", "2", "--delay", "80", "1")
    sleep(1.5)
    xdo(env, "mousemove", "5", "5")  # the pointer's cursor would split the painted area
    sleep(0.5)
    shot(env, "plots-maximised")
    big = max(painted_boxes(), key=lambda b: b[2] - b[0], default=[0, 0, 0, 0])
    check(big[2] - big[0] > 2 * (bands[2] - bands[0]), f"a double click maximises the pane {big}")
    x, y = centre(big)
    xdo(env, "mousemove", str(x), str(y))
    xdo(env, "key", "z")
    sleep(1.0)
    xdo(env, "mousemove", "5", "5")
    sleep(0.5)
    zoomed = max(painted_boxes(), key=lambda b: b[2] - b[0], default=[0, 0, 0, 0])
    check(zoomed != big, "Z zooms in about the pointer")
    xdo(env, "mousemove", str(x), str(y))
    sleep(0.3)
    xdo(env, "mousedown", "1")
    sleep(0.8)
    shot(env, "plots-readout")
    xdo(env, "mouseup", "1")
    xdo(env, "key", "0")
    xdo(env, "mousemove", "5", "5")
    sleep(1.0)
    reset = max(painted_boxes(), key=lambda b: b[2] - b[0], default=[0, 0, 0, 0])
    check(all(abs(a - b) <= 4 for a, b in zip(reset, big)), f"0 cancels the zoom {reset}")
    xdo(env, "mousemove", str(x), str(y))
    sleep(0.3)
    xdo(env, "click", "--repeat", "2", "--delay", "80", "1")
    sleep(1.5)
    xdo(env, "mousemove", "5", "5")
    sleep(0.5)
    check(bands in painted_boxes(), "a second double click restores the grid")

    # Turn the surface with the rotation controls, then close them.
    before = screen(surface[0], surface[1], surface[2], surface[3])
    x, y = centre(surface)
    xdo(env, "mousemove", str(x), str(y))
    sleep(0.3)
    xdo(env, "click", "3")
    sleep(1.0)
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
        end = deadline(15)
        after = before
        while time.time() < end and after == before:
            sleep(0.3)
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
    sleep(3.0)
    shot(env, "plots-time-running")
    check(len(painted_boxes()) >= 1, "the monitor is painted during the run")
    check(bool(wait_results(folder, 240)), "the monitored run ends")
    sleep(1.0)
    shot(env, "plots-time-done")
    check(len(painted_boxes()) >= 1, "the last monitor stays when the run is done")
    session.exit("monitors")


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
    sleep(1.0)
    # An edit, then back to the plots with the editor's keys: Ctrl+L must not cut the line.
    session.key("ctrl+e")
    session.key("ctrl+End")
    xdo(env, "type", "--delay", "20", "\n{ rotated }")
    session.key("ctrl+l")
    sleep(1.0)
    # The pane's menu, then its Rotate item.
    at = (520, 320)
    xdo(env, "mousemove", *map(str, at), "click", "3")
    sleep(1.0)
    xdo(env, "mousemove", str(at[0] + 52), str(at[1] + 141), "click", "1")
    sleep(1.5)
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

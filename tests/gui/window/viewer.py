"""Plot files viewed on their own page: frames, movies, printing and exports."""
import struct
import subprocess
import time
import zlib
from pathlib import Path
from window.harness import (BATCH, check, click_ok, command, complete_file, deadline, milliseconds,
                            scaled, Session, SHOTS, sleep, untitled_windows, wait_file, wait_for,
                            wait_window, window_box, xdo)
from window.screen import read_ppm, screen, shot, wait_change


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


def console_plots(env, folder, name, script):
    """The plot file that the console program writes for a script, in a new folder."""
    folder.mkdir()
    (folder / f"{name}.pde").write_text(script)
    subprocess.run(command(BATCH, "-NI", str(folder / f"{name}.pde")), env=env, timeout=scaled(300),
                   capture_output=True)
    return folder / f"{name}_output" / f"{name}.pg7"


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
                    f"-sOutputFile={picture}", str(printed)], timeout=scaled(60))
    if SHOTS:
        subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r60",
                        f"-sOutputFile={Path(SHOTS) / 'plot-printed.png'}", str(printed)],
                       timeout=scaled(60))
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


def open_menu(env, x, y):
    """Opens the popup menu of the pane under (x, y), and returns once it is on screen."""
    xdo(env, "mousemove", str(x), str(y))
    sleep(0.3)
    before = screen()
    xdo(env, "click", "3")
    shown = wait_for(lambda: screen() != before, 10)
    sleep(0.3)  # the menu takes keys once it has been mapped
    return shown


def name_file(env, session, files, name, written):
    """Enters a name in a file box and waits for the file that it makes; a box left open by a key
    that went astray is tried again, then closed, so that the steps after it can go on."""
    def shown():
        return files in xdo(env, "search", "--onlyvisible", "--name", ".").split()

    for _ in range(3):
        sleep(0.5)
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
        sleep(0.4)
        return first if first and first == viewer_panes(env, session) else None
    return wait_for(steady, seconds, 0.1)


def plot_file_viewer(env, work):
    """A plot file of the console program is viewed frame by frame, played as a movie and
    exported frame by frame; closing the page during a movie ends it."""
    # A long name keeps the random part of the path out of the print box, as for scripts.
    folder = work / "viewing-in-a-folder-whose-name-fills-the-file-button"
    plots = console_plots(env, folder, "heat", VIEWED)
    check(plots.exists(), "the console program writes a plot file")
    session = Session(env, work, "-NI", str(plots), cwd=folder)
    shown = wait_for(lambda: viewer_panes(env, session), 20)
    check(bool(shown), "the viewer shows the first frame")
    shot(env, "viewer-first")
    # Two steps reach the last of the three frames; a third finds no more.
    for _ in range(2):
        session.key("ctrl+shift+n")
        sleep(0.5)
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
        sleep(0.5)  # its list is filled once it is mapped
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
            sleep(0.5)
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
        sleep(0.5)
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
        xdo(env, "type", milliseconds(3000))
        xdo(env, "key", "Return")
        sleep(0.5)
    session.key("ctrl+shift+m")
    sleep(0.5)
    session.key("ctrl+w")
    sleep(1.5)
    shot(env, "viewer-closed")
    check("heat_view_debug" not in " ".join(p.name for p in plots.parent.iterdir()),
          "a viewer that logged nothing leaves no debug log")
    session.exit("viewer")


# The plate again, plotted at eleven times.
FRAMED = VIEWED.replace("FOR t = 0 BY 0.05 TO 0.1", "FOR t = 0 BY 0.01 TO 0.1").replace(
    "  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5) EXPORT EPS\n", "")


def movie_stop_key(env, work):
    """Ctrl+Shift+S stops a movie on a viewer page, where Save As does not apply."""
    folder = work / "movie"
    plots = console_plots(env, folder, "plate", FRAMED)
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
        session.type(delay, milliseconds(1000))
        session.box_key(delay, "Return")
        session.gone(delay, 5)
    session.key("ctrl+shift+r")
    sleep(1.5)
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
    session.open_file(folder / "plate.pde")
    end = deadline(10)
    while time.time() < end and "START JOB plate\n" not in session.output():
        sleep(0.3)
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
    plots = console_plots(env, folder, "plate", VIEWED)
    check(plots.exists(), "the console program writes a plot file for the movie")
    session = Session(env, work, "-NI", str(plots), cwd=folder)
    first = steady_panes(env, session, 20)
    check(first is not None, "the viewer shows the first frame of the movie")
    session.key("ctrl+shift+d")
    delay = wait_window(env, "^Movie Frame Delay$", 10)
    if delay:
        session.box_key(delay, "ctrl+a")
        session.type(delay, milliseconds(4000))
        session.box_key(delay, "Return")
        session.gone(delay, 10)
    # The movie shows the second frame at once, then waits 4 s before the third (times the
    # waits' factor, as every length here).
    session.key("ctrl+shift+m")
    second = wait_for(lambda: (lambda now: now if now and now != first else None)(
        steady_panes(env, session)), 10, 0.1)
    check(second is not None, "the movie shows the next frame")
    session.key("alt+v", "s")  # View, Stop Movie
    sleep(4.0 + 3.0)
    shot(env, "movie-stopped")
    check(second is not None and viewer_panes(env, session) == second,
          "after Stop Movie the frame no longer advances")
    # Played again from there, the movie reaches the third frame.
    session.key("ctrl+shift+m")
    third = wait_for(lambda: (lambda now: now if now and now != second else None)(
        steady_panes(env, session)), 10, 0.1)
    check(third is not None, "played again, the movie goes on to the next frame")
    session.exit("stop movie")

"""The mesher at work: its picture of the volume front while it waits, and Edit in its pauses."""
import subprocess
import time
from window.harness import (BATCH, check, command, deadline, results, scaled, SCRIPT, Session,
                            sleep, wait_file, wait_window, xdo)
from window.screen import screen, shot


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


def press_button(env, box, across=0.25):
    """Boxes of a waiting job do not always take the keys here; the pointer reaches them. Of the
    two buttons the first lies a quarter of the way across, the second three quarters."""
    geometry = xdo(env, "getwindowgeometry", "--shell", box)
    at = dict(line.split("=") for line in geometry.splitlines())
    x, y = int(at["X"]) + int(int(at["WIDTH"]) * across), int(at["Y"]) + int(at["HEIGHT"]) - 28
    xdo(env, "mousemove", str(x), str(y), "click", "1")
    sleep(0.7)


def turn_while_meshing(env, work):
    """The volume mesher's picture turns while the mesher waits; going on with the rotation
    controls up, the run meets its next pause, where the new picture turns, and ends as the
    console program's does."""
    folder = work / "front"
    folder.mkdir()
    (folder / "cube.pde").write_text(PAUSING_CUBE)
    # Without dialogs the console program only logs the pauses. It runs elsewhere, so that its
    # output leaves the window program nothing to take up.
    console = work / "front-console"
    console.mkdir()
    (console / "cube.pde").write_text(PAUSING_CUBE)
    subprocess.run(command(BATCH, "-S", str(console / "cube.pde")), env=env, timeout=scaled(300),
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
        sleep(1.0)
        xdo(env, "mousemove", "1102", "391", "click", "1")
        sleep(1.5)
        # The azimuth slider near its right end, in the controls at the foot of the side panel.
        xdo(env, "mousemove", "195", "868", "click", "1")
        sleep(1.5)
        shot(env, "front-turned")
        check(pane() != drawn, "the front is drawn again from the new side")
        # Going on while the controls are up: the job takes the picture back and meets its next
        # pause, whose picture turns in turn.
        press_button(env, box)
        again = wait_window(env, "^cube$", 60)
        check(again is not None, "the job goes on while the rotation controls are up")
        if again:
            drawn = pane()
            xdo(env, "mousemove", "100", "868", "click", "1")  # the slider, left of its thumb
            sleep(1.5)
            shot(env, "front-turned-again")
            check(pane() != drawn, "the next picture turns with the same controls")
            press_button(env, again)
    end = deadline(120)
    while time.time() < end and not results(folder):
        more = wait_window(env, "^cube$", 1)
        if more:
            press_button(env, more)
    check(results(folder) == expected, "the run that was turned writes what the console does")
    session.exit("turn while meshing")


def edit_at_mesher_pause(env, work):
    """Edit in a pause of the mesher ends the run, and its log says that the mesh was not made,
    and at which question the user stopped it."""
    # (what, script, keys, the log line of the question or None, when it has no words)
    cases = (("the volume front's pause", PAUSING_CUBE, "ctrl+r", None),
             ("the domain review of a square", SCRIPT.read_text(), "ctrl+d",
              "Stopped by the user at: Region 1"))
    for number, (what, script, keys, question) in enumerate(cases):
        folder = work / f"edit{number}"
        folder.mkdir()
        (folder / "stopped.pde").write_text(script)
        session = Session(env, work, "-NI", str(folder / "stopped.pde"))
        session.key(keys)
        box = wait_window(env, "^stopped$", 60)
        check(box is not None, f"{what}: the mesher waits for its user")
        if box:
            press_button(env, box, 0.75)
            log = folder / "stopped_output" / "stopped_log.txt"
            check(wait_file(log, 20, "User Interrupt"), f"{what}: Edit ends the run")
            text = log.read_text(errors="replace") if log.exists() else ""
            check("Mesh Generation Interrupted" in text and "Mesh Generation Complete" not in text,
                  f"{what}: the log says that the mesh was not made")
            if question:
                check(question in text, f"{what}: the log says where the user stopped")
            check(not results(folder), f"{what}: nothing is solved")
        session.exit(f"edit at {what}")

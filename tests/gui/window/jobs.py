"""Jobs as they run: pausing, stopping and finishing, exiting meanwhile, the status panel."""
import re
import shutil
import subprocess
import time
from window.harness import (BATCH, check, command, console_results, deadline, EXAMPLES, FORCED,
                            scaled, SCRIPT, Session, sleep, wait_file, wait_results, wait_window,
                            xdo)
from window.screen import screen, shot


def interrupt_and_save(env, session, asked):
    """Answers Yes to interrupting a job, and then Yes to saving its changed script."""
    session.answer(asked)
    save = wait_window(env, "^Quorvex$", 10)
    check(save is not None, "and offers to save its changed script")
    if save:
        session.answer(save)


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
    sleep(1.5)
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
    sleep(2.0)
    session.key("alt+s", "Return")
    halt = wait_window(env, "^Interrupt$", 10)
    check(halt is not None, "Stop Now! asks before halting")
    if halt:
        shot(env, "halt-question")
        session.answer(halt)
    # The job says that it stopped, in a box of the same title as the question, wherever in the
    # run the halt reached it: inside a step or between two.
    stopped = None
    end = deadline(30)
    while time.time() < end and not stopped:
        found = xdo(env, "search", "--onlyvisible", "--name", "^Interrupt$").split()
        stopped = next((w for w in found if w != halt), None)
        sleep(0.3)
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
    sleep(2.0)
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
    sleep(2.0)
    session.key("ctrl+e", "ctrl+End")
    xdo(env, "type", "--delay", "20", "\n{ closed running }")
    session.key("ctrl+w")
    asked = wait_window(env, "^Quorvex$", 10)
    check(asked is not None, "closing a running job asks whether to interrupt it")
    if asked:
        interrupt_and_save(env, session, asked)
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
        subprocess.run(command(BATCH, "-NI", str(folder / f"{name}.pde")), env=env,
                       timeout=scaled(300), capture_output=True)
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


# A conductivity that grows with the temperature, on an L-shaped plate that is refined at its
# corner: eight Newton steps of some seconds on the first grid, then a second grid. The fine grid
# and the tight solver tolerance (OVERSHOOT) make the linear solve most of each step, where Stop
# Solver must find it.
NEWTON = """TITLE 'Hot corner'
SELECT ngrid = 100  errlim = 1e-5  gridlimit = 2  overshoot = 1e-10
VARIABLES u
DEFINITIONS k = 1 + u^2
INITIAL VALUES u = 0
EQUATIONS
  u: div(k*grad(u)) + 10 = 0
BOUNDARIES
  REGION 1
    START (0, 0)
    VALUE(u) = 0 LINE TO (2, 0) TO (2, 1) TO (1, 1)
    VALUE(u) = 2 LINE TO (1, 2) TO (0, 2)
    VALUE(u) = 0 LINE TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5) AS 'centre'
END
"""

NEWTON_STEP = re.compile(r"Newton Step (\d+) Error= *([-+.\deE]+) [^(\n]*\((\d+)\)")


def first_grid_steps(log):
    """(error, solver iterations) of each Newton step on the first grid."""
    return [(float(error), int(count))
            for _, error, count in NEWTON_STEP.findall(log.split("| GRID 1 ")[0])]


def finish_newton(env, work):
    """On a nonlinear steady problem with refinement, asked during the first grid's Newton steps,
    Finish Grid lets the Newton iteration converge and refines no further, Finish Iteration ends it
    after the step under way, and Stop Solver also cuts short the linear solve of that step."""
    folder = work / "newton"
    folder.mkdir()
    (folder / "corner.pde").write_text(NEWTON)
    path = folder / "corner_output" / "corner_log.txt"
    subprocess.run(command(BATCH, "-NI", str(folder / "corner.pde")), env=env, timeout=scaled(300),
                   capture_output=True)
    full = path.read_text(errors="replace") if path.exists() else ""
    steps = first_grid_steps(full)
    settled = 1e-3 * 1e-5  # a Newton iteration ends below this share of ERRLIM
    check(len(steps) >= 5 and steps[-1][0] <= settled and "| GRID 2 " in full,
          f"the console program takes {len(steps)} Newton steps on the first grid, then refines")

    def stopped_after(count, log):
        """The first grid's steps end at step `count`, short of convergence, and no grid follows."""
        taken = first_grid_steps(log)
        return (1 < len(taken) == count < len(steps) and taken[-1][0] > settled and
                "| GRID 2 " not in log)

    cases = (
        (3, "Finish Grid", lambda taken, log: len(taken) == len(steps) and
         taken[-1][0] <= settled and "| GRID 1 " in log and "| GRID 2 " not in log),
        # The steps before the request are those of the uninterrupted run, solver counts too.
        (2, "Finish Iteration", lambda taken, log: stopped_after(len(taken), log) and
         taken[-1][1] >= steps[len(taken) - 1][1]),
        (1, "Stop Solver", lambda taken, log: stopped_after(len(taken), log) and
         taken[-1][1] < steps[len(taken) - 1][1]),
    )
    for downs, item, ended_so in cases:
        shutil.rmtree(folder / "corner_output", ignore_errors=True)
        session = Session(env, work, "-NI", str(folder / "corner.pde"))
        session.key("ctrl+r")
        reached = wait_file(path, 60, "Newton Step 1 ")
        session.key("alt+s", *["Down"] * downs, "Return")
        ended = wait_file(path, 120, "--DONE--")
        log = path.read_text(errors="replace") if path.exists() else ""
        taken = first_grid_steps(log)
        check(reached and ended and "User Interrupt" in log and bool(taken) and
              ended_so(taken, log) and wait_window(env, "^Interrupt$", 1) is None,
              f"{item} on the first grid's Newton steps: {len(taken)} of {len(steps)} steps, "
              f"the last with {taken[-1][1] if taken else 0} solver iterations "
              f"(uninterrupted {steps[len(taken) - 1][1] if 0 < len(taken) <= len(steps) else 0})")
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
    sleep(1.0)
    session.key("ctrl+e", "ctrl+End")
    xdo(env, "type", "--delay", "20", "\n{ paused }")
    session.open_file(folder / "mid.pde")
    sleep(1.0)
    session.key("ctrl+r")
    xdo(env, "mousemove", "105", "43", "click", "1")  # back to the long job's tab
    sleep(1.0)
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
        interrupt_and_save(env, session, asked)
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


def first_plot_traces():
    """The pixels of the nodes' and the cells' traces (gray and red) in the side panel's first
    status plot, the nodes/cells plot: its area is the first block of rows below the status lines
    that are mostly white, with a row at either end that a flat trace covers."""
    rows = screen(44, 250, 222, 1000)

    def share(row, test):
        return sum(test(row[x:x + 3]) for x in range(0, len(row), 3)) / max(len(row) // 3, 1)

    def gray(pixel):
        return pixel == b"\x66\x66\x66"

    def red(pixel):
        return pixel[0] > 150 and pixel[1] < 120 and pixel[2] < 120

    def traced(row):
        return share(row, lambda pixel: gray(pixel) or red(pixel)) > 0.5

    white = [share(row, lambda pixel: pixel == b"\xff\xff\xff") > 0.2 for row in rows]
    top = next((y for y, on in enumerate(white) if on), None)
    if top is None:
        return 0, 0
    bottom = next((y for y in range(top, len(rows)) if not white[y]), len(rows))
    top -= top > 0 and traced(rows[top - 1])
    bottom += bottom < len(rows) and traced(rows[bottom])
    area = rows[top:bottom]
    return (sum(gray(row[x:x + 3]) for row in area for x in range(0, len(row), 3)),
            sum(red(row[x:x + 3]) for row in area for x in range(0, len(row), 3)))


def rerun_nodes_cells(env, session, folder):
    """A second run of a steady script takes the saved mesh, so both traces of the nodes/cells
    plot are flat: the nodes' lies on the lowest row of the area and the cells' on the highest."""
    for path in folder.rglob("result*.txt"):
        path.unlink()
    session.key("ctrl+r")
    check(bool(wait_results(folder, 120)), "the steady run is run again")
    sleep(1.0)
    shot(env, "status-steady-rerun")
    gray, red = first_plot_traces()
    check(gray > 100 and red > 100,
          f"after a rerun both traces of the nodes/cells plot lie in its area ({gray} gray and "
          f"{red} red pixels)")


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
            end = deadline(30)
            first = side_panel_pixels()
            while time.time() < end and first[0] < 1500:
                sleep(0.2)
                first = side_panel_pixels()
            shot(env, "status-time-running")
            second, end = first, deadline(10)
            while time.time() < end and second[2] == first[2]:
                sleep(0.2)
                second = side_panel_pixels()
            check(first[2] != second[2], "the status lines change while a time-dependent run goes on")
            check(second[1] > 30, f"status plots are drawn during the run ({second[1]} red pixels)")
        check(bool(wait_results(folder, 120)), f"the {name} run ends")
        sleep(1.0)
        shot(env, f"status-{name}-done")
        text, red, _ = side_panel_pixels()
        check(text > 1500, f"{name}: the status lines stay when the run is done ({text} pixels)")
        check(red > 30, f"{name}: the status plots stay when the run is done ({red} red pixels)")
        if name == "steady":
            rerun_nodes_cells(env, session, folder)
        session.exit(f"status {name}")

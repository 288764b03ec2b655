"""The program's shell: running a script, menus and boxes, files and folders, preferences, drops
and help."""
import os
import resource
import shutil
import signal
import subprocess
import time
from pathlib import Path
from window.file_drop import drop_files
from window.harness import (BATCH, check, click_ok, command, deadline, EXAMPLES, FORCED, gtk_noise,
                            GUI, key, results, scaled, SCRIPT, Session, sleep, SOURCE, wait_file,
                            wait_results, wait_window, xdo)
from window.screen import centre, screen, shot, wait_change
from window.viewer import console_plots, VIEWED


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
        sleep(0.5)
        shot(env, "include-error")
        session.answer(box)
        sleep(0.5)
        shot(env, "include-selected")
        # The selected "*" goes, unsaved; run the main script again from its tab. The included
        # file is saved before the engine reads it.
        session.key("BackSpace")
        xdo(env, "mousemove", "105", "43", "click", "1")
        sleep(1.0)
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
    subprocess.run(command(BATCH, "-NI", str(folder / "batch_list.pde")), env=env,
                   timeout=scaled(300), capture_output=True)
    expected = {str(p.relative_to(folder)): p.read_text().splitlines()[5:]
                for p in folder.rglob("*.txt") if "_output" in str(p) and "result" in p.name}
    for path in folder.rglob("*_output"):
        shutil.rmtree(path)
    run = subprocess.run(command(GUI, "-S", "-NI", str(folder / "batch_list.pde")), env=env,
                         timeout=scaled(300), capture_output=True, text=True, errors="replace")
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

    run = subprocess.run(command(GUI, "-S", "-NI", str(folder / "square.pde")), env=env,
                         timeout=scaled(300), capture_output=True, text=True, errors="replace",
                         preexec_fn=nothing_written)
    check(run.returncode == 1 and "square_output/" in run.stderr,
          f"-S on a disk that takes nothing names the file and ends with status 1 "
          f"(status {run.returncode}: {run.stderr[-400:]!r})")

    # A transfer file that fails while it is written: a box, and once it is answered the run
    # goes on to its other exports and ends with status 1.
    text = SCRIPT.read_text()
    (folder / "full.pde").write_text(text.replace(
        "PLOTS", "PLOTS\n  TRANSFER(u) FILE '/dev/full'\n  TRANSFER(u) FILE 'u.xfr'", 1))
    process = subprocess.Popen(command(GUI, "-R", "-X", str(folder / "full.pde")), env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    box = wait_window(env, "^Quorvex$", 120)
    check(box is not None, "a transfer file on a full device shows a box")
    if box:
        click_ok(env, box)
    try:
        status = process.wait(timeout=scaled(120))
    except subprocess.TimeoutExpired:
        process.kill()
        status = None
    log = folder / "full_output" / "full_log.txt"
    said = log.read_text(errors="replace") if log.exists() else ""
    check(status == 1 and "TRANSFER Output File /dev/full was not written" in said
          and (folder / "full_output" / "u.xfr").exists(),
          f"the run goes on after it, logs the file and why, and ends with status 1 "
          f"(status {status})")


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
        sleep(1.5)
        check(f"START JOB {name}\n" in session.output(),
              f"recent item {item} opens the file it names")
        session.exit("recent item")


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
    sleep(1.0)
    session.key("ctrl+r")
    log = folder / "fresh_output" / "fresh_log.txt"
    check(wait_file(log, 60, "--DONE--"), "the template runs to its end unchanged")
    check(wait_window(env, "^Error$", 1) is None, "the template's run shows no error")
    shot(env, "new-template-ran")
    session.exit("new")


def exit_in_file_questions(env, work):
    """New and Save As ask before they replace a file, in a box that answers; and when the program
    exits meanwhile (a run that ends under -X) the box goes with it, and the file stays."""
    folder = work / "replace"
    folder.mkdir()
    kept = folder / "kept.pde"
    kept.write_text("{ kept }\n")
    session = Session(env, work, "-NI", focus=True)
    session.key("ctrl+n")
    chooser = wait_window(env, "^Create New File$", 10)
    if chooser:
        session.type(chooser, str(folder / "kept"))
        session.box_key(chooser, "Return")
    confirm = wait_window(env, "^Confirm$", 10)
    check(confirm is not None, "New asks before it replaces a file")
    if confirm:
        session.box_key(confirm, "Return")  # Yes
    check(wait_file(kept, 10, "END"), "and answered Yes writes the template over it")
    session.exit("replace on New")

    # The run takes some seconds: long enough to ask, too short to wait for an answer.
    (folder / "run.pde").write_text(FORCED.replace("END_TIME", "0.6"))
    for item, command, title in (("New", "ctrl+n", "^Create New File$"),
                                 ("Save As", "ctrl+shift+s", r"^Save to what File\?$")):
        kept.write_text("{ kept }\n")
        shutil.rmtree(folder / "run_output", ignore_errors=True)
        session = Session(env, work, "-X", "-NI", str(folder / "run.pde"))
        session.key("ctrl+r")
        session.key(command)
        chooser = wait_window(env, title, 10)
        if chooser:
            session.type(chooser, str(folder / "kept"))
            session.box_key(chooser, "Return")
        confirm = wait_window(env, "^Confirm$", 10)
        log = folder / "run_output" / "run_log.txt"
        running = not log.exists() or "--DONE--" not in log.read_text(errors="replace")
        check(confirm is not None and running, f"{item} asks about kept.pde while the run goes on")
        shot(env, f"exit-in-{item.lower().replace(' ', '-')}-question")
        session.window = None  # the end of the run ends the program
        try:
            status = session.process.wait(timeout=scaled(180))
        except subprocess.TimeoutExpired:
            session.process.kill()
            session.process.wait()
            status = None
        check(status == 0, f"the run's end under -X closes {item}'s question and exits "
                           f"(status {status})")
        check(kept.read_text() == "{ kept }\n", f"the file that {item} asked about stays")
        noise = gtk_noise(session.output(), env)
        check(not noise, f"exit in {item}'s question: no toolkit warning: " + " | ".join(noise))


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
        sleep(1.5)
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
    # The thread count under test is the one the settings give.
    session = Session(env, work, str(folder / "square.pde"), threads=False)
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

    session = Session(env, work, str(folder / "square.pde"), threads=False)
    session.key("ctrl+shift+p")
    box = wait_window(env, "^Quorvex Preferences Dialog$", 10)
    if box:
        sleep(0.5)
        shot(env, "preferences-restarted")
        session.box_key(box, "Escape")
    session.key("ctrl+r")
    # Without consolidation the run writes beside the script.
    log = folder / "square_log.txt"
    check(wait_file(log, 60, "--DONE--") and "Using 7 Threads" in log.read_text(),
          "after a restart the run uses the thread count and output folder that were applied")
    session.exit("preferences restarted")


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
    sleep(1.5)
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
    sleep(1.0)
    session.key("ctrl+End")
    xdo(env, "type", "--delay", "20", "\n{ unsaved }")
    # Dropped again, the drawing replaces its open script: that page closes without a question.
    asked = drop_drawing()
    check(asked is not None, "a drawing whose script exists asks before overwriting it")
    sleep(2.0)
    shot(env, "dropped-again")
    check(wait_window(env, "^Quorvex$", 2) is None and "unsaved" not in converted.read_text(),
          "the open script page of the drawing closes without asking and opens the new script")
    session.exit("drop")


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
        sleep(1.0)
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


def unattended_opens(env, work):
    """Under -S a drawing becomes a script, a surface a script that runs, and a text file, a plot
    file or a script told not to run (-E) opens; each time the program then ends by itself, with
    no page or box left waiting for a user, and its status says whether the file could be used."""
    # The unit cube, its sides in three groups.
    block = ("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0 0 1\nv 1 0 1\nv 0 1 1\nv 1 1 1\n"
             "o block\ng side\nf 1 5 7 3\nf 2 4 8 6\nf 1 2 6 5\nf 3 7 8 4\n"
             "g floor\nf 1 3 4 2\ng roof\nf 5 6 8 7\n")
    plots = console_plots(env, work / "console", "cooling", VIEWED).read_bytes()
    check(len(plots) > 100, "the console program writes a plot file to view")
    contents = {"plate.dxf": None, "block.obj": block, "notes.txt": "notes\n",
                "whole.pg7": plots, "header.pg7": plots[:20], "empty.pg7": b"",
                "idle.pde": SCRIPT.read_text(), "switch.pde": SCRIPT.read_text(),
                "pipe.obj": "fifo", "fifo.txt": "fifo", "piped.pg7": "fifo"}
    # (file, switches, status, what is said on the error stream). A bad switch before -S is told
    # once -S is known; -E after it opens the script without running it.
    silent = ["-S"]
    cases = [("plate.dxf", silent, 0, ""), ("block.obj", silent, 0, ""),
             ("notes.txt", silent, 0, ""), ("whole.pg7", silent, 0, ""),
             ("header.pg7", silent, 1, "CORRUPTED PLOTFILE"),
             ("empty.pg7", silent, 1, "Empty Plot File"), ("idle.pde", ["-S", "-E"], 0, ""),
             ("switch.pde", ["-K", "-S"], 0, "Invalid Switch"),
             ("pipe.obj", silent, 1, "Open file failed"), ("fifo.txt", silent, 1, "Can't read"),
             ("piped.pg7", silent, 1, "Can't open file")]
    for name, switches, status, said in cases:
        folder = work / Path(name).stem
        folder.mkdir()
        content = contents[name]
        if content == "fifo":
            os.mkfifo(folder / name)
        elif content is None:
            shutil.copy(SOURCE / "tests" / "engine" / "exchange" / "data" / name, folder)
        elif isinstance(content, bytes):
            (folder / name).write_bytes(content)
        else:
            (folder / name).write_text(content)
        what = " ".join(switches + [name])
        try:
            run = subprocess.run(command(GUI, *switches, str(folder / name)), env=env,
                                 timeout=scaled(120), capture_output=True, text=True,
                                 errors="replace")
        except subprocess.TimeoutExpired:
            check(False, f"{what} ends by itself")
            continue
        check(run.returncode == status and said in run.stderr,
              f"{what} ends by itself with status {status} and says {said!r} "
              f"(got {run.returncode}: {run.stderr.strip()[-300:]!r})")
        if name == "plate.dxf":
            check("BOUNDARIES" in (folder / "plate.pde").read_text(errors="replace"),
                  "-S plate.dxf writes the script for the drawing")
        if name == "block.obj":
            check(any((folder / "block_output").glob("*_log.txt")),
                  "-S block.obj runs the script written for it")
        if name.endswith(".pde"):
            ran = bool(results(folder))
            check(ran == (name != "idle.pde"),
                  f"{what} {'does not run' if name == 'idle.pde' else 'runs'} its script")
    # With the window, run and quit when done (-Q), a text page stays for the user.
    process = subprocess.Popen(command(GUI, "-Q", str(work / "notes" / "notes.txt")), env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        process.wait(timeout=scaled(5))
        stayed = False
    except subprocess.TimeoutExpired:
        stayed = True
        process.kill()
        process.wait()
    check(stayed, "-Q notes.txt keeps its page open for the user")
    # A script of the same name is kept: nobody was there to agree to replace it.
    folder = work / "kept"
    folder.mkdir()
    shutil.copy(SOURCE / "tests" / "engine" / "exchange" / "data" / "plate.dxf", folder)
    (folder / "plate.pde").write_text("mine\n")
    run = subprocess.run(command(GUI, "-S", str(folder / "plate.dxf")), env=env,
                         timeout=scaled(120), capture_output=True, text=True, errors="replace")
    check(run.returncode == 1 and (folder / "plate.pde").read_text() == "mine\n",
          f"-S plate.dxf keeps a script of the same name and ends with status 1 "
          f"(got {run.returncode})")


def edit_and_run(env, work):
    """The console program's answer; -S, and a user who edits, saves, runs and closes a script."""
    # The console program's answer.
    console = work / "console"
    console.mkdir()
    shutil.copy(SCRIPT, console / "square.pde")
    subprocess.run(command(BATCH, "-NI", str(console / "square.pde")), env=env,
                   timeout=scaled(300), capture_output=True)
    expected = results(console)
    check(bool(expected), "the console program writes its exports")

    # -S ends by itself with the same values, in a folder with non-ASCII letters.
    silent = work / "Größe ü"
    silent.mkdir()
    shutil.copy(SCRIPT, silent / "square.pde")
    run = subprocess.run(command(GUI, "-S", "-NI", str(silent / "square.pde")), env=env,
                         timeout=scaled(300), capture_output=True, text=True, errors="replace")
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
    gui = subprocess.Popen(command(GUI, "-NI", str(script)), env=env, stdout=log, stderr=log)
    window = wait_window(env, "Quorvex7")
    check(window is not None, "the main window opens")
    if window:
        sleep(1.5)
        shot(env, "opened")
        key(env, window, "ctrl+End")
        xdo(env, "type", "--delay", "20", "\n{ edited }")
        sleep(0.5)
        key(env, window, "ctrl+s")
        sleep(0.5)
        check(script.read_text().rstrip().endswith("{ edited }"), "Ctrl+S saves the edit")
        check(SCRIPT.read_bytes() + b"\n{ edited }" == script.read_bytes(),
              "saving keeps every other byte")
        key(env, window, "ctrl+r")
        end = deadline(120)
        while time.time() < end and not results(edited):
            sleep(0.5)
        sleep(1.0)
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
            sleep(1.0)
            check(script.read_text().rstrip().endswith("{ more }"), "Yes saves on close")
        sleep(1.0)
        key(env, window, "alt+f", "x")
    try:
        status = gui.wait(timeout=scaled(30))
    except subprocess.TimeoutExpired:
        gui.kill()
        status = None
    check(status == 0, f"the program exits with status 0 after the last page (got {status})")
    log.seek(0)
    noise = gtk_noise(log.read(), env)
    check(not noise, "no toolkit warning in a session: " + " | ".join(noise))

"""The script editor: find and replace, printing, fonts and colours."""
import re
import shutil
import subprocess
from pathlib import Path
from window.harness import (check, scaled, SCRIPT, Session, SHOTS, sleep, untitled_box, wait_file,
                            wait_window, xdo)
from window.screen import read_ppm, screen, shot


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
    sleep(0.5)
    check(text.read_text() == "a" * 12 + "b\n",
          f"three a's doubled downwards, then six upwards, each once ({text.read_text()!r})")
    session.exit("replace")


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
                        f"-sOutputFile={folder / 'page%d.ppm'}", str(printed)], timeout=scaled(60))
        inked = [sum(1 for k in range(0, len(p) - 2, 3) if p[k] + p[k + 1] + p[k + 2] < 300)
                 for p in (read_ppm(folder / f"page{n}.ppm")[2] for n in range(1, count + 1))]
        check(count >= 3 and all(ink > 500 for ink in inked),
              f"the script is printed on pages that each hold text ({count} pages: {inked})")
        picture = folder / "page1.ppm"
        if SHOTS:
            subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                            "-r60", f"-sOutputFile={Path(SHOTS) / 'printed%d.png'}", str(printed)],
                           timeout=scaled(60))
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
    sleep(1.0)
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
    sleep(1.0)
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
    sleep(1.0)
    restarted = coloured_text(magenta)
    check(abs(restarted[0] - applied[0]) < applied[0] // 10 and restarted[1] == applied[1],
          f"after a restart the editor has the same font and colours ({restarted})")
    session.exit("font restarted")

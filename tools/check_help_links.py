#!/usr/bin/env python3
"""Checks the links of the help pages: every link and picture within the pages names a file that
is there, every #fragment an id (or a named anchor) of the page it points into, and every page is
reached from the contents page, index.html. Links to other sites are left alone."""
import argparse
import html
import re
import sys
from pathlib import Path

LINK = re.compile(r'\b(?:href|src)\s*=\s*"([^"]*)"')
ANCHOR = re.compile(r'\b(?:id|name)\s*=\s*"([^"]+)"')
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def faults(folder):
    pages = sorted(path.resolve() for path in folder.rglob("*.html"))
    anchors = {page: set(ANCHOR.findall(page.read_text(errors="replace"))) for page in pages}
    found, links = [], {page: set() for page in pages}
    for page in pages:
        for link in LINK.findall(page.read_text(errors="replace")):
            link = html.unescape(link)
            if SCHEME.match(link):
                continue
            path, _, fragment = link.partition("#")
            target = (page.parent / path).resolve() if path else page
            where = f"{page.relative_to(folder.resolve())}: {link}"
            if not target.is_file():
                found.append(f"{where}: no such file")
                continue
            links[page].add(target)
            if fragment and target.suffix == ".html" and fragment not in anchors.get(target, ()):
                found.append(f"{where}: no id \"{fragment}\" in that page")
    start = (folder / "index.html").resolve()
    if start not in links:
        return found + ["index.html: missing"]
    reached, waiting = {start}, [start]
    while waiting:
        for target in links.get(waiting.pop(), ()):
            if target not in reached:
                reached.add(target)
                waiting.append(target)
    found += [f"{page.relative_to(folder.resolve())}: no link from the contents reaches it"
              for page in pages if page not in reached]
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("help", type=Path, help="the folder of the help pages")
    found = faults(parser.parse_args().help)
    for fault in found:
        print(fault)
    return int(bool(found))


if __name__ == "__main__":
    sys.exit(main())

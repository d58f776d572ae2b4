#!/usr/bin/python3
"""Every include of src/ runs down the room order of doc/ARCHITECTURE.md.

  include_order.py SOURCE_DIR

The order is the numbered list of rooms under the page's heading "Rooms,
from the top down" ("1. `cli`: ..."). A file of a room may include its
own room's headers and those of any room below it, never one above; a
room of src/ that the page does not list is an error too. Prints each
include that runs up and exits 1; exits 0 when there is none.
"""
import pathlib
import re
import sys


def room_order(page):
    order, inside = [], False
    for line in page.read_text().splitlines():
        if line.startswith("## "):
            inside = line.startswith("## Rooms, from the top down")
            continue
        m = re.match(r"\d+\. `([a-z_]+)`", line)
        if inside and m:
            order.append(m.group(1))
    return order


def main(source):
    src = source / "src"
    order = room_order(source / "doc" / "ARCHITECTURE.md")
    if not order:
        print("doc/ARCHITECTURE.md lists no rooms under \"Rooms, from the top down\"")
        return 1
    rank = {room: i for i, room in enumerate(order)}
    faults = []
    for room in sorted(p.name for p in src.iterdir() if p.is_dir()):
        if room not in rank:
            faults.append(f"src/{room}/ is a room the map does not list")
    for f in sorted(src.rglob("*")):
        if f.suffix not in (".h", ".cpp") or f.parent.parent != src:
            continue
        here = f.parent.name
        for n, line in enumerate(f.read_text().splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([a-z_]+)/', line)
            if not m or here not in rank:
                continue
            there = m.group(1)
            if there not in rank:
                faults.append(f"{f.relative_to(source)}:{n}: includes from {there}/, a room the map does not list")
            elif rank[there] < rank[here]:
                header = line.split('"')[1]
                faults.append(f"{f.relative_to(source)}:{n}: {here} includes {header}, "
                              f"from {there}, a room above it")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))

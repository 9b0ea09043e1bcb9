#!/usr/bin/env python3
"""Holds the code's includes against the rooms table of the README's source-tree section.

Each row of that table names a room (a folder), and the rooms and headers its files may
include besides its own. A file that includes a room its row does not name fails the test,
and so does a folder with a CMakeLists.txt that the table does not name.

    room_includes.py SOURCE_DIR
"""

import os
import re
import sys

# Not rooms of the house: the tests, the benchmark and the fuzzers may use any room.
NOT_ROOMS = {"tests", "bench", "fuzz", "cmake", "docs", "packaging", "scripts"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
CELL = re.compile(r"`([^`]+)`")


def rooms_table(readme):
    """{room: set of allowed 'folder/' and 'folder/header.h' entries}."""
    text = open(readme, encoding="utf-8").read()
    section = text.split("\n## The source tree\n", 1)
    if len(section) < 2:
        sys.exit("room_includes: README.md has no 'The source tree' section")
    body = section[1].split("\n## ", 1)[0]
    rooms = {}
    for line in body.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 3 or not line.lstrip().startswith("|"):
            continue
        names = CELL.findall(cells[0])
        if not names or not names[0].endswith("/"):
            continue
        rooms[names[0].rstrip("/")] = set(CELL.findall(cells[-1]))
    if not rooms:
        sys.exit("room_includes: the source-tree section has no table of rooms")
    return rooms


def allowed(include, own, entries):
    folder = include.split("/", 1)[0]
    return folder == own or folder + "/" in entries or include in entries


def main():
    root = sys.argv[1]
    rooms = rooms_table(os.path.join(root, "README.md"))
    faults = []
    for entry in sorted(os.listdir(root)):
        path = os.path.join(root, entry)
        if entry in NOT_ROOMS or entry.startswith(".") or not os.path.isdir(path):
            continue
        if not os.path.exists(os.path.join(path, "CMakeLists.txt")):
            continue
        if entry not in rooms:
            faults.append(f"{entry}/ is a CMake folder that the README's rooms table does not name")
    for room, entries in rooms.items():
        folder = os.path.join(root, room)
        if not os.path.isdir(folder):
            faults.append(f"the rooms table names {room}/, which is not in the tree")
            continue
        for dirpath, _, files in os.walk(folder):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                file = os.path.join(dirpath, name)
                text = open(file, encoding="utf-8", errors="replace").read()
                for include in INCLUDE.findall(text):
                    if "/" not in include or include.split("/", 1)[0] not in rooms:
                        continue  # a header of the same folder, or not one of ours
                    if not allowed(include, room, entries):
                        faults.append(f"{os.path.relpath(file, root)} includes {include}, "
                                      f"which {room}/ may not")
    for fault in faults:
        print("room_includes:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

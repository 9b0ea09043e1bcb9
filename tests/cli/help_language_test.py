#!/usr/bin/env python3
"""--help of every command of ht2207k-cli and of ht2207k-sim in the language of the
environment: under zh_CN.UTF-8 (through in_locale.sh) every line of the description and of
the option and command lists holds Chinese text, under C.UTF-8 no line of the help does.

    help_language_test.py CLI SIM chinese|english
"""

import re
import subprocess
import sys

CLI, SIM, EXPECT = sys.argv[1], sys.argv[2], sys.argv[3]
CJK = re.compile("[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]")
# An option too long for the name column: CLI11 puts its description on the next line.
NAME_ONLY = re.compile(r"^ +-\S+( [A-Z]+)?$")

HELPS = [[SIM, "--help"], [CLI, "--help"]] + [
    [CLI, *verb.split(), "--help"]
    for verb in ["ports", "read", "watch", "set", "set temperature-offset", "set humidity-offset",
                 "set baud", "find", "calibrate", "diag", "unpublish", "mark-down", "monitor"]
]


def listed(text):
    """The lines of the option and command lists: from a group's heading ("Options:") to the
    blank line that ends the group."""
    lines, inside = [], False
    for line in text.splitlines():
        if not line.strip():
            inside = False
        elif not line.startswith(" ") and line.rstrip().endswith(":"):
            inside = True
        elif inside and not NAME_ONLY.match(line):
            lines.append(line)
    return lines


faults = []
for command in HELPS:
    run = subprocess.run(command, capture_output=True, text=True, timeout=30)
    name = " ".join(["ht2207k-" + ("sim" if command[0] == SIM else "cli"), *command[1:]])
    if run.returncode != 0 or run.stderr:
        faults.append(f"{name}: exit {run.returncode}, {run.stderr!r}")
        continue
    text = run.stdout
    if EXPECT == "english":
        faults += [f"{name}: a Chinese line: {line}" for line in text.splitlines()
                   if CJK.search(line)]
        continue
    rows = listed(text)
    if not rows:
        faults.append(f"{name}: no options listed:\n{text}")
    description = text.split("\n", 1)[0]
    for line in [description] + rows:
        if not CJK.search(line):
            faults.append(f"{name}: no Chinese in: {line}")
    headings = [line for line in text.splitlines()
                if line and not line.startswith(" ") and line.endswith(":")]
    faults += [f"{name}: a heading in English: {h}" for h in headings if not CJK.search(h)]

for fault in faults:
    print("FAIL:", fault, file=sys.stderr)
print(f"{len(HELPS)} helps, {len(faults)} faults", file=sys.stderr)
sys.exit(1 if faults else 0)

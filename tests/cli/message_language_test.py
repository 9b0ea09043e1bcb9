#!/usr/bin/env python3
"""Every error path of ht2207k-cli and ht2207k-sim that the other tests provoke, run again in
the language of the environment: under zh_CN.UTF-8 (through in_locale.sh) each message line
holds Chinese text, under C.UTF-8 none does. One table drives both runs.

    message_language_test.py CLI SIM chinese|english

Runs in a lock folder of its own (lock_namespace.sh), where it plants the busy port's lock.
Starts the simulators it needs on pseudo-terminals and ends each by its pid.
"""

import os
import re
import signal
import socket
import subprocess
import sys
import tempfile

CLI, SIM, EXPECT = sys.argv[1], sys.argv[2], sys.argv[3]
# CJK ideographs, and the full-width punctuation that goes with them.
CJK = re.compile("[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]")
work = tempfile.mkdtemp(prefix="ht2207k-language-")


def path(name, text=None):
    p = os.path.join(work, name)
    if text is not None:
        with open(p, "w", encoding="utf-8") as f:
            f.write(text)
    return p


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Simulator:
    """ht2207k-sim on a pseudo-terminal of its own, until stop()."""

    def __init__(self, *args):
        self.process = subprocess.Popen([SIM, *args], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()  # the line a script waits for, in any language
        match = re.match(r"ht2207k-sim: serving (\S+)", line)
        if not match:
            self.stop()
            sys.exit(f"FAIL: the simulator did not say what it serves: {line!r}")
        self.pty = match.group(1)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(timeout=10)


def busy_lock(device):
    """A lock of a live process (this test) on `device`, as another program would hold it."""
    name = os.path.realpath(device)[len("/dev/"):].replace("/", "_")
    with open(os.path.join(os.path.realpath("/var/lock"), "LCK.." + name), "w") as f:
        f.write("%10d\n" % os.getpid())


unknown_key = path("unknown-key.conf", "[watch]\nintervall = 1000\n")
bad_flag = path("bad-flag.conf", "[watch]\nno-discovery = maybe\n")
folder = path("folder")
os.mkdir(folder)
log = path("empty.log", "")

# program, arguments ({pty}: the simulator's line), the simulator's options or None, the
# exit status, and which stream the messages go to.
CASES = [
    ("cli", ["-p", "/dev/ht2207k-missing", "read"], None, 3, "err"),
    ("cli", ["-p", "COM25", "read"], None, 3, "err"),
    ("cli", ["-b", "7", "read"], None, 2, "err"),
    ("cli", ["-a", "0", "read"], None, 2, "err"),
    ("cli", ["-a", "1,1", "read"], None, 2, "err"),
    ("cli", ["-t", "5", "read"], None, 2, "err"),
    ("cli", ["-f", "xml", "read"], None, 2, "err"),
    ("cli", ["--name", "a b", "read"], None, 2, "err"),
    ("cli", ["-a", "1,2", "set", "baud", "9600"], None, 2, "err"),
    ("cli", ["frob"], None, 2, "err"),
    ("cli", ["raed"], None, 2, "err"),
    ("cli", [], None, 2, "err"),
    ("cli", ["read", "--frob"], None, 2, "err"),
    ("cli", ["-p"], None, 2, "err"),
    ("cli", ["set"], None, 2, "err"),
    ("cli", ["set", "baud", "7"], None, 2, "err"),
    ("cli", ["set", "temperature-offset", "11"], None, 2, "err"),
    ("cli", ["find", "--bauds"], None, 2, "err"),
    ("cli", ["find", "--from", "9", "--to", "3"], None, 2, "err"),
    ("cli", ["calibrate"], None, 2, "err"),
    ("cli", ["-f", "influx", "calibrate", "--temperature", "20"], None, 2, "err"),
    ("cli", ["watch", "-i", "-1"], None, 2, "err"),
    ("cli", ["-f", "json", "watch", "-o", "readings.csv"], None, 2, "err"),
    ("cli", ["watch", "--mqtt", "http://broker"], None, 2, "err"),
    ("cli", ["watch", "--mqtt", "mqtt://user:secret@broker"], None, 2, "err"),
    ("cli", ["watch", "--mqtt", "mqtt://broker", "--mqtt-prefix", "a/#"], None, 2, "err"),
    ("cli", ["unpublish"], None, 2, "err"),
    ("cli", ["mark-down"], None, 2, "err"),
    ("cli", ["-f", "influx", "monitor"], None, 2, "err"),
    ("cli", ["diag", "--from-log", log], None, 2, "err"),
    ("cli", ["--config", unknown_key, "watch"], None, 2, "err"),
    ("cli", ["--config", bad_flag, "watch"], None, 2, "err"),
    ("cli", ["--config", path("no-such.conf"), "watch"], None, 2, "err"),
    ("cli", ["--config", folder, "watch"], None, 2, "err"),
    ("cli", ["-p", "{pty}", "-t", "100", "-r", "0", "read"], ["--drop", "1"], 4, "err"),
    ("cli", ["-p", "{pty}", "-t", "100", "-r", "0", "watch", "-n", "2", "-i", "0"],
     ["--drop", "1"], 4, "err"),
    ("cli", ["-p", "{pty}", "watch", "-n", "1", "-o", folder], [], 2, "err"),
    ("cli", ["-p", "{pty}", "-a", "1", "--mqtt", f"mqtt://127.0.0.1:{free_port()}",
             "unpublish"], [], 4, "err"),
    ("cli", ["-p", "{pty}", "calibrate", "--temperature", "90", "--samples", "1"], ["--steady"],
     2, "err"),
    ("cli", ["-p", "{pty}", "set", "baud", "4800"], ["--ignore-offsets", "--drop", "1"], 4,
     "err"),
    ("cli", ["-p", "{pty}", "-t", "100", "diag", "-n", "20"], ["--drop", "0.5", "--seed", "3"],
     6, "out"),
    ("cli", ["-p", "{busy}", "read"], [], 3, "err"),
    ("sim", ["--frob"], None, 2, "err"),
    ("sim", ["--baud", "7"], None, 2, "err"),
    ("sim", ["--address", "3", "--address", "3"], None, 2, "err"),
    ("sim", ["--tap-batch", "5"], None, 2, "err"),
    ("sim", ["--link"], None, 2, "err"),
    ("sim", ["--steady=1"], None, 2, "err"),
    ("sim", ["--link", os.path.join(folder, "no", "line")], None, 1, "err"),
]

faults = []
for program, args, sim_args, status, stream in CASES:
    sim = Simulator(*sim_args) if sim_args is not None else None
    try:
        if sim and "{busy}" in args:
            busy_lock(sim.pty)
        given = [a.replace("{pty}", sim.pty).replace("{busy}", sim.pty) if sim else a
                 for a in args]
        run = subprocess.run([CLI if program == "cli" else SIM, *given], cwd=work,
                             capture_output=True, text=True, timeout=60)
    finally:
        if sim:
            sim.stop()
    said = run.stdout if stream == "out" else run.stderr
    lines = [line for line in said.splitlines() if line.strip()]
    name = f"ht2207k-{program} {' '.join(args)}"
    if run.returncode != status:
        faults.append(f"{name}: exit {run.returncode}, not {status}: {run.stderr!r}")
    if not lines:
        faults.append(f"{name}: no message on std{stream}")
    for line in lines:
        chinese = CJK.search(line) is not None
        if chinese != (EXPECT == "chinese"):
            faults.append(f"{name}: {'a Chinese' if chinese else 'no Chinese'} line: {line}")

for fault in faults:
    print("FAIL:", fault, file=sys.stderr)
print(f"{len(CASES)} error paths, {len(faults)} faults", file=sys.stderr)
sys.exit(1 if faults else 0)

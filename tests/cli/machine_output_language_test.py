#!/usr/bin/env python3
"""What machines read is the same in every language: read -f json, read -f csv and the
watch's Prometheus textfile, from a steady simulated sensor, byte for byte between a run in
C.UTF-8 and one in zh_CN.UTF-8 (this test runs under in_locale.sh zh_CN.UTF-8). Only the
times (of the readings, and the response times), which no two runs share, are put aside
first.

    machine_output_language_test.py CLI SIM
"""

import os
import re
import signal
import subprocess
import sys
import tempfile

CLI, SIM = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="ht2207k-machine-")
# ISO 8601 times with their offset, and the textfile's samples of times: the Unix time of the
# last answer and the response times' histogram.
ISO_TIME = re.compile(rb"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?([+-]\d\d:\d\d|Z)")
TIME_SAMPLE = re.compile(rb"^(ht2207k_(last_success_timestamp|response)_seconds\S*) \S+$", re.M)


def untimed(data):
    return TIME_SAMPLE.sub(rb"\1 TIME", ISO_TIME.sub(b"TIME", data))


def outputs(env):
    sim = subprocess.Popen([SIM, "--steady", "--seed", "7"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
    try:
        line = sim.stdout.readline().decode()
        match = re.match(r"ht2207k-sim: serving (\S+)", line)
        if not match:
            sys.exit(f"FAIL: the simulator did not say what it serves: {line!r}")
        pty = match.group(1)
        # Named, so that the port label is not the pseudo-terminal's number.
        run = lambda *args: subprocess.run([CLI, "-p", pty, "--name", "line1", *args], env=env,
                                           capture_output=True, timeout=60)
        result = {}
        for fmt in ("json", "csv"):
            r = run("-f", fmt, "read")
            if r.returncode != 0:
                sys.exit(f"FAIL: read -f {fmt}: exit {r.returncode}: {r.stderr!r}")
            result["read -f " + fmt] = r.stdout
        textfile = os.path.join(work, f"line-{env['LANG']}.prom")
        r = run("watch", "-n", "2", "-i", "0", "--prometheus", textfile, "-o",
                os.path.join(work, f"readings-{env['LANG']}.csv"))
        if r.returncode != 0:
            sys.exit(f"FAIL: watch --prometheus: exit {r.returncode}: {r.stderr!r}")
        with open(textfile, "rb") as f:
            result["the textfile"] = f.read()
        with open(os.path.join(work, f"readings-{env['LANG']}.csv"), "rb") as f:
            result["watch -o readings.csv"] = f.read()
        result["the watch's summary"] = r.stderr  # for people: must differ
        return result
    finally:
        sim.send_signal(signal.SIGTERM)
        sim.wait(timeout=10)


chinese = outputs(dict(os.environ))
english = outputs(dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", LANGUAGE=""))
faults = []
if chinese["the watch's summary"] == english["the watch's summary"]:
    faults.append("the watch's summary reads the same in both: this run is not in Chinese")
for what in chinese:
    if what == "the watch's summary":
        continue
    if not english[what]:
        faults.append(f"{what}: empty")
    if untimed(chinese[what]) != untimed(english[what]):
        faults.append(f"{what} differs:\nC.UTF-8:\n{english[what].decode(errors='replace')}\n"
                      f"zh_CN.UTF-8:\n{chinese[what].decode(errors='replace')}")
for fault in faults:
    print("FAIL:", fault, file=sys.stderr)
sys.exit(1 if faults else 0)

#!/usr/bin/env bash
# The round trip through an Ethernet serial server against the direct line: Debian's ser2net
# on 127.0.0.1 with a config of this script's own (raw TCP; raw TCP without ser2net's wait for
# more bytes from the line; Telnet with RFC 2217), each connection to a simulator of its own
# with line-time emulation at 9600 baud, and one more simulator opened directly; ht2207k-cli
# diag -n 200's p50 and p99 on each path, the paths in turn, and mbpoll polling the direct
# line for the peer. Prints a Markdown report on stdout.
#   ./bench/netport.sh         (BENCH_BUILD_DIR=build-bench, BENCH_REPEATS=3, BENCH_SECONDS=20)
# Needs ser2net and mbpoll. Not a test: the figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

repeats=${BENCH_REPEATS:-3}
seconds=${BENCH_SECONDS:-20}
requests=200
. bench/common.sh
bench_needs ser2net mbpoll python3
bench_build ht2207k-cli ht2207k-sim ht2207k-bench
ser2net=$(command -v ser2net || echo /usr/sbin/ser2net)

paths=(direct raw quick telnet)
declare -A served port
for path in "${paths[@]}"; do
    start_sim "$work/$path" --line-time --baud 9600
    served[$path]=$pty
done
for path in raw quick telnet; do
    port[$path]=$(free_port)
    while [ "$(printf '%s\n' "${port[@]}" | sort | uniq -d)" ]; do port[$path]=$(free_port); done
done
# quick: raw TCP without ser2net's default wait after each byte from the line (two characters,
# at least 1 ms) before it sends on what came.
cat >"$work/ser2net.yaml" <<EOF
connection: &raw
  accepter: tcp,127.0.0.1,${port[raw]}
  connector: serialdev,${served[raw]},9600n81,local
connection: &quick
  accepter: tcp,127.0.0.1,${port[quick]}
  connector: serialdev,${served[quick]},9600n81,local
  options:
    chardelay: false
connection: &telnet
  accepter: telnet(rfc2217),tcp,127.0.0.1,${port[telnet]}
  connector: serialdev,${served[telnet]},9600n81,local
EOF
# In the foreground (-n), no UUCP locks in the system's lock folder (-u), the pid file here.
"$ser2net" -n -u -P "$work/ser2net.pid" -c "$work/ser2net.yaml" >"$work/ser2net.log" 2>&1 &
pids+=($!)
for path in raw quick telnet; do
    wait_for 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/${port[$path]}" 2>/dev/null ||
        { cat "$work/ser2net.log" >&2; echo "bench: ser2net did not start" >&2; exit 1; }
done
declare -A url=([direct]="$work/direct" [raw]="tcp://127.0.0.1:${port[raw]}"
    [quick]="tcp://127.0.0.1:${port[quick]}" [telnet]="rfc2217://127.0.0.1:${port[telnet]}")

for round in $(seq "$repeats"); do
    for path in "${paths[@]}"; do
        echo "bench: round $round of $repeats, diag -n $requests over $path" >&2
        "$cli" -p "${url[$path]}" -b 9600 -f json diag -n "$requests" >"$work/diag-$path-$round.json" || true
    done
done
echo "bench: mbpoll -l 50 on the direct line, ${seconds} s" >&2
QT_QPA_PLATFORM=offscreen "$build/bench/ht2207k-bench" mbpoll "$work/direct" 9600 "$seconds" \
    >"$work/mbpoll" 2>/dev/null

# A path's figures over its rounds: the medians of p50 and p99, the worst p99 and max, the
# requests answered whole in all.
python3 - "$work" "$repeats" "${paths[@]}" >"$work/paths" <<'EOF'
import json, statistics, sys
work, repeats = sys.argv[1], int(sys.argv[2])
for path in sys.argv[3:]:
    runs = []
    for r in range(1, repeats + 1):
        try:
            with open(f"{work}/diag-{path}-{r}.json") as f:
                runs.append(json.load(f))
        except (OSError, ValueError):
            pass
    rtt = [run["rtt_ms"] for run in runs if run.get("rtt_ms")]
    ok = sum(run["outcomes"]["ok"] for run in runs)
    asked = sum(run["requests"] for run in runs)
    if not rtt:
        print(path, "- - - - - -", ok, asked)
        continue
    print(path, statistics.median(r["p50"] for r in rtt), statistics.median(r["p99"] for r in rtt),
          max(r["p99"] for r in rtt), max(r["max"] for r in rtt), runs[0]["wire_ms"],
          statistics.median(run["turnaround_ms"] for run in runs), ok, asked)
EOF
col() { awk -v p="$1" -v c="$2" '$1 == p { print $c }' "$work/paths"; }
over() { calc %+.2f "$(col "$1" "$2") - $(col direct "$2")"; }

echo "## ht2207k-cli over an Ethernet serial server: round trip"
echo
machine_line
echo "Linux $(uname -r); \`./bench/netport.sh\`, $repeats rounds of \`diag -n $requests\` on each path, in turn."
echo "ser2net $("$ser2net" -v 2>&1 | awk '{ print $NF; exit }') on 127.0.0.1 (\`-n -u\`; raw TCP, raw TCP with \`chardelay: false\`,"
echo "Telnet with RFC 2217), each"
echo "connection to its own \`ht2207k-sim --steady --line-time --baud 9600\` on a pseudo-terminal;"
echo "\`direct\` is one more such simulator opened as the line. diag times each exchange from the"
echo "request's last byte handed on to the reply's last byte: the wire, the simulator and, over"
echo "the network paths, ser2net's two hops. mbpoll (\`-l 50\`, ${seconds} s, on the direct line) is timed from"
echo "its \"-- Polling\" line to its register line, its write of the request included."
echo
echo "| path | p50 (ms) | p99 (ms) | worst p99 / max (ms) | p50 over direct (ms) | p99 over direct (ms) | turnaround (ms) | whole replies |"
echo "|---|---|---|---|---|---|---|---|"
for path in "${paths[@]}"; do
    name=$(case $path in direct) echo "direct, \`-p LINE\`" ;; raw) echo "\`tcp://\` (raw)" ;; quick) echo "\`tcp://\`, \`chardelay: false\`" ;; telnet) echo "\`rfc2217://\`" ;; esac)
    echo "| $name | $(col "$path" 2) | $(col "$path" 3) | $(col "$path" 4) / $(col "$path" 5) | $(over "$path" 2) | $(over "$path" 3) | $(col "$path" 7) | $(col "$path" 8) of $(col "$path" 9) |"
done
echo "| mbpoll, direct | $(calc %.2f "$(v mbpoll mbpoll.latency.us.median) / 1000") | $(calc %.2f "$(v mbpoll mbpoll.latency.us.p99) / 1000") | | | | | $(v mbpoll mbpoll.latency.us.count | cut -d. -f1) |"
echo
echo "The wire time diag gives for 9600 baud: $(col direct 6) ms."

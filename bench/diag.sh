#!/usr/bin/env bash
# ht2207k-cli diag's own cost per request, next to read's, watch's and mbpoll's, all against
# the same simulator with line-time emulation at 9600 baud: CPU (user + system) of whole runs
# of diag -n 200 and watch -n 200 -i 0 per request, and their steady share (a run of 200 less
# a run of 1, over 199); 200 one-shot reads; mbpoll once (-1) and polling (-l 11, CPU between
# its first reading and its 201st). Prints a Markdown report on stdout.
#   ./bench/diag.sh            (BENCH_BUILD_DIR=build-bench, BENCH_REPEATS=5)
# Needs mbpoll. Not a test: it takes about three minutes and its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

repeats=${BENCH_REPEATS:-5}
requests=200
. bench/common.sh
bench_needs mbpoll
bench_build ht2207k-cli ht2207k-sim ht2207k-cli-bench
line="$work/line"
start_sim "$line" --line-time --baud 9600

# In turn, so that the machine's drift falls on every program alike; the 200 reads are spread
# over the rounds.
reads=$((requests / repeats))
for round in $(seq "$repeats"); do
    echo "bench: round $round of $repeats" >&2
    record diag "$cli" -p "$line" diag -n "$requests"
    record diag1 "$cli" -p "$line" diag -n 1
    record watch "$cli" -p "$line" watch -n "$requests" -i 0
    record watch1 "$cli" -p "$line" watch -n 1 -i 0
    for _ in $(seq "$reads"); do record read "$cli" -p "$line" read; done
    record mbpoll1 "${peer[@]}" -1 "$line"
    "$bench" cpu "[4]:" "$requests" stdbuf -oL "${peer[@]}" -l 11 -o 1 "$line" |
        awk '$1 == "cpu.us.per.reading" { print "mbpoll", "steady.us", $2 }' >>"$work/figures"
done

per_run() { calc %.0f "$(figure "$1" cpu.us) / $requests"; }
steady() { calc %.0f "($(figure "$1" cpu.us) - $(figure "${1}1" cpu.us)) / ($requests - 1)"; }
mbpoll_steady=$(figure mbpoll steady.us)
read_cpu=$(figure read cpu.us)
ratio() { calc %.2f× "$1 / $mbpoll_steady"; }

echo "## ht2207k-cli diag: CPU per request"
echo
machine_line
echo "Linux $(uname -r); \`./bench/diag.sh\`, $repeats rounds, medians. \`ht2207k-sim --steady"
echo "--line-time --baud 9600\` on a pseudo-terminal; every program reads registers 0 to 4 of"
echo "address 1. CPU: user + system of the finished process (wait4); mbpoll polling \`-l 11\`"
echo "(back to back at this rate), from /proc/PID/schedstat between its first and its"
echo "$((requests + 1))st reading. Steady: a run of $requests less a run of 1, over $((requests - 1)), the start left out."
echo
echo "| program | whole run, per request (µs) | steady, per request (µs) | steady / mbpoll's | exit (worst) |"
echo "|---|---|---|---|---|"
echo "| \`diag -n $requests\` | $(per_run diag) | $(steady diag) | $(ratio "$(steady diag)") | $(worst_status diag) |"
echo "| \`watch -n $requests -i 0\` | $(per_run watch) | $(steady watch) | $(ratio "$(steady watch)") | $(worst_status watch) |"
echo "| \`read\`, $requests one-shot runs | $(calc %.0f "$read_cpu") | | | $(worst_status read) |"
echo "| mbpoll \`-1\`, $repeats one-shot runs | $(calc %.0f "$(figure mbpoll1 cpu.us)") | | | $(worst_status mbpoll1) |"
echo "| mbpoll \`-l 11\` | | $(calc %.0f "$mbpoll_steady") | 1.00× | |"
echo
echo "| figure | value |"
echo "|---|---|"
echo "| diag's steady cost over watch's, per request | $(calc %+.0f "$(steady diag) - $(steady watch)") µs ($(calc %.2f× "$(steady diag) / $(steady watch)")) |"
echo "| diag -n $requests against $requests one-shot reads, CPU in all | $(calc %.1f "$(figure diag cpu.us) / 1000") ms against $(calc %.1f "$requests * $read_cpu / 1000") ms |"
echo "| start of a run, diag / watch (run of 1 less a steady request) | $(calc %.0f "$(figure diag1 cpu.us) - $(steady diag)") µs / $(calc %.0f "$(figure watch1 cpu.us) - $(steady watch)") µs |"

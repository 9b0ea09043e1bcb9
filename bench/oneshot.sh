#!/usr/bin/env bash
# A one-shot `ht2207k-cli read` next to mbpoll's one-shot read of the same five holding
# registers, both against the simulator on a pseudo-terminal: CPU (user + system, wait4's
# rusage) and peak RSS (GNU time's %M), the two commands run in turn, medians of the runs.
# Prints a Markdown report on stdout.
#   ./bench/oneshot.sh            (BENCH_BUILD_DIR=build-bench, BENCH_RUNS=51)
# Needs mbpoll and GNU time (/usr/bin/time). Not a test: its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD_DIR:-build-bench}
runs=${BENCH_RUNS:-51}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DHT2207K_BENCH=ON >/dev/null
cmake --build "$build" --parallel 6 --target ht2207k-cli ht2207k-sim ht2207k-cli-bench >&2
cli="$build/cli/ht2207k-cli"
bench="$build/bench/ht2207k-cli-bench"
work=$(mktemp -d)
sim_pid=""
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

"$build/sim/ht2207k-sim" --link "$work/line" --steady >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    grep -q "serving" "$work/sim.out" && break
    sleep 0.05
done
grep -q "serving" "$work/sim.out" || { echo "bench: the simulator did not start" >&2; exit 1; }

tool=("$cli" -p "$work/line" read)
# Registers 0 to 4 of station 1 at 9600 8N1, once: the request ht2207k-cli read sends.
yardstick=(mbpoll -m rtu -b 9600 -P none -a 1 -0 -r 0 -c 5 -t 4 -1 "$work/line")

# One run of each, in turn: "cpu.us" and the status from the harness, the peak from GNU time.
measure() {
    local name=$1
    shift
    "$bench" once "$@" | awk -v n="$name" '{ print n, $1, $2 }' >>"$work/figures"
    /usr/bin/time -f "$name rss.kib %M" -a -o "$work/figures" "$@" >/dev/null 2>&1 || true
}
for _ in 1 2 3; do # warm-up, not counted
    "${tool[@]}" >/dev/null 2>&1 || true
    "${yardstick[@]}" >/dev/null 2>&1 || true
done
for _ in $(seq "$runs"); do
    measure tool "${tool[@]}"
    measure yardstick "${yardstick[@]}"
done

median() { awk -v n="$1" -v k="$2" '$1 == n && $2 == k { print $3 }' "$work/figures" | sort -n |
    awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
worst_status() { awk -v n="$1" '$1 == n && $2 == "status" && $3 != 0 { s = $3 } END { print s + 0 }' "$work/figures"; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
tool_cpu=$(median tool cpu.us)
yard_cpu=$(median yardstick cpu.us)
tool_rss=$(median tool rss.kib)
yard_rss=$(median yardstick rss.kib)
floor=$(/usr/bin/time -f %M true 2>&1)

echo "## ht2207k-cli: one-shot read next to mbpoll's"
echo
echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')),"
echo "Linux $(uname -r); \`./bench/oneshot.sh\`, $runs runs of each, in turn, after 3 warm-ups."
echo "\`ht2207k-cli -p LINE read\` and \`mbpoll -m rtu -b 9600 -P none -a 1 -0 -r 0 -c 5 -t 4 -1"
echo "LINE\` against \`ht2207k-sim --steady\` on a pseudo-terminal. CPU: user + system of the"
echo "finished process (wait4). Peak: GNU time's maximum resident set (\`true\` reads $floor KiB)."
echo
echo "| | ht2207k-cli | mbpoll | ratio |"
echo "|---|---|---|---|"
echo "| CPU, median (ms) | $(calc %.2f "$tool_cpu / 1000") | $(calc %.2f "$yard_cpu / 1000") | $(calc %.2f× "$tool_cpu / $yard_cpu") |"
echo "| peak RSS, median (MiB) | $(calc %.2f "$tool_rss / 1024") | $(calc %.2f "$yard_rss / 1024") | $(calc %.2f× "$tool_rss / $yard_rss") |"
echo "| exit status (worst) | $(worst_status tool) | $(worst_status yardstick) | |"
echo
met() { awk "BEGIN { print ($1) ? \"met\" : \"missed\" }"; }
echo "| goal | figure | |"
echo "|---|---|---|"
echo "| CPU at most 2× mbpoll's | $(calc %.2f× "$tool_cpu / $yard_cpu") | $(met "$tool_cpu <= 2 * $yard_cpu") |"
echo "| peak RSS at most 3 MiB | $(calc %.2f "$tool_rss / 1024") MiB | $(met "$tool_rss <= 3072") |"

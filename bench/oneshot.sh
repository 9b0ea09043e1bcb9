#!/usr/bin/env bash
# A one-shot `ht2207k-cli read` next to mbpoll's one-shot read of the same five holding
# registers, both against the simulator on a pseudo-terminal: CPU (user + system, wait4's
# rusage) and peak RSS (GNU time's %M), the two commands run in turn, medians of the runs.
# Prints a Markdown report on stdout.
#   ./bench/oneshot.sh            (BENCH_BUILD_DIR=build-bench, BENCH_RUNS=51)
# Needs mbpoll and GNU time (/usr/bin/time). Not a test: its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${BENCH_RUNS:-51}
. bench/common.sh
bench_needs mbpoll /usr/bin/time
bench_build ht2207k-cli ht2207k-sim ht2207k-cli-bench
start_sim "$work/line"

tool=("$cli" -p "$work/line" read)
yardstick=("${peer[@]}" -1 "$work/line")

# One run of each, in turn: "cpu.us" and the status from the harness, the peak from GNU time.
measure() {
    local name=$1
    shift
    record "$name" "$@"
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

tool_cpu=$(figure tool cpu.us)
yard_cpu=$(figure yardstick cpu.us)
tool_rss=$(figure tool rss.kib)
yard_rss=$(figure yardstick rss.kib)
floor=$(/usr/bin/time -f %M true 2>&1)

echo "## ht2207k-cli: one-shot read next to mbpoll's"
echo
machine_line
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
echo "| goal | figure | |"
echo "|---|---|---|"
echo "| CPU at most 2× mbpoll's | $(calc %.2f× "$tool_cpu / $yard_cpu") | $(met "$tool_cpu <= 2 * $yard_cpu") |"
echo "| peak RSS at most 3 MiB | $(calc %.2f "$tool_rss / 1024") MiB | $(met "$tool_rss <= 3072") |"

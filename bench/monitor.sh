#!/usr/bin/env bash
# ht2207k-cli monitor's CPU per frame heard: the simulator's tap (--tap, --tap-batch 16, as a
# USB adapter's latency timer hands on bytes) while a watch -i 0 polls the line as hard as it
# can, with the line's time (19200 baud) and without it (as fast as the watch and the
# simulator go). monitor's user + system time over the frames it printed to a file, and its
# steady share: a run of FRAMES less a run of a tenth of them. Prints a Markdown report on
# stdout.
#   ./bench/monitor.sh         (BENCH_BUILD_DIR=build-bench, BENCH_REPEATS=3)
# Not a test: it takes about two minutes and its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

repeats=${BENCH_REPEATS:-3}
. bench/common.sh
bench_build ht2207k-cli ht2207k-sim
TIMEFORMAT='%U %S'

# hear CASE FRAMES: one monitor run to its -n, its CPU seconds and the kinds it printed.
hear() {
    local out="$work/$1-$2"
    { time "$cli" -p "$work/tap" -b 19200 monitor -n "$2" >"$out.txt" 2>"$out.err"; } 2>"$out.time"
    awk -v c="$1-$2" '{ print c, "cpu.us", ($1 + $2) * 1e6 }' "$out.time" >>"$work/figures"
    # A line a frame: the time, then the kind.
    awk -v c="$1-$2" '{ n[$2]++ } END { for (k in n) print c, k, n[k] }' "$out.txt" >>"$work/figures"
}

declare -A frames=([timed]=2000 [untimed]=6000)
declare -A options=([timed]="--line-time" [untimed]="")
for case in timed untimed; do
    echo "bench: monitor, ${frames[$case]} frames, watch -i 0 ${options[$case]}" >&2
    # shellcheck disable=SC2086 # the options are words
    start_sim "$work/line" --tap "$work/tap" --tap-batch 16 --baud 19200 ${options[$case]}
    "$cli" -p "$work/line" -b 19200 watch -i 0 >/dev/null 2>&1 &
    watch_pid=$!
    pids+=("$watch_pid")
    for _ in $(seq "$repeats"); do
        hear "$case" "${frames[$case]}"
        hear "$case" "$((frames[$case] / 10))"
    done
    kill "$watch_pid"
    wait "$watch_pid" 2>/dev/null || true
    stop_sim
done

# heard RUN KIND: the frames of that kind, 0 when none came.
heard() {
    local n
    n=$(figure "$1" "$2")
    echo "${n:-0}"
}

echo "## ht2207k-cli monitor: CPU per frame"
echo
machine_line
echo "Linux $(uname -r); \`./bench/monitor.sh\`, $repeats runs of each, medians. \`ht2207k-sim --steady --baud"
echo "19200 --tap TAP --tap-batch 16\`, \`ht2207k-cli -b 19200 watch -i 0\` on its line, and"
echo "\`ht2207k-cli -p TAP -b 19200 monitor -n FRAMES >FILE\` on the tap. CPU: user + system of"
echo "the finished monitor; steady: a run of FRAMES less a run of a tenth, over the difference."
echo
echo "| line | frames | whole run, per frame (µs) | steady, per frame (µs) | frames a batch (16 ms) | requests, replies, garbage (a run of FRAMES) |"
echo "|---|---|---|---|---|---|"
for case in timed untimed; do
    n=${frames[$case]}
    tenth=$((n / 10))
    whole=$(figure "$case-$n" cpu.us)
    short=$(figure "$case-$tenth" cpu.us)
    kinds="$(heard "$case-$n" request), $(heard "$case-$n" reply), $(heard "$case-$n" garbage)"
    name=$([ "$case" = timed ] && echo "19200 baud, --line-time" || echo "no line time")
    # A frame's time is when its batch came, so the frames of a batch share it.
    per_batch=$(awk '{ print $1 }' "$work/$case-$n.txt" | uniq -c |
        awk '{ s += $1; n++ } END { printf "%.1f", n ? s / n : 0 }')
    echo "| $name | $n | $(calc %.1f "$whole / $n") | $(calc %.1f "($whole - $short) / ($n - $tenth)") | $per_batch | $kinds |"
done

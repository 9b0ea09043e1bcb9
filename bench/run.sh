#!/usr/bin/env bash
# The benchmark: the tool against the simulator with line-time emulation at 9600 and 19200
# baud, next to mbpoll and a bare master on the same simulator, then startup and memory next
# to a bare Qt window. Prints a Markdown report on stdout.
#   ./bench/run.sh            (BENCH_SECONDS=60 poll time, BENCH_BUILD_DIR=build-bench)
# Not a test: it takes about seven minutes and its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${BENCH_SECONDS:-60}
idle=${BENCH_IDLE_SECONDS:-10}
build=${BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target ht2207k-bench ht2207k-sim >&2
bench="$build/bench/ht2207k-bench"
work=$(mktemp -d)
sim_pid=""
stop_sim() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=""
    fi
}
trap 'stop_sim; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export HT2207K_COM1="$work/com1"

# One simulator per baud rate; each master in turn on the same line.
start_sim() {
    "$build/sim/ht2207k-sim" --link "$work/com1" --steady --line-time "$@" >"$work/sim.out" 2>&1 &
    sim_pid=$!
    for _ in $(seq 100); do
        grep -q "serving" "$work/sim.out" && return 0
        sleep 0.05
    done
    echo "bench: the simulator did not start" >&2
    exit 1
}

for baud in 9600 19200; do
    echo "bench: $baud baud, ${seconds} s per master" >&2
    start_sim --baud "$baud"
    "$bench" tool "$baud" "$seconds" "$idle" >"$work/tool-$baud" 2>/dev/null
    "$bench" mbpoll "$work/com1" "$baud" "$seconds" >"$work/mbpoll-$baud" 2>/dev/null
    "$bench" raw "$work/com1" "$baud" "$seconds" >"$work/raw-$baud"
    stop_sim
done
echo "bench: startup" >&2
start_sim --baud 9600
"$bench" startup 11 >"$work/startup" 2>/dev/null
stop_sim

v() { awk -v k="$2" '$1 == k { print $2 }' "$work/$1"; }
ms() { awk -v x="$1" 'BEGIN { printf "%.2f", x / 1000 }'; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

echo "# Benchmark"
echo
echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')),"
echo "Linux $(uname -r), Qt platform \`$QT_QPA_PLATFORM\`, ${seconds} s per poll. Simulator: \`ht2207k-sim --steady --line-time\`"
echo "on a pseudo-terminal, so each reply is held back by the wire time of request and reply."
echo
echo "## Latency per request, request written to fields updated (ms)"
echo
echo "| baud | master | requests | min | median | p99 | wire time | median - wire | p99 - wire | over bare master, median / p99 |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for baud in 9600 19200; do
    wire=$(v "tool-$baud" tool.wire.us)
    raw_med=$(v "raw-$baud" raw.latency.us.median)
    raw_p99=$(v "raw-$baud" raw.latency.us.p99)
    for m in tool mbpoll raw; do
        f="$m-$baud"
        name=$([ $m = tool ] && echo ht2207k || ([ $m = mbpoll ] && echo mbpoll || echo "bare master"))
        med=$(v "$f" "$m.latency.us.median")
        p99=$(v "$f" "$m.latency.us.p99")
        echo "| $baud | $name | $(v "$f" "$m.latency.us.count" | cut -d. -f1) | $(ms "$(v "$f" "$m.latency.us.min")") | $(ms "$med") | $(ms "$p99") | $(ms "$wire") | $(calc %.2f "($med - $wire) / 1000") | $(calc %.2f "($p99 - $wire) / 1000") | $(calc %.2f "($med - $raw_med) / 1000") / $(calc %.2f "($p99 - $raw_p99) / 1000") |"
    done
done
echo
echo "Bare master: the request written straight to the device and the reply read with poll(),"
echo "no toolkit; the simulator's own share (its end-of-frame silence of 3.5 characters and"
echo "millisecond timer rounding) is the difference between it and the wire time."
echo "mbpoll is timed from its \"-- Polling\" line to its last register line (line-buffered)."
echo
echo "Inside ht2207k, from the link's notification to the fields updated (ms):"
echo
echo "| baud | min | median | p99 |"
echo "|---|---|---|---|"
for baud in 9600 19200; do
    echo "| $baud | $(ms "$(v tool-$baud tool.handling.us.min)") | $(ms "$(v tool-$baud tool.handling.us.median)") | $(ms "$(v tool-$baud tool.handling.us.p99)") |"
done
echo
echo "## Polling at 50 ms for ${seconds} s"
echo
echo "| baud | ticks | reads started | answered | answered / started | longest event-loop turn (ms) | CPU while polling (% of a core) | CPU per 1000 requests (ms): ht2207k | mbpoll | idle CPU, port open (%) | idle, no cursor blink (%) |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for baud in 9600 19200; do
    f="tool-$baud"
    echo "| $baud | $(v $f tool.ticks | cut -d. -f1) | $(v $f tool.started | cut -d. -f1) | $(v $f tool.answered | cut -d. -f1) | $(calc %.2f%% "100 * $(v $f tool.answered) / $(v $f tool.started)") | $(calc %.2f "$(v $f tool.loopgap.ms)") | $(calc %.2f "$(v $f tool.cpu.poll.percent)") | $(calc %.0f "$(v $f tool.cpu.per1000.ms)") | $(calc %.0f "$(v mbpoll-$baud mbpoll.cpu.per1000.ms)") | $(calc %.3f "$(v $f tool.cpu.idle.percent)") | $(calc %.3f "$(v $f tool.cpu.idle.noblink.percent)") |"
done
echo
echo "## Startup and memory"
echo
echo "| | bare Qt window | ht2207k | difference | bare Qt window with one Chinese label |"
echo "|---|---|---|---|---|"
bare_ms=$(v startup startup.bare.ms)
tool_ms=$(v startup startup.tool.ms)
bare_rss=$(v startup startup.bare.rss.kib)
tool_rss=$(v startup startup.tool.rss.kib)
label_ms=$(v startup startup.label.ms)
label_rss=$(v startup startup.label.rss.kib)
echo "| start to window painted (ms, median of 11) | $(calc %.1f "$bare_ms") | $(calc %.1f "$tool_ms") | $(calc %.2f× "$tool_ms / $bare_ms") | $(calc %.1f "$label_ms") |"
echo "| resident memory once shown (MiB) | $(calc %.1f "$bare_rss / 1024") | $(calc %.1f "$tool_rss / 1024") | $(calc %+.1f "($tool_rss - $bare_rss) / 1024") MiB | $(calc %.1f "$label_rss / 1024") |"
for baud in 9600 19200; do
    f="tool-$baud"
    echo "| resident memory, $baud baud run: after startup / after the poll (MiB) | | $(calc %.1f "$(v $f tool.rss.startup.kib) / 1024") / $(calc %.1f "$(v $f tool.rss.poll.kib) / 1024") | $(calc %+.2f "($(v $f tool.rss.poll.kib) - $(v $f tool.rss.startup.kib)) / 1024") MiB | |"
done

# The goals, judged from the figures above.
goal() { # text, figure, met (1/0)
    echo "| $1 | $2 | $([ "$3" = 1 ] && echo met || echo missed) |"
}
yes() { awk "BEGIN { print ($1) ? 1 : 0 }"; }
echo
echo "## Goals"
echo
echo "| goal | figure | |"
echo "|---|---|---|"
for baud in 9600 19200; do
    f="tool-$baud"
    wire=$(v $f tool.wire.us)
    tool_p99=$(v $f tool.latency.us.p99)
    raw_p99=$(v raw-$baud raw.latency.us.p99)
    mb_p99=$(v mbpoll-$baud mbpoll.latency.us.p99)
    over=$(calc %.2f "($tool_p99 - $wire) / 1000")
    goal "$baud baud: p99 latency minus wire time at most 1 ms" "$over ms (bare master on this simulator: $(calc %.2f "($raw_p99 - $wire) / 1000") ms)" "$(yes "$tool_p99 - $wire <= 1000")"
    goal "$baud baud: the tool's own share, p99 over the bare master, at most 1 ms" "$(calc %.2f "($tool_p99 - $raw_p99) / 1000") ms" "$(yes "$tool_p99 - $raw_p99 <= 1000")"
    goal "$baud baud: p99 minus wire time no higher than mbpoll's" "$over ms against $(calc %.2f "($mb_p99 - $wire) / 1000") ms" "$(yes "$tool_p99 <= $mb_p99")"
    goal "$baud baud: every tick starts a read" "$(v $f tool.ticks | cut -d. -f1) ticks, $(v $f tool.started | cut -d. -f1) reads" "$(yes "$(v $f tool.ticks) == $(v $f tool.started)")"
    goal "$baud baud: at least 99.9% answered" "$(calc %.2f%% "100 * $(v $f tool.answered) / $(v $f tool.started)")" "$(yes "$(v $f tool.answered) >= 0.999 * $(v $f tool.started)")"
    goal "$baud baud: event loop turns within 100 ms" "longest turn $(calc %.2f "$(v $f tool.loopgap.ms)") ms" "$(yes "$(v $f tool.loopgap.ms) < 100")"
    goal "$baud baud: CPU polling at 50 ms under 2% of a core" "$(calc %.2f "$(v $f tool.cpu.poll.percent)")%" "$(yes "$(v $f tool.cpu.poll.percent) < 2")"
    goal "$baud baud: CPU idle under 0.1%" "$(calc %.3f "$(v $f tool.cpu.idle.percent)")%" "$(yes "$(v $f tool.cpu.idle.percent) < 0.1")"
done
goal "resident memory within 10 MiB of a bare Qt window" "$(calc %+.1f "($tool_rss - $bare_rss) / 1024") MiB" "$(yes "$tool_rss - $bare_rss <= 10240")"
goal "startup within 1.2× a bare Qt window's" "$(calc %.2f× "$tool_ms / $bare_ms")" "$(yes "$tool_ms <= 1.2 * $bare_ms")"

#!/usr/bin/env bash
# The benchmark: the tool against the simulator with line-time emulation at 9600 and 19200
# baud, next to mbpoll and a bare master on the same simulator; polling cost on the offscreen
# platform and on xcb under Xvfb, next to a reference build of the tool and a minimal
# QSerialPort poller; then startup and memory next to bare Qt windows. Prints a Markdown
# report on stdout.
#   BENCH_BASELINE=/path/to/other/build/app/ht2207k ./bench/run.sh
# BENCH_SECONDS=60 poll time, BENCH_BUILD_DIR=build-bench. BENCH_BASELINE is a built ht2207k
# of another commit, measured side by side with this one (left out when unset).
# Needs mbpoll, valgrind (instruction counts) and Xvfb (xcb figures; left out when missing).
# Not a test: it takes about twenty minutes and its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${BENCH_SECONDS:-60}
idle=${BENCH_IDLE_SECONDS:-10}
build=${BENCH_BUILD_DIR:-build-bench}
baseline=${BENCH_BASELINE:-}
if [ -n "$baseline" ] && [ ! -x "$baseline" ]; then
    echo "bench: BENCH_BASELINE=$baseline is not a program" >&2
    exit 2
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DHT2207K_BENCH=ON >/dev/null
cmake --build "$build" --target ht2207k ht2207k-bench ht2207k-bench-driver ht2207k-sim >&2
bench="$build/bench/ht2207k-bench"
driver="$(pwd)/$build/bench/libht2207k-bench-driver.so"
tool="$build/app/ht2207k"
work=$(mktemp -d)
sim_pid=""
xvfb_pid=""
stop_sim() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=""
    fi
}
stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
}
trap 'stop_sim; stop_xvfb; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export HT2207K_COM1="$work/com1"

# An X server of our own, for the xcb platform the technicians run.
platforms=offscreen
if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.05
    done
    if [ -s "$work/display" ]; then
        export DISPLAY=":$(head -1 "$work/display")"
        platforms="offscreen xcb"
    else
        echo "bench: Xvfb did not start; offscreen only" >&2
    fi
else
    echo "bench: no Xvfb (apt-get install xvfb); offscreen only" >&2
fi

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

# A built ht2207k driven by the preloaded library: polling at 50 ms, or its first paint.
drive() { # platform, program, mode
    QT_QPA_PLATFORM=$1 LD_PRELOAD="$driver" BENCH_DRIVE=$3 BENCH_POLL_SECONDS=$seconds "$2" \
        2>/dev/null
}

for baud in 9600 19200; do
    echo "bench: $baud baud, ${seconds} s per master" >&2
    start_sim --baud "$baud"
    "$bench" tool "$baud" "$seconds" "$idle" >"$work/tool-$baud" 2>/dev/null
    "$bench" mbpoll "$work/com1" "$baud" "$seconds" >"$work/mbpoll-$baud" 2>/dev/null
    "$bench" raw "$work/com1" "$baud" "$seconds" >"$work/raw-$baud"
    stop_sim
done
echo "bench: polling at 50 ms, 9600 baud, on $platforms" >&2
start_sim --baud 9600
for p in $platforms; do
    drive "$p" "$tool" poll >"$work/cpu-$p-tool"
    if [ -n "$baseline" ]; then
        drive "$p" "$baseline" poll >"$work/cpu-$p-baseline"
    fi
    QT_QPA_PLATFORM=$p "$bench" poller "$work/com1" 9600 "$seconds" >"$work/cpu-$p-poller" 2>/dev/null
done
# Instructions per request, counted under callgrind (slow, but the count holds still where CPU
# time wavers with the machine's load): the whole run less the start-up counted below.
judged=$(echo "$platforms" | awk '{ print $NF }') # xcb when there is an X server
if command -v valgrind >/dev/null; then
    echo "bench: instructions per request on $judged" >&2
    for prog in tool baseline; do
        bin=$([ $prog = tool ] && echo "$tool" || echo "$baseline")
        [ -z "$bin" ] && continue
        QT_QPA_PLATFORM=$judged LD_PRELOAD="$driver" BENCH_DRIVE=poll BENCH_POLL_SECONDS=20 \
            valgrind -q --tool=callgrind --callgrind-out-file="$work/callgrind-$prog" "$bin" \
            >"$work/counted-$prog" 2>/dev/null
        awk '/^summary:/ { print "counted.instructions", $2 }' "$work/callgrind-$prog" \
            >>"$work/counted-$prog"
    done
fi
echo "bench: startup" >&2
programs=("ht2207k=$tool")
[ -n "$baseline" ] && programs+=("baseline=$baseline")
for p in $platforms; do
    counts=$(command -v valgrind >/dev/null && echo 1 || true)
    QT_QPA_PLATFORM=$p BENCH_INSTRUCTIONS=$counts "$bench" startup 11 "$driver" "${programs[@]}" \
        >"$work/startup-$p" 2>/dev/null
done
cp "$work/startup-offscreen" "$work/startup"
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

# The window's cost, side by side: this build, the reference build, the minimal poller.
echo
echo "## The window's cost at 50 ms polling, 9600 baud, ${seconds} s each"
echo
echo "CPU time (user + system) of the whole process per request started. Each build of the"
echo "tool is driven by the same preloaded library (\`bench/driver.cpp\`); the minimal poller is"
echo "\`ht2207k-bench poller\`: QSerialPort, a 100-widget window, eight fields updated per reply."
echo
echo "| platform | ht2207k (ms) | reference build (ms) | ht2207k / reference | minimal poller (ms) | ht2207k / poller | mbpoll (ms) | of which system: ht2207k, reference, poller (ms) | requests: ht2207k, reference, poller |"
echo "|---|---|---|---|---|---|---|---|---|"
for p in $platforms; do
    t=$(v cpu-$p-tool drive.cpu.per.request.us)
    q=$(v cpu-$p-poller poller.cpu.per.request.us)
    b=$([ -n "$baseline" ] && v cpu-$p-baseline drive.cpu.per.request.us || echo "")
    m=$(v mbpoll-9600 mbpoll.cpu.per1000.ms)
    ts=$(v cpu-$p-tool drive.system.per.request.us)
    qs=$(v cpu-$p-poller poller.system.per.request.us)
    bs=$([ -n "$baseline" ] && v cpu-$p-baseline drive.system.per.request.us || echo "")
    echo "| $p | $(calc %.3f "$t / 1000") | $([ -n "$b" ] && calc %.3f "$b / 1000" || echo -) | $([ -n "$b" ] && calc %.2f "$t / $b" || echo -) | $(calc %.3f "$q / 1000") | $(calc %.2f "$t / $q") | $(calc %.3f "$m / 1000") | $(calc %.3f "$ts / 1000"), $([ -n "$bs" ] && calc %.3f "$bs / 1000" || echo -), $(calc %.3f "$qs / 1000") | $(v cpu-$p-tool drive.started | cut -d. -f1), $([ -n "$b" ] && v cpu-$p-baseline drive.started | cut -d. -f1 || echo -), $(v cpu-$p-poller poller.started | cut -d. -f1) |"
done
# Per request under callgrind: the poll run's count less the start-up's on the same platform.
per_request() { # tool or baseline
    local name=$([ "$1" = tool ] && echo ht2207k || echo baseline)
    local total=$(v counted-$1 counted.instructions)
    local start=$(v startup-$judged startup.$name.instructions)
    local n=$(v counted-$1 drive.started)
    if [ -n "$total" ] && [ -n "$start" ] && [ -n "$n" ]; then
        calc %.0f "($total - $start) / $n"
    fi
}
if [ -f "$work/counted-tool" ]; then
    ti=$(per_request tool)
    bi=$([ -f "$work/counted-baseline" ] && per_request baseline || echo "")
    echo
    echo "Instructions per request on $judged (callgrind, 20 s of polling less the start-up):"
    echo "ht2207k $(calc %.0f "$ti / 1000") k$([ -n "$bi" ] && echo ", reference build $(calc %.0f "$bi / 1000") k, ratio $(calc %.2f "$ti / $bi")")."
fi
echo
echo "## Start-up to the first paint done, and memory then"
echo
echo "Median of 11 starts, from fork to the window's first paint and flush; instructions are one"
echo "run under callgrind (the process ends right after that paint). Resident memory at that point."
echo
echo "| platform | program | ms | ms / label window | instructions (M) | instructions / label window | resident (MiB) | over label window (MiB) |"
echo "|---|---|---|---|---|---|---|---|"
for p in $platforms; do
    f="startup-$p"
    lm=$(v $f startup.label.ms)
    li=$(v $f startup.label.instructions)
    lr=$(v $f startup.label.rss.kib)
    for prog in bare label ht2207k baseline; do
        [ "$prog" = baseline ] && [ -z "$baseline" ] && continue
        name=$(case $prog in bare) echo "bare window" ;; label) echo "bare window, one Chinese label" ;; ht2207k) echo ht2207k ;; baseline) echo "reference build" ;; esac)
        ms_=$(v $f startup.$prog.ms)
        ins=$(v $f startup.$prog.instructions)
        rss=$(v $f startup.$prog.rss.kib)
        echo "| $p | $name | $(calc %.1f "$ms_") | $(calc %.2f× "$ms_ / $lm") | $([ -n "$ins" ] && calc %.1f "$ins / 1e6" || echo -) | $([ -n "$ins" ] && calc %.2f× "$ins / $li" || echo -) | $(calc %.1f "$rss / 1024") | $(calc %+.1f "($rss - $lr) / 1024") |"
    done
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
if [ -n "$baseline" ]; then
    t=$(v cpu-$judged-tool drive.cpu.per.request.us)
    b=$(v cpu-$judged-baseline drive.cpu.per.request.us)
    goal "$judged: CPU per polled request at most half the reference build's" "$(calc %.2f "$t / $b")× ($(calc %.3f "$t / 1000") against $(calc %.3f "$b / 1000") ms)" "$(yes "$t <= 0.5 * $b")"
fi
if [ -n "${ti:-}" ] && [ -n "${bi:-}" ]; then
    goal "$judged: instructions per polled request at most half the reference build's" "$(calc %.2f "$ti / $bi")×" "$(yes "$ti <= 0.5 * $bi")"
fi
t=$(v cpu-$judged-tool drive.cpu.per.request.us)
q=$(v cpu-$judged-poller poller.cpu.per.request.us)
goal "$judged: CPU per polled request as the minimal poller's (aim)" "$(calc %.2f "$t / $q")×" "$(yes "$t <= $q")"
for p in $platforms; do
    f="startup-$p"
    goal "$p: start-up to first paint at most 1.2× the window with one Chinese label" "$(calc %.2f× "$(v $f startup.ht2207k.ms) / $(v $f startup.label.ms)")$([ -n "$(v $f startup.ht2207k.instructions)" ] && echo ", in instructions $(calc %.2f× "$(v $f startup.ht2207k.instructions) / $(v $f startup.label.instructions)")")" "$(yes "$(v $f startup.ht2207k.ms) <= 1.2 * $(v $f startup.label.ms)")"
    goal "$p: resident memory once shown at most that window's + 1.5 MiB" "$(calc %+.1f "($(v $f startup.ht2207k.rss.kib) - $(v $f startup.label.rss.kib)) / 1024") MiB" "$(yes "$(v $f startup.ht2207k.rss.kib) - $(v $f startup.label.rss.kib) <= 1536")"
done
for baud in 9600 19200; do
    share=$(calc %.2f "($(v tool-$baud tool.latency.us.p99) - $(v raw-$baud raw.latency.us.p99)) / 1000")
    goal "$baud baud: the tool's own p99 share over the bare master at most 0.5 ms" "$share ms" "$(yes "$share <= 0.5")"
done
goal "resident memory within 10 MiB of a bare Qt window" "$(calc %+.1f "($tool_rss - $bare_rss) / 1024") MiB" "$(yes "$tool_rss - $bare_rss <= 10240")"
goal "startup within 1.2× a bare Qt window's" "$(calc %.2f× "$tool_ms / $bare_ms")" "$(yes "$tool_ms <= 1.2 * $bare_ms")"

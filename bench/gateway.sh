#!/usr/bin/env bash
# The gateway's benchmark: ht2207k-cli watch polling a bus of 32 simulated sensors at 19200
# baud with line-time emulation, back to back (-i 0), with the CSV, Prometheus and MQTT
# outputs on (a mosquitto of its own on 127.0.0.1); readings per second against the wire's
# limit, CPU per reading against mbpoll polling the same 32 addresses back to back, a plain
# watch -i 1000 against mbpoll -l 1000 (both writing to a file, so mbpoll's output is
# block-buffered), and the wake-ups of an idle watch at -i 60000. Prints a Markdown report on
# stdout.
#   BENCH_SECONDS=60 BENCH_IDLE_SECONDS=30 BENCH_BUILD_DIR=build-bench ./bench/gateway.sh
# Needs mosquitto and mbpoll (./scripts/setup-deps.sh). Not a test: the figures depend on
# the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${BENCH_SECONDS:-60}
idle=${BENCH_IDLE_SECONDS:-30}
sensors=32
baud=19200
. bench/common.sh
bench_needs mosquitto mbpoll
mosquitto=$(command -v mosquitto || echo /usr/sbin/mosquitto)
bench_build ht2207k-cli ht2207k-sim

# The broker, on a port nothing listens on.
port=$(free_port)
printf 'listener %s 127.0.0.1\nallow_anonymous true\nlog_type error\n' "$port" >"$work/mosquitto.conf"
"$mosquitto" -c "$work/mosquitto.conf" >"$work/mosquitto.log" 2>&1 &
pids+=($!)
wait_for 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null ||
    { cat "$work/mosquitto.log" >&2; echo "bench: mosquitto did not start" >&2; exit 1; }

addresses=()
for a in $(seq "$sensors"); do addresses+=(--address "$a"); done
start_bus() { # link, extra options...
    start_sim "$1" --line-time --baud "$baud" "${@:2}"
}

# CPU seconds (user + system) of a finished child, from bash's own accounting.
TIMEFORMAT='%U %S'
cpu_of() { awk '{ print $1 + $2 }' "$1"; }

echo "bench: $sensors sensors at $baud baud, -i 0 for ${seconds} s, CSV + Prometheus + MQTT" >&2
start_bus "$work/bus" "${addresses[@]}"
{ time timeout --signal=TERM "$seconds" "$cli" -p "$work/bus" -b "$baud" -a "1-$sensors" \
    -f csv watch -i 0 -o "$work/bus.csv" --prometheus "$work/bus.prom" \
    --mqtt "mqtt://127.0.0.1:$port" >/dev/null 2>"$work/gateway.err"; } 2>"$work/gateway.time" || true
readings=$(($(wc -l <"$work/bus.csv") - 1))
gateway_cpu=$(cpu_of "$work/gateway.time")
stop_sim

# mbpoll through the same addresses, the list of -a in one run, as often as it may (-l 11).
mbpoll_run() { # name, poll rate in ms
    { time timeout --signal=INT "$seconds" mbpoll -m rtu -b "$baud" -P none -a "1:$sensors" -0 \
        -r 0 -c 5 -t 4 -l "$2" -o 1 "$work/bus" >"$work/$1.out" 2>&1; } 2>"$work/$1.time" || true
}
echo "bench: mbpoll on the same $sensors addresses, back to back, for ${seconds} s" >&2
start_bus "$work/bus" "${addresses[@]}"
mbpoll_run mbpoll 11
mbpoll_readings=$(grep -c '^\[4\]:' "$work/mbpoll.out" || true)
mbpoll_cpu=$(cpu_of "$work/mbpoll.time")

stop_sim

# One sensor at -i 1000 and -l 1000, each writing to a file (mbpoll's output block-buffered):
# the CPU from 2.5 s after the start (the start-up done) to the end, /proc/PID/schedstat in
# nanoseconds, over the readings of that span (the run's readings in the span's share).
start_bus "$work/one"
window_cpu() { # name, command...: prints the CPU ns of the span
    local name=$1
    shift
    "$@" >"$work/$name.out" 2>"$work/$name.err" &
    local pid=$!
    pids+=($pid)
    sleep 2.5
    local before after
    before=$(awk '{ print $1 }' /proc/"$pid"/schedstat)
    sleep "$((seconds - 3)).5"
    after=$(awk '{ print $1 }' /proc/"$pid"/schedstat)
    kill -INT "$pid" && wait "$pid" 2>/dev/null || true
    echo $((after - before))
}
echo "bench: watch -i 1000 and mbpoll -l 1000 on one sensor for ${seconds} s each" >&2
slow_ns=$(window_cpu slow "$cli" -p "$work/one" -b "$baud" -f csv watch -i 1000)
slow_readings=$(grep -c ',9600$\|,19200$' "$work/slow.out" || true)
mbpoll_slow_ns=$(window_cpu mbpoll-slow mbpoll -m rtu -b "$baud" -P none -a 1 -0 -r 0 -c 5 -t 4 \
    -l 1000 -o 1 "$work/one")
mbpoll_slow_readings=$(grep -c '^\[4\]:' "$work/mbpoll-slow.out" || true)
echo "bench: an idle watch at -i 60000 for ${idle} s, with and without MQTT" >&2
wakeups() { # extra options...: context switches per second of every thread, between cycles
    "$cli" -p "$work/one" -b "$baud" -f csv watch -i 60000 -o "$work/idle.csv" \
        --prometheus "$work/idle.prom" "$@" >/dev/null 2>"$work/idle.err" &
    local pid=$!
    pids+=($pid)
    wait_for 10 test -s "$work/idle.prom"
    sleep 1 # the first cycle's own work done
    local before after
    before=$(cat /proc/"$pid"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }')
    sleep "$idle"
    after=$(cat /proc/"$pid"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }')
    kill "$pid" && wait "$pid" 2>/dev/null || true
    awk -v a="$after" -v b="$before" -v s="$idle" 'BEGIN { printf "%.1f", (a - b) / s }'
}
idle_plain=$(wakeups)
idle_mqtt=$(wakeups --mqtt "mqtt://127.0.0.1:$port")

# One request (8 bytes) and its reply (15 bytes) at 10 bits a byte, with the 3.5-character
# silence that ends each frame.
wire_ms=$(calc %.3f "(8 + 15) * 10 * 1000 / $baud + 2 * 3.5 * 10 * 1000 / $baud")
limit=$(calc %.2f "1000 / $wire_ms")
rate=$(calc %.2f "$readings / $seconds")
share=$(calc %.1f "100 * $rate / $limit")
per_reading=$(calc %.1f "1e6 * $gateway_cpu / $readings")
mbpoll_per=$(calc %.1f "1e6 * $mbpoll_cpu / $mbpoll_readings")
ratio=$(calc %.2f "$per_reading / $mbpoll_per")
mbpoll_rate=$(calc %.2f "$mbpoll_readings / $seconds")
span="($seconds - 2.5) / $seconds"
slow_per=$(calc %.1f "$slow_ns / 1000 / ($slow_readings * $span)")
mbpoll_slow_per=$(calc %.1f "$mbpoll_slow_ns / 1000 / ($mbpoll_slow_readings * $span)")
slow_ratio=$(calc %.2f "$slow_per / $mbpoll_slow_per")

echo "# Gateway benchmark"
echo
machine_line
echo "Linux $(uname -r). \`ht2207k-sim --steady --line-time\` with $sensors sensors at $baud baud on a"
echo "pseudo-terminal; \`ht2207k-cli -b $baud -a 1-$sensors -f csv watch -i 0 -o FILE --prometheus FILE"
echo "--mqtt URL\` against a mosquitto on 127.0.0.1, for ${seconds} s; \`mbpoll -a 1:$sensors -l 11\`"
echo "on the same simulator for as long (user + system CPU of each whole process); one sensor:"
echo "\`ht2207k-cli -f csv watch -i 1000 >FILE\` and \`mbpoll -l 1000 >FILE\` for ${seconds} s each, their"
echo "CPU from 2.5 s after the start to the end (/proc/PID/schedstat)."
echo
echo "| figure | value |"
echo "|---|---|"
echo "| readings in ${seconds} s | $readings |"
echo "| readings per second | $rate |"
echo "| wire limit: (8 + 15) bytes × 10 bits + 2 × 3.5 characters = $wire_ms ms a reading | $limit /s |"
echo "| share of the wire limit | $share % |"
echo "| CPU per reading, gateway with CSV, Prometheus and MQTT | $per_reading µs |"
echo "| CPU per reading, mbpoll polling the same $sensors addresses ($mbpoll_readings readings, $mbpoll_rate /s) | $mbpoll_per µs |"
echo "| gateway / mbpoll | $ratio× |"
echo "| CPU per reading, one sensor, watch -i 1000 to a file ($slow_readings readings) | $slow_per µs |"
echo "| CPU per reading, one sensor, mbpoll -l 1000 to a file ($mbpoll_slow_readings readings) | $mbpoll_slow_per µs |"
echo "| watch -i 1000 / mbpoll -l 1000 | $slow_ratio× |"
echo "| idle watch at -i 60000, context switches per second (all threads) | $idle_plain |"
echo "| the same with --mqtt | $idle_mqtt |"
echo
echo "| goal | figure | |"
echo "|---|---|---|"
echo "| at least 95 % of the wire limit | $share % | $(met "$share >= 95") |"
echo "| CPU per reading at most 1.2× mbpoll's on the same addresses, all outputs on | $ratio× | $(met "$ratio <= 1.2") |"
echo "| watch -i 1000: CPU per reading at most 1.2× block-buffered mbpoll's | $slow_ratio× | $(met "$slow_ratio <= 1.2") |"
echo "| no wake-ups between cycles but the cycle's own (-i 60000) | $idle_plain /s, $idle_mqtt /s with MQTT | $(met "$idle_plain < 0.1 && $idle_mqtt < 0.1") |"

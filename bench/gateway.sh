#!/usr/bin/env bash
# The gateway's benchmark: ht2207k-cli watch polling a bus of 32 simulated sensors at 19200
# baud with line-time emulation, back to back (-i 0), with the CSV, Prometheus and MQTT
# outputs on (a mosquitto of its own on 127.0.0.1); readings per second against the wire's
# limit, CPU per reading against mbpoll polling one sensor, and the wake-ups of an idle watch
# at -i 60000. Prints a Markdown report on stdout.
#   BENCH_SECONDS=60 BENCH_IDLE_SECONDS=30 BENCH_BUILD_DIR=build-bench ./bench/gateway.sh
# Needs mosquitto and mbpoll (./scripts/setup-deps.sh). Not a test: the figures depend on
# the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${BENCH_SECONDS:-60}
idle=${BENCH_IDLE_SECONDS:-30}
build=${BENCH_BUILD_DIR:-build-bench}
sensors=32
baud=19200
for tool in mosquitto mbpoll; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
        { echo "bench: $tool is missing (./scripts/setup-deps.sh)" >&2; exit 2; }
done
mosquitto=$(command -v mosquitto || echo /usr/sbin/mosquitto)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target ht2207k-cli ht2207k-sim >&2
cli="$build/cli/ht2207k-cli"
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

wait_for() { # seconds, command...
    local n=$(($1 * 20))
    shift
    for _ in $(seq "$n"); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# The broker, on a port nothing listens on.
port=$(comm -23 <(seq 20000 20999) <(ss -Htan | awk '{ sub(".*:", "", $4); print $4 }' | sort -u) |
    shuf -n 1)
printf 'listener %s 127.0.0.1\nallow_anonymous true\nlog_type error\n' "$port" >"$work/mosquitto.conf"
"$mosquitto" -c "$work/mosquitto.conf" >"$work/mosquitto.log" 2>&1 &
pids+=($!)
wait_for 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null ||
    { cat "$work/mosquitto.log" >&2; echo "bench: mosquitto did not start" >&2; exit 1; }

addresses=()
for a in $(seq "$sensors"); do addresses+=(--address "$a"); done
start_sim() { # link, extra options...
    local link=$1
    shift
    "$build/sim/ht2207k-sim" --link "$link" --steady --line-time --baud "$baud" "$@" \
        >"$work/sim.out" 2>&1 &
    pids+=($!)
    wait_for 10 grep -q serving "$work/sim.out" || { echo "bench: no simulator" >&2; exit 1; }
}

# CPU seconds (user + system) of a finished child, from bash's own accounting.
TIMEFORMAT='%U %S'
cpu_of() { awk '{ print $1 + $2 }' "$1"; }

echo "bench: $sensors sensors at $baud baud, -i 0 for ${seconds} s, CSV + Prometheus + MQTT" >&2
start_sim "$work/bus" "${addresses[@]}"
{ time timeout --signal=TERM "$seconds" "$cli" -p "$work/bus" -b "$baud" -a "1-$sensors" \
    -f csv watch -i 0 -o "$work/bus.csv" --prometheus "$work/bus.prom" \
    --mqtt "mqtt://127.0.0.1:$port" >/dev/null 2>"$work/gateway.err"; } 2>"$work/gateway.time" || true
readings=$(($(wc -l <"$work/bus.csv") - 1))
gateway_cpu=$(cpu_of "$work/gateway.time")
kill "${pids[-1]}" && wait "${pids[-1]}" 2>/dev/null || true

echo "bench: mbpoll on one sensor at $baud baud for ${seconds} s" >&2
start_sim "$work/one"
{ time timeout --signal=INT "$seconds" mbpoll -m rtu -b "$baud" -P none -a 1 -0 -r 0 -c 5 \
    -t 4 -l 11 -o 1 "$work/one" >"$work/mbpoll.out" 2>&1; } 2>"$work/mbpoll.time" || true
mbpoll_readings=$(grep -c '^\[4\]:' "$work/mbpoll.out" || true)
mbpoll_cpu=$(cpu_of "$work/mbpoll.time")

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

calc() { awk "BEGIN { printf \"$1\", $2 }"; }
# One request (8 bytes) and its reply (15 bytes) at 10 bits a byte, with the 3.5-character
# silence that ends each frame.
wire_ms=$(calc %.3f "(8 + 15) * 10 * 1000 / $baud + 2 * 3.5 * 10 * 1000 / $baud")
limit=$(calc %.2f "1000 / $wire_ms")
rate=$(calc %.2f "$readings / $seconds")
share=$(calc %.1f "100 * $rate / $limit")
per_reading=$(calc %.1f "1e6 * $gateway_cpu / $readings")
mbpoll_per=$(calc %.1f "1e6 * $mbpoll_cpu / $mbpoll_readings")
ratio=$(calc %.2f "$per_reading / $mbpoll_per")
met() { awk "BEGIN { print ($1) ? \"met\" : \"missed\" }"; }

echo "# Gateway benchmark"
echo
echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')),"
echo "Linux $(uname -r). \`ht2207k-sim --steady --line-time\` with $sensors sensors at $baud baud on a"
echo "pseudo-terminal; \`ht2207k-cli -b $baud -a 1-$sensors -f csv watch -i 0 -o FILE --prometheus FILE"
echo "--mqtt URL\` against a mosquitto on 127.0.0.1, for ${seconds} s."
echo
echo "| figure | value |"
echo "|---|---|"
echo "| readings in ${seconds} s | $readings |"
echo "| readings per second | $rate |"
echo "| wire limit: (8 + 15) bytes × 10 bits + 2 × 3.5 characters = $wire_ms ms a reading | $limit /s |"
echo "| share of the wire limit | $share % |"
echo "| CPU per reading, gateway with CSV, Prometheus and MQTT | $per_reading µs |"
echo "| CPU per reading, mbpoll polling one sensor ($mbpoll_readings readings) | $mbpoll_per µs |"
echo "| gateway / mbpoll | $ratio× |"
echo "| idle watch at -i 60000, context switches per second (all threads) | $idle_plain |"
echo "| the same with --mqtt | $idle_mqtt |"
echo
echo "| goal | figure | |"
echo "|---|---|---|"
echo "| at least 90 % of the wire limit | $share % | $(met "$share >= 90") |"
echo "| CPU per reading at most 1.5× mbpoll's, all outputs on | $ratio× | $(met "$ratio <= 1.5") |"
echo "| no wake-ups between cycles but the cycle's own (-i 60000) | $idle_plain /s, $idle_mqtt /s with MQTT | $(met "$idle_plain < 0.1 && $idle_mqtt < 0.1") |"

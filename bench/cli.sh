#!/usr/bin/env bash
# ht2207k-cli's benchmark: find against the simulator with line-time emulation, one sensor at
# each rate and none, next to the wire time of the exchanges it must make; and watch's CPU per
# reading at -i 50, 1000 and 10000 next to mbpoll's. Prints a Markdown report on stdout.
#   ./bench/cli.sh            (BENCH_BUILD_DIR=build-bench, BENCH_REPEATS=5)
# Needs mbpoll. Not a test: it takes about three minutes and its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

repeats=${BENCH_REPEATS:-5}
. bench/common.sh
bench_needs mbpoll
bench_build ht2207k-cli ht2207k-sim ht2207k-cli-bench
start_line() { start_sim "$work/line" --line-time "$@"; }
# Wire time in ms of an exchange of this many bytes at this rate, plus a 5 ms turn-around.
exchange_ms() { calc %.1f "$1 * 10 * 1000 / $2 + 5"; }

order=(9600 19200 4800 2400)
declare -A address=([9600]=1 [19200]=249 [4800]=17 [2400]=37)
for baud in "${order[@]}"; do
    echo "bench: find, one sensor at $baud baud" >&2
    start_line --address "${address[$baud]}" --baud "$baud"
    "$bench" wall "$repeats" "$cli" -p "$work/line" find >"$work/find-$baud"
    stop_sim
done
echo "bench: find, no sensor" >&2
start_line --drop 1
"$bench" wall "$repeats" "$cli" -p "$work/line" find >"$work/find-none"
stop_sim

intervals=(50 1000 10000)
declare -A readings=([50]=200 [1000]=20 [10000]=4)
start_line --baud 9600
for i in "${intervals[@]}"; do
    echo "bench: watch -i $i, ${readings[$i]} readings, ht2207k-cli and mbpoll" >&2
    "$bench" cpu " baud 9600" "${readings[$i]}" "$cli" -p "$work/line" watch -i "$i" >"$work/cpu-cli-$i"
    "$bench" cpu "[4]:" "${readings[$i]}" stdbuf -oL "${peer[@]}" -l "$i" -o 1 \
        "$work/line" >"$work/cpu-mbpoll-$i"
done
stop_sim

echo "## ht2207k-cli"
echo
machine_line
echo "Linux $(uname -r); \`./bench/cli.sh\`. Simulator: \`ht2207k-sim --steady --line-time\` on a"
echo "pseudo-terminal, so each reply is held back by the wire time of request and reply."
echo
echo "### find, defaults (-t 500 -r 2), median of $repeats"
echo
echo "The wire-time minimum is the exchanges a find that stops at the sensor's rate must make:"
echo "the station-250 read (8 + 7 bytes) at each rate up to the sensor's, then its full read"
echo "(8 + 15 bytes), each with a 5 ms turn-around; for none, the station-250 read at all four."
echo
echo "| sensor | find (s) | slowest of $repeats (s) | exit | wire-time minimum (ms) | ratio |"
echo "|---|---|---|---|---|---|"
minimum=0
for baud in "${order[@]}"; do
    minimum=$(calc %.1f "$minimum + $(exchange_ms 15 "$baud")")
    total=$(calc %.1f "$minimum + $(exchange_ms 23 "$baud")")
    f=find-$baud
    echo "| address ${address[$baud]} at $baud | $(calc %.2f "$(v $f wall.ms.median) / 1000") | $(calc %.2f "$(v $f wall.ms.max) / 1000") | $(v $f status) | $total | $(calc %.1f× "$(v $f wall.ms.median) / $total") |"
done
echo "| none | $(calc %.2f "$(v find-none wall.ms.median) / 1000") | $(calc %.2f "$(v find-none wall.ms.max) / 1000") | $(v find-none status) | $minimum | $(calc %.1f× "$(v find-none wall.ms.median) / $minimum") |"
echo
echo "### watch, CPU per reading at 9600 baud"
echo
echo "Time on a CPU (user and system, /proc/PID/schedstat) and voluntary context switches"
echo "between the first reading and the last, per reading; mbpoll \`-l MS\` with its output"
echo "line-buffered, as the command line flushes each reading."
echo
echo "| -i (ms) | readings | ht2207k-cli (µs) | mbpoll (µs) | ratio | switches per reading: ht2207k-cli, mbpoll |"
echo "|---|---|---|---|---|---|"
for i in "${intervals[@]}"; do
    c=$(v cpu-cli-$i cpu.us.per.reading)
    m=$(v cpu-mbpoll-$i cpu.us.per.reading)
    echo "| $i | ${readings[$i]} | $(calc %.0f "$c") | $(calc %.0f "$m") | $(calc %.2f× "$c / $m") | $(v cpu-cli-$i switches.per.reading), $(v cpu-mbpoll-$i switches.per.reading) |"
done
echo
echo "### Goals"
echo
echo "| goal | figure | |"
echo "|---|---|---|"
worst=0
for baud in "${order[@]}"; do
    worst=$(calc %.1f "($(v find-$baud wall.ms.median) > $worst) ? $(v find-$baud wall.ms.median) : $worst")
done
echo "| a single sensor at any rate found in at most 1 s | slowest rate $(calc %.2f "$worst / 1000") s | $(met "$worst <= 1000") |"
echo "| none found at the four rates in at most 3 s | $(calc %.2f "$(v find-none wall.ms.median) / 1000") s | $(met "$(v find-none wall.ms.median) <= 3000") |"
for i in "${intervals[@]}"; do
    c=$(v cpu-cli-$i cpu.us.per.reading)
    m=$(v cpu-mbpoll-$i cpu.us.per.reading)
    echo "| watch -i $i: CPU per reading at most 1.5× mbpoll's | $(calc %.2f× "$c / $m") | $(met "$c <= 1.5 * $m") |"
done

# shellcheck shell=bash
# What the command line's benchmark scripts share; sourced from the source tree's root, after
# `set -euo pipefail`. Builds the programs (Release, BENCH_BUILD_DIR=build-bench), keeps a
# scratch directory ($work) and the processes started ($pids), and removes and stops exactly
# those on exit.
#   bench_needs TOOL...       ends the script (status 2) when a tool is missing
#   bench_build TARGET...     configures and builds; sets $cli, $sim, $bench
#   start_sim LINK OPTION...  an ht2207k-sim serving LINK; $sim_pid, stop_sim ends it
#   free_port                 a TCP port nothing on this machine listens on
#   "${peer[@]}"              mbpoll reading what `ht2207k-cli read` reads, at 9600 8N1
#   record NAME PROGRAM ARGS...  one run to its end: "NAME cpu.us" and "NAME status" appended
#                             to $work/figures; figure NAME KEY is the median of the runs
#   v FILE KEY, calc FORMAT EXPR, met EXPR, median FILE, machine_line

build=${BENCH_BUILD_DIR:-build-bench}
work=$(mktemp -d)
pids=()
sim_pid=""
bench_cleanup() {
    # A server's own status on SIGTERM (ser2net's is 1) must not end this before the rest.
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap bench_cleanup EXIT

bench_needs() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] ||
            { echo "bench: $tool is missing (./scripts/setup-deps.sh)" >&2; exit 2; }
    done
}

bench_build() {
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DHT2207K_BENCH=ON >/dev/null
    cmake --build "$build" --parallel 6 --target "$@" >&2
    cli="$build/cli/ht2207k-cli"
    sim="$build/sim/ht2207k-sim"
    bench="$build/bench/ht2207k-cli-bench"
}

# Polls a command every 0.05 s for at most the given seconds.
wait_for() {
    local n=$(($1 * 20))
    shift
    for _ in $(seq "$n"); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# Always --steady, so every reading is the same and only the line's cost differs. The log is
# LINK.sim; the terminal served is in $pty.
start_sim() {
    local link=$1
    shift
    "$sim" --link "$link" --steady "$@" >"$link.sim" 2>&1 &
    sim_pid=$!
    pids+=("$sim_pid")
    wait_for 10 grep -q "serving" "$link.sim" || { echo "bench: the simulator did not start" >&2; exit 1; }
    pty=$(sed -n 's/^ht2207k-sim: serving \([^ ]*\) .*/\1/p' "$link.sim")
}
stop_sim() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=""
    fi
}

free_port() {
    comm -23 <(seq 20000 20999) <(ss -Htan | awk '{ sub(".*:", "", $4); print $4 }' | sort -u) |
        shuf -n 1
}

# Registers 0 to 4 of station 1 at 9600 8N1, PDU addressing: the request ht2207k-cli read
# sends. The scripts add -1 (once) or -l MS, and the line.
peer=(mbpoll -m rtu -b 9600 -P none -a 1 -0 -r 0 -c 5 -t 4)

v() { awk -v k="$2" '$1 == k { print $2 }' "$work/$1"; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
met() { awk "BEGIN { print ($1) ? \"met\" : \"missed\" }"; }
# The median of the numbers in a file, one a line.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
record() {
    local name=$1
    shift
    "$bench" once "$@" | awk -v n="$name" '{ print n, $1, $2 }' >>"$work/figures"
}
figure() { median <(awk -v n="$1" -v k="$2" '$1 == n && $2 == k { print $3 }' "$work/figures"); }
worst_status() { awk -v n="$1" '$1 == n && $2 == "status" && $3 != 0 { s = $3 } END { print s + 0 }' "$work/figures"; }
machine_line() {
    echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')),"
}

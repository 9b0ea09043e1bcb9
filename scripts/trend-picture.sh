#!/usr/bin/env bash
# The README's trend picture (docs/trend.png): a short drift run on the simulator, logged by
# ht2207k-cli watch, the temperature offset written halfway, then drawn by ht2207k-trend
# --export. Stops exactly the simulator it started.
#   BUILD_DIR=build ROWS=900 INTERVAL_MS=100 ./scripts/trend-picture.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
rows=${ROWS:-900}
interval=${INTERVAL_MS:-100}
work=$(mktemp -d)
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

"$build/sim/ht2207k-sim" --link "$work/tty" --seed 7 --temperature 24.6 --humidity 48 \
    >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    grep -q ' baud)' "$work/sim.log" && break
    sleep 0.1
done
grep -q ' baud)' "$work/sim.log" || { cat "$work/sim.log" >&2; exit 1; }

cli=("$build/cli/ht2207k-cli" -p "$work/tty")
"${cli[@]}" -f csv watch -i "$interval" -n "$((rows / 2))" -o "$work/drift.csv" >/dev/null
"${cli[@]}" set temperature-offset 0.30 >/dev/null
"${cli[@]}" -f csv watch -i "$interval" -n "$((rows / 2))" -o "$work/drift.csv" >/dev/null

QT_QPA_PLATFORM=offscreen "$build/trend/ht2207k-trend" --export docs/trend.png --size 1200x640 \
    "$work/drift.csv"
"$build/trend/ht2207k-trend" --report text "$work/drift.csv"

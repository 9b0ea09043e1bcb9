#!/usr/bin/env bash
# ht2207k-trend's benchmark: a week at one row a second (604,800 rows) opened and drawn, its A4
# PDF report beside gnuplot's pdfcairo of the same file (gnuplot-nox), and
# the window following a file that gains 20 rows a second. Prints a Markdown report on stdout.
#   BENCH_FOLLOW_SECONDS=30 BENCH_BUILD_DIR=build-bench ./bench/trend.sh
# Not a test: it takes about two minutes and its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD_DIR:-build-bench}
seconds=${BENCH_FOLLOW_SECONDS:-30}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DHT2207K_BENCH=ON >/dev/null
cmake --build "$build" --target ht2207k-trend ht2207k-trend-bench >&2
echo "Run of $(date -u '+%Y-%m-%d %H:%M') UTC on $(nproc) cores, Qt platform \`offscreen\`, Release build."
echo
"$build/bench/ht2207k-trend-bench" "$build/trend/ht2207k-trend" "$seconds"

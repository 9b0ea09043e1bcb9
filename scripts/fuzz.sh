#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time from the committed
# seeds: ./scripts/fuzz.sh [SECONDS_EACH]  (default 30). Fails on a crash, a sanitizer
# report, an input that runs over 10 s, or a frame the fuzz link refuses.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
build=${FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DHT2207K_FUZZ=ON -DHT2207K_WITH_QT=OFF -DBUILD_TESTING=OFF >/dev/null
targets="reply fields conversions cli_reply cli_options sim_frames bus_framer"
cmake --build "$build" --parallel 6 --target $(printf 'fuzz_%s ' $targets)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in $targets; do
    # New inputs go to a scratch corpus in the build directory; the seeds stay as committed.
    work="$build/corpus/$target"
    artifacts="$build/artifacts/$target/"
    mkdir -p "$work" "$artifacts"
    echo "fuzz: $target for ${seconds} s"
    if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$work" "fuzz/corpus/$target" >"$build/fuzz_$target.log" 2>&1; then
        tail -n 40 "$build/fuzz_$target.log" >&2
        echo "fuzz: $target FAILED; the input is in $artifacts" >&2
        exit 1
    fi
    grep -E "^stat::number_of_executed_units|^Done" "$build/fuzz_$target.log" || true
done
echo "fuzz: all targets ran clean"

#!/usr/bin/env bash
# Builds everything and runs every test: ./scripts/test.sh
# Then the same suite built with AddressSanitizer and UBSan (build-asan), then each fuzz
# target for 30 s (build-fuzz). SKIP_SANITIZE=1 or SKIP_FUZZ=1 leave those out locally.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-deps.sh

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)"

if [ "${SKIP_SANITIZE:-0}" != 1 ]; then
    asan=${ASAN_BUILD_DIR:-build-asan}
    cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHT2207K_SANITIZE=ON >/dev/null
    cmake --build "$asan" --parallel
    # Any report ends the test that raised it, so a clean run means no report at all.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        QT_QPA_PLATFORM=offscreen \
        ctest --test-dir "$asan" --output-on-failure --timeout 600 -j "$(nproc)"
fi

if [ "${SKIP_FUZZ:-0}" != 1 ]; then
    ./scripts/fuzz.sh 30
fi

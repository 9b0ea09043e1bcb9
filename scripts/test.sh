#!/usr/bin/env bash
# Builds everything and runs every test: ./scripts/test.sh
# Then the same suite built with AddressSanitizer and UBSan (build-asan), then each fuzz
# target for 30 s (build-fuzz). SKIP_SANITIZE=1 or SKIP_FUZZ=1 leave those out locally.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-deps.sh

# run_suite BUILD_DIR CTEST_OPTION...: the whole suite. On CI (CI=true) every tool a test needs
# is installed, so a test that did not run (skipped for a missing tool, or not built) fails
# the run as a failed test would.
run_suite() {
    local dir=$1
    shift
    # ctest takes the JUnit file's path as relative to the build directory.
    local junit="$dir/Testing/suite-junit.xml"
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure \
        --output-junit Testing/suite-junit.xml "$@"
    if [ "${CI:-}" = true ]; then
        local skipped
        skipped=$(sed -n 's/.*<testcase name="\([^"]*\)".* status="notrun".*/\1/p' "$junit")
        if [ -n "$skipped" ]; then
            echo "test.sh: on CI every test must run; these did not:" >&2
            echo "$skipped" >&2
            exit 1
        fi
    fi
}

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel
run_suite "$build" --timeout 300 -j "$(nproc)"

if [ "${SKIP_SANITIZE:-0}" != 1 ]; then
    asan=${ASAN_BUILD_DIR:-build-asan}
    cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHT2207K_SANITIZE=ON >/dev/null
    cmake --build "$asan" --parallel
    # Any report ends the test that raised it, so a clean run means no report at all.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_suite "$asan" --timeout 600 -j "$(nproc)"
fi

if [ "${SKIP_FUZZ:-0}" != 1 ]; then
    ./scripts/fuzz.sh 30
fi

#!/usr/bin/env bash
# Builds the tool and starts it: ./scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-deps.sh

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target ht2207k
exec "$build/app/ht2207k"

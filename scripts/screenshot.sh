#!/usr/bin/env bash
# Takes a picture of the tool's window under Xvfb and writes docs/screenshot.png, or with
# --lang en the English window's, docs/screenshot-en.png.
#   ./scripts/screenshot.sh [--lang en] [BUILD_DIR]
# Builds the tool first unless BUILD_DIR already holds it. No sensor is needed: COM1 points
# at a path that does not exist, so the window shows as on a machine with no adapter.
set -euo pipefail
cd "$(dirname "$0")/.."

language=()
picture=docs/screenshot.png
if [ "${1:-}" = --lang ]; then
    [ "${2:-}" = en ] || { echo "screenshot: --lang takes en" >&2; exit 2; }
    language=(--lang en)
    picture=docs/screenshot-en.png
    shift 2
fi
build=${1:-build}
if [ ! -x "$build/app/ht2207k" ]; then
    ./scripts/setup-deps.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target ht2207k
fi
mkdir -p docs

xvfb-run --auto-servernum --server-args="-screen 0 800x600x24" bash -c '
    set -euo pipefail
    HT2207K_COM1=/nonexistent/ht2207k-com1 QT_QPA_PLATFORM=xcb "$1" "${@:3}" &
    tool=$!
    trap "kill $tool 2>/dev/null || true" EXIT
    window=""
    for _ in $(seq 100); do
        window=$(xwininfo -root -tree | awk "/HT2207K/ {print \$1; exit}")
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "screenshot: the window did not appear" >&2; exit 1; }
    sleep 1 # let it paint
    import -window "$window" "$2"
' _ "$build/app/ht2207k" "$picture" "${language[@]}"
echo "screenshot: $picture"

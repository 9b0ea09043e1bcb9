#!/usr/bin/env bash
# Builds the tool and the simulated sensor and starts both, talking through a pseudo-terminal,
# so the tool shows live values without hardware: ./scripts/demo.sh
# The simulated sensor is COM1 at address 1 and 9600 baud. It stops when the tool exits.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'EOF'
demo: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window
cannot be shown. Run the demo on a virtual display or with no window at all:
    xvfb-run -a ./scripts/demo.sh
    QT_QPA_PLATFORM=offscreen ./scripts/demo.sh
EOF
    exit 1
fi

./scripts/setup-deps.sh

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target ht2207k ht2207k-sim

work=$(mktemp -d "${TMPDIR:-/tmp}/ht2207k-demo.XXXXXX")
sim=""
stop_simulator() {
    if [ -n "$sim" ]; then
        kill "$sim" 2>/dev/null || true
        wait "$sim" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop_simulator EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The simulator's stdout says when it serves; its messages on stderr go to the terminal.
"$build/sim/ht2207k-sim" --link "$work/com1" --line-time >"$work/sim.out" &
sim=$!
for _ in $(seq 100); do
    grep -q "serving" "$work/sim.out" && break
    kill -0 "$sim" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q "serving" "$work/sim.out"; then
    echo "demo: the simulated sensor did not start" >&2
    exit 1
fi
sed 's/^ht2207k-sim: /demo: simulated sensor /' "$work/sim.out"
echo "demo: COM1 is the simulated sensor; press \"单次\" or \"循环\" to read it"

status=0
HT2207K_COM1="$work/com1" "$build/app/ht2207k" || status=$?
exit "$status"

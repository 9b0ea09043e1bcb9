#!/usr/bin/env bash
# The demo started where there is no display must say so and how to run it instead, fail,
# and do it before installing or building anything.
#   demo_without_display.sh PATH/TO/demo.sh
set -euo pipefail

demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM BUILD_DIR="$work/build" \
    "$demo" >"$work/out" 2>&1 || status=$?
cat "$work/out"

fail() {
    echo "FAIL: $1" >&2
    exit 1
}
[ "$status" -ne 0 ] || fail "the demo exited 0 without a display"
grep -q "there is no display" "$work/out" || fail "no word about the missing display"
grep -q "xvfb-run" "$work/out" || fail "xvfb-run is not offered"
grep -q "QT_QPA_PLATFORM=offscreen" "$work/out" || fail "the offscreen platform is not offered"
[ ! -e "$work/build" ] || fail "the demo built before looking for a display"
echo "PASS"

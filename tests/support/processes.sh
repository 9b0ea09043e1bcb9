# What the shell tests that run the programs share; sourced, after `set -uo pipefail`.
# Keeps a scratch directory ($work) and the processes started ($pids), and removes and stops
# exactly those on exit. fail counts a failed check in $failures and goes on; need tells
# whether a tool is installed and notes it in $missing when not, so that finish reports the
# test as skipped (77, ctest's SKIP_RETURN_CODE) rather than passed.

work=$(mktemp -d)
pids=()
failures=0
missing=()

cleanup() {
    local status=$?
    # A failed test shows what the simulator saw (77 is a skip, not a failure).
    if [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && [ -s "$work/sim.log" ]; then
        echo "--- ht2207k-sim's log:" >&2
        cat "$work/sim.log" >&2
    fi
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# as_root COMMAND...: runs a command that needs root (mount, losetup) as root: directly when
# the test already is, else through sudo without a password prompt, as on a CI machine whose
# user may use sudo; it fails where neither is possible.
as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo -n "$@"; fi
}

# in_own_mount_namespace: whether this runs, as root, in a namespace that mount_namespace.sh
# made, the only place where a test may mount.
in_own_mount_namespace() {
    [ -n "${HT2207K_OUTER_MOUNT_NS:-}" ] && [ "$(id -u)" = 0 ] &&
        [ "$(readlink /proc/self/ns/mnt)" != "$HT2207K_OUTER_MOUNT_NS" ]
}

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# need TOOL: whether TOOL is installed; when not, the checks that use it are left out and the
# test ends as skipped.
need() {
    command -v "$1" >/dev/null && return 0
    echo "$1 is not installed (./scripts/setup-deps.sh installs it): its checks are left out" >&2
    missing+=("$1")
    return 1
}

# Polls a condition every 0.1 s for at most the given seconds.
wait_for() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# start_simulator SIM LINK [OPTION...]: starts ht2207k-sim serving a pseudo-terminal behind LINK, sets
# $pty to the terminal it serves; exits the test when it does not start serving.
start_simulator() {
    "$1" --link "$2" --verbose "${@:3}" >"$work/sim.log" 2>&1 &
    pids+=($!)
    if ! wait_for 30 grep -q '^ht2207k-sim: serving ' "$work/sim.log"; then
        cat "$work/sim.log" >&2
        echo "FAIL: the simulator did not start serving" >&2
        exit 1
    fi
    pty=$(sed -n 's/^ht2207k-sim: serving \([^ ]*\) .*/\1/p' "$work/sim.log")
}

# sensor_addresses N: the simulator's options for N sensors, addresses 1 to N, in the array
# $sensor_options.
sensor_addresses() {
    sensor_options=()
    for a in $(seq "$1"); do sensor_options+=(--address "$a"); done
}

# holds PID FILE: whether the running process PID has FILE open.
holds() {
    kill -0 "$1" 2>/dev/null || return 1
    for fd in /proc/"$1"/fd/*; do
        [ "$(readlink "$fd")" = "$2" ] && return 0
    done
    return 1
}

# Ends the test with the count of failed checks, or as skipped when a tool was missing.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed: $1" >&2
        exit 1
    fi
    if [ ${#missing[@]} -ne 0 ]; then
        echo "$1: skipped, without ${missing[*]}" >&2
        exit 77
    fi
    echo "$1: checked"
}

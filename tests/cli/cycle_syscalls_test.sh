#!/usr/bin/env bash
# What a watch asks of the kernel per cycle, seen by strace on the real program against the
# simulator: the cycle's rows go to the -o file in one write and to standard output (a file)
# in one, the file is never sought, and the line's input is flushed only before the first
# request, as every exchange after it is clean, and again after each try that failed; a
# stop is looked for once a request outside the waits that look for it anyway:
#   cycle_syscalls_test.sh SIM CLI
# Skipped without strace, or where it may not trace. Stops exactly the processes it started.
set -uo pipefail

sim=$1
cli=$2
source "$(dirname "$0")/../support/processes.sh"

need strace || finish "a cycle's system calls"
strace -o /dev/null true 2>"$work/strace.err" || {
    echo "SKIP: strace cannot trace here: $(cat "$work/strace.err")"
    exit 77
}

sensors=4
cycles=3
sensor_addresses "$sensors"
start_simulator "$sim" "$work/bus" --steady "${sensor_options[@]}"
file=$(realpath -m "$work/rows.csv")
out=$(realpath -m "$work/out")
# A long timeout: a busy machine must not make a try time out, which flushes rightly. In the
# sanitizer build the leak check stops the program's threads with ptrace at exit, which a
# traced program may not: it is left to the untraced tests.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -y -e trace=write,lseek,ioctl,poll -o "$work/trace" \
    "$cli" -p "$work/bus" -a "1-$sensors" -t 5000 -f csv watch -i 0 -n "$cycles" -o "$file" \
    >"$out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "exit $status: $(cat "$work/err")"

rows=$((sensors * cycles))
[ "$(grep -c ',25\.00,60\.00,0\.00,0\.00,9600$' "$file")" -eq "$rows" ] ||
    fail "not $rows rows in the file: $(cat "$file")"
cmp -s "$file" "$out" || fail "the file and standard output differ"

# calls NAME PATH: how many calls of NAME the trace holds on a descriptor of PATH (strace -y
# writes "PID  write(5</path/to/file>, ...").
calls() {
    awk -v call="$1(" -v path="<$2>," '
        substr($2, 1, length(call)) == call && substr($2, length($2) - length(path) + 1) == path { n++ }
        END { print n + 0 }' "$work/trace"
}
file_writes=$(calls write "$file")
out_writes=$(calls write "$out")
file_seeks=$(calls lseek "$file")
flushes=$(grep -c 'ioctl([0-9]*</dev/pts/[0-9]*>, TCFLSH' "$work/trace")
looks=$(awk 'substr($2, 1, 5) == "poll(" { n++ } END { print n + 0 }' "$work/trace")
[ "$looks" -le "$rows" ] || fail "$looks looks for a stop in $rows requests"
[ "$file_writes" -eq "$cycles" ] || fail "$file_writes writes to the file in $cycles cycles"
[ "$out_writes" -eq "$cycles" ] || fail "$out_writes writes to standard output in $cycles cycles"
[ "$file_seeks" -eq 0 ] || fail "$file_seeks seeks on the file"
[ "$flushes" -eq 1 ] || fail "$flushes input flushes for $rows clean exchanges, not 1"
[ "$failures" -eq 0 ] || grep -v 'write(2<' "$work/trace" >&2

# Address 5 is not on the line: each of its timeouts leaves the line to be flushed before the
# next request. Any other try that fails on a busy machine is reported too and counts alike.
strace -f -y -e trace=ioctl -o "$work/trace" \
    "$cli" -p "$work/bus" -a "1-$((sensors + 1))" -t 300 -r 0 -f csv watch -i 0 -n "$cycles" \
    >"$out" 2>"$work/err"
requests=$(sed -n 's/.*watch: \([0-9]*\) requests.*/\1/p' "$work/err")
failed=$(grep -Ec '^ht2207k-cli: request [0-9]+: ' "$work/err")
last_failed=$(grep -Ec "^ht2207k-cli: request ${requests:-0}: " "$work/err")
flushes=$(grep -c 'ioctl([0-9]*</dev/pts/[0-9]*>, TCFLSH' "$work/trace")
[ "$failed" -ge "$cycles" ] || fail "$failed failed requests: $(cat "$work/err")"
[ "$flushes" -eq $((1 + failed - last_failed)) ] ||
    fail "$flushes input flushes for $failed failed tries of ${requests:-no} requests"
finish "a cycle's system calls"

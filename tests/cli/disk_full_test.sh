#!/usr/bin/env bash
# ht2207k-cli -f csv watch -o on a small file system that fills up during the watch and is
# freed again, three sensors, so each cycle's three rows go in one write: every line of the
# file stays whole, the header is there once, and the rows the
# disk did not take are counted; a new file begun on the full disk gets its header with the
# first row that fits:
#   disk_full_test.sh SIM CLI
# The file system is a tmpfs of 64 KiB, mounted in the mount namespace of its own that
# tests/support/mount_namespace.sh runs it in (without the right to make one, skipped there).
# Stops exactly the processes it started.
set -uo pipefail

sim=$1
cli=$2
source "$(dirname "$0")/../support/processes.sh"

in_own_mount_namespace || { echo "FAIL: run through tests/support/mount_namespace.sh" >&2; exit 1; }
mkdir "$work/small"
as_root mount -t tmpfs -o "size=64k,uid=$(id -u),gid=$(id -g)" tmpfs "$work/small" 2>"$work/mount.err" || {
    echo "SKIP: cannot mount a tmpfs: $(cat "$work/mount.err")"
    exit 77
}
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid"; done
      as_root umount "$work/small"; cleanup' EXIT

start_simulator "$sim" "$work/com1" --steady --address 1 --address 2 --address 3
file=$work/small/readings.csv
header='time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud'
count_rows() { cat "$1" 2>/dev/null | grep -c ',[123],25.00,60.00,0.00,0.00,9600$'; }
rows_in_file() { count_rows "$file"; }
rows_out() { count_rows "$work/out"; }
file_has() { [ "$(rows_in_file)" -ge "$1" ]; }
has_rows() { [ "$(count_rows "$1")" -ge "$2" ]; }
out_has() { [ "$(rows_out)" -ge "$1" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# An earlier row of sensor 10, one byte longer than the new ones, so the rows do not end on
# the file system's page boundaries and one of them reaches the file only in part.
printf '%s\n%s\n' "$header" "2026-12-31T10:15:02.125+01:00,10,25.00,60.00,0.00,0.00,9600" >"$file"
"$cli" -p "$work/com1" -a 1-3 -f csv watch -i 50 -o "$file" >"$work/out" 2>"$work/err" &
watch=$!
pids+=("$watch")
if ! wait_for 30 file_has 3; then
    echo "FAIL: no rows reached the file: $(cat "$work/err")" >&2
    exit 1
fi

# Fills the disk to the last byte: one page after another, then what fits of a last one.
fill() {
    dd if=/dev/zero of="$work/small/filler" bs=4096 >/dev/null 2>&1
    dd if=/dev/zero of="$work/small/filler2" bs=1 count=4096 >/dev/null 2>&1
}
fill
wait_for 30 grep -q 'cannot write to' "$work/err" || fail "the full disk was not noticed"
full_at=$(rows_out)
wait_for 30 out_has $((full_at + 5)) || fail "the watch stalled on the full disk"

rm "$work/small/filler" "$work/small/filler2"
freed_at=$(rows_in_file)
wait_for 30 file_has $((freed_at + 3)) || fail "no rows after room came back"
kill -INT "$watch"
wait_for 30 ended "$watch" || fail "the watch did not end on SIGINT"
wait "$watch"
status=$?
[ "$status" -eq 1 ] || fail "exit $status, not 1 (readings lost)"

[ "$(head -n 1 "$file")" = "$header" ] ||
    fail "the file does not start with the header"
[ "$(grep -c '^time,' "$file")" -eq 1 ] || fail "the header is not there once"
broken=$(tail -n +2 "$file" | grep -Evc '^[0-9T:.+-]{29},1?[0-9],25\.00,60\.00,0\.00,0\.00,9600$')
[ "$broken" -eq 0 ] || fail "$broken broken lines: $(cat "$file")"
[ -z "$(tail -c 1 "$file")" ] || fail "the file ends inside a line"
lost=$(sed -n 's/.*ht2207k-cli: \([0-9]*\) readings did not reach .*/\1/p' "$work/err")
[ -n "$lost" ] && [ "$lost" -gt 0 ] || fail "no lost rows counted: $(cat "$work/err")"
[ $(($(rows_in_file) + lost)) -eq "$(rows_out)" ] ||
    fail "$(rows_in_file) rows in the file and $lost lost, but $(rows_out) on standard output"

# --- a new file begun on the full disk
fill
new=$work/small/new.csv
"$cli" -p "$work/com1" -a 1-3 -f csv watch -i 50 -o "$new" >"$work/out2" 2>"$work/err2" &
watch=$!
pids+=("$watch")
wait_for 30 grep -q 'cannot write to' "$work/err2" || fail "the full disk was not noticed: $(cat "$work/err2")"
rm "$work/small/filler" "$work/small/filler2"
wait_for 30 has_rows "$new" 3 || fail "no rows in the new file after room came back"
kill -INT "$watch"
wait_for 30 ended "$watch" || fail "the second watch did not end on SIGINT"
[ "$(head -n 1 "$new")" = "$header" ] || fail "the new file does not start with the header: $(cat "$new")"
[ "$(grep -c '^time,' "$new")" -eq 1 ] || fail "the new file's header is not there once"
[ "$(tail -n +2 "$new" | grep -Evc '^[0-9T:.+-]{29},[123],25\.00,60\.00,0\.00,0\.00,9600$')" -eq 0 ] ||
    fail "broken lines in the new file: $(cat "$new")"
finish "disk full"

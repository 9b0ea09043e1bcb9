#!/usr/bin/env bash
# ht2207k-cli -f csv watch -o with six sensors, so each cycle's six rows go to the file in one
# write, under a file size limit (ulimit -f, SIGXFSZ ignored) that one of those writes crosses
# in the middle of a row: the file keeps every row up to the last whole one, every line of it
# is whole, the header is there once, and the rows it did not take are counted:
#   file_size_limit_test.sh SIM CLI
# Stops exactly the processes it started.
set -uo pipefail

sim=$1
cli=$2
source "$(dirname "$0")/../support/processes.sh"

sensors=6
sensor_addresses "$sensors"
start_simulator "$sim" "$work/bus" --steady "${sensor_options[@]}"
file=$work/rows.csv
header='time,address,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud'
row='^[0-9T:.+-]{29},[1-6],25\.00,60\.00,0\.00,0\.00,9600$'
limit_kib=2
# Only the watch is limited: standard output goes through a pipe to a cat that is not.
bash -c 'trap "" XFSZ; ulimit -f "$0"; exec "$@"' "$limit_kib" \
    "$cli" -p "$work/bus" -a "1-$sensors" -f csv watch -i 0 -n 20 -o "$file" \
    2>"$work/err" | cat >"$work/out"
status=${PIPESTATUS[0]}
[ "$status" -eq 1 ] || fail "exit $status, not 1 (readings lost): $(cat "$work/err")"
grep -q "cannot write to $file: File too large" "$work/err" ||
    fail "the limit was not said: $(cat "$work/err")"

[ "$(head -n 1 "$file")" = "$header" ] || fail "the file does not start with the header"
[ "$(grep -c '^time,' "$file")" -eq 1 ] || fail "the header is not there once"
in_file=$(grep -Ec "$row" "$file")
[ "$(tail -n +2 "$file" | grep -Evc "$row")" -eq 0 ] || fail "broken lines: $(cat "$file")"
[ -z "$(tail -c 1 "$file")" ] || fail "the file ends inside a line"
size=$(stat -c %s "$file")
row_size=$(($(tail -n 1 "$file" | wc -c)))
[ "$size" -gt $((limit_kib * 1024 - row_size)) ] ||
    fail "$size bytes: rows that fitted below the limit of $((limit_kib * 1024)) were cut"
printed=$(grep -Ec "$row" "$work/out")
[ "$printed" -eq $((20 * sensors)) ] || fail "$printed rows on standard output"
lost=$(sed -n 's/.*ht2207k-cli: \([0-9]*\) readings did not reach .*/\1/p' "$work/err")
[ -n "$lost" ] && [ $((in_file + lost)) -eq "$printed" ] ||
    fail "$in_file rows in the file and ${lost:-no} lost, but $printed on standard output"
finish "a file at its size limit"

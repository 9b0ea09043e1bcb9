#!/usr/bin/env bash
# A watch stopped by SIGTERM, SIGINT or SIGHUP in the middle of a cycle of 32 sensors: the
# readings already taken reach the -o file and standard output (a file) before it exits, each
# row whole, the same rows in both, in each format; it ends as after its count (status 0):
#   stop_mid_cycle_test.sh SIM CLI
# Stops exactly the processes it started.
set -uo pipefail

sim=$1
cli=$2
source "$(dirname "$0")/../support/processes.sh"

sensors=32
sensor_addresses "$sensors"
# At 9600 baud with the wire's time each reply takes about 30 ms: a cycle lasts a second.
start_simulator "$sim" "$work/bus" --steady --line-time "${sensor_options[@]}"
# Replies as they came, in hex: a try that timed out on a busy machine is no reply.
replies() { grep -Ec '^<- [0-9A-F]{2} ' "$work/err" 2>/dev/null; }
has_replies() { [ "$(replies)" -ge "$1" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# FORMAT SIGNAL STATUS ROW: the rows a watch printed, as the regular expression ROW has them.
for run in "csv TERM 0 ^[0-9T:.+-]{29},[0-9]+,25\.00,60\.00,0\.00,0\.00,9600$" \
    "json INT 0 ^\{\"time\":\"[^\"]+\",\"address\":[0-9]+,.*\"baud\":9600\}$" \
    "text HUP 0 ^[0-9T:.+-]{29} address [0-9]+: temperature 25\.00 .*, baud 9600$"; do
    read -r format signal expected row <<<"$run"
    file=$work/rows.$format
    rm -f "$work/err"
    "$cli" -v -p "$work/bus" -a "1-$sensors" -f "$format" watch -n 1 -o "$file" \
        >"$work/out" 2>"$work/err" &
    watch=$!
    pids+=("$watch")
    # The reply the signal comes after may be dropped with its request, the ones before not.
    wait_for 30 has_replies 5 || fail "-f $format: no replies: $(cat "$work/err")"
    kill -"$signal" "$watch"
    wait_for 30 ended "$watch" || fail "-f $format: the watch did not end on SIG$signal"
    wait "$watch"
    status=$?
    [ "$status" -eq "$expected" ] || fail "-f $format: exit $status, not $expected"

    taken=$(grep -Ec "$row" "$file")
    lines=$(grep -vc '^time,' "$file")
    [ "$taken" -ge 4 ] || fail "-f $format: $taken rows in the file after 5 replies: $(cat "$file")"
    [ "$taken" -lt "$sensors" ] || fail "-f $format: the cycle was not stopped midway"
    [ "$lines" -eq "$taken" ] || fail "-f $format: $((lines - taken)) broken lines: $(cat "$file")"
    cmp -s "$file" "$work/out" || fail "-f $format: the file and standard output differ"
done
finish "a watch stopped mid-cycle"

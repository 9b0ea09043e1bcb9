#!/usr/bin/env bash
# What --audit (ht2207k-cli set and calibrate, the window) and calibrate --record write to: a
# regular file of their own or a new one, nothing else, refused with exit 2 before a frame
# goes out:
#   audit_files_test.sh SIM CLI APP
# A device, a FIFO with and without a reader (no hang), a directory, a terminal, symlinks to
# a device, to someone else's file and to nothing, a file of other lines: each refused with
# the reason and left as it was. Stops exactly the processes it started.
set -uo pipefail

sim=$1
cli=$2
app=$3
source "$(dirname "$0")/../support/processes.sh"
export QT_QPA_PLATFORM=offscreen

start_simulator "$sim" "$work/com1" --steady --verbose
requests() { grep -c 'ht2207k-sim: <-' "$work/sim.log"; }

# refused BOUND TARGET SAYS: each program given TARGET as its file exits 2 within BOUND
# seconds, saying SAYS, before a request goes out.
refused() {
    local bound=$1 target=$2 says=$3 before status
    before=$(requests)
    local runs=(
        "$cli -p $work/com1 --audit $target set temperature-offset 0.5"
        "$cli -p $work/com1 --audit $target calibrate --temperature 25 --samples 1"
        "$cli -p $work/com1 calibrate --temperature 25 --samples 1 --record $target"
        "$app --audit $target"
    )
    for run in "${runs[@]}"; do
        timeout "$bound" $run >"$work/out" 2>"$work/err"
        status=$?
        [ "$status" -eq 2 ] || fail "$run: exit $status, not 2: $(cat "$work/err")"
        grep -q -- "$says" "$work/err" || fail "$run: does not say \"$says\": $(cat "$work/err")"
    done
    [ "$(requests)" -eq "$before" ] || fail "$target: a request went out before the refusal"
}

# --- devices, a directory and a terminal (the simulator's own pseudo-terminal)
for target in /dev/zero /dev/null "$pty"; do
    refused 10 "$target" "a character device"
done
refused 10 "$work" "a directory"
ln -s /dev/null "$work/to-null"
refused 10 "$work/to-null" "a character device"

# --- a FIFO: without a reader, and with one that must get nothing
mkfifo "$work/fifo"
refused 1 "$work/fifo" "a FIFO"
cat "$work/fifo" >"$work/fifo.read" &
pids+=($!)
refused 1 "$work/fifo" "a FIFO"
[ ! -s "$work/fifo.read" ] || fail "the FIFO's reader got: $(cat "$work/fifo.read")"

# --- a symlink to someone else's file, and one to nothing
cp /etc/passwd "$work/passwd"
ln -s "$work/passwd" "$work/to-passwd"
refused 10 "$work/to-passwd" "not an audit trail\|holds something other than"
cmp -s /etc/passwd "$work/passwd" || fail "the file behind the symlink changed"
ln -s "$work/nowhere/new.jsonl" "$work/dangling"
refused 10 "$work/dangling" "a symlink to nothing"
[ ! -e "$work/nowhere/new.jsonl" ] || fail "a file was made behind a dangling symlink"

# --- a file of readings, and each kind of line in the other's file, stay as they are
"$cli" -p "$work/com1" -f json read >"$work/readings.jsonl" 2>"$work/err" ||
    fail "no reading: $(cat "$work/err")"
"$cli" -p "$work/com1" --audit "$work/audit.jsonl" set humidity-offset 0 >/dev/null 2>&1 ||
    fail "a new audit trail was not written"
"$cli" -p "$work/com1" calibrate --temperature 25 --samples 1 --record "$work/record.jsonl" \
    >/dev/null 2>&1 || fail "a new record was not written"
for pair in "--audit $work/readings.jsonl" "--audit $work/record.jsonl" \
    "--record $work/readings.jsonl" "--record $work/audit.jsonl"; do
    read -r option file <<<"$pair"
    cp "$file" "$work/before"
    if [ "$option" = --audit ]; then
        "$cli" -p "$work/com1" --audit "$file" set humidity-offset 0 >/dev/null 2>"$work/err"
    else
        "$cli" -p "$work/com1" calibrate --temperature 25 --samples 1 --record "$file" \
            >/dev/null 2>"$work/err"
    fi
    status=$?
    [ "$status" -eq 2 ] || fail "$option $file: exit $status, not 2"
    grep -q "holds something other than" "$work/err" || fail "$option $file: $(cat "$work/err")"
    cmp -s "$work/before" "$file" || fail "$option $file: the file changed"
done
cp "$work/record.jsonl" "$work/before"
"$app" --audit "$work/record.jsonl" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "the window's --audit on a record: exit $status, not 2"
grep -q "not an audit trail" "$work/err" || fail "the window's --audit: $(cat "$work/err")"
cmp -s "$work/before" "$work/record.jsonl" || fail "the window's --audit changed a record"

# --- ours, appended to again, also through a symlink
ln -s "$work/audit.jsonl" "$work/link-audit.jsonl"
"$cli" -p "$work/com1" --audit "$work/link-audit.jsonl" set humidity-offset 0 >/dev/null 2>&1 ||
    fail "the audit trail refused its own file"
[ "$(grep -c . "$work/audit.jsonl")" -eq 2 ] || fail "audit: $(cat "$work/audit.jsonl")"

finish "audit and record files"

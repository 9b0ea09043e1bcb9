#!/usr/bin/env bash
# The tool's command line through the program itself:
#   commandline_test.sh HT2207K HT2207K_SIM VERSION
# --help and --version answer on standard output with 0; an unknown option, a stray argument,
# a log that cannot be opened and an unknown language (--lang, HT2207K_LANG) say so on
# standard error with 2. All of these run without a display, so they are settled before any
# window exists. With --log the tool starts, opens the simulator as COM1 and writes the log's
# header; with --lang en it starts in English. Stops exactly the processes it started.
set -uo pipefail

tool=$1
simulator=$2
version=$3
source "$(dirname "$0")/../support/processes.sh"

# Runs the tool where no display can be reached, with a bound: rc, out and err are set.
headless() {
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 30 "$tool" "$@" \
        >"$work/out" 2>"$work/err"
    rc=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

# expect WHAT RC STDOUT_PATTERN STDERR_PATTERN ARGS...: empty patterns mean an empty stream.
expect() {
    local what=$1 want=$2 out_pattern=$3 err_pattern=$4
    shift 4
    headless "$@"
    [ "$rc" -eq "$want" ] || fail "$what: exit status $rc, not $want; stderr: $err"
    if [ -z "$out_pattern" ]; then
        [ -z "$out" ] || fail "$what: standard output is not empty: $out"
    else
        grep -qE "$out_pattern" <<<"$out" || fail "$what: standard output lacks /$out_pattern/: $out"
    fi
    if [ -z "$err_pattern" ]; then
        [ -z "$err" ] || fail "$what: standard error is not empty: $err"
    else
        grep -qE "$err_pattern" <<<"$err" || fail "$what: standard error lacks /$err_pattern/: $err"
    fi
}

usage='^Usage: ht2207k \[options\]'
expect "--help" 0 "$usage" "" --help
grep -qF -- '--log <FILE>' <<<"$out" || fail "--help does not name --log: $out"
expect "-h" 0 "$usage" "" -h
expect "--version" 0 "^ht2207k ${version//./\\.}\$" "" --version
expect "an unknown option" 2 "" "Unknown option 'frobnicate'" --frobnicate
grep -qE "$usage" <<<"$err" || fail "an unknown option does not show the usage: $err"
expect "a stray argument" 2 "" "Unexpected argument 'COM3'" COM3
expect "a word that is no option of ours or Qt's" 2 "" "Unknown option 'plat'" -plat offscreen
expect "--log without a file" 2 "" "Missing value after '--log'" --log
expect "a log in a missing folder" 2 "" "$work/missing/t\.csv: cannot open the traffic log" \
    --log "$work/missing/t.csv"
[ ! -e "$work/missing" ] || fail "a refused log left something behind"
expect "a log on a device" 2 "" "/dev/full: cannot open the traffic log: it is a character device" \
    --log /dev/full
printf 'name,value\n' >"$work/other.csv"
expect "a log that is another file" 2 "" "other\.csv: not a traffic log" --log "$work/other.csv"
[ "$(cat "$work/other.csv")" = "name,value" ] || fail "the other file was changed"
headless --help
grep -qF -- '--lang <LANG>' <<<"$out" || fail "--help does not name --lang: $out"
expect "an unknown --lang" 2 "" "^ht2207k: Unknown language 'fr' in --lang: use en or zh\.\$" \
    --lang fr
grep -qE "$usage" <<<"$err" || fail "an unknown --lang does not show the usage: $err"
HT2207K_LANG=de_DE expect "an unknown HT2207K_LANG" 2 "" \
    "^ht2207k: Unknown language 'de_DE' in HT2207K_LANG: use en or zh\.\$"
HT2207K_LANG=fr expect "--help beside an unknown HT2207K_LANG" 0 "$usage" "" --help

# --- with a log, against the simulator
start_simulator "$simulator" "$work/com1"
log="$work/traffic.csv"
# Qt's own -platform reaches Qt: without it there is no display to open.
HT2207K_COM1="$work/com1" env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    "$tool" --log "$log" -platform offscreen >"$work/tool.log" 2>&1 &
pids+=($!)
if ! wait_for 30 holds $! "$pty"; then
    cat "$work/tool.log" >&2
    fail "the tool with --log did not start and open the simulator ($pty) as COM1"
fi
header='time,direction,bytes,temperature_c,humidity_rh,temperature_offset_c,humidity_offset_rh,baud'
[ "$(cat "$log" 2>/dev/null)" = "$header" ] || fail "the log holds '$(cat "$log" 2>/dev/null)', not the header"

# --lang wins over HT2207K_LANG, and the English translation is there to load.
kill "${pids[-1]}" && wait "${pids[-1]}" 2>/dev/null
HT2207K_LANG=fr HT2207K_COM1="$work/com1" env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    "$tool" --lang en -platform offscreen >"$work/tool.log" 2>&1 &
pids+=($!)
if ! wait_for 30 holds $! "$pty"; then
    cat "$work/tool.log" >&2
    fail "the tool with --lang en did not start and open the simulator ($pty) as COM1"
fi

finish "command line"

#!/usr/bin/env bash
# ht2207k-cli loads neither Qt nor ICU: neither among the libraries it names (its ELF NEEDED
# entries) nor among those the loader brings in with them (ldd). A one-shot read would
# otherwise spend most of its time and memory binding them:
#   no_qt_link_test.sh CLI
set -uo pipefail

cli=$1
source "$(dirname "$0")/../support/processes.sh"

need readelf || finish "libraries of ht2207k-cli"
need ldd || finish "libraries of ht2207k-cli"

# "Shared library: [libmodbus.so.5]" -> libmodbus.so.5
readelf -d "$cli" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' >"$work/needed" ||
    fail "readelf -d $cli failed"
# "	libicuuc.so.72 => /lib/x86_64-linux-gnu/libicuuc.so.72 (0x...)" -> libicuuc.so.72
ldd "$cli" | awk '{ print $1 }' >"$work/loaded" || fail "ldd $cli failed"

# The lists are the program's: its Modbus library is named and loaded.
for list in needed loaded; do
    grep -qx 'libmodbus\.so\.[0-9]*' "$work/$list" || fail "no libmodbus in the $list list: $(cat "$work/$list")"
    if grep -E '^lib(Qt6|icu)' "$work/$list" >"$work/$list-qt"; then
        fail "the $list libraries include $(tr '\n' ' ' <"$work/$list-qt")"
    fi
done
finish "libraries of ht2207k-cli"

#!/usr/bin/env bash
# Runs a test as on a desktop set to a locale the machine need not have generated: localedef
# compiles it into a folder of this run's own (LOCPATH), removed at the end, and LANG, LC_ALL
# and LANGUAGE name it. The machine's locales are not touched.
#   in_locale.sh LOCALE COMMAND [ARGUMENT...]        LOCALE such as en_US.UTF-8 or zh_CN.UTF-8
# LANGUAGE names the language, then the language alone (zh_CN:zh), as a desktop sets it for
# gettext, which the command line's catalogue follows.
# Without localedef or the locale's sources (the locales package) it says so and exits 77, so
# that ctest reports the test skipped.
set -uo pipefail

name=$1
shift
skip() {
    echo "SKIP: $*" >&2
    exit 77
}
command -v localedef >/dev/null || skip "no localedef (the locales package) to build $name"
folder=$(mktemp -d "${TMPDIR:-/tmp}/ht2207k-locale-XXXXXX") || exit 1
trap 'rm -rf "$folder"' EXIT
localedef -i "${name%%.*}" -f UTF-8 "$folder/$name" >"$folder/localedef.log" 2>&1
[ -e "$folder/$name/LC_CTYPE" ] || skip "localedef cannot build $name: $(cat "$folder/localedef.log")"
export LOCPATH=$folder
export LANG=$name LC_ALL=$name LANGUAGE=${name%%.*}:${name%%_*}
# The C library takes it: an unknown locale would leave the test in "C" unawares.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] && [ -z "$(locale 2>&1 >/dev/null)" ] ||
    skip "the C library does not take $name from $folder"
"$@"

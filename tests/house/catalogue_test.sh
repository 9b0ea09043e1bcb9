#!/usr/bin/env bash
# The catalogues are whole: msgfmt --check finds no error, no untranslated or fuzzy entry,
# and a template made by xgettext from the sources now has the same msgids as each
# catalogue, so a new message left out of po/<lang>.po fails here.
#   catalogue_test.sh SOURCE_DIR LANGUAGE... -- XGETTEXT_OPTION...
set -uo pipefail

source_dir=$1
shift
languages=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    languages+=("$1")
    shift
done
shift
for tool in xgettext msgfmt msgcat; do
    command -v $tool >/dev/null || { echo "SKIP: no $tool (the gettext package)" >&2; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/ht2207k-catalogue-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

xgettext "$@" --output="$work/template.pot" || { echo "FAIL: xgettext failed" >&2; exit 1; }
# Each msgid (and its plural) of a catalogue or template, one to a line, sorted.
msgids() {
    python3 - "$1" <<'PY'
import re, sys
ids, entry, key = set(), {}, None
for line in open(sys.argv[1], encoding="utf-8").read().split("\n") + [""]:
    m = re.match(r'(msgid_plural|msgid|msgstr(?:\[\d+\])?) "(.*)"$', line)
    if m:
        key = m.group(1)
        entry[key] = m.group(2)
    elif line.startswith('"') and key:
        entry[key] += line[1:-1]
    elif not line.strip():
        if entry.get("msgid"):
            ids.add(entry["msgid"] + ("  |plural| " + entry["msgid_plural"] if "msgid_plural" in entry else ""))
        entry, key = {}, None
print("\n".join(sorted(ids)))
PY
}
msgids "$work/template.pot" >"$work/template.ids"
fault=0
for lang in "${languages[@]}"; do
    po="$source_dir/po/$lang.po"
    stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2>&1) || {
        echo "FAIL: msgfmt --check $po: $stats" >&2
        fault=1
        continue
    }
    if grep -Eq 'untranslated|fuzzy' <<<"$stats"; then
        echo "FAIL: $po is not whole: $stats" >&2
        fault=1
    fi
    msgids "$po" >"$work/$lang.ids"
    if ! diff -u "$work/template.ids" "$work/$lang.ids" >"$work/$lang.diff"; then
        echo "FAIL: po/$lang.po and the sources' messages differ (+ only in the catalogue," \
            "- only in the sources; msgmerge po/$lang.po build/po/ht2207k.pot, then translate):" >&2
        grep -E '^[-+][^-+]' "$work/$lang.diff" >&2
        fault=1
    fi
    echo "$lang: $stats" >&2
done
exit $fault

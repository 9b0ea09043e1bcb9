#!/usr/bin/env bash
# Every manual page's Chinese is whole and current:
#   manual_translation_test.sh SOURCE_DIR
# its po has no untranslated or fuzzy entry (msgfmt --statistics), lacks no msgid of a template
# made now from today's English page (msgcmp), and po4a-translate --keep 100 makes the page.
set -uo pipefail
source_dir=$1
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
for tool in msgfmt msgcmp po4a-updatepo po4a-translate; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (po4a, gettext)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pages=(ht2207k ht2207k-cli ht2207k-sim ht2207k-trend)
for page in "${pages[@]}"; do
    english=$source_dir/docs/man/$page.1
    for lang in zh_CN; do
        po=$source_dir/po/man/$page.1.$lang.po
        [ -f "$po" ] || { fail "$page(1) has no $lang translation ($po)"; continue; }
        # "N translated messages, M fuzzy translations, K untranslated messages."
        stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2>&1) ||
            fail "${po#"$source_dir"/}: msgfmt: $stats"
        grep -qE 'fuzzy|untranslated' <<<"$stats" &&
            fail "${po#"$source_dir"/}: $stats (translate them and remove the fuzzy marks)"

        # The template of the English page as it is now: every msgid of it in the po.
        pot=$work/$page.1.pot
        po4a-updatepo --format man --master-charset UTF-8 --master "$english" --po "$pot" \
            >"$work/updatepo.log" 2>&1 ||
            { fail "po4a-updatepo on $page.1: $(cat "$work/updatepo.log")"; continue; }
        if ! LC_ALL=C msgcmp "$po" "$pot" >"$work/msgcmp.log" 2>&1; then
            fail "${po#"$source_dir"/} is behind docs/man/$page.1 (run po4a --no-translations" \
                "po/man/po4a.cfg and translate what it marks): $(head -n 2 "$work/msgcmp.log")"
        fi

        rm -f "$work/page"
        po4a-translate --format man --master-charset UTF-8 --localized-charset UTF-8 \
            --keep 100 --master "$english" --po "$po" --localized "$work/page" \
            >"$work/translate.log" 2>&1
        [ -s "$work/page" ] ||
            fail "po4a-translate --keep 100 makes no $lang $page(1): $(grep -v deprecated "$work/translate.log")"
    done
done
[ "$failures" -eq 0 ] || exit 1
echo "every manual page's translation is whole and current"

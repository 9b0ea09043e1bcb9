#!/usr/bin/env bash
# The English translation is complete and current: lupdate, run on the tree as the
# update_translations target runs it, changes nothing in the committed .ts, which holds no
# unfinished and no obsolete text:
#   translation_current_test.sh TS LUPDATE LUPDATE_ARGUMENT...
set -uo pipefail

committed=$1
lupdate=$2
shift 2
source "$(dirname "$0")/../support/processes.sh"

[ -x "$lupdate" ] || { need lupdate; finish "translation"; }
cp "$committed" "$work/now.ts"
"$lupdate" "$@" -ts "$work/now.ts" >"$work/lupdate.log" 2>&1 ||
    fail "lupdate failed: $(cat "$work/lupdate.log")"
if ! cmp -s "$committed" "$work/now.ts"; then
    fail "the tree's texts differ from $(basename "$committed") (cmake --build BUILD --target update_translations, then translate what is new):
$(diff "$committed" "$work/now.ts" | head -40)"
fi
# Parsed, not grepped: each message has a finished translation.
python3 - "$work/now.ts" <<'PY' || fail "$(basename "$committed") is not complete"
import sys, xml.etree.ElementTree as ET
bad = []
for context in ET.parse(sys.argv[1]).getroot().iter("context"):
    for message in context.iter("message"):
        t = message.find("translation")
        if t is None or t.get("type") in ("unfinished", "vanished", "obsolete") or not (t.text or "").strip():
            bad.append("%s: %s (%s)" % (context.findtext("name"), message.findtext("source"),
                                        t.get("type") if t is not None else "none"))
for b in bad:
    print("not translated:", b, file=sys.stderr)
sys.exit(1 if bad else 0)
PY
finish "translation"

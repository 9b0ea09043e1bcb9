#!/usr/bin/env python3
"""Makes a translated manual page one that Debian's groff lays out.

groff 1.22 breaks lines only at spaces, and Chinese has none: a paragraph would run off the
right edge ("can't break line"). This puts groff's invisible break point, \\:, after each
Chinese character and before one that follows a Latin letter, never before a closing mark or
after an opening one, and after the commas of a long list of names. The page is set flush
left, as a line without spaces cannot be stretched to the margin, and unhyphenated, so that
an option, a key or a metric's name is never cut in two. The first section, NAME, is left as
it is for whatis and apropos.

Usage: cjk_breaks.py IN OUT
"""
import re
import sys

OPENING = "（「『《“‘"
CLOSING = "，。、；：！？）」』》”’"
WIDE = f"\u2e80-\u2fff\u3040-\u9fff\uf900-\ufaff{OPENING}{CLOSING}"
# After a wide character but an opening mark, unless a space or a closing mark follows.
AFTER_WIDE = re.compile(f"(?<=[{WIDE}])(?<![{OPENING}])(?=[^\\s{CLOSING}])")
# Before a wide character but a closing mark that follows a Latin one (the end of an escape
# such as \\fB or \\(de included), unless that is a break point already.
BEFORE_WIDE = re.compile(f"(?<=[!-~])(?<!\\\\)(?<!\\\\:)(?=[{WIDE}])(?![{CLOSING}])")

# A list of names joined by commas alone, such as a CSV header, longer than a line can hold
# once hyphenation is off.
LONG_LIST = re.compile(r"[^\s,]+(?:,[^\s,]+){3,}")


def breaks(line):
    line = LONG_LIST.sub(lambda m: m.group(0).replace(",", ",\\:"), line)
    return BEFORE_WIDE.sub(r"\\:", AFTER_WIDE.sub(r"\\:", line))


def main(source, target):
    try:
        with open(source, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except FileNotFoundError:
        # po4a-translate --keep 100 writes nothing for a page not wholly translated.
        sys.exit(f"{source}: no translated page: its po is not complete for the English page "
                 "(see above); bring it up to date as po/man/po4a.cfg says")
    out = []
    sections = 0
    for line in lines:
        if line.startswith(".SH"):
            sections += 1
        # Comments, the header, the NAME section and the headings stay as they are.
        if line.startswith(('.\\"', "'\\\"", '\\"', ".SH", ".SS")) or sections < 2:
            out.append(line)
        else:
            out.append(breaks(line))
        if line.startswith(".TH "):
            # HY is what the man macros set hyphenation back to after an example.
            out.extend([".ad l", ".nr HY 0", ".nh"])
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    main(sys.argv[1], sys.argv[2])

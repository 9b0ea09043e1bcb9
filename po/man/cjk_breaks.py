#!/usr/bin/env python3
"""Makes a translated manual page one that Debian's groff lays out.

groff 1.22 breaks lines only at spaces, and Chinese has none: a paragraph would run off the
right edge ("can't break line"). This puts groff's invisible break point, \\:, between two
Chinese characters (never before a closing mark or after an opening one), and sets the page
flush left, as a line without spaces cannot be stretched to the margin.

Usage: cjk_breaks.py IN OUT
"""
import re
import sys

HAN = "\u2e80-\u2fff\u3040-\u9fff\uf900-\ufaff"
OPENING = "（「『《“‘"
CLOSING = "，。、；：！？）」』》”’"
WIDE = HAN + OPENING + CLOSING
# A break after a wide character that is not an opening mark, before one that is not a
# closing mark.
BREAK = re.compile(f"([{WIDE}])(?=[{WIDE}])")


def breaks(line):
    return BREAK.sub(lambda m: m.group(1) if m.group(1) in OPENING else m.group(1) + "\\:", line)


def fix_closing(line):
    # A break point before a closing mark would let it start a line.
    return re.sub(f"\\\\:(?=[{CLOSING}])", "", line)


def main(source, target):
    with open(source, encoding="utf-8") as f:
        lines = f.read().split("\n")
    out = []
    for line in lines:
        # Comments stay as they are; everything else is text or a macro's text arguments.
        if line.startswith(('.\\"', "'\\\"", '\\"')):
            out.append(line)
            continue
        out.append(fix_closing(breaks(line)))
        if line.startswith(".TH "):
            out.append(".ad l")
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    main(sys.argv[1], sys.argv[2])

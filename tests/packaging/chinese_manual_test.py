#!/usr/bin/env python3
"""The Chinese manual pages of the build read as man shows them:
    chinese_manual_test.py SOURCE_DIR TRANSLATED_DIR
man -L zh_CN -l on each page gives no warning; every section the English page has is there,
with Chinese in it; and every option the English page names is in the Chinese one, whole and
in ASCII (not hyphenated, not in full-width letters)."""
import os
import re
import shutil
import subprocess
import sys

PAGES = ["ht2207k", "ht2207k-cli", "ht2207k-sim", "ht2207k-trend"]
HAN = re.compile("[\u4e00-\u9fff]")
# An option as the English page's source writes it: \-\-log, \-a, \-\-from\-log.
SOURCE_OPTION = re.compile(r"(?<![\w\\-])\\-(?:\\-)?[A-Za-z]\w*(?:\\-\w+)*")


def options(source_path):
    with open(source_path, encoding="utf-8") as f:
        return {o.replace("\\-", "-") for o in SOURCE_OPTION.findall(f.read())}


def has_whole(text, option):
    return re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text) is not None


def man(path, lang):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MAN_KEEP_FORMATTING="")
    env.pop("MANPAGER", None)
    done = subprocess.run(["man", "--warnings", "-L", lang, "-l", path], env=env,
                          capture_output=True, text=True, encoding="utf-8", check=False)
    return done.returncode, done.stdout, done.stderr


def sections(text):
    """The sections of man's output: a heading at the left margin, its body indented. The
    first and the last line are the page's header and footer."""
    found = []
    for line in text.splitlines()[1:-1]:
        if line and not line[0].isspace():
            found.append([line, ""])
        elif found:
            found[-1][1] += line + "\n"
    return found


def main(source_dir, translated_dir):
    if shutil.which("man") is None:
        print("SKIP: man (man-db) is not installed")
        return 77
    faults = []
    for page in PAGES:
        english_path = os.path.join(source_dir, "docs", "man", page + ".1")
        path = os.path.join(translated_dir, page + ".1")
        if not os.path.exists(path):
            faults.append(f"{path}: the build made no Chinese {page}(1)")
            continue
        rc, text, warnings = man(path, "zh_CN")
        if rc != 0 or warnings.strip():
            faults.append(f"{page}(1) in Chinese: man says (status {rc}): {warnings.strip()}")
        _, english, _ = man(english_path, "C")
        ours, theirs = sections(text), sections(english)
        if len(ours) != len(theirs):
            faults.append(f"{page}(1) in Chinese has {len(ours)} sections, the English "
                          f"{len(theirs)}: {[h for h, _ in ours]} against {[h for h, _ in theirs]}")
        for (heading, body), (english_heading, _) in zip(ours, theirs):
            if not HAN.search(heading + body):
                faults.append(f"{page}(1) in Chinese: the section {heading!r} "
                              f"({english_heading}) has no Chinese in it")
        if "\u2010" in text:
            faults.append(f"{page}(1) in Chinese hyphenates a word: "
                          + next(l for l in text.splitlines() if "\u2010" in l).strip())
        missing = sorted(o for o in options(english_path) if not has_whole(text, o))
        if missing:
            faults.append(f"{page}(1) in Chinese lacks the options {missing} as the English "
                          "page writes them")
    for fault in faults:
        print("FAIL:", fault, file=sys.stderr)
    if not faults:
        print("the Chinese manual pages render without warnings, in Chinese, options in ASCII")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.splitlines()[1].strip())
    sys.exit(main(sys.argv[1], sys.argv[2]))

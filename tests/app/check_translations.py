#!/usr/bin/python3
"""Checks a Qt translation file against the editor's sources.

Fails when a text has no finished translation, when a translation loses or adds a placeholder
(%1, %d, %1.2f...), a mnemonic &, a tab or a line break, and, given lupdate and the source
folders, when the sources hold a translatable text that the file does not have.

    check_translations.py FILE.ts [--lupdate PATH SOURCE_DIR...]
    check_translations.py --self-test BROKEN.ts   (the checker finds each planted fault)
"""
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from collections import Counter
from pathlib import Path

# Qt's %1..%99 and printf's %d, %1.2f; "&&" is a literal ampersand, not a mnemonic.
PLACEHOLDER = re.compile(r"%(?:\d+\.\d+f|\d+|d)")


def marks(text):
    found = Counter(PLACEHOLDER.findall(text))
    found["mnemonic &"] = len(re.findall(r"&(?!&)", text.replace("&&", "")))
    found["tab"] = text.count("\t")
    found["line break"] = text.count("\n")
    return found


def ordered_printf(text):
    # printf conversions are filled in order: their sequence must be the same.
    return [p for p in PLACEHOLDER.findall(text) if not p[1:].isdigit()]


def messages(path):
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            yield name, message


def check_file(path):
    problems = []
    for context, message in messages(path):
        source = message.findtext("source") or ""
        translation = message.find("translation")
        where = f"{context}: {source!r}"
        text = translation.text if translation is not None else None
        state = translation.get("type") if translation is not None else "missing"
        if not text or state in ("unfinished", "vanished", "obsolete", "missing"):
            problems.append(f"no finished translation: {where}")
            continue
        if marks(source) != marks(text):
            problems.append(f"marks differ ({dict(marks(source))} -> {dict(marks(text))}): {where}")
        elif ordered_printf(source) != ordered_printf(text):
            problems.append(f"printf conversions out of order: {where}")
    return problems


def check_sources(path, lupdate, folders):
    have = {(c, m.findtext("source")) for c, m in messages(path)}
    with tempfile.TemporaryDirectory() as tmp:
        fresh = Path(tmp) / "fresh.ts"
        subprocess.run([lupdate, "-silent", "-locations", "none", "-source-language", "fr_FR",
                        "-target-language", "en_US", *folders, "-ts", str(fresh)], check=True)
        found = {(c, m.findtext("source")) for c, m in messages(fresh)}
    return [f"not in {Path(path).name}: {c}: {s!r}" for c, s in sorted(found - have)]


def self_test(path):
    # The fixture drops a %1, drops a mnemonic, swaps two printf conversions and leaves one
    # text unfinished: each must be reported, and nothing else.
    problems = check_file(path)
    expected = ["marks differ", "marks differ", "printf conversions out of order",
                "no finished translation"]
    kinds = [re.split(r" ?[(:]", p)[0] for p in problems]
    for p in problems:
        print(p)
    return 0 if kinds == expected and "'%1': 1" in problems[0] and "'mnemonic &': 1" in problems[1] else 1


def main(argv):
    if argv[1] == "--self-test":
        return self_test(argv[2])
    path = argv[1]
    problems = check_file(path)
    if len(argv) > 3 and argv[2] == "--lupdate":
        problems += check_sources(path, argv[3], argv[4:])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

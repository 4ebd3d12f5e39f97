#!/usr/bin/env python3
"""No placeholder word reaches a user: in the texts the programs show,
"Zozozudi" reads "Recovery" and "Zaro Roravuzo" reads "Data Recovery".
Code names keep them (identifiers such as ResumeZozozudiWdgt, picture
names, settings keys, and what files on disk hold); a text a user reads
never does.

Scanned, with file:line for every hit (the words in any case):
- every string literal of the programs' C++ sources (tr(), translate(),
  QT_TRANSLATE_NOOP(), QStringLiteral(), plain and raw literals; tests,
  fuzz and bench left out), the word standing alone (not inside an
  identifier such as "ResumeZozozudiWidget");
- every <string> of the Qt Designer forms (.ui);
- every <source> and <translation> of the translation catalogues (.ts);
- the text a picture of resources/pictures.tsv draws (its kind's argument).

Left alone: settings keys (a registry-like path with HKEY_ or the word as a
path part between slashes) and the few literals below that files on disk
hold or that only name a picture, each with its reason.

Usage: tst_no_placeholder_words.py [SOURCE_DIR]   (the tree above tests/docs by default)"""
import os
import re
import sys

if {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1
                       else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WORDS = re.compile(r"(?<![A-Za-z_])Zozozudi(?![A-Za-z_])|Zaro Roravuzo", re.I)
SKIPPED_FOLDERS = {"build", ".git", "tests", "fuzz", "bench", "tools"}
# Literals that files on disk hold, read back by this program or its peers
# (changing them would break what is already written), and picture names.
ON_DISK = {
    ("saving/ScanInfoFormat.cpp", "Vorlith Orvidel - Best Zaro Roravuzo Software"):
        "the product string of the scan information file, checked when it is loaded",
    ("saving/ScanInfoFormat.cpp", "Vorlith Orvidel - Best Phto Zozozudi Software"):
        "the photo product string of the scan information file, checked when it is loaded",
    ("ui/results/SavingSettingsWindow.cpp", "Zozozudi"):
        "a picture's name (img_ZozozudiSelected.png), never shown",
}
SETTINGS_PATH = re.compile(r"HKEY_|(^|[\\/])(Zaro Roravuzo|Photo Zozozudi)([\\/]|$)")
LITERAL = re.compile(r'R"([^(\s]{0,16})\((.*?)\)\1"|"((?:[^"\\\n]|\\.)*)"', re.S)
failures = []


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def hit(path, line, text, what):
    failures.append("%s:%d: %s %r" % (os.path.relpath(path, ROOT), line, what, text))


def blank_comments(text):
    """The source with its comments blanked (lengths and newlines kept), so
    that literals are found only in code; a // inside a literal survives."""
    out = []
    position = 0
    for match in re.finditer(r'R"([^(\s]{0,16})\(.*?\)\1"|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|//[^\n]*|/\*.*?\*/',
                             text, re.S):
        out.append(text[position:match.start()])
        token = match.group(0)
        if token.startswith("//") or token.startswith("/*"):
            token = re.sub(r"[^\n]", " ", token)
        out.append(token)
        position = match.end()
    out.append(text[position:])
    return "".join(out)


def scan_source(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = blank_comments(f.read())
    relative = os.path.relpath(path, ROOT)
    for match in LITERAL.finditer(text):
        literal = match.group(2) if match.group(2) is not None else match.group(3)
        if not WORDS.search(literal):
            continue
        if SETTINGS_PATH.search(literal) or (relative, literal) in ON_DISK:
            continue
        hit(path, line_of(text, match.start()), literal, "text")


def scan_xml(path, tags):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for tag in tags:
        for match in re.finditer(r"<%s\b[^>]*>(.*?)</%s>" % (tag, tag), text, re.S):
            if WORDS.search(match.group(1)):
                hit(path, line_of(text, match.start()), match.group(1), "<%s>" % tag)


def scan_pictures(path):
    with open(path, encoding="utf-8") as f:
        for number, row in enumerate(f, 1):
            if row.startswith("#") or not row.strip():
                continue
            fields = row.rstrip("\n").split("\t")
            if len(fields) > 1 and ":" in fields[1]:
                drawn = fields[1].split(":", 1)[1]
                if WORDS.search(drawn):
                    hit(path, number, drawn, "picture text")


def main():
    sources = forms = catalogues = 0
    for folder, names, files in os.walk(ROOT):
        relative = os.path.relpath(folder, ROOT)
        top = relative.split(os.sep)[0]
        if top in {"build", ".git"} or top.startswith("build"):
            names[:] = []
            continue
        names[:] = [n for n in names if not n.startswith(".")]
        for name in files:
            path = os.path.join(folder, name)
            if name.endswith(".ts"):
                catalogues += 1
                scan_xml(path, ["source", "translation"])
            elif top in SKIPPED_FOLDERS:
                continue
            elif name.endswith(".ui"):
                forms += 1
                scan_xml(path, ["string"])
            elif name.endswith((".cpp", ".h")):
                sources += 1
                scan_source(path)
    scan_pictures(os.path.join(ROOT, "resources", "pictures.tsv"))
    print("scanned %d sources, %d forms, %d catalogues and the pictures table" % (sources, forms, catalogues))
    for failure in failures:
        print("FAIL: placeholder word shown to the user: " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

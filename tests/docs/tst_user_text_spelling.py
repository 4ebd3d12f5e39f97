#!/usr/bin/env python3
"""The texts a user reads are spelled right: every word of the programs'
translatable texts is an English word of hunspell's en_US dictionary or one
of the suite's own words (tests/docs/suite_words.txt: program names, file
systems, formats, file extensions and the like, compared without case).

Scanned, with file:line for every unknown word:
- the texts of tr(), QT_TR_NOOP(), translate() and QT_TRANSLATE_NOOP() (the
  text, not the context) and of the programs' own wrappers of translate()
  (PageText("..."), FormText("context", "...") and the like) in the C++ sources (tests,
  fuzz, bench and tools left out), adjacent literals joined;
- every <string> of the Qt Designer forms (.ui) that is not marked notr;
- the words a picture of a pictures.tsv draws ("text:...").

Format markers (%1, %n), HTML tags and entities, escapes and the mnemonic &
are taken out first; words with digits are left alone.

Without hunspell or its en_US dictionary the test says so and is skipped
(77). Before the scan the dictionary must refuse a known misspelling, so a
broken dictionary cannot pass everything.

Usage: tst_user_text_spelling.py [SOURCE_DIR]   (the tree above tests/docs by default)"""
import os
import re
import shutil
import subprocess
import sys

if {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1
                       else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
WORD_LIST = os.path.join(ROOT, "tests", "docs", "suite_words.txt")
SKIPPED_FOLDERS = {"build", ".git", "tests", "fuzz", "bench", "tools"}
STRING = r'"(?:[^"\\\n]|\\.)*"'
STRINGS = r"(?:%s\s*)+" % STRING
# tr("text"), translate("context", "text") (or a context by name) and the
# programs' wrappers of translate(), which take the text alone or after a
# context.
TEXT_FIRST = {"tr", "Tr", "QT_TR_NOOP"}
CONTEXT_FIRST = {"translate", "QT_TRANSLATE_NOOP"}
WRAPPERS = {"FormText", "WindowText", "PageText", "CheckText", "MainText", "ControllerText", "ChoiceText"}
CALL = re.compile(r"\b(%s)\s*\(\s*(?:(%s)|[A-Za-z_][\w:]*)\s*(?:,\s*(%s)|(,)|\))"
                  % ("|".join(sorted(TEXT_FIRST | CONTEXT_FIRST | WRAPPERS)), STRINGS, STRINGS))
WORD = re.compile(r"[A-Za-z0-9]+(?:'[A-Za-z]+)?")


def plain(text):
    """The words of a text as a user reads them."""
    text = re.sub(r"\\[ntr]", " ", text)
    text = re.sub(r'\\(["\\])', r"\1", text)
    text = re.sub(r"%L?\d+|%n|%[sdif]", " ", text)
    text = re.sub(r"<[^>]*>", " ", text)
    text = re.sub(r"&[a-z]+;|&#\d+;", " ", text)
    text = re.sub(r"&(?=\w)", "", text)
    return text


def literals(joined):
    return "".join(m[1:-1] for m in re.findall(STRING, joined))


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def blank_comments(text):
    """The source with its comments blanked (newlines kept)."""
    def blank(match):
        token = match.group(0)
        return re.sub(r"[^\n]", " ", token) if token.startswith(("//", "/*")) else token
    return re.sub(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|//[^\n]*|/\*.*?\*/', blank, text, flags=re.S)


def texts_of_source(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = blank_comments(f.read())
    for match in CALL.finditer(text):
        name, first, second = match.group(1), match.group(2), match.group(3)
        if name in TEXT_FIRST:
            found = first
        elif name in CONTEXT_FIRST:
            found = second
        else:
            found = second or (first if match.group(4) is None else None)
        if found:
            yield line_of(text, match.start()), literals(found)


def texts_of_form(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for match in re.finditer(r"<string(\s[^>]*)?>(.*?)</string>", text, re.S):
        if 'notr="true"' not in (match.group(1) or ""):
            yield line_of(text, match.start()), match.group(2).replace("&amp;", "&")


def texts_of_pictures(path):
    with open(path, encoding="utf-8") as f:
        for number, row in enumerate(f, 1):
            fields = row.rstrip("\n").split("\t")
            if not row.startswith("#") and len(fields) > 1 and fields[1].startswith("text:"):
                yield number, fields[1][len("text:"):]


def unknown_words(words):
    """The words hunspell's en_US dictionary does not know."""
    run = subprocess.run(["hunspell", "-d", "en_US", "-l"], input="\n".join(words), capture_output=True,
                         text=True, timeout=60)
    if run.returncode != 0:
        sys.exit("FAIL: hunspell ended with %d: %s" % (run.returncode, run.stderr.strip()))
    return set(run.stdout.split())


def main():
    if not shutil.which("hunspell"):
        print("hunspell is missing (Debian: hunspell hunspell-en-us); skipped")
        sys.exit(77)
    probe = subprocess.run(["hunspell", "-D"], input="", capture_output=True, text=True, timeout=60)
    if "en_US" not in probe.stdout + probe.stderr:
        print("hunspell has no en_US dictionary (Debian: hunspell-en-us); skipped")
        sys.exit(77)
    if unknown_words(["acquisition", "aquisition"]) != {"aquisition"}:
        sys.exit("FAIL: hunspell's en_US dictionary does not tell \"aquisition\" from \"acquisition\"")

    with open(WORD_LIST, encoding="utf-8") as f:
        own = {w.strip().lower() for w in f if w.strip() and not w.startswith("#")}

    places = {}  # word -> first "file:line"
    count = 0
    for folder, names, files in os.walk(ROOT):
        relative = os.path.relpath(folder, ROOT)
        top = relative.split(os.sep)[0]
        if top in SKIPPED_FOLDERS or top.startswith("build"):
            names[:] = []
            continue
        names[:] = [n for n in names if not n.startswith(".")]
        for name in files:
            path = os.path.join(folder, name)
            if name.endswith((".cpp", ".h")):
                texts = texts_of_source(path)
            elif name.endswith(".ui"):
                texts = texts_of_form(path)
            elif name == "pictures.tsv":
                texts = texts_of_pictures(path)
            else:
                continue
            for line, text in texts:
                count += 1
                for word in WORD.findall(plain(text)):
                    key = word.lower()
                    if any(c.isdigit() for c in word) or key in own or (key.endswith("'s") and key[:-2] in own):
                        continue
                    places.setdefault(word, "%s:%d" % (os.path.relpath(path, ROOT), line))

    unknown = sorted(unknown_words(sorted(places)))
    print("checked %d texts, %d distinct words outside the suite's word list" % (count, len(places)))
    for word in unknown:
        print("FAIL: %s: %r is no English word (a misspelling, or a name for tests/docs/suite_words.txt)"
              % (places[word], word))
    sys.exit(1 if unknown else 0)


if __name__ == "__main__":
    main()

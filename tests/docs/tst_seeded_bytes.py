#!/usr/bin/env python3
"""Checks that no test or fixture script takes bytes it cannot draw again:
every file of tests/ (C++, shell, Python, CMake) is searched for the
system's random device, the shell's RANDOM, Python's os.urandom, secrets,
uuid1/uuid4 and its module-level (unseeded) generator, std::random_device,
rand(), Qt's global and system generators and QUuid::createUuid, and
openssl's key and random-byte generators. A test draws its bytes from a
generator it seeds instead (tests/fixtures/seeded_bytes.py, `seeded_bytes`
of args.sh, `SeededBytes` and `TestSeed` of tests/support/FileBytes.h,
random.Random(SEED)), so its verdict is the same on every run.

Lines that are comments are not read. The few places where such bytes
cannot change a verdict are in ALLOWED below, each with its reason; an
entry that matches nothing any more is a failure too, so the list stays
short and true.

Usage: tst_seeded_bytes.py [SOURCE_DIR]   (the tree above tests/docs by default)"""
import os
import re
import sys

if {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1
                       else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# What each kind looks like in a line of code.
SOURCES = [
    ("the system's random device", re.compile(r"/dev/u?random\b")),
    ("the shell's RANDOM", re.compile(r"\$\{?RANDOM\b")),
    ("os.urandom or secrets", re.compile(r"\bos\.urandom\b|\bsecrets\.\w|\bSystemRandom\b|\bgetrandom\b")),
    ("a random UUID", re.compile(r"\buuid\.uuid[14]\b|\buuidgen\b|QUuid::createUuid")),
    ("std::random_device", re.compile(r"\brandom_device\b")),
    ("an unseeded C or Qt generator",
     re.compile(r"QRandomGenerator(?:64)?::(?:global|system|securelySeeded)\b|(?<![\w.:>])(?:std::)?q?rand\(\)|\bsrand\(")),
    ("Python's module-level generator",
     re.compile(r"(?<![\w.])random\.(?:random|randint|randrange|randbytes|getrandbits|choices?|shuffle|sample"
                r"|uniform|gauss|seed)\(|(?<![\w.])random\.Random\(\s*\)|from\s+random\s+import")),
    ("openssl's generators", re.compile(r"\bopenssl\s+rand\b|-newkey\b|\bgenpkey\b|\bgenrsa\b")),
]

# (file, kind): why the bytes there cannot change a verdict.
ALLOWED = {
    ("tests/e2e/bootable_road.sh", "openssl's generators"):
        "the key of the road's own HTTPS server: the program checks the certificate the road "
        "made, never the key's value",
    ("tests/support/BootMediaFixtures.h", "openssl's generators"):
        "the key of the widget tests' own HTTPS server, as in bootable_road.sh",
    ("tests/update/tst_update_install.cpp", "openssl's generators"):
        "the test's own signing key pair: every check signs and verifies with the pair of its run, "
        "so no verdict reads the key's value",
    ("tests/docs/tst_seeded_bytes.py", "*"):
        "this check, which names what it looks for",
}

COMMENT = {".py": "#", ".sh": "#", ".cmake": "#", ".txt": "#", ".cpp": "//", ".h": "//"}


def code_lines(path, marker):
    in_block = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if marker == "//":
                if in_block:
                    in_block = "*/" not in text
                    continue
                if text.startswith("/*"):
                    in_block = "*/" not in text
                    continue
            if text.startswith(marker):
                continue
            yield number, line.rstrip("\n")


def main():
    failures = []
    used = set()
    seen = 0
    for folder, dirs, files in os.walk(os.path.join(ROOT, "tests")):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        for name in sorted(files):
            ending = os.path.splitext(name)[1]
            if ending not in COMMENT or (ending == ".txt" and name != "CMakeLists.txt"):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, ROOT)
            seen += 1
            for number, line in code_lines(path, COMMENT[ending]):
                for kind, pattern in SOURCES:
                    if not pattern.search(line):
                        continue
                    for key in ((rel, kind), (rel, "*")):
                        if key in ALLOWED:
                            used.add(key)
                            break
                    else:
                        failures.append("%s:%d: %s: %s" % (rel, number, kind, line.strip()))
    if seen < 300:
        failures.append("only %d files read under %s/tests" % (seen, ROOT))
    for key in sorted(set(ALLOWED) - used):
        failures.append("allowed, but not found any more (drop the entry): %s, %s" % key)
    for text in failures:
        print("FAIL: " + text)
    if failures:
        print("Draw the bytes from a seeded generator (tests/fixtures/seeded_bytes.py, SeededBytes and TestSeed "
              "of tests/support/FileBytes.h, random.Random(SEED)), or allow the place here with its reason.")
        return 1
    print("%d files of tests/: every byte a test draws comes from a seeded generator (%d places allowed)"
          % (seen, len(used)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

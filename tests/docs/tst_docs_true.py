#!/usr/bin/env python3
"""Checks that README.md, docs/ and bench/README.md still match the tree:
facts, not wording.

- README.md stays within 8,000 characters;
- every `./scripts/...` or `scripts/...` named there is a file of the tree;
- every `bench/NAME` named is a file of bench/ or a bench program
  (sx_add_bench in bench/CMakeLists.txt);
- every program README.md names (its bold names and the names in the
  `./scripts/run [...]` line) is one that scripts/run accepts: run without
  a display, an accepted name stops at the display check (1), any other
  name at the name check (2); nothing is built;
- every path in backquotes whose first part is an entry at the top of the
  tree exists (a pattern must match something; a name without its ending
  stands for its sources, `disk/DriveList` for disk/DriveList.h);
- every folder at the top of the tree is named in docs/architecture.md;
- in a git checkout: `git ls-files` lists no file above 2 MiB outside
  tests/fixtures/, and no entry at the top that docs/architecture.md does
  not name. Outside one, those two checks are skipped with a message.

Usage: tst_docs_true.py [SOURCE_DIR]   (the tree above tests/docs by default)"""
import glob
import os
import re
import subprocess
import sys

if {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1
                       else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DOCS = ["README.md", "docs/architecture.md", "docs/testing.md", "bench/README.md"]
README_LIMIT = 8000
LARGE = 2 * 1024 * 1024
LARGE_ALLOWED = ("tests/fixtures/",)
failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text)


def read(rel):
    with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
        return f.read()


def top_entries():
    return sorted(e for e in os.listdir(ROOT)
                  if e != ".git" and not e.startswith("build") and e not in ("Testing", "__pycache__"))


def quoted(text):
    return re.findall(r"`([^`\n]+)`", text)


def bench_programs():
    return set(re.findall(r"^\s*sx_add_bench\(\s*([A-Za-z0-9_]+)", read("bench/CMakeLists.txt"), re.M))


def check_readme_size(readme):
    if len(readme) > README_LIMIT:
        fail("README.md holds %d characters, more than %d" % (len(readme), README_LIMIT))


def check_scripts_and_benches(texts):
    programs = bench_programs()
    for doc, text in texts.items():
        for name in sorted(set(re.findall(r"(?<![\w/.-])(?:\./)?scripts/([\w.-]+)", text))):
            if not os.path.isfile(os.path.join(ROOT, "scripts", name)):
                fail("%s names scripts/%s, which is not in scripts/" % (doc, name))
        for name in sorted(set(re.findall(r"(?<![\w/.-])bench/([\w.-]+)", text))):
            name = name.rstrip(".")
            if name not in programs and not os.path.isfile(os.path.join(ROOT, "bench", name)):
                fail("%s names bench/%s: neither a bench program of bench/CMakeLists.txt nor a file of bench/"
                     % (doc, name))


def run_accepts(name):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    done = subprocess.run(["bash", os.path.join(ROOT, "scripts", "run"), name], env=env, cwd=ROOT,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=30)
    return done.returncode == 1 and b"no display" in done.stderr


def check_programs(readme):
    names = set(re.findall(r"\*\*([A-Z][A-Za-z]+)\*\*", readme))
    for line in re.findall(r"\./scripts/run \[([^\]]+)\]", readme):
        names.update(n.strip() for n in line.split("|"))
    if not names:
        fail("README.md names no program")
    for name in sorted(names):
        if not run_accepts(name):
            fail("README.md names the program %s, which scripts/run does not start" % name)
    if run_accepts("NoSuchProgram"):
        fail("scripts/run accepts any name: the program check proves nothing")


def check_paths(texts, tops):
    programs = bench_programs()
    for doc, text in texts.items():
        for token in sorted(set(quoted(text))):
            path = token[2:] if token.startswith("./") else token
            if " " in path or not re.match(r"^[\w.*<>-]+(/[\w.*<>-]*)*$", path):
                continue
            first = path.split("/")[0]
            if first not in tops or "/" not in path and not token.startswith("./"):
                continue
            pattern = re.sub(r"<[^>]*>", "*", path.rstrip("/"))
            # A class or program stands for its sources: `disk/DriveList`, `bench/scan_image`.
            if not glob.glob(os.path.join(ROOT, pattern)) and not glob.glob(os.path.join(ROOT, pattern + ".*")) \
                    and not (first == "bench" and path[len("bench/"):] in programs):
                fail("%s names `%s`, which is not in the tree" % (doc, token))


def named_in_architecture(entry, architecture):
    wanted = entry + "/" if os.path.isdir(os.path.join(ROOT, entry)) else entry
    return "`%s" % wanted in architecture


def check_architecture_names(architecture, entries, what):
    for entry in entries:
        if not named_in_architecture(entry, architecture):
            fail("docs/architecture.md does not name %s `%s`" % (what, entry))


def check_git(architecture):
    try:
        listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as error:
        print("SKIP git checks: git could not run (%s)" % error)
        return
    if listed.returncode != 0:
        print("SKIP git checks: %s is not a git checkout (%s)"
              % (ROOT, listed.stderr.decode(errors="replace").strip()))
        return
    files = [f for f in listed.stdout.decode("utf-8", "surrogateescape").split("\0") if f]
    for rel in files:
        full = os.path.join(ROOT, rel)
        if os.path.isfile(full) and not os.path.islink(full) and os.path.getsize(full) > LARGE \
                and not rel.startswith(LARGE_ALLOWED):
            fail("git holds %s of %d bytes, above 2 MiB outside %s"
                 % (rel, os.path.getsize(full), ", ".join(LARGE_ALLOWED)))
    tops = sorted(set(rel.split("/")[0] for rel in files))
    check_architecture_names(architecture, [t for t in tops if os.path.exists(os.path.join(ROOT, t))],
                             "the entry git lists at the top")


def main():
    texts = {doc: read(doc) for doc in DOCS}
    tops = top_entries()
    check_readme_size(texts["README.md"])
    check_scripts_and_benches(texts)
    check_programs(texts["README.md"])
    check_paths(texts, tops)
    check_architecture_names(texts["docs/architecture.md"],
                             [e for e in tops if os.path.isdir(os.path.join(ROOT, e))], "the folder")
    check_git(texts["docs/architecture.md"])
    if failures:
        print("%d fault(s)" % len(failures))
        return 1
    print("README.md (%d characters), docs/ and bench/README.md match the tree" % len(texts["README.md"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

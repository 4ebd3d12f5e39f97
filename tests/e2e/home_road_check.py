#!/usr/bin/env python3
"""Holds one start of the home road to its volume's outside readers and the
originals.

Usage: home_road_check.py LOG LISTING TREE SAVED
  LOG      the home driver's step log
  LISTING  fls -r -p of the volume, or (a name ending in ".restore") the
           paths btrfs restore wrote, one a line
  TREE     the files as written (deleted ones too), paths as on the volume
  SAVED    the folder the road saved into: desktop/, documents/, chosen/

For Desktop (home/user/Desktop), Documents (home/user/Documents) and the
chosen folder (home/user): the page opened at the folder with its item
expanded, the right pane listed the names the listing holds directly below
it (deleted ones too), and every file of the listing below the folder was
saved with its original's bytes (a deleted file whose data is gone may be
missing); no saved file of the volume differs from its original."""
import sys  # noqa: E402
if __name__ == "__main__" and {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))
import hashlib
import os
import re

PLACES = (("desktop", "home/user/Desktop"), ("documents", "home/user/Documents"), ("chosen", "home/user"))


def listing(path):
    """path -> deleted, of every entry the outside reader lists."""
    entries = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    for line in lines:
        if path.endswith(".restore"):
            entries[line] = False
            continue
        head, tab, name = line.partition("\t")
        if not tab:
            continue
        deleted = "*" in head
        # A name listed twice (a deleted entry beside the live one) is live.
        entries[name] = entries.get(name, True) and deleted
    return entries


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    log_path, listing_path, tree, saved = sys.argv[1:5]
    with open(log_path, encoding="utf-8", errors="replace") as f:
        log = f.read()
    entries = listing(listing_path)
    faults = []
    for key, folder in PLACES:
        opened = re.search(r"\] %s opened at: (.*) \((expanded|closed)\)$" % key, log, re.M)
        if not opened:
            faults.append("%s: the page's place is not in the log" % key)
            continue
        if opened.group(1) != folder or opened.group(2) != "expanded":
            faults.append("%s: the page opened at %s (%s), not at %s (expanded)"
                          % (key, opened.group(1), opened.group(2), folder))
        shown = re.search(r"\] %s lists: (.*)$" % key, log, re.M)
        shown = sorted(n.lower() for n in shown.group(1).split("|") if n) if shown else []
        expected = sorted(p.rsplit("/", 1)[-1].lower() for p in entries if p.rpartition("/")[0] == folder)
        if shown != expected:
            faults.append("%s: the right pane lists %s, the outside reader %s" % (key, shown, expected))
        # Saved below "#Root" at the path the file has on the volume.
        root = os.path.join(saved, key, "#Root")
        got = {}
        for at, _, names in os.walk(root):
            for name in names:
                full = os.path.join(at, name)
                got[os.path.relpath(full, root).lower()] = full
        compared = 0
        for path, deleted in sorted(entries.items()):
            original = os.path.join(tree, path)
            if not os.path.isfile(original):
                continue
            copy = got.get(path.lower())
            below = path.startswith(folder + "/")
            if copy is None:
                if below and not deleted:
                    faults.append("%s: %s was not saved" % (key, path))
                continue
            if digest(copy) != digest(original):
                faults.append("%s: the saved %s differs from the original" % (key, path))
            compared += below
        if compared == 0:
            faults.append("%s: no file below %s was saved" % (key, folder))
        print("%s: at %s, %d names listed, %d files below it saved whole" % (key, folder, len(shown), compared))
    for fault in faults:
        print("FAIL: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

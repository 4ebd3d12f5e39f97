#!/usr/bin/env python3
"""Compares what the program saved with The Sleuth Kit's copy and the
originals.

Usage: main_road_check.py SUMS TSK_DIR SAVED_ROOT
  SUMS        "sha256  path" of every original in the image
  TSK_DIR     tsk_recover -e's output for the image
  SAVED_ROOT  the program's "#Root" folder in the destination

Every saved file equals tsk_recover's file at its path and the original
there (the save's HTML hash list at the top, "NAME-DATE.htm", aside: it
names a digest of every saved file); the two sets are equal except zero-length files, which tsk_recover
does not write (those are compared with the originals only). The save's
forensic case report, "#Forensic Report/Forensic Report.pdf", is set apart
and read by poppler: A4 pages and one record named after each saved file. Names are
compared as they are: onto a Linux folder the program keeps every name
("_", "(", "&", "#", "+", "," and non-ASCII ones included), as tsk_recover
does."""
import sys  # noqa: E402
if __name__ == "__main__" and {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))
import hashlib
import os
import re
import shutil
import subprocess
import sys

REPORT = os.path.join("#Forensic Report", "Forensic Report.pdf")


def files_under(root):
    """relative path -> (size, sha256) of every file below root."""
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            full = os.path.join(folder, name)
            with open(full, "rb") as f:
                data = f.read()
            found[os.path.relpath(full, root)] = (len(data), hashlib.sha256(data).hexdigest())
    return found


def report_faults(pdf, saved):
    """What is wrong with the case report of a save of `saved`."""
    if not os.path.isfile(pdf):
        return ["no forensic report: " + REPORT]
    if not shutil.which("pdfinfo") or not shutil.which("pdftotext"):
        print("the forensic report is not read: poppler-utils are missing", flush=True)
        return []
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, timeout=60,
                          stdin=subprocess.DEVNULL).stdout
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, timeout=60,
                          stdin=subprocess.DEVNULL).stdout
    faults = []
    if not re.search(r"Page size:\s+595(\.\d+)? x 84[12](\.\d+)? pts \(A4\)", info):
        faults.append("the forensic report is not A4: " + info)
    records = re.findall(r"^\s*Record (\d+)\s*$", text, re.M)
    if len(records) > len(saved):
        faults.append("the forensic report holds %d records for %d saved files" % (len(records), len(saved)))
    names = set(re.findall(r"^\s*File Name\s{2,}(.+?)\s*$", text, re.M))
    for path in sorted(saved):
        # A resource fork and a raw photo's previews go beside their file.
        derived = path.endswith(".rsrc") or re.search(r"-T[12](-\d+)?\.jpg$", path)
        if os.path.basename(path) not in names and not derived:
            faults.append("the forensic report has no record of " + path)
    return faults


def main():
    sums, tsk_dir, saved_root = sys.argv[1:4]
    originals = {}
    with open(sums, encoding="utf-8") as f:
        for line in f:
            digest, path = line.rstrip("\n").split("  ", 1)
            originals[path] = digest
    # tsk_recover also writes exFAT's own metadata files ($ALLOC_BITMAP,
    # $UPCASE_TABLE), which are no user's files.
    tsk = {path: value for path, value in files_under(tsk_dir).items()
           if not os.path.basename(path).startswith("$")}
    saved = files_under(saved_root)
    saved.pop(REPORT, None)
    faults = []
    # The hash list the save writes beside the files when exporting hashes
    # to HTML is on (a fresh install's setting): each file's value in it.
    lists = [path for path in saved if os.sep not in path and path.endswith(".htm") and path not in tsk]
    for listed in lists:
        del saved[listed]
        with open(os.path.join(saved_root, listed), encoding="utf-8", errors="replace") as f:
            text = f.read().lower()
        for path, (size, _) in sorted(saved.items()):
            if size == 0:
                continue
            with open(os.path.join(saved_root, path), "rb") as f:
                data = f.read()
            digests = [hashlib.new(name, data).hexdigest() for name in ("md5", "sha1", "sha256", "sha512")]
            if not any(d in text for d in digests):
                faults.append("the hash list %s gives no value of %s" % (listed, path))
    faults += report_faults(os.path.join(saved_root, REPORT), saved)
    nonempty = {path for path, (size, _) in saved.items() if size > 0}
    for path in sorted(nonempty - set(tsk)):
        faults.append("saved but not by tsk_recover: " + path)
    for path in sorted(set(tsk) - set(saved)):
        faults.append("not saved: " + path)
    for path in sorted(set(tsk) & set(saved)):
        if saved[path][1] != tsk[path][1]:
            faults.append("differs from tsk_recover's copy: %s (%s, %s)" % (path, saved[path][1], tsk[path][1]))
    for path, digest in sorted(originals.items()):
        if path not in saved:
            faults.append("original not saved: " + path)
        elif saved[path][1] != digest:
            faults.append("differs from the original: %s (%s, %s)" % (path, saved[path][1], digest))
    for fault in faults:
        print("FAIL: " + fault, flush=True)
    print("%d files saved, %d by tsk_recover, %d originals; %d faults"
          % (len(saved), len(tsk), len(originals), len(faults)), flush=True)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()

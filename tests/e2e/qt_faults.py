#!/usr/bin/env python3
"""The lines of a program's output that hold a Qt message of
tests/support/qt_fault_messages.txt (a style sheet Qt dropped, a connection
that does not exist, a painter or layout used the wrong way).

Usage: qt_faults.py OUTPUT...
  prints each such line with FAIL and exits 1 when there is one."""
import sys  # noqa: E402
if __name__ == "__main__" and {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))
import os
import sys

LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "qt_fault_messages.txt")


def fault_messages():
    with open(LIST, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]


def fault_lines(text):
    messages = fault_messages()
    return [line for line in text.splitlines() if any(m in line for m in messages)]


def main():
    found = []
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8", errors="replace") as f:
            found += fault_lines(f.read())
    for line in found:
        print("FAIL: Qt printed: " + line, flush=True)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()

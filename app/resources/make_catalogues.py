#!/usr/bin/env python3
"""Writes the program's translation catalogues: one LANG_<code>.qm per
language folder under OUTDIR. They hold no messages yet, so every language
shows the English texts until real translations replace them."""
import os
import sys

QM_MAGIC = bytes([0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                  0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD])


def main():
    out, codes = sys.argv[1], sys.argv[2:]
    for code in codes:
        folder = os.path.join(out, code)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "LANG_%s.qm" % code), "wb") as f:
            f.write(QM_MAGIC)


if __name__ == "__main__":
    main()

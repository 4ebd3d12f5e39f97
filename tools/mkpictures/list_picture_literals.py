#!/usr/bin/env python3
"""Lists the picture names written in the program's sources, one a line,
sorted: every whole name (":/images/....png|gif|jpg"), and every bare
"img_....png|gif" file name that the widgets join to their theme folder at
run time. Comment lines are skipped. Other names composed at run time are
left to the tests that know their rules.

Usage: list_picture_literals.py SOURCE_DIR OUTPUT [--only FOLDER...] [--skip FOLDER...]

Folders are relative to SOURCE_DIR: --only scans just those, --skip leaves
those out (each program lists the names of its own sources)."""
import os
import re
import sys

NAME = re.compile(r':/images/[A-Za-z0-9_ ./-]+?\.(?:png|gif|jpg)')
BARE = re.compile(r'(?<![/A-Za-z_])img_[A-Za-z0-9_]+\.(?:png|gif)')
SKIP = {'.git', 'tests', 'build', 'fuzz', 'bench'}
SUFFIXES = ('.cpp', '.h', '.ui')


def folders(arguments):
    only, skip, current = [], [], None
    for argument in arguments:
        if argument in ('--only', '--skip'):
            current = only if argument == '--only' else skip
        elif current is not None:
            current.append(os.path.normpath(argument))
        else:
            sys.exit('list_picture_literals.py: %s without --only or --skip' % argument)
    return only, skip


def main():
    source, output = sys.argv[1], sys.argv[2]
    only, skip = folders(sys.argv[3:])
    roots = [os.path.join(source, folder) for folder in only] or [source]
    names = set()
    for folder, subfolders, files in (entry for root in roots for entry in os.walk(root)):
        subfolders[:] = [d for d in subfolders if d not in SKIP and not d.startswith('build')
                         and os.path.relpath(os.path.join(folder, d), source) not in skip]
        for name in files:
            if name.endswith(SUFFIXES):
                with open(os.path.join(folder, name), encoding='utf-8', errors='replace') as handle:
                    for line in handle:
                        if line.lstrip().startswith(('//', '*', '/*')):
                            continue
                        whole = NAME.findall(line)
                        names.update(whole)
                        for match in BARE.finditer(line):
                            if not any(match.group(0) in w for w in whole):
                                names.add(match.group(0))
    text = ''.join(n + '\n' for n in sorted(names))
    try:
        with open(output, encoding='utf-8') as handle:
            if handle.read() == text:
                return
    except OSError:
        pass
    with open(output, 'w', encoding='utf-8') as handle:
        handle.write(text)


if __name__ == '__main__':
    main()

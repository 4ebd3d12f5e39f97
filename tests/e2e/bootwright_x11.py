#!/usr/bin/env python3
"""Bootwright on a real X server (run by with_xvfb.sh), from a copy in a
folder of its own whose "Salvorix" is a stand-in that leaves a mark: the
window "Bootwright - Create Bootable Media" shows at the size its scale gives; a second
copy, started on its own as from its menu entry, starts beside it (there is
no one-copy lock) and its Cancel ends it with 0 without starting "Salvorix";
Cancel in the first, started as "Salvorix" starts it, starts "Salvorix"
from the program folder and ends Bootwright with 0. No start prints a Qt message of
tests/support/qt_fault_messages.txt.

Each step waits for what the program does; only a program that hangs meets
the limit, one for the whole test.

Usage: bootwright_x11.py PROGRAM RESIZE WIDTH HEIGHT
  RESIZE: "true" or "false", the main program's "ResizeAppforDPI".
  WIDTH x HEIGHT: the window expected on this screen."""
import sys  # noqa: E402
if __name__ == "__main__" and {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))
import atexit
import os
import shutil
import sys
import tempfile
import time

from qt_faults import fault_lines
import main_program as common
from Xlib import display as xdisplay

TITLE = "Bootwright - Create Bootable Media"


def main():
    program, resize, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    home = tempfile.mkdtemp(prefix="sx-e2e-")
    # The home goes with the test; a failure has printed its logs by then.
    atexit.register(shutil.rmtree, home, True)
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    config = os.path.join(home, "config")
    os.makedirs(os.path.join(config, "Vorlith"))
    with open(os.path.join(config, "Vorlith", "DiroRavoreroZuzi.ini"), "w") as f:
        f.write("[General]\nResizeAppforDPI=%s\n" % resize)
    folder = os.path.join(home, "suite")
    os.mkdir(folder)
    copy = os.path.join(folder, "Bootwright")
    shutil.copy2(program, copy)
    mark = os.path.join(home, "salvorix-started")
    stand_in = os.path.join(folder, "Salvorix")
    with open(stand_in, "w") as f:
        f.write("#!/bin/sh\necho \"$PWD\" > '%s'\n" % mark)
    os.chmod(stand_in, 0o755)

    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config,
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=runtime)
    env.pop("QT_QPA_PLATFORM", None)
    disp = xdisplay.Display()

    def window_of(process):
        return lambda: next((w for w in common.shown_windows(disp, process.pid)
                             if w[1] == TITLE and (w[2], w[3]) == (width, height)), None)

    def shown(process):
        return lambda: "; shown: " + ", ".join("\"%s\" %d x %d" % w[1:] for w in common.shown_windows(disp, process.pid))

    first = common.start(copy, env, "first", ["--return-to", "Salvorix"])
    started = time.monotonic()
    window = common.wait_for("window \"%s\" of %d x %d" % (TITLE, width, height), window_of(first), first, shown(first))
    print("window %d x %d after %.1f s" % (width, height, time.monotonic() - started), flush=True)

    # Cancel: 408, 167, 101 x 23 at scale 1.
    scale = width / 530.0
    second = common.start(copy, env, "second")
    other = common.wait_for("second copy's window", window_of(second), second, shown(second))
    print("a second copy runs beside the first", flush=True)
    common.click(disp, other[0], int((408 + 50) * scale), int((167 + 11) * scale))
    common.wait_exit(second, "the second copy after Cancel")
    if os.path.exists(mark):
        common.fail("Cancel of the copy started on its own started Salvorix")
    print("the copy started on its own ended on Cancel without starting Salvorix", flush=True)

    common.click(disp, window[0], int((408 + 50) * scale), int((167 + 11) * scale))
    common.wait_exit(first, "Bootwright after Cancel")
    deadline = common.DEADLINE
    while not os.path.exists(mark) and time.monotonic() < deadline:
        time.sleep(0.1)
    if not os.path.exists(mark):
        common.fail("Cancel did not start Salvorix")
    print("Cancel started Salvorix and ended with 0", flush=True)

    faults = []
    for path in common.OUTPUTS:
        with open(path, encoding="utf-8", errors="replace") as f:
            faults += fault_lines(f.read())
    if faults:
        common.fail("Qt printed:\n  " + "\n  ".join(faults))
    common.show_outputs()


if __name__ == "__main__":
    main()

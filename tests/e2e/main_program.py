#!/usr/bin/env python3
"""The main program on a real X server (run by with_xvfb.sh): it shows its
window titled by the product at the size its scale gives; a second start
shows its message box and exits 0 when the box is closed; the window
manager's close request to the main window ends the program with 0 (a
program that asks before it exits gets its question answered with Yes).
Neither start prints a Qt message of tests/support/qt_fault_messages.txt.

Each step waits for what the program does, however long a busy machine
makes it take: it ends as soon as the window shows or the program ends.
Only a program that hangs meets the limit, one for the whole test.

Usage: main_program.py PROGRAM WIDTH HEIGHT [TITLE]
  WIDTH x HEIGHT: the main window expected on this screen.
  TITLE: the main window's title, "Salvorix" when not given."""
import sys  # noqa: E402
if __name__ == "__main__" and {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))
import array
import collections
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X, display as xdisplay
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

from qt_faults import fault_lines

TITLE = "Salvorix"
# The output files of the program's starts, shown when the test ends.
OUTPUTS = []


def show_outputs():
    for path in OUTPUTS:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if text:
            print("-- output of %s:\n%s" % (os.path.basename(path), text.rstrip("\n")), flush=True)
# The whole test's limit, below ctest's (300 s).
DEADLINE = time.monotonic() + 270


def fail(message):
    print("FAIL: " + message, flush=True)
    show_outputs()
    sys.exit(1)


def start(program, env, name, arguments=()):
    """The program started with its output in a file of the test's home."""
    path = os.path.join(env["HOME"], name + ".log")
    OUTPUTS.append(path)
    with open(path, "wb") as out:
        return subprocess.Popen([program, *arguments], env=env, stdout=out, stderr=subprocess.STDOUT)


def windows(disp):
    """Every window below the root, depth first."""
    stack = [disp.screen().root]
    while stack:
        window = stack.pop()
        try:
            children = window.query_tree().children
        except Exception:
            continue
        for child in children:
            yield child
            stack.append(child)


def pid_of(disp, window):
    try:
        prop = window.get_full_property(disp.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
    except Exception:
        return None
    return prop.value[0] if prop and len(prop.value) else None


def shown_windows(disp, pid):
    """(window, name, width, height) of the mapped top-level windows of a process."""
    found = []
    for window in windows(disp):
        try:
            if window.get_attributes().map_state != X.IsViewable or pid_of(disp, window) != pid:
                continue
            geometry = window.get_geometry()
            name = window.get_wm_name() or ""
        except Exception:
            continue
        if isinstance(name, bytes):
            name = name.decode("utf-8", "replace")
        found.append((window, name, geometry.width, geometry.height))
    return found


def wait_for(what, predicate, process, seen=lambda: ""):
    """The predicate's first true value; fails when the process ends first.
    `seen` tells what was there instead when the time runs out."""
    while True:
        value = predicate()
        if value:
            return value
        code = process.poll()
        if code is not None:
            fail("the program ended with %d before the %s showed" % (code, what))
        if time.monotonic() > DEADLINE:
            fail("no %s before the test's time ran out%s" % (what, seen()))
        time.sleep(0.1)


# A painted window has text and pictures: many colours, none covering
# nearly all of it. A frame not yet painted has one or two.
LEAST_COLOURS = 16
MOST_OF_ONE_COLOUR = 0.97


def painted(window, width, height):
    """Why the window's picture is not its painted content, or ''."""
    try:
        image = window.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
    except Exception as error:
        return "no picture of it (%s)" % error
    pixels = array.array("I", image.data[:len(image.data) // 4 * 4])
    if not pixels:
        return "an empty picture"
    counts = collections.Counter(pixels)
    colour, most = counts.most_common(1)[0]
    if len(counts) < LEAST_COLOURS:
        return "%d colours" % len(counts)
    if most > MOST_OF_ONE_COLOUR * len(pixels):
        return "%.1f %% of it one colour (#%06x)" % (100.0 * most / len(pixels), colour & 0xFFFFFF)
    return ""


def close_window(disp, window):
    protocols = disp.intern_atom("WM_PROTOCOLS")
    delete = disp.intern_atom("WM_DELETE_WINDOW")
    message = xevent.ClientMessage(window=window, client_type=protocols,
                                   data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    disp.flush()


def click(disp, window, x, y):
    """A left click at (x, y) of a window, through the XTEST extension."""
    origin = window.translate_coords(disp.screen().root, 0, 0)
    xtest.fake_input(disp, X.MotionNotify, x=x - origin.x, y=y - origin.y)
    xtest.fake_input(disp, X.ButtonPress, 1)
    xtest.fake_input(disp, X.ButtonRelease, 1)
    disp.sync()


def answer_exit_question(disp, process, main_window):
    """Yes in the exit question of the photo repair program, when it shows:
    its Yes button lies at 290, 140 (88 x 25) of the 494 x 176 question,
    times the window's scale."""
    question = next((w for w in shown_windows(disp, process.pid) if w[0].id != main_window[0].id), None)
    if question is None:
        return
    scale = main_window[2] / 850.0
    click(disp, question[0], int((290 + 44) * scale), int((140 + 12) * scale))


def wait_exit(process, what):
    try:
        code = process.wait(timeout=max(1, DEADLINE - time.monotonic()))
    except subprocess.TimeoutExpired:
        process.kill()
        fail("%s did not end" % what)
    if code != 0:
        fail("%s ended with %d" % (what, code))


def main():
    global TITLE
    program, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    if len(sys.argv) > 4:
        TITLE = sys.argv[4]
    home = tempfile.mkdtemp(prefix="sx-e2e-")
    # The home goes with the test; a failure has printed its logs by then.
    atexit.register(shutil.rmtree, home, True)
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=runtime)
    env.pop("QT_QPA_PLATFORM", None)
    disp = xdisplay.Display()

    first = start(program, env, "first")
    started = time.monotonic()
    main_window = wait_for("window \"%s\" of %d x %d" % (TITLE, width, height),
                           lambda: next((w for w in shown_windows(disp, first.pid)
                                         if w[1] == TITLE and (w[2], w[3]) == (width, height)), None), first,
                           lambda: "; shown: " + ", ".join("\"%s\" %d x %d" % w[1:] for w in shown_windows(disp, first.pid)))
    print("main window %d x %d after %.1f s" % (width, height, time.monotonic() - started), flush=True)

    second = start(program, env, "second")
    box = wait_for("message box of the second start",
                   lambda: next(iter(shown_windows(disp, second.pid)), None), second)
    print("second start shows a box of %d x %d" % (box[2], box[3]), flush=True)
    close_window(disp, box[0])
    wait_exit(second, "the second start")

    # A device change (another test attaching a loop device) may put up the
    # application-modal "Refreshing drive" box just then, and a modal box
    # keeps the window from closing: as a user would, ask again once it has
    # gone, every few seconds.
    while True:
        close_window(disp, main_window[0])
        try:
            first.wait(timeout=min(2, max(1, DEADLINE - time.monotonic())))
            break
        except subprocess.TimeoutExpired:
            answer_exit_question(disp, first, main_window)
        try:
            first.wait(timeout=min(3, max(1, DEADLINE - time.monotonic())))
            break
        except subprocess.TimeoutExpired:
            if time.monotonic() >= DEADLINE:
                break
    wait_exit(first, "the program")
    print("closed with exit code 0", flush=True)

    faults = []
    for path in OUTPUTS:
        with open(path, encoding="utf-8", errors="replace") as f:
            faults += fault_lines(f.read())
    if faults:
        fail("Qt printed:\n  " + "\n  ".join(faults))
    show_outputs()


if __name__ == "__main__":
    main()

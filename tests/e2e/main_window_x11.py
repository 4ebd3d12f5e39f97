#!/usr/bin/env python3
"""The main window on a real X server (run by with_xvfb.sh): the program
shows one frameless window of WIDTH x HEIGHT, the option menu of
MENU_WIDTH x MENU_HEIGHT at (0, MENU_DY) and the scan bar's round button
inside it (parts of the window, no windows of their own); neither is black
where it should show the page.
A picture of the whole screen is kept at PICTURE. The program prints no Qt
message of tests/support/qt_fault_messages.txt.

Each step waits for what the program does, however long a busy machine
makes it take: the windows, then their first paint. Only a program that
hangs or ends meets the limit, one for the whole test.

Usage: main_window_x11.py PROGRAM WIDTH HEIGHT MENU_WIDTH MENU_HEIGHT MENU_DY PICTURE"""
import sys  # noqa: E402
if __name__ == "__main__" and {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))
import atexit
import os
import shutil
import re
import subprocess
import sys
import tempfile
import time

from qt_faults import fault_lines

TITLE = "Salvorix"
# The whole test's limit, below ctest's (300 s).
DEADLINE = time.monotonic() + 270
LINE = re.compile(r'^\s*(0x[0-9a-f]+) "([^"]*)":.*?\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+([+-]-?\d+)([+-]-?\d+)\s*$')


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def viewable(window_id):
    info = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True).stdout
    return "Map State: IsViewable" in info


def shown_windows():
    """(id, name, width, height, x, y) of the viewable windows below the root."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    found = []
    for line in tree.splitlines():
        match = LINE.match(line)
        if not match:
            continue
        window_id, name, width, height, x, y = match.groups()
        if name == TITLE and viewable(window_id):
            found.append((window_id, name, int(width), int(height), int(x), int(y)))
    return found


def pixel(picture, x, y):
    """(red, green, blue) of the picture at (x, y), 8 bits each."""
    text = subprocess.run(["convert", picture, "-format", "%%[fx:int(255*p{%d,%d}.r)],%%[fx:int(255*p{%d,%d}.g)],"
                           "%%[fx:int(255*p{%d,%d}.b)]" % (x, y, x, y, x, y), "info:"],
                          capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in text.strip().split(","))


def main():
    program = sys.argv[1]
    width, height, menu_width, menu_height, menu_dy = (int(v) for v in sys.argv[2:7])
    picture = sys.argv[7]
    home = tempfile.mkdtemp(prefix="sx-window-")
    # The home goes with the test; a failure has printed its logs by then.
    atexit.register(shutil.rmtree, home, True)
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=runtime)
    env.pop("QT_QPA_PLATFORM", None)

    output = os.path.join(home, "program.log")
    with open(output, "wb") as out:
        process = subprocess.Popen([program], env=env, stdout=out, stderr=subprocess.STDOUT)
    try:
        window = None
        # The scan bar's round button: 95 pixels at the window's scale.
        scale = width / 1050
        side = int(95 * scale)
        while time.monotonic() < DEADLINE and process.poll() is None and not window:
            time.sleep(0.2)
            window = next((w for w in shown_windows() if (w[2], w[3]) == (width, height)), None)
        if process.poll() is not None:
            fail("the program ended with %d" % process.returncode)
        if not window:
            fail("no window \"%s\" of %d x %d" % (TITLE, width, height))
        # The splash goes: then the window is the program's only one.
        while time.monotonic() < DEADLINE and process.poll() is None and len(shown_windows()) > 1:
            time.sleep(0.2)
        others = [w for w in shown_windows() if w[0] != window[0]]
        if others:
            fail("windows beside the main window: %s" % others)
        print("window %d x %d at (%d, %d), its only one" % (width, height, window[4], window[5]), flush=True)
        menu = (None, None, menu_width, menu_height, window[4], window[5] + menu_dy)
        # The bar's button: centred right of the menu less 12, 12 above the
        # window's bottom edge.
        bar_x = menu_width + (width - menu_width) // 2 - side // 2 - 12
        bar = (None, None, side, side, window[4] + bar_x, window[5] + height - int(107 * scale))
        os.makedirs(os.path.dirname(picture), exist_ok=True)
        # The theme paints the page area and the option menu: neither is
        # left black where the translucent window shows nothing. A busy
        # machine may show the windows a while before their first paint,
        # so the picture is taken again until both are painted.
        # Nor is the round button's square around its circle: its upper
        # corners, over the page, show the page.
        corner = int((side / 2 + 2) * 0.7071)
        while True:
            spots = {"page area": (window[4] + width * 3 // 4, window[5] + height // 2),
                     "option menu": (menu[4] + 4, menu[5] + menu_height // 2),
                     "round button's upper left corner": (bar[4] + side // 2 - corner, bar[5] + side // 2 - corner),
                     "round button's upper right corner": (bar[4] + side // 2 + corner, bar[5] + side // 2 - corner)}
            subprocess.run(["import", "-window", "root", picture], check=True)
            black = [(name, x, y, pixel(picture, x, y)) for name, (x, y) in spots.items()
                     if sum(pixel(picture, x, y)) < 30]
            if not black or time.monotonic() > DEADLINE or process.poll() is not None:
                break
            time.sleep(0.5)
        print("picture of the screen kept at " + picture, flush=True)
        for name, x, y, colour in black:
            fail("the %s is black at (%d, %d): %s" % (name, x, y, colour))
    finally:
        process.terminate()
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        with open(output, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if text:
            print("-- output of the program:\n" + text.rstrip("\n"), flush=True)
        faults = fault_lines(text)
        if faults:
            fail("Qt printed:\n  " + "\n  ".join(faults))


if __name__ == "__main__":
    main()

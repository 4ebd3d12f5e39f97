#!/usr/bin/env python3
"""One program under a real window manager (openbox) on Xvfb (run by
with_xvfb.sh): it shows exactly one mapped top-level window titled TITLE,
any other window it maps is transient for that one, and every one lies
fully inside the screen, frame included. The same holds after the window
manager moves the window, raises it, and minimises and restores it. The
pointer stands on the screen's lower right quarter when the program
starts. Pictures of the screen are kept as PICTURE_start.png,
PICTURE_moved.png and PICTURE_restored.png. The program prints no Qt
message of tests/support/qt_fault_messages.txt.

With --least WxH the main window is at least that large (not the splash
that some programs show first under the same title).

With --tray (the notifier): the program maps no managed window at all, only
its icon, embedded in a tray host (trayer) the test starts.

With --one-copy (the programs that keep to one running copy): a second
start ends by itself with 0 and leaves the first the only one, with one
window (or one tray icon); a window minimised before it is shown again.

Without openbox, xdotool, import (ImageMagick) or, with --tray, trayer the
test says which is missing and is skipped (77). Each step waits for what the
program or the window manager does; only a program that hangs meets the
limit, one for the whole test.

Usage: windows_wm_x11.py PROGRAM TITLE PICTURE [--least WxH] [--tray] [--one-copy]"""
import sys  # noqa: E402
if __name__ == "__main__" and {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))
import atexit
import os
import shutil
import subprocess
import tempfile
import time

from Xlib import X, display as xdisplay

from main_program import painted  # noqa: E402
from qt_faults import fault_lines

# The whole test's limit, below ctest's (300 s).
DEADLINE = time.monotonic() + 270
OUTPUT = None


def fail(message):
    print("FAIL: " + message, flush=True)
    show_output()
    sys.exit(1)


def show_output():
    if OUTPUT and os.path.exists(OUTPUT):
        with open(OUTPUT, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if text:
            print("-- output of the program:\n" + text.rstrip("\n"), flush=True)


def wait_for(what, predicate, process, seen=lambda: ""):
    while True:
        value = predicate()
        if value:
            return value
        if process is not None and process.poll() is not None:
            fail("the program ended with %d before %s" % (process.returncode, what))
        if time.monotonic() > DEADLINE:
            fail("no %s before the test's time ran out%s" % (what, seen()))
        time.sleep(0.1)


def ask_until(what, request, predicate, process, every=3.0):
    """Sends the window manager a request, again every few seconds until
    the predicate holds: on a busy machine one request can land before
    the window manager has finished the previous step, and it then does
    nothing. A program that undoes the step itself still fails."""
    request()
    last = time.monotonic()

    def done():
        nonlocal last
        if predicate():
            return True
        if time.monotonic() - last >= every:
            request()
            last = time.monotonic()
        return False
    return wait_for(what, done, process)


class Screen:
    def __init__(self):
        self.disp = xdisplay.Display()
        self.root = self.disp.screen().root
        self.atoms = {name: self.disp.intern_atom(name) for name in
                      ("WM_STATE", "_NET_WM_PID", "_NET_FRAME_EXTENTS", "_NET_WM_NAME", "UTF8_STRING",
                       "_NET_SUPPORTING_WM_CHECK")}

    def size(self):
        geometry = self.root.get_geometry()
        return geometry.width, geometry.height

    def wm_running(self):
        prop = self.root.get_full_property(self.atoms["_NET_SUPPORTING_WM_CHECK"], X.AnyPropertyType)
        return bool(prop and len(prop.value))

    def all_windows(self):
        stack = [self.root]
        while stack:
            window = stack.pop()
            try:
                children = window.query_tree().children
            except Exception:
                continue
            for child in children:
                yield child
                stack.append(child)

    def prop(self, window, name, kind=X.AnyPropertyType):
        try:
            return window.get_full_property(self.atoms[name] if isinstance(name, str) else name, kind)
        except Exception:
            return None

    def pid_of(self, window):
        prop = self.prop(window, "_NET_WM_PID")
        return prop.value[0] if prop and len(prop.value) else None

    def title(self, window):
        prop = self.prop(window, "_NET_WM_NAME", self.atoms["UTF8_STRING"])
        if prop and prop.value:
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        try:
            name = window.get_wm_name() or ""
        except Exception:
            name = ""
        return name.decode("utf-8", "replace") if isinstance(name, bytes) else name

    def viewable(self, window):
        try:
            return window.get_attributes().map_state == X.IsViewable
        except Exception:
            return False

    def managed(self, pid):
        """The viewable windows of the process the window manager manages
        (those with WM_STATE): its top-level windows and dialogs."""
        return [w for w in self.all_windows()
                if self.pid_of(w) == pid and self.prop(w, "WM_STATE") is not None and self.viewable(w)]

    def embedded(self, pid):
        """Viewable windows of the process that no window manager manages
        and whose parent is not the root: a tray icon in its host."""
        found = []
        for w in self.all_windows():
            if self.pid_of(w) != pid or not self.viewable(w) or self.prop(w, "WM_STATE") is not None:
                continue
            try:
                parent = w.query_tree().parent
            except Exception:
                continue
            if parent.id != self.root.id:
                found.append(w)
        return found

    def transient_for(self, window):
        try:
            target = window.get_wm_transient_for()
        except Exception:
            return None
        return target.id if target else None

    def frame_rect(self, window):
        """(x, y, width, height) of the window with its frame on the root."""
        geometry = window.get_geometry()
        at = window.translate_coords(self.root, 0, 0)
        left = right = top = bottom = 0
        extents = self.prop(window, "_NET_FRAME_EXTENTS")
        if extents and len(extents.value) == 4:
            left, right, top, bottom = extents.value
        return (-at.x - left, -at.y - top, geometry.width + left + right, geometry.height + top + bottom)

    def describe(self, windows):
        return ", ".join('0x%x "%s" %s transient for %s' % (w.id, self.title(w), self.frame_rect(w),
                                                             hex(self.transient_for(w) or 0)) for w in windows)


def tool(name):
    return shutil.which(name)


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=False, capture_output=True, timeout=30)


def check_windows(screen, process, title, least, step):
    """The one main window and its transient dialogs, all inside the screen;
    waits while a splash or a window still on its way makes it otherwise."""
    width, height = screen.size()
    verdict = {}

    def state():
        windows = screen.managed(process.pid)
        mains = [w for w in windows if screen.title(w) == title and large_enough(w, least)]
        if len(mains) != 1:
            verdict["why"] = "%d windows titled \"%s\" of at least %d x %d; shown: %s" % (
                len(mains), title, least[0], least[1], screen.describe(windows))
            return None
        main = mains[0]
        others = [w for w in windows if w.id != main.id]
        loose = [w for w in others if screen.transient_for(w) != main.id]
        if loose:
            verdict["why"] = "windows not transient for the main window: " + screen.describe(loose)
            return None
        outside = [w for w in windows if not inside(screen.frame_rect(w), width, height)]
        if outside:
            verdict["why"] = "not fully inside the %d x %d screen: %s" % (width, height, screen.describe(outside))
            return None
        return main, windows

    main, windows = wait_for("%s: one main window \"%s\", its dialogs transient for it, all inside the screen"
                             % (step, title), state, process, lambda: " (" + verdict.get("why", "") + ")")
    print("%s: %s" % (step, screen.describe(windows)), flush=True)
    return main


def large_enough(window, least):
    try:
        geometry = window.get_geometry()
    except Exception:
        return False
    return geometry.width >= least[0] and geometry.height >= least[1]


def inside(rect, width, height):
    x, y, w, h = rect
    return x >= 0 and y >= 0 and x + w <= width and y + h <= height


def picture(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["import", "-window", "root", path], check=True, timeout=60)
    print("picture of the screen kept at " + path, flush=True)


def second_start(program, env, home, screen, process):
    """Starts the program again beside the running one; it must end by
    itself with 0 and map nothing, leaving the first running. Returns
    the second start's output."""
    output = os.path.join(home, "second.log")
    with open(output, "wb") as out:
        second = subprocess.Popen([program], env=env, stdout=out, stderr=subprocess.STDOUT,
                                  stdin=subprocess.DEVNULL)

    def ended():
        if second.poll() is None:
            if screen.managed(second.pid) or screen.embedded(second.pid):
                fail("the second start shows a window or an icon of its own: "
                     + screen.describe(screen.managed(second.pid) + screen.embedded(second.pid)))
            return False
        return True
    try:
        wait_for("the second start's end", ended, process)
    finally:
        if second.poll() is None:
            second.kill()
            second.wait()
    with open(output, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if second.returncode != 0:
        fail("the second start ended with %d:\n%s" % (second.returncode, text))
    print("second start ended with 0", flush=True)
    return text


def main():
    global OUTPUT
    args = sys.argv[1:]
    tray = "--tray" in args
    if tray:
        args.remove("--tray")
    one_copy = "--one-copy" in args
    if one_copy:
        args.remove("--one-copy")
    least = (0, 0)
    if "--least" in args:
        at = args.index("--least")
        least = tuple(int(v) for v in args[at + 1].split("x"))
        del args[at:at + 2]
    if len(args) != 3:
        sys.exit(print(__doc__))
    program, title, picture_base = args
    needed = ["openbox", "xdotool", "import"] + (["trayer"] if tray else [])
    missing = [name for name in needed if not tool(name)]
    if missing:
        print("SKIP: %s not installed (.ci/debian-packages.txt)" % ", ".join(missing), flush=True)
        sys.exit(77)

    home = tempfile.mkdtemp(prefix="sx-wm-")
    # The home goes with the test; a failure has printed its logs by then.
    atexit.register(shutil.rmtree, home, True)
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=runtime)
    env.pop("QT_QPA_PLATFORM", None)
    helpers = []
    screen = Screen()
    process = None
    try:
        helpers.append(subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        wait_for("window manager", screen.wm_running, helpers[0])
        width, height = screen.size()
        xdotool("mousemove", width * 3 // 4, height * 3 // 4)
        if tray:
            helpers.append(subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request"],
                                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

        OUTPUT = os.path.join(home, "program.log")
        with open(OUTPUT, "wb") as out:
            process = subprocess.Popen([program], env=env, stdout=out, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL)

        if tray:
            icon = wait_for("tray icon embedded in the tray host", lambda: screen.embedded(process.pid), process)
            managed = screen.managed(process.pid)
            if managed:
                fail("the notifier maps windows of its own: " + screen.describe(managed))
            print("tray icon 0x%x embedded, no window of its own" % icon[0].id, flush=True)
            picture(picture_base + "_start.png")
            if one_copy:
                second_start(program, env, home, screen, process)
                icons = screen.embedded(process.pid)
                if len(icons) != 1:
                    fail("after the second start %d icons of the first are in the tray" % len(icons))
                print("one tray icon after the second start", flush=True)
        else:
            main_window = check_windows(screen, process, title, least, "start")
            # The pictures are for a person to look at: the window as painted,
            # not the frame it maps before its first paint.
            why = {}

            def has_content():
                geometry = main_window.get_geometry()
                why["last"] = painted(main_window, geometry.width, geometry.height)
                return not why["last"]
            wait_for("painted main window", has_content, process, lambda: " (" + why.get("last", "") + ")")
            picture(picture_base + "_start.png")

            x, y, _, _ = screen.frame_rect(main_window)
            def move():
                xdotool("windowmove", main_window.id, max(0, x - 40), max(0, y - 30))
                xdotool("windowraise", main_window.id)
            ask_until("window moved by the window manager", move,
                      lambda: screen.frame_rect(main_window)[:2] != (x, y), process)
            check_windows(screen, process, title, least, "moved")
            picture(picture_base + "_moved.png")

            ask_until("window minimised", lambda: xdotool("windowminimize", main_window.id),
                      lambda: not screen.viewable(main_window), process)
            ask_until("window restored", lambda: xdotool("windowactivate", main_window.id),
                      lambda: screen.viewable(main_window), process)
            check_windows(screen, process, title, least, "restored")
            picture(picture_base + "_restored.png")

            if one_copy:
                # Minimised, then started again: the second start ends and
                # the first copy's window comes back to the front.
                ask_until("window minimised", lambda: xdotool("windowminimize", main_window.id),
                          lambda: not screen.viewable(main_window), process)
                second_start(program, env, home, screen, process)
                wait_for("the first window shown again by the second start",
                         lambda: screen.viewable(main_window), process)
                check_windows(screen, process, title, least, "raised by a second start")
                picture(picture_base + "_raised.png")
    finally:
        if process is not None:
            process.terminate()
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for helper in reversed(helpers):
            helper.terminate()
            try:
                helper.wait(timeout=10)
            except subprocess.TimeoutExpired:
                helper.kill()
                helper.wait()

    with open(OUTPUT, encoding="utf-8", errors="replace") as f:
        faults = fault_lines(f.read())
    if faults:
        fail("Qt printed:\n  " + "\n  ".join(faults))
    show_output()


if __name__ == "__main__":
    main()

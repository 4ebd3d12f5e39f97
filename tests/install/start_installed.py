#!/usr/bin/env python3
"""Starts each installed program of BIN on an X server of its own (run by
tests/e2e/with_xvfb.sh), one after the other, each with fresh settings
(HOME and the XDG folders in a temporary folder), its input closed and no
LD_LIBRARY_PATH: it must show its first real window under its title (a
splash first is waited out), painted with its content, not a blank frame
(more than a few colours, no colour filling almost all of it); a picture
of it is kept as PICTURES/PROGRAM.png. The window manager's close request
(WM_DELETE_WINDOW; an exit question is answered Yes) must end the program
with 0 within a limit. The notifier, an icon only, must embed its icon in
a tray host (trayer) and end on TERM. No start prints a Qt message of
tests/support/qt_fault_messages.txt.

Usage: start_installed.py BIN PICTURES"""
import sys  # noqa: E402
if __name__ == "__main__" and {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))
import os
import shutil
import subprocess
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from Xlib import X, display as xdisplay  # noqa: E402

from main_program import answer_exit_question, click, close_window, painted, shown_windows  # noqa: E402
from qt_faults import fault_lines  # noqa: E402

# Program, the title of its first real window, the least size that tells
# it from a splash under the same title.
WINDOWS = [("Salvorix", "Salvorix", (700, 500)), ("Lumarine", "Lumarine", (700, 500)),
           ("SalvorixForensic", "Corvanta", (700, 500)),
           ("Mendolith", "Mendolith", (0, 0)), ("Kinoveld", "Kinoveld", (0, 0)),
           ("Spindlewarde", "Spindlewarde", (700, 500)),
           ("Bootwright", "Bootwright - Create Bootable Media", (0, 0))]
# Per program: to show its painted window, and to end once asked.
START_LIMIT = 60
CLOSE_LIMIT = 60
FAULTS = []


def fault(message):
    print("FAULT: " + message, flush=True)
    FAULTS.append(message)


class Start:
    """One program started with fresh settings and its output in a file."""

    def __init__(self, program):
        self.name = os.path.basename(program)
        self.home = tempfile.mkdtemp(prefix="sx-installed-")
        runtime = os.path.join(self.home, "run")
        os.mkdir(runtime, 0o700)
        env = {"PATH": "/usr/bin:/bin", "DISPLAY": os.environ["DISPLAY"], "HOME": self.home,
               "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
               "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
               "XDG_DATA_HOME": os.path.join(self.home, "data"), "XDG_RUNTIME_DIR": runtime}
        self.env = env
        self.output = os.path.join(self.home, "output.log")
        with open(self.output, "wb") as out:
            self.process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=out,
                                            stderr=subprocess.STDOUT)

    def text(self):
        with open(self.output, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for(self, what, predicate, limit, seen=lambda: ""):
        """The predicate's first true value, or None (a fault) when the
        program ends first or the limit passes (`seen`: what was there)."""
        until = time.monotonic() + limit
        while True:
            value = predicate()
            if value:
                return value
            if self.process.poll() is not None:
                fault("%s ended with %d before %s" % (self.name, self.process.returncode, what))
                return None
            if time.monotonic() > until:
                fault("%s: no %s within %d s%s" % (self.name, what, limit, seen()))
                return None
            time.sleep(0.1)

    def end(self):
        """Kills a program still running, checks its output, removes its home."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        text = self.text()
        for line in fault_lines(text):
            fault("%s: Qt printed: %s" % (self.name, line))
        if FAULTS and text:
            print("-- output of %s:\n%s" % (self.name, text.rstrip("\n")), flush=True)
        shutil.rmtree(self.home, ignore_errors=True)


def answer_monitor_exit(disp, process, main_window):
    """The drive monitor's boxes, each a window of its own of 400 x 140 times
    its scale: OK of the information it shows at the start when disks cannot
    be opened (306, 102, 80 x 26), then Yes of its exit question (218, 102,
    80 x 26)."""
    for window, title, width, height in shown_windows(disp, process.pid):
        if window.id == main_window[0].id:
            continue
        x, y = (306 + 40, 102 + 13) if title.endswith("Information") else (218 + 40, 102 + 13)
        click(disp, window, int(x * width / 400.0), int(y * height / 140.0))
        return


# How each program's exit question, when it asks one, is answered Yes.
EXIT_ANSWERS = {"Spindlewarde": answer_monitor_exit}


def check_window(disp, program, title, least, pictures):
    start = Start(program)
    begun = time.monotonic()
    try:
        def first_window():
            return next((w for w in shown_windows(disp, start.process.pid)
                         if w[1] == title and w[2] >= least[0] and w[3] >= least[1]), None)
        main = start.wait_for('window "%s" of at least %d x %d' % (title, least[0], least[1]), first_window,
                              START_LIMIT, lambda: "; shown: " + ", ".join(
                                  '"%s" %d x %d' % w[1:] for w in shown_windows(disp, start.process.pid)))
        if main is None:
            return
        why = {}

        def has_content():
            why["last"] = painted(main[0], main[2], main[3])
            return not why["last"]
        if not start.wait_for("painted window", has_content, START_LIMIT, lambda: " (" + why["last"] + ")"):
            return
        picture = os.path.join(pictures, start.name + ".png")
        subprocess.run(["import", "-window", str(main[0].id), picture], check=False, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shown = time.monotonic() - begun
        # Asked again every few seconds, as main_program.py does: a modal box
        # that came up meanwhile keeps the first request from closing it.
        until = time.monotonic() + CLOSE_LIMIT
        while start.process.poll() is None and time.monotonic() < until:
            # Every shown window of its title: the forensic edition's start
            # dialog closes first, then its main window behind it.
            titled = [w[0] for w in shown_windows(disp, start.process.pid) if w[1] == title]
            for window in titled or [main[0]]:
                close_window(disp, window)
            try:
                start.process.wait(timeout=2)
            except subprocess.TimeoutExpired:
                EXIT_ANSWERS.get(start.name, answer_exit_question)(disp, start.process, main)
                try:
                    start.process.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    pass
        code = start.process.poll()
        if code is None:
            fault("%s did not end within %d s of being closed" % (start.name, CLOSE_LIMIT))
        elif code != 0:
            fault("%s ended with %d when closed" % (start.name, code))
        else:
            print("%s: window %d x %d painted after %.1f s (picture %s), closed with 0 after %.1f s"
                  % (start.name, main[2], main[3], shown, picture, time.monotonic() - begun - shown),
                  flush=True)
    finally:
        start.end()


def embedded_icon(disp, pid):
    """A viewable window of the process inside another one's (the tray host's)."""
    root = disp.screen().root
    for window, _, _, _ in shown_windows(disp, pid):
        try:
            if window.query_tree().parent.id != root.id:
                return window
        except Exception:
            continue
    return None


def check_tray(disp, program):
    host = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = Start(program)
    begun = time.monotonic()
    try:
        icon = start.wait_for("tray icon in the tray host", lambda: embedded_icon(disp, start.process.pid),
                              START_LIMIT)
        if icon is None:
            return
        shown = time.monotonic() - begun
        start.process.terminate()
        try:
            code = start.process.wait(timeout=CLOSE_LIMIT)
        except subprocess.TimeoutExpired:
            fault("%s did not end within %d s of TERM" % (start.name, CLOSE_LIMIT))
            return
        if code not in (0, -15):
            fault("%s ended with %d on TERM" % (start.name, code))
        else:
            print("%s: tray icon after %.1f s, ended on TERM" % (start.name, shown), flush=True)
    finally:
        start.end()
        host.terminate()
        try:
            host.wait(timeout=10)
        except subprocess.TimeoutExpired:
            host.kill()
            host.wait()


def main():
    if len(sys.argv) != 3:
        sys.exit(print(__doc__))
    bin_dir, pictures = sys.argv[1:]
    os.makedirs(pictures, exist_ok=True)
    disp = xdisplay.Display()
    # SX_START_ONLY: a comma-separated choice of them (a run by hand).
    only = os.environ.get("SX_START_ONLY")
    for program, title, least in WINDOWS:
        if only and program not in only.split(","):
            continue
        check_window(disp, os.path.join(bin_dir, program), title, least, pictures)
    if not only or "Healthwisp" in only.split(","):
        check_tray(disp, os.path.join(bin_dir, "Healthwisp"))
    if FAULTS:
        print("%d fault(s) in the installed programs' starts" % len(FAULTS), flush=True)
        sys.exit(1)


if __name__ == "__main__":
    main()

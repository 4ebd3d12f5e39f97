#!/usr/bin/env python3
"""Healthwisp along its road on a real X server (run by with_xvfb.sh), with
trayer as the tray host, in a mount namespace of the road's own whose "/"
lies on a loop device the road makes (an ext4 image's file system stacked
on "/": the programs keep the real root, /proc/self/mountinfo names the loop
device) and whose /sys/block lists that device only: fresh settings (ShowWarning true, WarningValue 30,
ShutDownValue 100), the stand-in smartctl of notifier_smartctl.sh first on
PATH answering every disk with a real output of tests/fixtures/smart, and a
program folder whose "Spindlewarde" and "Salvorix" are stand-ins recording
their arguments. The notifierdriver plugin logs what the program shows and
acts where the user would.

Three legs:
- tray first, a healthy ATA disk at 31 C: the icon window sits in trayer's
  panel (xwininfo -root -tree) and the screen there is the icon's blue; the
  temperature warning shows "Disk: VZR-HDD-1000 "; a right click on the icon
  (XTEST) opens the menu, "Exit" ends the program with 0 and the store holds
  ShowTrayIcon false and FirstTimeLaunch true;
- a worn NVMe disk (70 % used, health 30): the health warning shows and its
  "Clone Disk" reaches the stand-in as the one argument
  "CloneDisk####QEMUNVMeCtrl"; then the same right click and Exit;
- the notifier before trayer: it runs and warns without a tray, and its icon
  docks into the panel once trayer starts.
In the first leg the loop device is the boot disk the notifier reads, and
every smartctl run it makes leaves a sleeping disk asleep ("-n standby").
No start prints a Qt message of tests/support/qt_fault_messages.txt.

Usage: notifier_road.py PROGRAM PLUGIN_DIR
Exits 77 (skipped) without root, trayer, python3-xlib, losetup, mkfs.ext4 or
unshare."""
import sys  # noqa: E402
if __name__ == "__main__" and {"-h", "--help"} & set(sys.argv[1:]):
    sys.exit(print(__doc__))
import atexit
import configparser
from collections import Counter
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    from Xlib import X, display as xdisplay
    from Xlib.ext import xtest
except ImportError:
    print("SKIP: python3-xlib is not installed")
    sys.exit(77)

import main_program as common
from qt_faults import fault_lines

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures"))
from seeded_bytes import volume_uuid  # noqa: E402
FIXTURES = os.path.join(HERE, "..", "fixtures", "smart")
BLUE = (33, 140, 254)
common.DEADLINE = time.monotonic() + 540


def skip(reason):
    print("SKIP: " + reason, flush=True)
    sys.exit(77)


def write_report(folder, text, rc=0):
    with open(os.path.join(folder, "any.txt"), "wb") as f:
        f.write(text)
    with open(os.path.join(folder, "any.rc"), "w") as f:
        f.write(str(rc))


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def recorder(path):
    with open(path, "w") as f:
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.argv.part\"\n"
                "mv \"$0.argv.part\" \"$0.argv\"\n")
    os.chmod(path, 0o755)


class Leg:
    def __init__(self, name, program, plugins, report, clone):
        self.name = name
        self.home = tempfile.mkdtemp(prefix="sx-notifier-road-")
        atexit.register(shutil.rmtree, self.home, True)
        runtime = os.path.join(self.home, "run")
        os.mkdir(runtime, 0o700)
        self.config = os.path.join(self.home, "config")
        key = os.path.join(self.config, "Salvorix", "Zaro Roravuzo")
        os.makedirs(key)
        self.store = os.path.join(key, "Spindlewarde for Windows.ini")
        with open(self.store, "w") as f:
            f.write("[General]\nShowWarning=true\nWarningValue=30\nShutDownValue=100\n")
        self.folder = os.path.join(self.home, "suite")
        os.mkdir(self.folder)
        self.program = os.path.join(self.folder, "Healthwisp")
        shutil.copy2(program, self.program)
        for sibling in ("Spindlewarde", "Salvorix"):
            recorder(os.path.join(self.folder, sibling))
        bin_dir = os.path.join(self.home, "bin")
        os.mkdir(bin_dir)
        os.symlink(os.path.join(HERE, "notifier_smartctl.sh"), os.path.join(bin_dir, "smartctl"))
        reports = os.path.join(self.home, "reports")
        os.mkdir(reports)
        write_report(reports, report)
        self.log = os.path.join(self.home, "driver.log")
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.config,
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"), XDG_RUNTIME_DIR=runtime,
                        PATH=bin_dir + ":" + os.environ.get("PATH", ""), SX_NOTIFIER_REPORTS=reports,
                        QT_QPA_PLATFORM="xcb", QT_PLUGIN_PATH=plugins, QT_QPA_GENERIC_PLUGINS="notifierdriver",
                        SX_NOTIFIER_LOG=self.log, SX_NOTIFIER_EXIT="1", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        if clone:
            self.env["SX_NOTIFIER_CLONE"] = "1"
        # No session bus: the icon goes the XEmbed way into trayer.
        for name_ in ("DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP"):
            self.env.pop(name_, None)

    def driver_lines(self):
        try:
            with open(self.log, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_line(self, line, process):
        common.wait_for('driver line "%s"' % line, lambda: line in self.driver_lines(), process,
                        lambda: "; logged: %s" % self.driver_lines())
        print("%s: %s" % (self.name, line), flush=True)

    def smartctl_calls(self):
        try:
            with open(os.path.join(self.env["SX_NOTIFIER_REPORTS"], "calls.log"), encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def store_value(self, name):
        parser = configparser.ConfigParser()
        parser.optionxform = str
        parser.read(self.store)
        return parser.get("General", name, fallback=None)


def start_trayer(home):
    path = os.path.join(home, "trayer.log")
    out = open(path, "wb")
    return subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                             "--height", "32", "--transparent", "false"], stdout=out, stderr=subprocess.STDOUT)


def panel_of(disp, trayer):
    for window in common.windows(disp):
        try:
            if common.pid_of(disp, window) == trayer.pid and window.get_wm_name() == "panel":
                return window
        except Exception:
            continue
    return None


def icon_in(disp, panel, pid):
    """The notifier's window below trayer's panel, with its place on the screen
    (one notifier runs at a time: `pid` is that one's)."""
    stack = [panel]
    while stack:
        window = stack.pop()
        try:
            children = window.query_tree().children
        except Exception:
            continue
        for child in children:
            try:
                # Qt's icon window is named by the program's class; it
                # carries no _NET_WM_PID.
                wm_class = child.get_wm_class() or ()
                if "Healthwisp" in wm_class and child.get_attributes().map_state == X.IsViewable:
                    geometry = child.get_geometry()
                    origin = child.translate_coords(disp.screen().root, 0, 0)
                    return child, -origin.x, -origin.y, geometry.width, geometry.height
            except Exception:
                continue
            stack.append(child)
    return None


def icon_is_blue(disp, icon):
    _, x, y, width, height = icon
    image = disp.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xffffffff)
    data = image.data
    colours = Counter((data[i + 2], data[i + 1], data[i]) for i in range(0, len(data) - 3, 4))
    # The tray fits the picture into its slot with the panel's grey around
    # it: the blue is the commonest colour there.
    return colours.most_common(1)[0][0] == BLUE, colours[BLUE]


def xwininfo_lines(icon_window):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    wanted = "0x%x" % icon_window.id
    lines = tree.splitlines()
    for i, line in enumerate(lines):
        if wanted in line:
            # The icon's line and its parents' lines above it, by indent.
            chain = [line]
            indent = len(line) - len(line.lstrip())
            for above in reversed(lines[:i]):
                depth = len(above) - len(above.lstrip())
                if depth < indent and above.strip().startswith("0x"):
                    chain.insert(0, above)
                    indent = depth
            return chain
    return []


def right_click(disp, icon):
    _, x, y, width, height = icon
    xtest.fake_input(disp, X.MotionNotify, x=x + width // 2, y=y + height // 2)
    xtest.fake_input(disp, X.ButtonPress, 3)
    xtest.fake_input(disp, X.ButtonRelease, 3)
    disp.sync()


def check_docked(disp, leg, trayer, notifier):
    panel = common.wait_for("trayer's panel", lambda: panel_of(disp, trayer), trayer)
    icon = common.wait_for("icon in trayer's panel", lambda: icon_in(disp, panel, notifier.pid), notifier)
    chain = xwininfo_lines(icon[0])
    if not chain or "panel" not in "".join(chain):
        common.fail("xwininfo -root -tree does not show the icon inside trayer's panel: %s" % chain)
    print("%s: xwininfo: %s" % (leg.name, " / ".join(l.strip() for l in chain)), flush=True)
    blue, count = common.wait_for("the icon's blue on the screen",
                                  lambda: icon_is_blue(disp, icon) if icon_is_blue(disp, icon)[0] else None, notifier)
    print("%s: icon %d x %d at %d,%d, %d pixels of its blue" % (leg.name, icon[3], icon[4], icon[1], icon[2], count),
          flush=True)
    return icon


def exit_through_menu(disp, leg, notifier, icon):
    right_click(disp, icon)
    common.wait_for("the tray menu", lambda: any(l.startswith("menu ") for l in leg.driver_lines()), notifier,
                    lambda: "; logged: %s" % leg.driver_lines())
    menu = next(l for l in leg.driver_lines() if l.startswith("menu "))
    print("%s: %s" % (leg.name, menu), flush=True)
    if not menu.endswith("Go to Spindlewarde | Exit"):
        common.fail("the tray menu ends otherwise: " + menu)
    leg.wait_line("chose Exit", notifier)
    common.wait_exit(notifier, "the notifier after Exit")
    if leg.store_value("ShowTrayIcon") != "false" or leg.store_value("FirstTimeLaunch") != "true":
        common.fail("after Exit the store holds ShowTrayIcon=%s FirstTimeLaunch=%s"
                    % (leg.store_value("ShowTrayIcon"), leg.store_value("FirstTimeLaunch")))
    print("%s: Exit ended the notifier with 0; ShowTrayIcon false, FirstTimeLaunch true" % leg.name, flush=True)


def make_root_disk(work):
    """A loop device over a small ext4 image of the road's own."""
    image = os.path.join(work, "root.img")
    with open(image, "wb") as f:
        f.truncate(16 << 20)
    # A label and identifiers of its own (its path in the road's own folder
    # among the words): no other disk of the machine is taken for it.
    subprocess.run(["mkfs.ext4", "-q", "-F", "-L", "sxnotifyroot", "-U", volume_uuid("notifier root", image),
                    "-E", "hash_seed=" + volume_uuid("notifier root hash", image), image], check=True)
    return subprocess.run(["losetup", "--show", "-f", image], check=True, capture_output=True,
                          text=True).stdout.strip()


def enter_root_disk(device, work):
    """Inside the road's mount namespace: the loop device's file system on "/"
    and a /sys/block with that device only."""
    subprocess.run(["mount", device, "/"], check=True)
    mounts = open("/proc/self/mountinfo", encoding="utf-8").read().splitlines()
    major_minor = open("/sys/block/%s/dev" % os.path.basename(device)).read().strip()
    if not any(f.split()[2] == major_minor and f.split()[4] == "/" for f in mounts):
        common.fail('the mount table shows no "/" on %s' % device)
    block = os.path.join(work, "block")
    os.mkdir(block)
    name = os.path.basename(device)
    os.symlink(os.path.realpath("/sys/block/" + name), os.path.join(block, name))
    subprocess.run(["mount", "--bind", block, "/sys/block"], check=True)
    if os.listdir("/sys/block") != [name]:
        common.fail("/sys/block lists %s" % os.listdir("/sys/block"))
    print('"/" on %s (%s), the only disk of /sys/block' % (device, major_minor), flush=True)


def no_boot_disk(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    return "notifier: boot disk \n" in text or text.rstrip().endswith("notifier: boot disk")


def main():
    program, plugins = sys.argv[1], sys.argv[2]
    if len(sys.argv) == 6 and sys.argv[3] == "--inside":
        device = sys.argv[4]
        enter_root_disk(device, sys.argv[5])
        legs(program, plugins, device)
        return
    if not shutil.which("trayer"):
        skip("trayer is not installed")
    if os.geteuid() != 0:
        skip("needs root for a loop device and a mount namespace")
    for tool in ("losetup", "mkfs.ext4", "unshare", "mount"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
        skip("unshare --mount is not allowed here")
    if not os.path.exists(os.path.join(plugins, "generic", "libnotifierdriver.so")):
        common.fail("no driver plugin in %s/generic" % plugins)
    work = tempfile.mkdtemp(prefix="sx-notifier-road-disk-")
    device = make_root_disk(work)
    try:
        status = subprocess.run(["unshare", "--mount", "--propagation", "private", sys.executable,
                                 os.path.abspath(__file__), program, plugins, "--inside", device, work]).returncode
    finally:
        subprocess.run(["losetup", "-d", device])
        shutil.rmtree(work, True)
    sys.exit(status)


def legs(program, plugins, device):
    disp = xdisplay.Display()

    # Leg 1: tray first, a healthy ATA disk.
    leg = Leg("healthy ATA", program, plugins, fixture("ata_hdd_a.txt"), clone=False)
    trayer = start_trayer(leg.home)
    common.wait_for("trayer's panel", lambda: panel_of(disp, trayer), trayer)
    notifier = common.start(leg.program, leg.env, "healthy")
    icon = None
    try:
        common.wait_for("the notifier's first poll", lambda: leg.driver_lines() or no_boot_disk(common.OUTPUTS[-1]),
                        notifier)
        if no_boot_disk(common.OUTPUTS[-1]):
            common.fail('"/" lies on %s, yet the notifier found no boot disk' % device)
        leg.wait_line("shown SmartWarning Disk: VZR-HDD-1000 ", notifier)
        calls = leg.smartctl_calls()
        if not any(call.endswith(" " + device) for call in calls):
            common.fail("smartctl was never asked for %s: %s" % (device, calls))
        woken = [call for call in calls if not call.startswith("-n standby -a ")]
        if woken:
            common.fail("smartctl runs without -n standby: %s" % woken)
        print("%s: %d smartctl runs for %s, each with -n standby" % (leg.name, len(calls), device), flush=True)
        icon = check_docked(disp, leg, trayer, notifier)
        if any(l.startswith("shown HealthWarning") for l in leg.driver_lines()):
            common.fail("a healthy disk got the health warning")
        exit_through_menu(disp, leg, notifier, icon)
    finally:
        trayer.kill()
        trayer.wait()

    # Leg 2: a worn NVMe disk; Clone Disk.
    worn = fixture("nvme_a.txt").replace(b"Percentage Used:                    0%",
                                         b"Percentage Used:                    70%")
    leg = Leg("worn NVMe", program, plugins, worn, clone=True)
    trayer = start_trayer(leg.home)
    common.wait_for("trayer's panel", lambda: panel_of(disp, trayer), trayer)
    notifier = common.start(leg.program, leg.env, "worn")
    try:
        leg.wait_line("shown HealthWarning Disk: QEMU NVMe Ctrl ", notifier)
        leg.wait_line("pressed Clone Disk", notifier)
        argv = os.path.join(leg.folder, "Spindlewarde.argv")
        common.wait_for("the drive monitor's start", lambda: os.path.exists(argv), notifier)
        with open(argv, "rb") as f:
            arguments = f.read().split(b"\0")[:-1]
        if arguments != [b"CloneDisk####QEMUNVMeCtrl"]:
            common.fail("Spindlewarde got %r" % arguments)
        print("worn NVMe: Spindlewarde got the one argument CloneDisk####QEMUNVMeCtrl", flush=True)
        icon = check_docked(disp, leg, trayer, notifier)
        exit_through_menu(disp, leg, notifier, icon)
    finally:
        trayer.kill()
        trayer.wait()

    # Leg 3: the notifier before trayer.
    leg = Leg("before the tray", program, plugins, fixture("ata_hdd_a.txt"), clone=False)
    notifier = common.start(leg.program, leg.env, "before")
    leg.wait_line("shown SmartWarning Disk: VZR-HDD-1000 ", notifier)
    with open(common.OUTPUTS[-1], encoding="utf-8", errors="replace") as f:
        if "no system tray yet" not in f.read():
            common.fail("the notifier did not say that there is no tray")
    trayer = start_trayer(leg.home)
    try:
        icon = check_docked(disp, leg, trayer, notifier)
        exit_through_menu(disp, leg, notifier, icon)
    finally:
        trayer.kill()
        trayer.wait()

    faults = []
    for path in common.OUTPUTS:
        with open(path, encoding="utf-8", errors="replace") as f:
            faults += fault_lines(f.read())
    if faults:
        common.fail("Qt printed:\n  " + "\n  ".join(faults))
    common.show_outputs()


if __name__ == "__main__":
    main()

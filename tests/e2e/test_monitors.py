"""The error box on a desktop of two monitors.

The error box opens centred on the work area of the monitor of the window
that was active (the one that holds most of it), and its owner, the taskbar
entry's window, stays where it is. Wine shows two
monitors when it runs without its virtual desktop on an X server whose two
screens are joined by Xinerama, and reads the monitors from Xinerama rather
than from RandR (its X11 driver's "UseXRandR" set to "N"). So the class runs
Xephyr with two 1024x768 screens side by side, nested in the run's display,
on the first free display of the run's range (QD_DISPLAYS, as the session's
own display), and a copy of the run's prefix set that way, with a wineserver
of its own.
Its cleanups stop the nested server and that wineserver and remove the copy,
passed or failed. No taskbar there: windows are found and pressed through
the probe, not by real clicks.
"""

import os
import subprocess
import time
import unittest

from harness import START_TIMEOUT, OwnPrefix, Probe, ProgramTest, ctest, end_process
from test_program import BOX_CLASS, INSTALLER_CAPTION, MAIN_CAPTION

SCREEN = (1024, 768)
BOX_TIMEOUT = 10.0
SWITCH_TIMEOUT = 20.0  # the first installer window of a fresh prefix can be slow
ERROR_BOX_CLASS = "#32770"
ENTRY_CLASS = "QuorlDezadurApp"  # the taskbar entry's window, the error box's owner


def display_range():
    """The X displays a server of the run may take (QD_DISPLAYS, "FIRST-LAST",
    default 100-199, as scripts/xvfb.sh reads it)."""
    text = os.environ.get("QD_DISPLAYS") or "100-199"
    first, _, last = text.partition("-")
    if not (first.isdigit() and last.isdigit() and int(first) <= int(last)):
        raise RuntimeError("QD_DISPLAYS is a range of X displays such as 100-199, not %r" % text)
    return range(int(first), int(last) + 1)


class NestedServer:
    """Xephyr with two screens joined by Xinerama, on the first free display
    of the run's range."""

    def __init__(self):
        self.process = None
        self.display = None

    def start(self):
        for number in display_range():
            if self.start_on(number):
                self.display = ":%d" % number
                return
        raise RuntimeError("Xephyr did not start on any display of QD_DISPLAYS, nested in %s"
                           % os.environ.get("DISPLAY"))

    def start_on(self, number):
        """Starts Xephyr on :number; False when it gives up (the display is
        taken)."""
        read, write = os.pipe()
        try:
            args = ["Xephyr", ":%d" % number, "-displayfd", str(write), "+xinerama",
                    "-nolisten", "tcp", "-screen", "%dx%d" % SCREEN, "-screen", "%dx%d" % SCREEN]
            self.process = subprocess.Popen(args, pass_fds=(write,), stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
        finally:
            os.close(write)
        with os.fdopen(read) as ready:
            said = ready.readline().strip()  # empty if the server gave up
        if said == str(number):
            return True
        end_process(self.process, 10)
        self.process = None
        return False

    def stop(self):
        end_process(self.process, 10)


class TwoMonitorPrefix(OwnPrefix):
    """A copy of the run's prefix without the virtual desktop, reading the
    monitors from Xinerama, with its wineserver running."""

    def run(self, *args, check=True):
        subprocess.run(list(args), env=self.env(), check=check, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=90)

    def start(self, template, probe_exe):
        self.copy(template, "qd-wine-monitors-")
        # No virtual desktop (a prefix without the setting has none already).
        self.run("wine", "reg", "delete", r"HKCU\Software\Wine\Explorer", "/v", "Desktop", "/f",
                 check=False)
        self.run("wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "UseXRandR",
                 "/d", "N", "/f")
        self.run("wineserver", "-w")
        if not self.start_desktop(probe_exe):
            raise RuntimeError("the desktop of the two-monitor prefix did not come up")


def inside(rect, area):
    x, y, w, h = rect
    ax, ay, aw, ah = area
    return ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah


class TwoMonitors(ProgramTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        probe_exe = os.environ.get("QD_PROBE")
        if not probe_exe or not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
            raise RuntimeError("QD_PROBE, WINEPREFIX or DISPLAY is not set: run the "
                               "end-to-end tests through ctest from scripts/test.sh")
        for name in ("DISPLAY", "WINEPREFIX"):
            cls.addClassCleanup(os.environ.__setitem__, name, os.environ[name])
        server = NestedServer()
        cls.addClassCleanup(server.stop)
        server.start()
        # The prefix is prepared off screen, then everything runs on the nested
        # server: Program, Probe and winepath take both from the environment.
        prefix = TwoMonitorPrefix()
        cls.addClassCleanup(prefix.stop)
        os.environ["DISPLAY"] = server.display
        prefix.start(os.environ["WINEPREFIX"], probe_exe)
        os.environ["WINEPREFIX"] = prefix.path
        cls.monitors = Probe(probe_exe).run("monitors")[1]

    def wait_gone(self, *filters):
        self.wait_until(lambda: not self.windows(*filters), 5, "%r did not go" % (filters,))

    @ctest("error_box_on_active_monitor")
    def test_the_error_box_opens_on_the_monitor_of_the_active_window(self):
        first = [0, 0, SCREEN[0], SCREEN[1]]
        second = [SCREEN[0], 0, SCREEN[0], SCREEN[1]]
        self.assertEqual([m["rect"] for m in self.monitors], [first, second],
                         "Wine does not show the two monitors side by side")
        self.launch(self.copy_dist())
        main = self.wait_window("--caption", MAIN_CAPTION, "--visible", timeout=START_TIMEOUT)
        self.probe.click(main["hwnd"], "Install Mod")
        box = self.wait_window("--class", BOX_CLASS, "--visible", timeout=BOX_TIMEOUT)
        self.probe.click(box["hwnd"], "OK")
        installer = self.wait_window("--caption", INSTALLER_CAPTION, "--visible",
                                     timeout=SWITCH_TIMEOUT)
        entry = self.wait_window("--class", ENTRY_CLASS)
        width = installer["rect"][2]
        works = [m["work"] for m in self.monitors]

        # The stored target lies in a folder that this prefix lacks: Install
        # ends in the error box.
        cases = (
            ("on the second monitor", SCREEN[0] + 100, 40, 1),
            ("on the first monitor", 100, 40, 0),
            ("straddling both, mostly on the second", SCREEN[0] - width // 3, 60, 1),
            ("straddling both, mostly on the first", SCREEN[0] - 2 * width // 3, 60, 0),
        )
        for name, x, y, index in cases:
            with self.subTest(name):
                work = works[index]
                self.probe.run("move", installer["hwnd"], str(x), str(y))
                self.wait_until(
                    lambda: self.windows("--caption", INSTALLER_CAPTION,
                                         "--visible")[0]["rect"][:2] == [x, y],
                    5, "the installer window did not move %s" % name)
                self.probe.click(installer["hwnd"], "Install")
                box = self.wait_window("--class", BOX_CLASS, "--visible", timeout=BOX_TIMEOUT)
                self.probe.click(box["hwnd"], "OK")
                error = self.wait_window("--class", ERROR_BOX_CLASS, "--visible",
                                         timeout=BOX_TIMEOUT)
                owner = self.windows("--class", ENTRY_CLASS)[0]
                self.probe.click(error["hwnd"], "OK")
                self.wait_gone("--class", ERROR_BOX_CLASS, "--visible")
                self.assertTrue(inside(error["rect"], work),
                                "the error box at %r is not inside the work area %r of the "
                                "monitor of the active window, %s" % (error["rect"], work, name))
                ex, ey, ew, eh = error["rect"]
                wx, wy, ww, wh = work
                self.assertLessEqual(abs((2 * ex + ew) - (2 * wx + ww)), 2,
                                     "the error box at %r is not centred across the work area "
                                     "%r, %s" % (error["rect"], work, name))
                self.assertLessEqual(abs((2 * ey + eh) - (2 * wy + wh)), 2,
                                     "the error box at %r is not centred down the work area "
                                     "%r, %s" % (error["rect"], work, name))
                self.assertEqual(owner["rect"], entry["rect"],
                                 "the owner window moved while the error box was open")
                # The error box has given the installer window back its keyboard.
                self.wait_until(
                    lambda: self.windows("--caption", INSTALLER_CAPTION,
                                         "--visible")[0]["active"],
                    5, "the installer window is not active again")


if __name__ == "__main__":
    unittest.main()

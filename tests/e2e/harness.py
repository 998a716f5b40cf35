"""Drives the real program under Wine on an X display, as a person would.

The program runs from a copy of the dist folder in a temporary folder. Its
windows are read with qd_probe (a Win32 console program of ours that runs
under the same wineserver), the screen with ImageMagick's import, and input
is real X input from xdotool. Everything a test starts is stopped by its
cleanups, whether the test passed or not.

Environment: DISPLAY and WINEPREFIX (the display and the prefix whose
wineserver the program shares with the probe), QD_DIST_DIR, QD_PROBE, and
optionally QD_NOLAYOUT_EXE and QD_E2E_ARTIFACTS (a folder for the last
screenshot and the program's output of each test).
"""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
START_TIMEOUT = 20.0  # seconds from `wine prog.exe` to its first window


def wine_env(extra=None):
    """The environment of a Wine process: the run's, with WINE_ENV and then
    `extra` (a dict) over it."""
    env = dict(os.environ)
    env.update(WINE_ENV)
    env.update(extra or {})
    return env


def ctest(name):
    """The name CTest runs a test under, e2e.<name> (list_tests.py): on a
    test method, that method alone; on a test class, the whole class in one
    run (a class that prepares something costly once for all its methods).
    A test without one runs under a name made from its module, class and
    method."""
    def mark(test):
        test.ctest_name = name
        return test
    return mark


class Screenshot:
    """The whole X screen, as RGB triples."""

    def __init__(self, ppm):
        # P6 header: magic, width, height, maxval, each followed by blanks.
        fields, at = [], 0
        while len(fields) < 4:
            while ppm[at:at + 1].isspace():
                at += 1
            if ppm[at:at + 1] == b"#":
                at = ppm.index(b"\n", at)
                continue
            end = at
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[at:end])
            at = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit binary PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[at + 1:]

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.data[at:at + 3])

    def colours(self, x, y, w, h):
        """The set of colours in a rectangle."""
        return {self.pixel(x + i, y + j) for j in range(h) for i in range(w)}


class Desktop:
    """The X display and the Wine desktop on it."""

    def __init__(self):
        self.display = os.environ["DISPLAY"]

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True, timeout=10,
                       stdin=subprocess.DEVNULL)

    def move(self, x, y):
        # Not `mousemove --sync`: it waits forever when the pointer is there
        # already.
        self.xdotool("mousemove", str(x), str(y))
        deadline = time.monotonic() + 5
        while self.pointer() != (x, y):
            if time.monotonic() >= deadline:
                raise AssertionError("the pointer did not reach %d,%d" % (x, y))
            time.sleep(0.02)

    def pointer(self):
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"],
                             check=True, capture_output=True, timeout=10,
                             stdin=subprocess.DEVNULL).stdout.decode()
        place = dict(line.split("=", 1) for line in out.split())
        return int(place["X"]), int(place["Y"])

    def click(self, x, y):
        self.move(x, y)
        self.xdotool("click", "1")

    def drag(self, x0, y0, x1, y1):
        """Presses the left button at x0,y0, moves to x1,y1 and lets go."""
        self.move(x0, y0)
        self.xdotool("mousedown", "1")
        try:
            self.move((x0 + x1) // 2, (y0 + y1) // 2)
            self.move(x1, y1)
            time.sleep(0.1)
        finally:
            self.xdotool("mouseup", "1")

    def key(self, *keys):
        self.xdotool("key", *keys)

    # The X buttons of a mouse wheel, as X servers give them: 4 and 5 the
    # wheel turned away from and towards the user, 6 and 7 the horizontal
    # wheel tilted left and right.
    WHEEL_UP, WHEEL_DOWN, WHEEL_LEFT, WHEEL_RIGHT = 4, 5, 6, 7

    def wheel(self, x, y, button, shift=False):
        """One notch of the wheel (a WHEEL_* button) with the pointer at x,y,
        Shift held down while it turns if asked."""
        self.move(x, y)
        if shift:
            self.xdotool("keydown", "shift", "click", str(button), "keyup", "shift")
        else:
            self.xdotool("click", str(button))

    def park_mouse(self):
        """Moves the pointer onto a corner of the desktop, off every window."""
        self.move(1015, 5)

    def screenshot(self):
        out = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                             check=True,
                             capture_output=True, timeout=20,
                             stdin=subprocess.DEVNULL).stdout
        return Screenshot(out)


class Probe:
    def __init__(self, exe):
        self.exe = exe

    def run(self, *args, timeout=30, codes=(0, 1)):
        proc = subprocess.run(["wine", self.exe, *args], env=wine_env(),
                              stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout)
        if proc.returncode not in codes:
            raise RuntimeError("qd_probe %s failed (%d): %s" % (
                " ".join(args), proc.returncode,
                proc.stderr.decode(errors="replace")))
        lines = proc.stdout.decode("utf-8").splitlines()
        return proc.returncode, [json.loads(line) for line in lines if line.strip()]

    def windows(self, *filters):
        # A listing ends with 0 whatever it finds. Another code is the probe
        # not started (Wine's loader, once in a long while on a busy machine):
        # tried once more, then raised, never taken for no windows.
        try:
            return self.run("list", *filters, codes=(0,))[1]
        except RuntimeError:
            return self.run("list", *filters, codes=(0,))[1]

    def wait(self, *filters, timeout=5.0):
        """The first top-level window that matches, or None after timeout."""
        code, found = self.run("wait", *filters, str(int(timeout * 1000)),
                               timeout=timeout + 30)
        return found[0] if code == 0 and found else None

    def click(self, hwnd, text):
        code, _ = self.run("click", hwnd, text)
        if code != 0:
            raise AssertionError("no child %r in window %s" % (text, hwnd))

    def taskbar(self):
        """The shell's taskbar buttons, visible or not, with the window each
        stands for (its caption and the image of its process)."""
        return self.run("taskbar")[1]

    def hit(self, hwnd, part):
        """A screen point [x, y] on a part of a window's frame (MIN, MAX,
        CLOSE, CAPTION), as the window answers WM_NCHITTEST."""
        code, found = self.run("hit", hwnd, part)
        if code != 0 or not found:
            raise AssertionError("window %s has no %s part" % (hwnd, part))
        return found[0]["x"], found[0]["y"]

    def show_async(self, hwnd, command):
        """ShowWindowAsync(hwnd, SW_<command>) from another process."""
        code, _ = self.run("showasync", hwnd, command)
        if code != 0:
            raise AssertionError("no window %s" % hwnd)


def windows_path(path):
    out = subprocess.run(["wine", "winepath.exe", "-w", path], env=wine_env(),
                         stdin=subprocess.DEVNULL, capture_output=True,
                         check=True, timeout=30).stdout
    return out.decode().strip()


def end_process(process, seconds):
    """Ends a process this test started, if it still runs: asked first, then,
    after `seconds`, killed; waited for either way."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class OwnPrefix:
    """A Wine prefix of a test's own, copied from a prepared one (a fresh
    prefix takes 10-20 s to boot, a copy about a second), with its wineserver
    and a first process that keeps its desktop alive. stop() ends both and
    removes the prefix, whatever happened before."""

    SERVER_LINGER = 10  # seconds its wineserver outlives its last process

    def __init__(self):
        self.path = None
        self.server = False
        self.keepalive = None

    def env(self):
        env = wine_env()
        env["WINEPREFIX"] = self.path
        return env

    def copy(self, template, name):
        """A copy of the prepared prefix `template` in a new folder named
        after `name`."""
        self.path = tempfile.mkdtemp(prefix=name)
        self.server = True  # from here on a wineserver of the prefix may run
        subprocess.run(["cp", "-a", os.path.join(template, "."), self.path], check=True,
                       stdin=subprocess.DEVNULL, timeout=120)

    def start_desktop(self, probe_exe):
        """As scripts/session.sh does: a server that outlives short gaps, and a
        first Wine process with its std streams on /dev/null (the services it
        starts inherit them), which also keeps the desktop alive; True once
        the desktop is up."""
        env = self.env()
        subprocess.run(["wineserver", "-p%d" % self.SERVER_LINGER], env=env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        self.keepalive = subprocess.Popen(["wine", probe_exe, "keepalive"], env=env,
                                          stdin=subprocess.DEVNULL,
                                          stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        up = subprocess.run(["wine", probe_exe, "wait", "--caption", "qd-keepalive", "60000"],
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, timeout=90)
        return up.returncode == 0

    def stop(self):
        end_process(self.keepalive, 5)
        if self.server:
            env = self.env()
            for args in (["wineserver", "-k"], ["wineserver", "-w"]):
                subprocess.run(args, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=60)
        if self.path:
            shutil.rmtree(self.path, ignore_errors=True)


class Program:
    """One run of an executable under Wine, from a folder of its own. With a
    show command, the probe starts it as a launcher that asks for that
    command does (STARTUPINFO.wShowWindow) and stands for it: its exit code
    is the program's."""

    def __init__(self, folder, exe_name, env=None, probe=None, show=None):
        self.folder = folder
        self.exe = os.path.join(folder, exe_name)
        self.win_exe = windows_path(self.exe)
        self.log_path = os.path.join(folder, "wine-output.log")
        self.env = env
        self.probe, self.show = probe, show
        self.process = None

    def start(self):
        command = ["wine", self.exe]
        if self.show:
            command = ["wine", self.probe.exe, "start", self.show, self.win_exe]
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                command, cwd=self.folder, env=wine_env(self.env),
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)

    def output(self):
        with open(self.log_path, "rb") as log:
            return log.read().decode(errors="replace")

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout):
        """The exit code, or None if the program still runs after timeout."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        """Ends the program if it still runs, and reaps it."""
        if self.process is None or self.process.poll() is not None:
            return
        if self.show:
            # The probe waits for the program, which ending the probe would
            # leave running: the program goes first, by its pid.
            for line in self.output().splitlines():
                if line.startswith('{"pid":'):
                    self.probe.run("kill", str(json.loads(line)["pid"]))
                    break
            if self.wait_exit(5) is not None:
                return
        self.process.terminate()
        if self.wait_exit(5) is None:
            self.process.kill()
            self.process.wait()


class ProgramTest(unittest.TestCase):
    """A test that runs the program (or a variant of it) from a temporary copy."""

    # The program's folder: the temporary folder itself, or a folder of this
    # name in it (its Windows name is the same text: Wine maps the UTF-8 names
    # of Linux to Unicode).
    program_folder_name = None

    def setUp(self):
        for name in ("DISPLAY", "WINEPREFIX", "QD_DIST_DIR", "QD_PROBE"):
            if not os.environ.get(name):
                self.fail("%s is not set: run the end-to-end tests through ctest "
                          "from scripts/test.sh, which provides the display and "
                          "the Wine prefix" % name)
        self.dist = os.environ["QD_DIST_DIR"]
        self.probe = Probe(os.environ["QD_PROBE"])
        self.desktop = Desktop()
        self.folder = tempfile.mkdtemp(prefix="qd-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        if self.program_folder_name:
            self.folder = os.path.join(self.folder, self.program_folder_name)
            os.mkdir(self.folder)
        self.program = None

    def require(self, path, what):
        """Fails, naming what is missing, unless path is a file."""
        if not path:
            self.fail("%s is not in the build (no path to it was configured)" % what)
        if not os.path.isfile(path):
            self.fail("%s is missing: %s is not in the build" % (path, what))

    def copy_dist(self, exe_name="QuorlDezadur.exe"):
        """Copies the dist folder, naming the executable exe_name."""
        source = os.path.join(self.dist, "QuorlDezadur.exe")
        self.require(source, "the program QuorlDezadur.exe")
        self.require(os.path.join(self.dist, "quorldata", "a_antipoison.uti"),
                     "the modification file quorldata/a_antipoison.uti")
        shutil.copytree(os.path.join(self.dist, "quorldata"),
                        os.path.join(self.folder, "quorldata"))
        shutil.copy2(source, os.path.join(self.folder, exe_name))
        return exe_name

    def launch(self, exe_name, env=None, show=None):
        """Starts the executable exe_name of the test's folder, with `env`
        (a dict) added to its environment; with a show command
        (SHOWMINNOACTIVE, say), as a launcher that asks for it."""
        self.program = Program(self.folder, exe_name, env, self.probe, show)
        self.desktop.park_mouse()
        self.addCleanup(self.program.stop)
        self.program.start()
        self.addCleanup(self.save_artifacts)  # runs before the stop
        return self.program

    def start_other_program(self, caption, rect):
        """Another program's window: a visible, active, captioned window of a
        probe process at rect [x, y, w, h], until the test ends. Returns a
        function that tells how often that window has become active."""
        x, y, w, h = rect
        log_path = os.path.join(self.folder, "other-%s.log" % caption)
        with open(log_path, "wb") as log:
            other = subprocess.Popen(
                ["wine", self.probe.exe, "other", caption, str(x), str(y), str(w), str(h)],
                env=wine_env(), stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.DEVNULL)

        self.addCleanup(end_process, other, 5)
        if self.probe.wait("--caption", caption, "--visible", timeout=START_TIMEOUT) is None:
            self.fail("the other program's window %r did not show" % caption)

        def activations():
            with open(log_path, "rb") as log:
                return log.read().count(b"activated")
        return activations

    def entries(self):
        """The program's taskbar entries as a person sees them: the visible
        buttons that stand for a window of the program."""
        exe = self.program.win_exe.lower()
        return [e for e in self.probe.taskbar()
                if e["visible"] and e["exe"].lower() == exe]

    def save_artifacts(self):
        folder = os.environ.get("QD_E2E_ARTIFACTS")
        if not folder:
            return
        os.makedirs(folder, exist_ok=True)
        base = os.path.join(folder, self.id().split(".", 1)[-1])
        subprocess.run(["import", "-window", "root", base + ".png"],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        if os.path.exists(self.program.log_path):
            shutil.copy2(self.program.log_path, base + ".log")

    # Windows of the program under test.

    def windows(self, *filters):
        return self.probe.windows("--exe", self.program.win_exe, *filters)

    def error_texts(self):
        """The texts in the program's visible system boxes (its error box)."""
        return [c["text"] for w in self.windows("--class", "#32770", "--visible")
                for c in w["children"] if c["text"]]

    def wait_window(self, *filters, timeout=5.0):
        """The first window of the program that matches; fails after timeout."""
        found = self.probe.wait("--exe", self.program.win_exe, *filters,
                                timeout=timeout)
        if found is None:
            state = ("still running" if self.program.running() else
                     "ended with exit code %s" % self.program.process.returncode)
            self.fail("no window %s within %.0f s; the program %s; its windows: %s;"
                      " its output:\n%s" % (" ".join(filters), timeout, state,
                                            [(w["class"], w["text"], w["visible"])
                                             for w in self.windows()],
                                            self.program.output()))
        return found

    def wait_for(self, condition, timeout):
        """Polls condition() until it returns a true value, which it returns;
        None after timeout."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value or time.monotonic() >= deadline:
                return value or None
            time.sleep(0.1)

    def wait_until(self, condition, timeout, message):
        """Polls condition() until it returns a true value, which it returns;
        fails after timeout with message (a text, or a function giving one)."""
        value = self.wait_for(condition, timeout)
        if not value:
            self.fail(message() if callable(message) else message)
        return value

    def settled_screenshot(self, rect, timeout=5.0):
        """A screenshot taken once the rectangle [x, y, w, h] stops changing."""
        x, y, w, h = rect
        previous = None
        deadline = time.monotonic() + timeout
        while True:
            shot = self.desktop.screenshot()
            region = [shot.data[3 * ((y + j) * shot.width + x):
                                3 * ((y + j) * shot.width + x + w)] for j in range(h)]
            if region == previous or time.monotonic() >= deadline:
                return shot
            previous = region
            time.sleep(0.3)


def child(window, text, cls=None):
    """The child window with that text (and class), or None."""
    for c in window["children"]:
        if c["text"] == text and (cls is None or c["class"].lower() == cls.lower()):
            return c
    return None


def client_pos(window, ctl):
    """A child's [x, y, w, h] relative to the client area of the window."""
    cx, cy = window["client"][:2]
    x, y, w, h = ctl["rect"]
    return [x - cx, y - cy, w, h]

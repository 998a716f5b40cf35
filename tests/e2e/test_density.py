"""End-to-end tests of both windows at other screen densities, on Windows 10's
thicker window frame, on another button-face colour, and of the mouse wheel.

The density is a setting of the Wine prefix (LogPixels), and each prefix has
a wineserver of its own. So every class here but Density96 and Manifest
prepares a prefix once (a copy of the run's, set by scripts/prefix.sh to its
density and colours, with the class's own registry values on top), starts
its wineserver and a keep-alive process,
runs the program and qd_probe in it on the run's X display, and in its class
cleanup stops that wineserver and removes the prefix, passed or failed.
Density96 and Manifest run in the run's own prefix. CTest runs each class as
one test (tests/e2e/CMakeLists.txt), from this folder:
`python3 -m unittest test_density.Density120`.

The layouts store pixels for a font 13 pixels high at 96 dpi. At another
density the form asks for its font at -11 * dpi / 96; where that font then
measures m pixels high, every control's position and size and the main
window's client size are scaled by m / 13 (rounded as MulDiv rounds), while
the picture keeps its natural size and the installer window its stored outer
size. The tests take m from the program's own text boxes and check it
against the same font measured by the probe under that prefix; every
expected rectangle below is computed from the stored one with it.

The installer window's outer size was laid out on the classic thin frame at
96 dpi, Wine's default: its client area is what that size gives there, 695 x
662, at every density and on every frame (Windows 10's padded border and
taller caption, a larger caption, a wider border: the Frame10, LargeCaption
and WideBorder classes), with the scroll bars beside it where the scaled
controls do not fit; the outer size follows the frame the window really has.

Each window opens at its stored place where it fits in the work area (the
screen less the taskbar); where it would reach past it, as at 144 dpi, with
the enlarged frame (Enlarged96) or over a taller taskbar (TallTaskbar), it
moves up and left just enough to lie inside.
"""

import os
import subprocess
import time
import unittest

from harness import (START_TIMEOUT, Desktop, OwnPrefix, Probe, ProgramTest, child, client_pos,
                     ctest, windows_path)

HERE = os.path.dirname(os.path.abspath(__file__))
PREFIX_SCRIPT = os.path.join(HERE, "..", "..", "scripts", "prefix.sh")

MAIN_CAPTION = "Quorl Dezadur"
INSTALLER_CAPTION = "Ok, the installer... "
BOX_CLASS = "QuorlDezadurBox"
PWNED = "Hahah, you are Pwned, this is NOT quorl patcher))))"
BOX_TIMEOUT = 10.0  # from a click to its box; the first box of a fresh prefix can be slow
TARGET = r"C:\Program Files\LucasArts\SWKotOR2\Override\a_antipoison.uti"
SOURCE_FIELD = r"\quorldata\a_antipoison.uti"

FONT_FACE, FONT_HEIGHT, TEXT_HEIGHT = "MS Sans Serif", -11, 13
CLASSIC_FACE = (212, 208, 200)  # the picture's flat grey; the prefixes' default button face
GREY, WHITE = (128, 128, 128), (255, 255, 255)
ES_MULTILINE = 0x4


def is_memo(c):
    return c["class"].lower() == "edit" and int(c["style"], 16) & ES_MULTILINE


def with_text(text, cls):
    return lambda c: c["text"] == text and c["class"].lower() == cls.lower()


# Stored layouts: [left, top, width, height] in client pixels.
MAIN_PLACE = (192, 107)
MAIN_CLIENT = (662, 464)
MAIN_CONTROLS = [
    ("Memo1", is_memo, (0, 0, 649, 377)),
    ("Button1", with_text("Exit", "Button"), (0, 408, 105, 25)),
    ("Button2", with_text("Install Mod", "Button"), (440, 408, 105, 25)),
]
PICTURE = (0, 392, 649, 57)  # Image1, not a window of its own
# The buttons the picture draws, in picture coordinates, and the real ones
# that lie over them at 96 dpi.
PICTURED_BUTTONS = [("Exit", (2, 16, 103, 25)), ("Install Mod", (440, 16, 103, 25))]

INSTALLER_RECT = [188, 49, 703, 689]  # outer place and size
INSTALLER_CLIENT = [695, 662]  # what that size leaves on the classic frame at 96 dpi

# Windows 10's window metrics as it sets them by default (twips, -15 a
# pixel at 96 dpi): a padded border of 4 pixels and a caption of 22, beside
# the border, scroll bars, captions and menus it shares with the classic
# scheme or that draw no frame of a window without a menu.
WINDOWS10_METRICS = {r"Control Panel\Desktop\WindowMetrics": {
    "BorderWidth": "-15", "PaddedBorderWidth": "-60",
    "CaptionHeight": "-330", "CaptionWidth": "-330",
    "SmCaptionHeight": "-330", "SmCaptionWidth": "-330",
    "ScrollHeight": "-255", "ScrollWidth": "-255",
    "MenuHeight": "-285", "MenuWidth": "-285"}}


# Frames thicker than Windows 10's in the other direction: a caption of 30
# pixels at 96 dpi, and a border of 10 with a padded border of 8; and the
# three together.
METRICS_KEY = r"Control Panel\Desktop\WindowMetrics"
LARGE_CAPTION = {METRICS_KEY: {"CaptionHeight": "-450"}}
WIDE_BORDER = {METRICS_KEY: {"BorderWidth": "-150", "PaddedBorderWidth": "-120"}}
ENLARGED = {METRICS_KEY: {**LARGE_CAPTION[METRICS_KEY], **WIDE_BORDER[METRICS_KEY]}}


def classic_frame(dpi):
    """The classic sizeable frame with a caption at a density: the border
    (a 3-pixel fixed frame and a 1-pixel sizing border, scaled) and the top
    (the border, an 18-pixel caption, scaled, and its 1-pixel line)."""
    side = 3 + muldiv(1, dpi, 96)
    return side, side + muldiv(18, dpi, 96) + 1
INSTALLER_CONTROLS = [
    ("Memo1", is_memo, (8, 0, 473, 633)),
    ("Edit1", with_text(TARGET, "Edit"), (8, 632, 329, 21)),
    ("Button1", with_text("Install", "Button"), (336, 632, 73, 25)),
    ("Edit2", with_text(SOURCE_FIELD, "Edit"), (504, 328, 41, 21)),
    ("ProgressBar1", lambda c: c["class"] == "msctls_progress32", (504, 520, 169, 25)),
]
INSTALLER_FINDERS = {name: predicate for name, predicate, _ in INSTALLER_CONTROLS}


def muldiv(value, num, den):
    """Windows' MulDiv: value * num / den, halves rounded away from zero."""
    q = (2 * abs(value) * num + den) // (2 * den)
    return q if value >= 0 else -q


def scaled(rect, m):
    return [muldiv(v, m, TEXT_HEIGHT) for v in rect]


def visible_point(window, ctl):
    """The screen point at the middle of the part of a child that shows in
    its window's client area."""
    x, y, w, h = ctl["rect"]
    cx, cy, cw, ch = window["client"]
    left, top = max(x, cx), max(y, cy)
    right, bottom = min(x + w, cx + cw), min(y + h, cy + ch)
    if right - left < 4 or bottom - top < 4:
        raise AssertionError("%r shows no part in the client area %s: %s" % (
            ctl["text"][:20], window["client"], ctl["rect"]))
    return (left + right) // 2, (top + bottom) // 2


def control(window, predicate, name):
    found = [c for c in window["children"] if predicate(c)]
    if len(found) != 1:
        raise AssertionError("%d children match %s in %r: %s" % (
            len(found), name, window["text"],
            [(c["class"], c["text"][:30]) for c in window["children"]]))
    return found[0]


def subtract(rect, cover):
    """The strips of rect [x, y, w, h] that cover leaves free, largest first."""
    x, y, w, h = rect
    cx, cy, cw, ch = cover
    x2, y2, cx2, cy2 = x + w, y + h, cx + cw, cy + ch
    if cx >= x2 or cx2 <= x or cy >= y2 or cy2 <= y:
        return [list(rect)]
    top, bottom = max(y, cy), min(y2, cy2)
    strips = [[x, y, w, cy - y], [x, cy2, w, y2 - cy2],
              [x, top, cx - x, bottom - top], [cx2, top, x2 - cx2, bottom - top]]
    return sorted((s for s in strips if s[2] > 0 and s[3] > 0),
                  key=lambda s: -s[2] * s[3])


class WinePrefix(OwnPrefix):
    """A prefix of a test class's own at a density and button-face colour,
    with its wineserver and its desktop running."""

    def __init__(self, dpi, button_face=None, registry=None):
        super().__init__()
        self.dpi = dpi
        self.button_face = button_face
        self.registry = registry or {}

    def env(self):
        env = super().env()
        env.pop("QD_BUTTONFACE", None)
        return env

    def start(self, probe_exe, template):
        """Copies the prepared prefix `template` and sets its density and
        colour."""
        self.copy(template, "qd-wine-dpi%d-" % self.dpi)
        env = self.env()
        env.pop("DISPLAY", None)  # set-up shows nothing
        if self.button_face:
            env["QD_BUTTONFACE"] = " ".join(map(str, self.button_face))
        log_path = os.path.join(self.path, "prefix-setup.log")
        with open(log_path, "wb") as log:
            done = subprocess.run(["bash", PREFIX_SCRIPT, str(self.dpi)], env=env,
                                  stdin=subprocess.DEVNULL, stdout=log,
                                  stderr=subprocess.STDOUT, timeout=180)
        if done.returncode != 0:
            with open(log_path, "rb") as log:
                raise RuntimeError("prefix.sh %d failed: %s" % (
                    self.dpi, log.read().decode(errors="replace")))
        if self.registry:
            self.import_registry(env)
        if not self.start_desktop(probe_exe):
            raise RuntimeError("the desktop of the %d-dpi prefix did not come up" % self.dpi)

    def import_registry(self, env):
        """The class's own values, under HKEY_CURRENT_USER, as strings."""
        lines = ["REGEDIT4", ""]
        for key, values in self.registry.items():
            lines.append("[HKEY_CURRENT_USER\\%s]" % key)
            lines += ['"%s"="%s"' % (name, value) for name, value in values.items()]
            lines.append("")
        path = os.path.join(self.path, "class-values.reg")
        with open(path, "w") as f:
            f.write("\n".join(lines))
        for args in (["wine", "reg", "import", path], ["wineserver", "-w"]):
            subprocess.run(args, env=env, check=True, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


class PrefixTest(ProgramTest):
    """Runs in a prefix of its own when dpi is set, else in the run's prefix."""

    dpi = None
    button_face = None
    registry = None  # {key under HKEY_CURRENT_USER: {name: string value}}
    frame = None  # the frame metrics the registry sets, if it sets any
    taskbar = None  # rows of a taskbar made taller than the desktop's own

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.face = tuple(cls.button_face or CLASSIC_FACE)
        probe_exe = os.environ.get("QD_PROBE")
        if not probe_exe or not os.environ.get("WINEPREFIX"):
            raise RuntimeError("QD_PROBE or WINEPREFIX is not set: run the end-to-end "
                               "tests through ctest from scripts/test.sh")
        if cls.dpi is not None:
            saved = os.environ["WINEPREFIX"]
            prefix = WinePrefix(cls.dpi, cls.button_face, cls.registry)
            cls.addClassCleanup(os.environ.__setitem__, "WINEPREFIX", saved)
            cls.addClassCleanup(prefix.stop)
            prefix.start(probe_exe, saved)
            # Program, Probe and winepath take the prefix from the environment.
            os.environ["WINEPREFIX"] = prefix.path
        probe = Probe(probe_exe)
        if cls.taskbar:
            cls.raise_taskbar(probe, cls.taskbar)
        cls.work = [m for m in probe.run("monitors")[1] if m["primary"]][0]["work"]
        cls.screen_dpi = probe.run("text", "x")[1][0]["dpi"]
        height = muldiv(FONT_HEIGHT, cls.screen_dpi, 96)
        cls.font = probe.run("text", "x", FONT_FACE, str(height))[1][0]

    @staticmethod
    def raise_taskbar(probe, rows):
        """The shell's taskbar, at the bottom of the screen, made `rows` high:
        the system takes it out of the work area of every program started
        after."""
        bars = probe.run("list", "--class", "Shell_TrayWnd", "--visible")[1]
        if len(bars) != 1:
            raise RuntimeError("no one taskbar on the desktop: %s" % bars)
        x, y, w, h = bars[0]["rect"]
        bottom = y + h
        probe.run("move", bars[0]["hwnd"], str(x), str(bottom - rows), str(w), str(rows))
        deadline = time.monotonic() + 5
        while True:
            work = [m for m in probe.run("monitors")[1] if m["primary"]][0]["work"]
            if work[1] + work[3] == bottom - rows:
                return
            if time.monotonic() > deadline:
                raise RuntimeError("the work area %s did not follow a taskbar %d high"
                                   % (work, rows))
            time.sleep(0.2)

    def start(self):
        self.launch(self.copy_dist())
        return self.wait_window("--caption", MAIN_CAPTION, "--visible", timeout=START_TIMEOUT)

    def text_height(self, window):
        """The font height the window's text box lays its lines out with."""
        memo = control(window, is_memo, "the text box")
        self.assertIn("lineheight", memo, "the probe could not read the line height")
        return memo["lineheight"]

    def screen_size(self):
        shot = self.desktop.screenshot()
        return shot.width, shot.height

    def on_screen(self, window):
        """The window, dragged by its caption to the screen's top-left corner
        if it reaches past the screen (as it does at 144 dpi)."""
        sw, sh = self.screen_size()
        x, y, w, h = window["rect"]
        if x >= 0 and y >= 0 and x + w <= sw and y + h <= sh:
            return window
        self.assertLessEqual((w, h), (sw, sh), "%r is larger than the screen" % window["text"])
        gx, gy = x + w // 2, y + (window["client"][1] - y) // 2
        self.desktop.drag(gx, gy, gx - x, gy - y)
        moved = self.wait_until(
            lambda: [v for v in self.windows("--caption", window["text"], "--visible")
                     if v["rect"][:2] == [0, 0]],
            5, "%r did not move to 0,0 when dragged by its caption" % window["text"])
        return moved[0]

    def installer_control(self, name):
        window = self.wait_window("--caption", INSTALLER_CAPTION, "--visible")
        return control(window, INSTALLER_FINDERS[name], name)

    def click_centre(self, ctl):
        x, y, w, h = ctl["rect"]
        self.desktop.click(x + w // 2, y + h // 2)

    def assert_colour(self, shot, origin, region, colour, what):
        ox, oy = origin
        x, y, w, h = region
        self.assertGreater(w * h, 0, "%s is empty" % what)
        self.assertEqual(shot.colours(ox + x, oy + y, w, h), {colour}, what)

    def assert_pixels(self, got, expected, what):
        wrong = [(i, g, e) for i, (g, e) in enumerate(zip(got, expected)) if g != e]
        self.assertEqual(len(got), len(expected), what)
        if wrong:
            self.fail("%s: %s" % (what, ", ".join("%d is %s, not %s" % w for w in wrong[:6])))

    def show_installer(self):
        main = self.on_screen(self.start())
        self.click_centre(control(main, with_text("Install Mod", "Button"), "Install Mod"))
        self.wait_window("--class", BOX_CLASS, "--visible", timeout=BOX_TIMEOUT)
        self.desktop.key("Return")
        return self.wait_window("--caption", INSTALLER_CAPTION, "--visible")


class FrameChecks:
    """The size and place of both windows at the class's density and frame."""

    def assert_placed(self, window, stored):
        """At its stored place where the window fits in the work area; where
        it would reach past it, moved up or left just enough to lie inside,
        or, larger than the work area, at its edge; never smaller."""
        x, y, w, h = window["rect"]
        wx, wy, ww, wh = self.work
        for what, at, size, start, length, place in [
                ("left", x, w, wx, ww, stored[0]), ("top", y, h, wy, wh, stored[1])]:
            if place + size <= start + length:
                self.assertEqual(at, place, "%r: the stored %s, where it fits in the work "
                                 "area %s" % (window["text"], what, self.work))
            elif size <= length:
                self.assertEqual(at + size, start + length, "%r (%s) moved just inside the "
                                 "work area %s" % (window["text"], window["rect"], self.work))
            else:
                self.assertEqual(at, start, "%r (%s) larger than the work area %s" % (
                    window["text"], window["rect"], self.work))

    def assert_in_work_area(self, rect, what):
        x, y, w, h = rect
        wx, wy, ww, wh = self.work
        self.assertTrue(wx <= x and wy <= y and x + w <= wx + ww and y + h <= wy + wh,
                        "%s %s inside the work area %s" % (what, rect, self.work))

    def test_main_window_layout(self):
        main = self.start()
        if self.dpi is not None:
            self.assertEqual(self.screen_dpi, self.dpi, "the prefix's LogPixels")
        m = self.text_height(main)
        self.assertEqual(m, self.font["tmheight"],
                         "the text box's font measures as %s at %d dpi, asked as %d" % (
                             FONT_FACE, self.screen_dpi, self.font["lfheight"]))
        if self.screen_dpi == 96:
            self.assertEqual(m, TEXT_HEIGHT)
        else:
            self.assertGreater(m, TEXT_HEIGHT, "the font did not grow with the density")
        self.assert_placed(main, MAIN_PLACE)
        self.assertEqual(main["client"][2:], scaled(MAIN_CLIENT, m), "client size")
        for name, predicate, rect in MAIN_CONTROLS:
            with self.subTest(name):
                ctl = control(main, predicate, name)
                self.assertEqual(client_pos(main, ctl), scaled(rect, m))


    def test_installer_window(self):
        installer = self.show_installer()
        x, y, w, h = installer["rect"]
        cx, cy, cw, ch = installer["client"]
        # The client area the stored size gives on the classic frame at 96
        # dpi, whatever the frame and the density; the frame as thick on the
        # right and at the bottom as on the left, beside the bars (as thick
        # as each other).
        self.assertEqual([cw, ch], INSTALLER_CLIENT, "the client area, bars aside")
        side, top = cx - x, cy - y
        vbar, hbar = x + w - (cx + cw) - side, y + h - (cy + ch) - side
        self.assertEqual([vbar > 0, hbar > 0], [installer["vscroll"], installer["hscroll"]],
                         "room for the bars shown: %d at the right, %d at the bottom beside "
                         "a frame of %d" % (vbar, hbar, side))
        self.assertGreaterEqual(min(vbar, hbar), 0, "the frame is thinner at the right or bottom")
        if installer["vscroll"] and installer["hscroll"]:
            self.assertEqual(vbar, hbar, "the two bars' thickness")
        if self.frame is None and self.screen_dpi == 96:
            # The classic frame the layout was made on: the window exactly as stored.
            self.assertEqual(installer["rect"], INSTALLER_RECT, "the stored outer size")
        elif self.frame is not None:
            self.assertGreater(top, classic_frame(self.screen_dpi)[1],
                               "the class's frame is thicker than the classic one")
        self.assert_placed(installer, INSTALLER_RECT[:2])
        m = self.text_height(installer)
        self.assertEqual(m, self.font["tmheight"])
        controls = {}
        for name, predicate, rect in INSTALLER_CONTROLS:
            with self.subTest(name):
                controls[name] = control(installer, predicate, name)
                self.assertEqual(controls[name]["pos"], scaled(rect, m))

        # Scroll bars where the scaled controls no longer fit.
        cw, ch = installer["client"][2:]
        shown = [scaled(rect, m) for name, _, rect in INSTALLER_CONTROLS if name != "Edit2"]
        bottom = max(y + h for _, y, _, h in shown)
        right = max(x + w for x, _, w, _ in shown)
        self.assertEqual(installer["vscroll"], bottom > ch,
                         "vertical bar; controls reach row %d of %d" % (bottom, ch))
        self.assertEqual(installer["hscroll"], right > cw,
                         "horizontal bar; controls reach column %d of %d" % (right, cw))

        # Real clicks on the bars bring the bottom and right controls into view:
        # first the bottom row, then the gauge at the right.
        if installer["vscroll"]:
            installer = self.scroll(installer, True, "Button1",
                                    lambda b: b["pos"][1] + b["pos"][3] == ch)
        self.assert_in_view(installer, "Edit1", "Button1")
        if installer["hscroll"]:
            installer = self.scroll(installer, False, "ProgressBar1",
                                    lambda p: p["pos"][0] + p["pos"][2] <= cw)
        self.assert_in_view(installer, "ProgressBar1", "Button1")
        self.assert_in_work_area(self.installer_control("Button1")["rect"], "Install")
        # And the button works there.
        self.click_centre(control(installer, with_text("Install", "Button"), "Install"))
        box = self.wait_window("--class", BOX_CLASS, "--visible", timeout=BOX_TIMEOUT)
        self.assertIsNotNone(child(box, "Copy a_antipoison.uti to %s?" % TARGET), box)
        self.desktop.key("Escape")

    def assert_in_view(self, window, *names):
        cw, ch = window["client"][2:]
        for name in names:
            x, y, w, h = control(window, INSTALLER_FINDERS[name], name)["pos"]
            self.assertTrue(x >= 0 and y >= 0 and x + w <= cw and y + h <= ch,
                            "%s at %s in a client area of %dx%d" % (name, [x, y, w, h], cw, ch))

    def scroll(self, window, vertical, name, arrived):
        """Clicks a scroll bar's track beside its far arrow, a page at a time,
        until the control `name` satisfies arrived(control)."""
        predicate = INSTALLER_FINDERS[name]
        x, y, w, h = window["rect"]
        cx, cy, cw, ch = window["client"]
        side = cx - x  # the frame's width, the same on every side
        if vertical:
            bar = x + w - (cx + cw) - side
            point = (cx + cw + bar // 2, cy + ch - bar - 3)
        else:
            bar = y + h - (cy + ch) - side
            point = (cx + cw - bar - 3, cy + ch + bar // 2)
        self.assertGreater(bar, 4, "no room for a scroll bar in %s / %s" % (
            window["rect"], window["client"]))

        def current():
            found = self.wait_window("--caption", window["text"], "--visible")
            return found, control(found, predicate, name)

        window, ctl = current()
        for _ in range(10):
            if arrived(ctl):
                return window
            before = ctl["pos"]
            self.desktop.click(*point)
            self.wait_until(lambda: current()[1]["pos"] != before, 2,
                            "a click on the %s scroll bar at %s did not move %s from %s" % (
                                "vertical" if vertical else "horizontal", point, name, before))
            window, ctl = current()
        self.fail("%s is still not in view after 10 pages: %s" % (name, ctl["pos"]))


class DensityChecks(FrameChecks):
    """What both windows must show at the class's density."""

    def test_main_window_picture(self):
        main = self.start()
        m = self.text_height(main)
        main = self.on_screen(main)
        shot = self.settled_screenshot(main["client"])
        cx, cy, cw, ch = main["client"]
        px, py, pw, ph = scaled(PICTURE, m)

        def row(y, width):  # picture coordinates
            return [shot.pixel(cx + px + x, cy + py + y) for x in range(width)]

        # At its natural size the sunken bar spans picture columns 2-542 and
        # rows 4-9 whatever the control's size; beyond column 542 the picture
        # is flat grey to the control's (scaled) right edge.
        flat = CLASSIC_FACE
        self.assert_pixels(row(6, pw), [GREY if x == 2 else WHITE if x == 542 else flat
                                        for x in range(pw)], "picture row 6, column")
        column = [shot.pixel(cx + px + 100, cy + py + y) for y in range(16)]
        self.assert_pixels(column, [GREY if y == 4 else WHITE if y == 9 else flat
                                    for y in range(16)], "picture column 100, row")
        self.assert_pixels(row(ph - 1, pw), [flat] * pw, "the picture's last row, column")

        # The real buttons are scaled, the pictured ones are not: only at
        # 96 dpi do the real ones hide them.
        for name, (bx, by, bw, bh) in PICTURED_BUTTONS:
            with self.subTest(name):
                real = client_pos(main, control(main, with_text(name, "Button"), name))
                free = subtract([px + bx, py + by, bw, bh], real)
                if m == TEXT_HEIGHT:
                    self.assertEqual(free, [], "the real button hides the pictured one")
                else:
                    self.assertTrue(free, "the real %r still covers the pictured one" % name)
                    x, y, w, h = free[0]
                    self.assertGreater(len(shot.colours(cx + x, cy + y, w, h)), 1,
                                       "the pictured %r shows beside the real one" % name)

        # The client area no control covers shows the window colour.
        mx, my, mw, mh = scaled(MAIN_CONTROLS[0][2], m)
        free_areas = [
            ("band between text box and picture", [0, my + mh, cw, py - my - mh]),
            ("strip right of both", [max(mx + mw, px + pw), 0, cw - max(mx + mw, px + pw), ch]),
            ("rows below the picture", [0, py + ph, cw, ch - py - ph]),
        ]
        for what, region in free_areas:
            with self.subTest(what):
                self.assert_colour(shot, (cx, cy), region, self.face, what)

    def test_information_box(self):
        main = self.on_screen(self.start())
        self.click_centre(control(main, with_text("Install Mod", "Button"), "Install Mod"))
        box = self.wait_window("--class", BOX_CLASS, "--visible", timeout=BOX_TIMEOUT)
        text = child(box, PWNED)
        ok = child(box, "OK", "Button")
        self.assertIsNotNone(text)
        self.assertIsNotNone(ok)
        # The same text in the system's message font, measured by the probe.
        measured = self.probe.run("text", PWNED)[1][0]
        ok_measured = self.probe.run("text", "OK")[1][0]
        sw, sh = self.screen_size()
        bx, by, bw, bh = box["rect"]
        self.assertTrue(bx >= 0 and by >= 0 and bx + bw <= sw and by + bh <= sh,
                        "the box %s lies on the screen" % box["rect"])
        tw, th = measured["extent"][2:]
        self.assertGreaterEqual(text["pos"][2], tw, "the text's control is as wide as the text")
        self.assertGreaterEqual(text["pos"][3], th, "the text's control is as high as the text")
        self.assertGreater(ok["pos"][2], ok_measured["extent"][2], "the OK button's width")
        self.assertGreater(ok["pos"][3], ok_measured["tmheight"], "the OK button's height")
        for ctl in (text, ok):
            x, y, w, h = ctl["pos"]
            self.assertTrue(x >= 0 and y >= 0 and x + w <= box["client"][2] and
                            y + h <= box["client"][3], "%r inside the box" % ctl["text"])

        # On the screen: the text's ink, drawn in that font and not clipped,
        # spans nearly its measured width.
        shot = self.settled_screenshot(box["client"])
        x, y, w, h = text["rect"]
        ink = [(i, j) for j in range(h) for i in range(w)
               if shot.pixel(x + i, y + j) != self.face]
        self.assertTrue(ink, "no text shows in the box")
        left = min(i for i, _ in ink)
        right = max(i for i, _ in ink)
        self.assertGreaterEqual(right - left + 1, tw * 9 // 10,
                                "ink %d pixels wide for a text measured %d wide in %s %d" % (
                                    right - left + 1, tw, measured["face"],
                                    measured["lfheight"]))

    def test_installer_wheel(self):
        """A notch of the wheel, and of the horizontal wheel, over the text
        box that has the focus moves the view where a bar shows in that
        direction, and nothing where none does."""
        installer = self.show_installer()
        memo = control(installer, INSTALLER_FINDERS["Memo1"], "Memo1")
        self.assertTrue(memo["focused"], "the text box has the focus when the window opens")
        px, py = visible_point(installer, memo)
        for button, bar, axis in [(Desktop.WHEEL_DOWN, "vscroll", 1),
                                  (Desktop.WHEEL_RIGHT, "hscroll", 0)]:
            with self.subTest(bar):
                before = self.installer_control("Button1")["pos"]
                self.desktop.wheel(px, py, button)
                if installer[bar]:
                    after = self.wait_until(
                        lambda: (lambda b: b if b["pos"] != before else None)(
                            self.installer_control("Button1")), 2,
                        "a notch of the wheel (button %d) did not move the view" % button)
                    self.assertLess(after["pos"][axis], before[axis], "the view moved on")
                else:
                    time.sleep(0.5)
                    self.assertEqual(self.installer_control("Button1")["pos"], before,
                                     "no bar shows, and the view moved")


@ctest("manifest_dpi_aware")
class Manifest(ProgramTest):
    def test_system_dpi_aware_without_common_controls_6(self):
        """The system reads the program's manifest as system DPI-aware (it
        scales itself; Windows must not stretch it as a bitmap), and the
        manifest pulls in no other assembly, so the classic controls stay.

        Read through an activation context, not from the running process:
        Wine 8 makes every process per-monitor aware before it reads the
        manifest (it does read dpiAware, but setting it then fails), and
        never stretches a window, so the process's own awareness says
        nothing about the manifest there."""
        exe = os.path.join(self.dist, "QuorlDezadur.exe")
        self.require(exe, "the program QuorlDezadur.exe")
        code, out = self.probe.run("manifest", windows_path(exe))
        self.assertEqual(code, 0, "the system could not read the manifest")
        self.assertEqual(out[0]["dpiAware"], "true")
        self.assertIsNone(out[0]["dpiAwareness"], "a newer setting would override dpiAware")
        self.assertEqual(out[0]["assemblies"], 1, "assemblies in the activation context")


@ctest("density_96")
class Density96(DensityChecks, PrefixTest):
    """The run's own prefix, at 96 dpi: nothing is scaled."""


@ctest("density_120")
class Density120(DensityChecks, PrefixTest):
    dpi = 120


@ctest("density_144")
class Density144(DensityChecks, PrefixTest):
    dpi = 144


@ctest("frame10_96")
class Frame10At96(DensityChecks, PrefixTest):
    """Windows 10's frame at 100 %: the installer window shows no scroll bar."""

    dpi = 96
    registry = frame = WINDOWS10_METRICS


@ctest("frame10_120")
class Frame10At120(DensityChecks, PrefixTest):
    dpi = 120
    registry = frame = WINDOWS10_METRICS


@ctest("frame10_144")
class Frame10At144(DensityChecks, PrefixTest):
    dpi = 144
    registry = frame = WINDOWS10_METRICS


@ctest("large_caption_96")
class LargeCaption96(FrameChecks, PrefixTest):
    dpi = 96
    registry = frame = LARGE_CAPTION


@ctest("large_caption_120")
class LargeCaption120(FrameChecks, PrefixTest):
    dpi = 120
    registry = frame = LARGE_CAPTION


@ctest("large_caption_144")
class LargeCaption144(FrameChecks, PrefixTest):
    dpi = 144
    registry = frame = LARGE_CAPTION


@ctest("wide_border_96")
class WideBorder96(FrameChecks, PrefixTest):
    dpi = 96
    registry = frame = WIDE_BORDER


@ctest("wide_border_120")
class WideBorder120(FrameChecks, PrefixTest):
    dpi = 120
    registry = frame = WIDE_BORDER


@ctest("wide_border_144")
class WideBorder144(FrameChecks, PrefixTest):
    dpi = 144
    registry = frame = WIDE_BORDER


@ctest("enlarged_frame_96")
class Enlarged96(FrameChecks, PrefixTest):
    """The larger caption and the wider border together: at its stored place
    the installer window would reach past the bottom of the screen."""

    dpi = 96
    registry = frame = ENLARGED


@ctest("tall_taskbar")
class TallTaskbar(FrameChecks, PrefixTest):
    """Windows 10's frame over its own taskbar, 40 rows high: at its stored
    place the installer window would reach under the taskbar."""

    dpi = 96
    registry = frame = WINDOWS10_METRICS
    taskbar = 40


@ctest("wheel_144")
class Wheel144(PrefixTest):
    """Real wheel input at 144 dpi, where the installer window shows both
    bars, with wheel settings other than the defaults (3 and 3)."""

    dpi = 144
    LINES, CHARS = 5, 4
    registry = {r"Control Panel\Desktop": {"WheelScrollLines": str(LINES),
                                           "WheelScrollChars": str(CHARS)}}
    LINE = 8  # pixels: the bars' arrow step, a line or a character of the view

    def test_the_wheel_scrolls_the_view_over_every_control_by_the_setting(self):
        installer = self.show_installer()
        self.assertTrue(installer["vscroll"] and installer["hscroll"], "both bars at 144 dpi")
        self.assertTrue(control(installer, INSTALLER_FINDERS["Memo1"], "Memo1")["focused"],
                        "the text box has the focus when the window opens")
        down, across = self.LINES * self.LINE, self.CHARS * self.LINE
        W = Desktop
        # (what, the control under the pointer, keys that move the focus
        # first, the wheel button, Shift, the view's move right and down)
        cases = [
            ("down over the text box, which has the focus", "Memo1", [], W.WHEEL_DOWN, False,
             0, down),
            ("up over the text box", "Memo1", [], W.WHEEL_UP, False, 0, -down),
            ("tilted right over the text box", "Memo1", [], W.WHEEL_RIGHT, False, across, 0),
            ("tilted left over the text box", "Memo1", [], W.WHEEL_LEFT, False, -across, 0),
            ("Shift and down over the text box", "Memo1", [], W.WHEEL_DOWN, True, across, 0),
            ("Shift and up over the text box", "Memo1", [], W.WHEEL_UP, True, -across, 0),
            # Tab twice: the focus on Install, scrolled into view at the bottom.
            ("up over Install, which has the focus", "Button1", ["Tab", "Tab"], W.WHEEL_UP,
             False, 0, -down),
            ("down over the text box, the focus on Install", "Memo1", [], W.WHEEL_DOWN, False,
             0, down),
            ("up over the target field", "Edit1", [], W.WHEEL_UP, False, 0, -down),
        ]
        for what, over, keys, button, shift, dx, dy in cases:
            with self.subTest(what):
                if keys:
                    self.desktop.key(*keys)
                    time.sleep(0.5)
                window = self.wait_window("--caption", INSTALLER_CAPTION, "--visible")
                if keys:
                    self.assertTrue(control(window, INSTALLER_FINDERS["Button1"],
                                            "Button1")["focused"], "Tab, Tab: Install's focus")
                before = control(window, INSTALLER_FINDERS["Button1"], "Button1")["pos"]
                target = control(window, INSTALLER_FINDERS[over], over)
                self.desktop.wheel(*visible_point(window, target), button, shift)
                after = self.wait_until(
                    lambda: (lambda b: b if b["pos"] != before else None)(
                        self.installer_control("Button1")), 2,
                    "the view did not move (Install stays at %s)" % before)["pos"]
                self.assertEqual([before[0] - after[0], before[1] - after[1]], [dx, dy],
                                 "how far the view moved right and down")


@ctest("button_face")
class ButtonFace(PrefixTest):
    """Another button-face colour: the picture keeps its own flat grey."""

    dpi = 96
    button_face = (192, 192, 192)

    def test_picture_shows_as_a_rectangle_of_its_own_colour(self):
        main = self.start()
        m = self.text_height(main)
        shot = self.settled_screenshot(main["client"])
        cx, cy, cw, ch = main["client"]
        grey = [(x, y) for y in range(ch) for x in range(cw)
                if shot.pixel(cx + x, cy + y) == CLASSIC_FACE]
        self.assertTrue(grey, "no pixel of the picture's grey in the window")
        xs, ys = [x for x, _ in grey], [y for _, y in grey]
        px, py, pw, ph = scaled(PICTURE, m)
        self.assertEqual([min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1],
                         [px, py, pw, ph], "where the picture's grey shows")
        mx, my, mw, mh = scaled(MAIN_CONTROLS[0][2], m)
        for what, region in [
                ("band between text box and picture", [0, my + mh, cw, py - my - mh]),
                ("strip right of both", [px + pw, 0, cw - px - pw, ch]),
                ("rows below the picture", [0, py + ph, cw, ch - py - ph])]:
            with self.subTest(what):
                self.assert_colour(shot, (cx, cy), region, self.face, what)

    def test_installer_window_colour(self):
        installer = self.show_installer()
        m = self.text_height(installer)
        memo = scaled(INSTALLER_CONTROLS[0][2], m)
        gauge = scaled(INSTALLER_CONTROLS[4][2], m)
        shot = self.settled_screenshot(installer["client"])
        # Between the text box and the gauge column nothing is drawn.
        region = [memo[0] + memo[2], 0, gauge[0] - memo[0] - memo[2], installer["client"][3]]
        self.assert_colour(shot, installer["client"][:2], region, self.face,
                           "the free column right of the text box")


if __name__ == "__main__":
    unittest.main()

"""End-to-end tests of QuorlDezadur.exe: start-up, the main window, its
"Install Mod" action and the ways the program ends.

Run one test as `python3 test_program.py MainWindow.test_place`; CTest runs
each as e2e.<name> (tests/e2e/CMakeLists.txt).
"""

import os
import re
import shutil
import unittest

from harness import START_TIMEOUT, ProgramTest, child, client_pos, ctest

MAIN_CAPTION = "Quorl Dezadur"
INSTALLER_CAPTION = "Ok, the installer... "
BOX_CLASS = "QuorlDezadurBox"
PWNED = "Hahah, you are Pwned, this is NOT quorl patcher))))"

BUTTON_FACE = tuple(int(v) for v in
                    os.environ.get("QD_BUTTONFACE", "212 208 200").split())
PICTURE_GREY = (212, 208, 200)
WINDOW_COLOUR = (255, 255, 255)  # the prefix's default COLOR_WINDOW
PICTURE_Y = 392                  # the picture's top in the client area
# The classic 3D shades the picture's buttons are drawn in (assets/gen/Draw.cpp),
# which the prefix gives the system too (scripts/prefix.sh).
HIGHLIGHT, LIGHT = (255, 255, 255), (212, 208, 200)
SHADOW, DARK_SHADOW = (128, 128, 128), (64, 64, 64)
# The pictured magnifier button, [x, y, w, h] in client coordinates.
MAGNIFIER = (410, PICTURE_Y + 16, 25, 25)

# Single pixels, in client coordinates of the main window.
PIXELS = [
    ("picture's top-left corner", (0, PICTURE_Y + 0), PICTURE_GREY),
    ("sunken bar, top edge", (100, PICTURE_Y + 4), (128, 128, 128)),
    ("sunken bar, inside", (100, PICTURE_Y + 6), PICTURE_GREY),
    ("sunken bar, bottom edge", (100, PICTURE_Y + 9), (255, 255, 255)),
    ("sunken bar, left edge", (2, PICTURE_Y + 6), (128, 128, 128)),
    ("sunken bar, right edge", (542, PICTURE_Y + 6), (255, 255, 255)),
    ("picture right of the pictured buttons", (600, PICTURE_Y + 30), PICTURE_GREY),
    ("strip right of the picture", (655, 420), BUTTON_FACE),
    ("band between text box and picture", (300, 384), BUTTON_FACE),
    ("rows below the picture", (300, 456), BUTTON_FACE),
    ("inside the text box, below the text", (600, 360), WINDOW_COLOUR),
]

# Rectangles [x, y, w, h] in client coordinates that must show a drawing.
DRAWN = [
    ("pictured magnifier button", MAGNIFIER),
    ("etched lettering between the buttons", (210, PICTURE_Y + 31, 90, 10)),
]


def raised_edges(w, h):
    """A raised button's two edges, as points in a w x h button: the outer
    one highlight top-left and dark shadow bottom-right, the inner one light
    and shadow."""
    return [
        ("outer top-left corner", (0, 0), HIGHLIGHT),
        ("outer top edge", (w // 2, 0), HIGHLIGHT),
        ("outer left edge", (0, h // 2), HIGHLIGHT),
        ("inner top-left corner", (1, 1), LIGHT),
        ("inner top edge", (w // 2, 1), LIGHT),
        ("inner left edge", (1, h // 2), LIGHT),
        ("inner bottom-right corner", (w - 2, h - 2), SHADOW),
        ("inner bottom edge", (w // 2, h - 2), SHADOW),
        ("inner right edge", (w - 2, h // 2), SHADOW),
        ("outer bottom-right corner", (w - 1, h - 1), DARK_SHADOW),
        ("outer bottom edge", (w // 2, h - 1), DARK_SHADOW),
        ("outer right edge", (w - 1, h // 2), DARK_SHADOW),
    ]


class Started(ProgramTest):
    """Runs the program from a copy of dist/ and waits for its main window."""

    exe_name = "QuorlDezadur.exe"
    program_env = None  # added to the program's environment

    def setUp(self):
        super().setUp()
        self.launch(self.copy_dist(self.exe_name), self.program_env)
        self.main = self.wait_window("--caption", MAIN_CAPTION, "--visible",
                                     timeout=START_TIMEOUT)

    def button(self, text):
        ctl = child(self.main, text, "Button")
        self.assertIsNotNone(ctl, "no button %r on the main window" % text)
        return ctl

    def click_button(self, text):
        """A real mouse click on the middle of a button of the main window."""
        x, y, w, h = self.button(text)["rect"]
        self.desktop.click(x + w // 2, y + h // 2)

    def visible_windows(self):
        return sorted((w["hwnd"], w["class"], w["text"], tuple(w["rect"]))
                      for w in self.windows("--visible"))


class MainWindow(Started):
    @ctest("main_window_place")
    def test_place(self):
        x, y, w, h = self.main["rect"]
        self.assertEqual((x, y), (192, 107), "outer top-left corner")
        self.assertEqual(self.main["client"][2:], [662, 464], "client size")
        self.assertFalse(self.main["thickframe"], "a fixed border does not resize")
        self.assertTrue(self.main["caption"])
        self.assertTrue(self.main["sysmenu"])
        self.assertTrue(self.main["minimizebox"])
        self.assertFalse(self.main["maximizebox"])

    @ctest("start_shows_only_main_window")
    def test_start_shows_only_main_window(self):
        # The installer window is built at start-up, but its system window
        # is made only when it is first shown.
        self.assertEqual(self.windows("--caption", INSTALLER_CAPTION), [],
                         "no installer window on the desktop before it is shown")
        captions = [w["text"] for w in self.windows("--visible") if w["rect"][2] > 0]
        self.assertEqual(captions, [MAIN_CAPTION], "visible windows with a size")
        def focused():
            main = self.wait_window("--caption", MAIN_CAPTION)
            return [c["class"].lower() for c in main["children"] if c["focused"]]
        self.wait_until(lambda: focused() == ["edit"], 5,
                        lambda: "focused children: %s, not the readme box" % focused())

    @ctest("main_window_buttons")
    def test_buttons(self):
        for text, pos in (("Exit", [0, 408, 105, 25]),
                          ("Install Mod", [440, 408, 105, 25])):
            with self.subTest(button=text):
                ctl = self.button(text)
                self.assertEqual(client_pos(self.main, ctl), pos)
                self.assertTrue(ctl["visible"])
                self.assertTrue(ctl["tabstop"])
                self.assertFalse(ctl["default"], "neither is the default button")

    @ctest("picture_pixels")
    def test_picture_pixels(self):
        cx, cy, cw, ch = self.main["client"]
        shot = self.settled_screenshot(self.main["client"])
        for name, (x, y), colour in PIXELS:
            with self.subTest(name, at=(x, y)):
                self.assertEqual(shot.pixel(cx + x, cy + y), colour)
        for name, (x, y, w, h) in DRAWN:
            with self.subTest(name):
                colours = shot.colours(cx + x, cy + y, w, h)
                self.assertGreater(len(colours), 1, "flat %s" % colours)

    @ctest("common_controls_with_installer")
    def test_common_controls_load_with_the_installer_window(self):
        """The system's common-controls library, which only the installer
        window's gauge needs, is not loaded at start-up: it comes in when the
        installer window is made, while the box that "Install Mod" opens is
        on screen."""
        def modules():
            code, out = self.probe.run("modules", self.main["hwnd"])
            self.assertEqual(code, 0, "the probe could not list the program's modules")
            return {m.lower() for m in out[0]["modules"]}
        self.wait_until(lambda: self.wait_window("--caption", MAIN_CAPTION)["active"], 5,
                        "the main window is not the active window")
        loaded = modules()
        self.assertIn("user32.dll", loaded, "the list is the program's: %s" % sorted(loaded))
        self.assertNotIn("comctl32.dll", loaded, "loaded with the main window alone")
        self.click_button("Install Mod")
        self.wait_window("--class", BOX_CLASS, "--visible")
        self.wait_until(lambda: "comctl32.dll" in modules(), 5,
                        "not loaded with the installer window while the box is open")
        self.desktop.key("Return")
        self.wait_window("--caption", INSTALLER_CAPTION, "--visible")

    @ctest("button_shades")
    def test_real_and_pictured_buttons_share_their_shades(self):
        """The real buttons and the pictured magnifier beside them show their
        edges in the same classic 3D shades."""
        cx, cy = self.main["client"][:2]
        shot = self.settled_screenshot(self.main["client"])
        buttons = [(text, client_pos(self.main, self.button(text))) for text in
                   ("Exit", "Install Mod")] + [("pictured magnifier", MAGNIFIER)]
        for name, (x, y, w, h) in buttons:
            for edge, (i, j), shade in raised_edges(w, h):
                with self.subTest(name, edge=edge, at=(x + i, y + j)):
                    self.assertEqual(shot.pixel(cx + x + i, cy + y + j), shade)

    @ctest("exit_button_does_nothing")
    def test_exit_button_does_nothing(self):
        before = self.visible_windows()
        self.click_button("Exit")
        self.assertIsNone(self.program.wait_exit(1.5), "the program ended")
        self.assertEqual(self.visible_windows(), before)
        main = self.wait_window("--caption", MAIN_CAPTION)
        self.assertTrue(main["visible"])
        self.assertTrue(main["enabled"])
        self.assertEqual(main["rect"], self.main["rect"])

    @ctest("install_mod_switches_windows")
    def test_install_mod_switches_windows(self):
        self.click_button("Install Mod")
        box = self.wait_window("--class", BOX_CLASS, "--visible")
        self.assertEqual(box["text"], "Quorldezadur", "the box's caption")
        self.assertIsNotNone(child(box, PWNED),
                             "box texts: %s" % [c["text"] for c in box["children"]])
        self.assertIsNotNone(child(box, "OK", "Button"))
        main = self.wait_window("--caption", MAIN_CAPTION)
        self.assertFalse(main["enabled"], "the box is modal to the program")
        self.assertTrue(main["visible"], "the main window hides only after the box")

        self.desktop.key("Return")
        installer = self.wait_window("--caption", INSTALLER_CAPTION, "--visible")
        self.assertTrue(installer["enabled"])
        self.assertEqual(len(self.windows("--caption", INSTALLER_CAPTION)), 1,
                         "the installer window exists once")
        self.assertEqual(self.windows("--class", BOX_CLASS, "--visible"), [])
        self.assertFalse(self.wait_window("--caption", MAIN_CAPTION)["visible"])
        self.assertTrue(self.program.running())

    @ctest("alt_f4_exits_0")
    def test_alt_f4_exits_0(self):
        self.wait_until(lambda: self.wait_window("--caption", MAIN_CAPTION)["active"],
                        5, "the main window is not the active window")
        self.desktop.key("alt+F4")
        self.assertEqual(self.program.wait_exit(10), 0)


class SetupName(Started):
    exe_name = "SETUP.EXE"

    @ctest("setup_exe_title")
    def test_title_comes_from_exe_name(self):
        self.click_button("Install Mod")
        box = self.wait_window("--class", BOX_CLASS, "--visible")
        self.assertEqual(box["text"], "Setup")


class StartupFailure(ProgramTest):
    @ctest("missing_layout_exits_1")
    def test_missing_layout_exits_1(self):
        source = os.environ.get("QD_NOLAYOUT_EXE", "")
        self.require(source, "the variant QuorlDezadur_nolayout.exe (a build "
                     "without the window layouts)")
        shutil.copy2(source, os.path.join(self.folder, "QuorlDezadur.exe"))
        self.launch("QuorlDezadur.exe")
        box = self.wait_window("--caption", "Application Error", "--visible",
                               timeout=START_TIMEOUT)
        texts = " ".join(c["text"] for c in box["children"])
        self.assertRegex(texts, re.compile(r"Resource \S+ not found"))
        self.assertEqual(self.windows("--caption", MAIN_CAPTION, "--visible"), [])
        self.probe.click(box["hwnd"], "OK")
        self.assertEqual(self.program.wait_exit(10), 1)


if __name__ == "__main__":
    unittest.main()

"""End-to-end tests of the installer window: reached through "Install Mod",
its gauge, and the Install action driven with real keys and clicks.

Run one test as `python3 test_installer.py Installer.test_gauge_fills`; CTest
runs each as e2e.<name> (tests/e2e/CMakeLists.txt).
"""

import os
import shutil
import time
import unittest

from harness import WINE_ENV, child, ctest, windows_path
from test_program import BOX_CLASS, INSTALLER_CAPTION, MAIN_CAPTION, Started

PROGRESS_CLASS = "msctls_progress32"  # the system's progress bar
BUTTON_FACE = tuple(int(v) for v in
                    os.environ.get("QD_BUTTONFACE", "212 208 200").split())


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class InstallerShown(Started):
    """The program with its installer window shown, as a person gets there."""

    def setUp(self):
        super().setUp()
        self.click_button("Install Mod")
        self.wait_window("--class", BOX_CLASS, "--visible")
        self.desktop.key("Return")
        self.shown_at = time.monotonic()
        self.installer = self.wait_window("--caption", INSTALLER_CAPTION, "--visible")
        self.wait_until(lambda: self.focused_class() == "edit", 5,
                        "the readme box does not have the focus")

    def refreshed(self):
        return self.wait_window("--caption", INSTALLER_CAPTION)

    def focused_class(self):
        focused = [c for c in self.refreshed()["children"] if c["focused"]]
        return focused[0]["class"].lower() if focused else None

    def control(self, cls, text=None):
        for c in self.refreshed()["children"]:
            if c["class"].lower() == cls.lower() and (text is None or c["text"] == text):
                return c
        self.fail("no %s %r on the installer window" % (cls, text))

    def target_field(self):
        """Edit1: the visible single-line edit (the readme is an Edit too,
        much taller; the hidden source field is not visible)."""
        for c in self.refreshed()["children"]:
            if c["class"].lower() == "edit" and c["visible"] and c["rect"][3] < 40:
                return c
        self.fail("no target field on the installer window")

    def boxes(self):
        return self.windows("--class", BOX_CLASS, "--visible")

    def type_target(self, path):
        """Tab from the readme into the target field, whose text is then
        selected, and type the path over it."""
        self.desktop.key("Tab")
        self.wait_until(lambda: self.target_field()["focused"], 5,
                        "Tab did not reach the field")
        # xdotool types a letter that the X keymap lacks by remapping a spare
        # key for it, and on a busy machine a key can arrive before its new
        # mapping does: such a letter is lost on the way, not in the field.
        # So a typing that did not arrive whole is typed again over the
        # field's text, selected once more by Tab away and back.
        for attempt in range(3):
            self.desktop.xdotool("type", "--delay", "20", path)
            if self.wait_for(lambda: self.target_field()["text"] == path, 5):
                return
            self.desktop.key("Tab")
            self.desktop.key("shift+Tab")
            self.wait_until(lambda: self.target_field()["focused"], 5,
                            "Shift+Tab did not bring the focus back to the field")
        self.fail("the field reads %r" % self.target_field()["text"])

    def install_to_typed_target(self, folder=None):
        """The Install action as a person takes it: a target in `folder` (the
        program's by default) typed into the field, Install clicked, OK on
        the box; the target must then be a byte-for-byte copy of
        quorldata\\a_antipoison.uti beside the program."""
        target_unix = os.path.join(folder or self.folder, "override", "a_antipoison.uti")
        os.makedirs(os.path.dirname(target_unix))
        target = windows_path(os.path.dirname(target_unix)) + "\\a_antipoison.uti"
        self.type_target(target)

        x, y, w, h = self.control("Button", "Install")["rect"]
        self.desktop.click(x + w // 2, y + h // 2)
        box = self.wait_window("--class", BOX_CLASS, "--visible")
        self.assertEqual(box["text"], "Quorldezadur")
        self.assertIsNotNone(child(box, "Copy a_antipoison.uti to %s?" % target),
                             "box texts: %s" % [c["text"] for c in box["children"]])
        self.assertFalse(os.path.exists(target_unix), "nothing is written before OK")
        self.desktop.key("Return")
        self.wait_until(lambda: os.path.exists(target_unix) and not self.boxes(), 10,
                        lambda: "no file at the target after OK; error box: %s" %
                        self.error_texts())
        source = read_bytes(os.path.join(self.folder, "quorldata", "a_antipoison.uti"))
        self.wait_until(lambda: read_bytes(target_unix) == source, 5,
                        "the target is not a byte-for-byte copy of the source")
        self.assertEqual(self.windows("--class", "#32770", "--visible"), [],
                         "no error box")


class Installer(InstallerShown):
    @ctest("installer_gauge")
    def test_gauge_fills_within_about_a_second(self):
        bar = self.control(PROGRESS_CLASS)
        x, y, w, h = bar["rect"]

        def full():
            shot = self.desktop.screenshot()
            fill = shot.pixel(x + 5, y + h // 2)  # the first segment
            # Segments near the right end are drawn only once the bar is at 100.
            right = shot.colours(x + w * 86 // 100, y + h // 2, w * 8 // 100, 1)
            return fill != BUTTON_FACE and fill in right
        self.wait_until(full, 3, "the gauge is not full 3 s after the window showed")
        self.assertLess(time.monotonic() - self.shown_at, 3.0)

    @ctest("installer_install_typed_target")
    def test_typed_target_gets_the_file_after_ok(self):
        self.install_to_typed_target()

    @ctest("installer_enter_in_field")
    def test_enter_in_the_target_field_starts_nothing(self):
        self.desktop.key("Tab")
        self.wait_until(lambda: self.target_field()["focused"], 5,
                        "Tab did not reach the field")
        self.desktop.key("Return")
        time.sleep(1.0)
        self.assertEqual(self.boxes(), [], "Enter in the field opened a box")

    @ctest("installer_space_on_install")
    def test_space_on_the_focused_install_button_starts_the_install(self):
        self.desktop.key("Tab", "Tab")
        self.wait_until(lambda: self.control("Button", "Install")["focused"], 5,
                        "two Tabs did not reach Install")
        self.desktop.key("space")
        box = self.wait_window("--class", BOX_CLASS, "--visible")
        self.assertTrue(any(c["text"].startswith("Copy a_antipoison.uti to ")
                            for c in box["children"]))
        self.desktop.key("Escape")
        self.wait_until(lambda: not self.boxes(), 5, "Esc did not close the box")
        self.assertTrue(self.program.running())

    @ctest("installer_gauge_in_blocks")
    def test_gauge_is_the_systems_progress_bar_in_blocks(self):
        """Once full, another process reads the gauge's range and position as
        an automation tool does (0..100 at 100, its value 100%), and the
        screen shows it as the system's classic bar: blocks of one colour
        with gaps of the button face between them, from end to end."""
        bar = self.wait_until(
            lambda: [b for b in [self.control(PROGRESS_CLASS)] if b["progress"][2] == 100],
            3, lambda: "the gauge reads %s" % self.control(PROGRESS_CLASS)["progress"])[0]
        self.assertEqual(bar["progress"], [0, 100, 100])
        x, y, w, h = bar["rect"]
        shot = self.settled_screenshot(bar["rect"])
        row = [shot.pixel(x + i, y + h // 2) for i in range(w)]
        fill = row[w // 8]
        self.assertNotEqual(fill, BUTTON_FACE, "no block an eighth of the way in")
        runs = [i for i in range(1, w) if row[i] == fill and row[i - 1] != fill]
        gaps = {row[i - 1] for i in runs[1:]}
        self.assertGreaterEqual(len(runs), 5, "blocks of %s along the middle row" % (fill,))
        self.assertEqual(gaps, {BUTTON_FACE}, "the colours just left of each block but the first")
        self.assertGreater(max(i for i in range(w) if row[i] == fill), w * 9 // 10,
                           "the blocks reach the right end")

    @ctest("installer_target_outside_code_page")
    def test_a_typed_target_the_code_page_cannot_spell_is_refused_as_typed(self):
        # Greek letters, which code page 1252 lacks and best fit would write
        # as "z_Oa.uti": the field keeps them, the box asks about them, the
        # error box names them, and nothing is written.
        folder_unix = os.path.join(self.folder, "override")
        os.makedirs(folder_unix)
        target = windows_path(folder_unix) + "\\z_\u03a9\u03b1.uti"
        self.type_target(target)

        x, y, w, h = self.control("Button", "Install")["rect"]
        self.desktop.click(x + w // 2, y + h // 2)
        box = self.wait_window("--class", BOX_CLASS, "--visible")
        self.assertIsNotNone(child(box, "Copy a_antipoison.uti to %s?" % target),
                             "box texts: %s" % [c["text"] for c in box["children"]])
        self.desktop.key("Return")
        created = 'Cannot create file "%s". ' % target
        self.wait_until(lambda: any(t.startswith(created) for t in self.error_texts()), 10,
                        lambda: "error box: %s" % self.error_texts())
        self.assertEqual(os.listdir(folder_unix), [], "something was written")
        self.desktop.key("Return")
        self.wait_until(lambda: not self.error_texts(), 5, "the error box stays")

    @ctest("installer_close_exits_0")
    def test_closing_the_installer_ends_the_program_with_0(self):
        self.wait_until(lambda: self.refreshed()["active"], 5,
                        "the installer window is not active")
        self.desktop.key("alt+F4")
        self.assertEqual(self.program.wait_exit(10), 0)
        self.assertFalse(self.windows("--caption", MAIN_CAPTION, "--visible"))


class FolderTheCodePageCannotSpell(InstallerShown):
    """The program unpacked into a folder whose name holds letters outside the
    system's code page (Greek under the prefix's 1252): the source beside it
    is still found, through the folder's full name."""

    program_folder_name = "Δοκιμή ελληνικά"

    @ctest("installer_folder_outside_code_page")
    def test_install_copies_the_file_byte_for_byte(self):
        # The target stays an 8-bit path typed into the field: one in the
        # temporary folder around the program's, which the code page spells.
        self.install_to_typed_target(os.path.dirname(self.folder))


PLANTED_MARK = "planted-comctl32-loaded.txt"  # left by tests/support/PlantedComctl32.cpp


class PlantedLibrary(Started):
    """A DLL of our own named comctl32.dll lies beside the program, and Wine
    is told to prefer a native comctl32 to its own: the program's folder is
    then searched before the system's, as Windows searches it for any DLL
    that is not a known DLL. The planted DLL leaves a mark when loaded."""

    program_env = {"WINEDLLOVERRIDES": WINE_ENV["WINEDLLOVERRIDES"] + ";comctl32=n,b"}

    def copy_dist(self, exe_name="QuorlDezadur.exe"):
        name = super().copy_dist(exe_name)
        planted = os.environ.get("QD_PLANTED_COMCTL32", "")
        self.require(planted, "the planted comctl32.dll (tests/support/PlantedComctl32.cpp)")
        shutil.copy2(planted, os.path.join(self.folder, "comctl32.dll"))
        return name

    @ctest("installer_planted_comctl32")
    def test_the_installer_window_takes_the_systems_common_controls(self):
        self.click_button("Install Mod")
        self.wait_window("--class", BOX_CLASS, "--visible")
        self.desktop.key("Return")
        # The common controls are loaded for the installer window's gauge:
        # its window, or an error box, shows once they are.
        self.wait_until(lambda: self.windows("--caption", INSTALLER_CAPTION, "--visible") or
                        self.windows("--class", "#32770", "--visible"), 10,
                        "neither the installer window nor an error box showed")
        mark = os.path.join(self.folder, PLANTED_MARK)
        self.assertFalse(os.path.exists(mark), "the program loaded the comctl32.dll beside it")

        installer = self.wait_window("--caption", INSTALLER_CAPTION, "--visible")
        bars = [c for c in installer["children"] if c["class"].lower() == PROGRESS_CLASS]
        self.assertEqual(len(bars), 1, "the installer window's gauge")

        def full():
            window = self.wait_window("--caption", INSTALLER_CAPTION)
            return [c for c in window["children"] if c["class"].lower() == PROGRESS_CLASS
                    and c["progress"] == [0, 100, 100]]
        self.wait_until(full, 3, "the gauge does not fill")

        code, out = self.probe.run("modules", installer["hwnd"])
        self.assertEqual(code, 0, "the probe could not list the program's modules")
        paths = [p for p in out[0]["paths"] if p.lower().endswith("\\comctl32.dll")]
        self.assertEqual(len(paths), 1, "comctl32 loaded once: %s" % paths)
        self.assertEqual(paths[0].lower(), "c:\\windows\\system32\\comctl32.dll")
        self.assertFalse(self.error_texts(), "no error box")
        self.assertFalse(os.path.exists(mark), "the planted DLL loaded later")


if __name__ == "__main__":
    unittest.main()

"""End-to-end tests of what the desktop shows around the program: its one
taskbar entry, minimise and restore, and which window comes to the front.

They read the shell's own view, not the program's: the buttons of the
taskbar (the window of class Shell_TrayWnd), a screenshot of the taskbar's
strip, and the foreground window as the system reports it.

Run one test as `python3 test_desktop.py Entry.test_shown_at_start`; CTest
runs each as e2e.<name> (tests/e2e/CMakeLists.txt).
"""

import json
import os
import subprocess
import time
import unittest

import harness
import test_installer
import test_program
from harness import ctest, windows_path
from test_program import BOX_CLASS, INSTALLER_CAPTION, MAIN_CAPTION

TITLE = "Quorldezadur"       # the application title of QuorlDezadur.exe
ENTRY_WAIT = 3.0             # seconds within which the entry must follow a window
OTHER_CAPTION = "qd-other-program"
ENTRY_CLASS = "QuorlDezadurApp"  # the window the taskbar entry stands for
MAIN_PLACE = [192, 107]      # the main window's stored place


class Shell:
    """What a person sees of the program on the desktop (a mixin)."""

    def assert_one_entry(self, what):
        """Waits for the program's one visible entry, captioned with the title,
        sees it drawn on the taskbar's strip and sees it stay."""
        entries = self.wait_until(lambda: self.entries(), ENTRY_WAIT,
                                  lambda: "no taskbar entry %s; the taskbar: %s" % (
                                      what, [(e["caption"], e["visible"])
                                             for e in self.probe.taskbar()]))
        self.assertEqual([e["caption"] for e in entries], [TITLE], what)
        x, y, w, h = entries[0]["rect"]
        shot = self.desktop.screenshot()
        # The button draws the caption of the window it stands for; an
        # empty stretch of the strip is flat.
        self.assertGreater(len(shot.colours(x + 4, y + 4, w - 8, h - 8)), 1,
                           "the strip shows no caption where the entry is %s" % what)
        for _ in range(3):
            time.sleep(0.5)
            self.assertEqual(len(self.entries()), 1, "the entry did not stay %s" % what)
        return entries[0]

    def assert_no_entry(self, what):
        self.wait_until(lambda: not self.entries(), ENTRY_WAIT,
                        "the taskbar entry stays %s" % what)

    def click_entry(self):
        x, y, w, h = self.assert_one_entry("before the click on it")["rect"]
        self.desktop.click(x + w // 2, y + h // 2)

    def click_frame(self, window, part):
        """A real click on a part of a window's frame (its minimise box, say)."""
        self.desktop.click(*self.probe.hit(window["hwnd"], part))

    def window(self, caption):
        found = self.windows("--caption", caption)
        self.assertEqual(len(found), 1, "windows captioned %r: %s" % (caption, found))
        return found[0]

    def foreground(self):
        """The caption and class of the foreground window, whoever's it is."""
        for w in self.probe.windows("--visible"):
            if w["foreground"]:
                return w["text"], w["class"]
        return None

    def wait_foreground(self, caption, what, cls=None):
        """Waits for a window with that caption (and class) in the foreground.
        The class tells a box from the entry's own window, which carries the
        title too."""
        def there():
            now = self.foreground()
            return now and now[0] == caption and (cls is None or now[1] == cls)
        self.wait_until(there, 5, lambda: "%s: the foreground window is %s, not %r %s" % (
            what, self.foreground(), caption, cls or ""))

    def minimise_by_its_box_and_restore_by_the_entry(self, window, caption):
        """A real click on the window's minimise box takes the program into
        its entry; a click on the entry brings the window back, in front."""
        self.click_frame(window, "MIN")
        self.wait_until(lambda: not self.window(caption)["visible"], 5,
                        "%r did not go on its minimise box" % caption)
        self.assert_one_entry("with the program minimised from %r" % caption)
        self.click_entry()
        self.wait_shown(caption, window["rect"], "restored from the entry")
        self.wait_foreground(caption, "restored from the entry")

    def minimise_from_another_program(self, window, caption, command):
        """Another program makes the window iconic (ShowWindowAsync, the way
        Win+Down, Win+M and task managers go on Windows): the program goes
        into its entry, which brings the window back restored."""
        self.probe.show_async(window["hwnd"], command)

        def out_of_sight():
            w = self.window(caption)
            return not w["visible"] or w["iconic"]
        self.wait_until(out_of_sight, 5, lambda: "%s: %r stays on the desktop: %s" % (
            command, caption, self.window(caption)))
        self.assert_one_entry("with %r minimised by %s" % (caption, command))
        self.click_entry()
        self.wait_shown(caption, window["rect"], "restored from the entry after %s" % command)

    def assert_keys_reach(self, caption):
        """The window has the keyboard: Tab moves its focus."""
        def focused():
            return [c["hwnd"] for c in self.window(caption)["children"] if c["focused"]]
        self.wait_foreground(caption, "restored from the entry")
        before = self.wait_until(focused, 5, "no control of %r has the focus" % caption)
        self.desktop.key("Tab")
        self.wait_until(lambda: focused() not in ([], before), 5,
                        "Tab did not reach %r" % caption)

    def assert_typing_reaches_memo(self, caption):
        """A letter typed lands in the window's multi-line edit: at once when
        the focus came back there, else after a click in it."""
        def memo():
            edits = [c for c in self.window(caption)["children"]
                     if c["class"].lower() == "edit" and c["visible"]]
            return max(edits, key=lambda c: c["rect"][3])  # the tallest edit
        self.wait_foreground(caption, "before the typing")
        if not memo()["focused"]:
            x, y, w, h = memo()["rect"]
            self.desktop.click(x + w // 2, y + h - 10)
            self.wait_until(lambda: memo()["focused"], 5,
                            "a click in the memo of %r gave it no focus" % caption)
        before = len(memo()["text"])
        self.desktop.key("q")
        self.wait_until(lambda: len(memo()["text"]) == before + 1, 5,
                        "a letter typed did not reach the memo of %r" % caption)

    def entry_menu(self, key, what):
        """A right-click on the entry opens its menu, which takes `key` and
        closes."""
        x, y, w, h = self.assert_one_entry("before its menu %s" % what)["rect"]
        self.desktop.move(x + w // 2, y + h // 2)
        self.desktop.xdotool("click", "3")
        self.wait_until(lambda: self.windows("--class", "#32768", "--visible"), 5,
                        "the entry's menu did not open %s" % what)
        self.desktop.key(key)
        self.wait_until(lambda: not self.windows("--class", "#32768", "--visible"), 5,
                        "the entry's menu took no %s and stays open %s" % (key, what))

    def on_screen(self):
        """The program's windows a person sees (the entry's own aside)."""
        return sorted(w["hwnd"] for w in self.windows("--visible")
                      if w["class"] != ENTRY_CLASS and not w["iconic"])

    def minimise_with_the_box_open_then_close(self, form_caption):
        """With a box open, the program is minimised by its own minimise
        (Minimize on the entry's menu) and by another program; each time the
        entry's menu takes Esc and closes, and a click on the entry brings
        back exactly the windows the minimise hid, the box in front with the
        keyboard. Then Close on the entry's menu ends the program, as it
        does with the box in view."""
        shown = self.on_screen()
        form = self.window(form_caption)
        for how in ("Minimize on the entry's menu", "MINIMIZE", "SHOWMINNOACTIVE"):
            with self.subTest(minimised=how):
                if how.startswith("Minimize"):
                    self.entry_menu("n", "with the box in view")
                else:
                    self.probe.show_async(form["hwnd"], how)
                self.wait_until(lambda: not self.on_screen(), 5,
                                lambda: "%s: windows stay on screen: %s" % (how, self.on_screen()))
                self.entry_menu("Escape", "with the program minimised by %s" % how)
                self.click_entry()
                self.wait_until(lambda: self.on_screen() == shown, 5,
                                lambda: "after %s and a click on the entry, on screen: %s, "
                                "not %s" % (how, self.on_screen(), shown))
                self.wait_until(
                    lambda: (self.foreground() or ("", ""))[1] == BOX_CLASS and any(
                        c["focused"] for c in self.windows("--class", BOX_CLASS)[0]["children"]),
                    5, lambda: "after %s the box does not have the keyboard; the foreground "
                    "is %s" % (how, self.foreground()))
        self.probe.show_async(form["hwnd"], "MINIMIZE")
        self.wait_until(lambda: not self.on_screen(), 5, "the program did not minimise")
        self.entry_menu("c", "for Close")
        self.assertEqual(self.program.wait_exit(10), 0, "Close on the entry did not end it")
        self.assert_no_entry("after Close on the entry")

    def assert_entry_window_bare(self, what):
        """The window the entry stands for has no size and is not maximised,
        at every look for a second."""
        for _ in range(5):
            found = self.windows("--class", ENTRY_CLASS)
            self.assertEqual(len(found), 1, "entry windows %s: %s" % (what, found))
            if not found[0]["iconic"]:  # iconic, it has the system's iconic size
                self.assertEqual(found[0]["rect"][2:], [0, 0],
                                 "the entry's window has a size %s: %s" % (what, found[0]))
            self.assertFalse(found[0]["zoomed"], "the entry's window is maximised %s" % what)
            time.sleep(0.2)

    def wait_shown(self, caption, rect, what):
        """Waits for the window to be visible again at its place."""
        def back():
            w = self.window(caption)
            return w["visible"] and not w["iconic"] and w["rect"] == rect
        self.wait_until(back, 5, lambda: "%s: %r is %s" % (what, caption, self.window(caption)))


class Entry(test_program.Started, Shell):
    @ctest("entry_at_start_and_end")
    def test_shown_at_start_and_gone_at_the_end(self):
        self.assert_one_entry("with the main window shown")
        self.desktop.key("alt+F4")
        self.assertEqual(self.program.wait_exit(10), 0)
        self.assertEqual([e["caption"] for e in self.probe.taskbar()
                          if e["visible"] and e["caption"] == TITLE], [],
                         "an entry outlives the program")

    @ctest("entry_minimise_main")
    def test_minimise_by_the_box_and_restore_by_the_entry(self):
        self.assert_one_entry("with the main window shown")
        self.minimise_by_its_box_and_restore_by_the_entry(self.main, MAIN_CAPTION)
        self.assert_one_entry("after the restore")

    @ctest("entry_restore_by_state")
    def test_restore_follows_the_entry_windows_state(self):
        # Another program (a task switcher, say) minimises and restores the
        # window the entry stands for, with no system command.
        entry = self.assert_one_entry("with the main window shown")
        self.probe.show_async(entry["window"], "MINIMIZE")
        self.wait_until(lambda: not self.window(MAIN_CAPTION)["visible"], 5,
                        "the main window stays on screen with the program minimised")
        self.probe.show_async(entry["window"], "RESTORE")
        self.wait_shown(MAIN_CAPTION, self.main["rect"], "restored by its state")
        self.assert_one_entry("after the restore")


    @ctest("entry_window_keeps_no_size")
    def test_the_entry_window_keeps_no_size_whatever_it_is_sent(self):
        """Another program sends the entry's window show commands that would
        give it the screen or its normal size: it stays without size and
        unmaximised, and the main window stays as it was. (SW_MAXIMIZE is
        SW_SHOWMAXIMIZED's value.)"""
        entry = self.assert_one_entry("with the main window shown")
        for command in ("SHOWMAXIMIZED", "SHOWNORMAL"):
            with self.subTest(command=command):
                self.probe.show_async(entry["window"], command)
                self.assert_entry_window_bare("after %s" % command)
                self.wait_shown(MAIN_CAPTION, self.main["rect"], "after %s" % command)
                self.assert_one_entry("after %s" % command)

    @ctest("entry_kept_through_the_switch")
    def test_the_switch_to_the_installer_keeps_the_entry(self):
        """The installer window is made while the taunt box is open; from OK
        on the box to the installer window, the shell's view is watched as
        fast as the probe can look: the entry never leaves the taskbar."""
        self.assert_one_entry("with the main window shown")
        self.click_button("Install Mod")
        self.wait_window("--class", BOX_CLASS, "--visible")
        self.wait_foreground(TITLE, "the box opened", BOX_CLASS)
        # What the switch needs is made while the box is open, not between
        # the hide and the show.
        self.wait_until(lambda: self.windows("--caption", INSTALLER_CAPTION), 5,
                        "the installer window is not made while the box is open")
        watch = subprocess.Popen(
            ["wine", self.probe.exe, "watch", "--exe", self.program.win_exe, "4000"],
            env=harness.wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)
        self.addCleanup(watch.wait)
        self.addCleanup(lambda: watch.poll() is None and watch.kill())
        time.sleep(1.5)  # the watch looks by then
        self.desktop.key("Return")
        out, _ = watch.communicate(timeout=60)
        seen = json.loads(out.decode().strip().splitlines()[-1])
        self.assertEqual(seen["last"], [INSTALLER_CAPTION], "the switch did not happen: %s" % seen)
        self.assertGreater(seen["looks"], 100, "too few looks to see a gap: %s" % seen)
        self.assertEqual(seen["noentry"], 0,
                         "looks without the entry during the switch (and without a window of "
                         "the program on screen: %d of %d, at most %d in a row)" % (
                             seen["nowindow"], seen["looks"], seen["nowindowrun"]))
        self.assert_one_entry("after the switch")

    @ctest("entry_minimised_main_from_outside")
    def test_minimised_by_another_program(self):
        self.assert_one_entry("with the main window shown")
        for command in ("MINIMIZE", "SHOWMINNOACTIVE"):
            with self.subTest(command=command):
                self.minimise_from_another_program(self.main, MAIN_CAPTION, command)
                self.assert_typing_reaches_memo(MAIN_CAPTION)
                self.assert_keys_reach(MAIN_CAPTION)

    @ctest("entry_close_with_information_box_minimised")
    def test_close_from_the_entry_with_the_information_box_minimised(self):
        self.click_button("Install Mod")
        self.wait_window("--class", BOX_CLASS, "--visible")
        self.wait_foreground(TITLE, "the box opened", BOX_CLASS)
        self.minimise_with_the_box_open_then_close(MAIN_CAPTION)

    @ctest("entry_minimised_with_box_from_outside")
    def test_minimised_by_another_program_with_a_box_open(self):
        self.click_button("Install Mod")
        self.wait_window("--class", BOX_CLASS, "--visible")
        self.wait_foreground(TITLE, "the box opened", BOX_CLASS)
        for command in ("MINIMIZE", "SHOWMINNOACTIVE"):
            with self.subTest(command=command):
                self.minimise_from_another_program(self.main, MAIN_CAPTION, command)
                self.wait_foreground(TITLE, "restored with the box open", BOX_CLASS)
        # The box kept the keyboard: Return answers it and the switch goes on.
        self.desktop.key("Return")
        self.wait_window("--caption", INSTALLER_CAPTION, "--visible")


class MinimisedStart(harness.ProgramTest, Shell):
    @ctest("entry_minimised_start")
    def test_a_minimised_start_leaves_the_active_program_active(self):
        """Started as a shortcut set to "Minimized" starts it, with another
        program active: the program appears as its entry alone, the other
        program keeps the foreground, and the entry brings the main window."""
        activations = self.start_other_program(OTHER_CAPTION, [600, 20, 300, 200])
        self.wait_foreground(OTHER_CAPTION, "the other program started")
        before = activations()
        self.launch(self.copy_dist(), show="SHOWMINNOACTIVE")
        shown = []

        def entry_there():
            shown.extend(w["rect"] for w in self.windows("--caption", MAIN_CAPTION, "--visible")
                         if not w["iconic"])
            return self.entries()
        self.wait_until(entry_there, harness.START_TIMEOUT,
                        lambda: "no taskbar entry; the program's windows: %s" % self.windows())
        self.assert_one_entry("with the program started minimised")
        time.sleep(1)
        self.assertEqual(shown, [], "the main window showed at the start")
        self.assertEqual(self.foreground(), (OTHER_CAPTION, "QdProbeOther"),
                         "the other program lost the foreground")
        self.assertEqual(activations(), before, "the other program was made inactive")
        main = self.window(MAIN_CAPTION)
        self.assertFalse(main["visible"] and not main["iconic"], "the main window is on screen")

        self.click_entry()
        self.wait_shown(MAIN_CAPTION, [192, 107] + self.window(MAIN_CAPTION)["rect"][2:],
                        "restored from the entry")
        self.assert_keys_reach(MAIN_CAPTION)


class StartStates(harness.ProgramTest, Shell):
    # The launcher's show command, whether the main window shows (not
    # minimised), whether maximised, and whether the program takes the
    # foreground from the program that was active.
    CASES = (
        ("SHOWNORMAL", True, False, True),
        ("SHOWMAXIMIZED", True, True, True),
        ("SHOWMINNOACTIVE", False, False, False),
        ("SHOWNOACTIVATE", True, False, False),
        ("SHOWNA", True, False, False),
    )

    @ctest("entry_start_states")
    def test_each_start_state_with_another_program_active(self):
        """Started with each show command a launcher can ask for while another
        program is active: the main window shows as asked, the no-activate
        starts leave the other program active, and the entry's window never
        gets a size nor stays maximised."""
        base = self.folder
        for command, shown, zoomed, takes_foreground in self.CASES:
            with self.subTest(command=command):
                # A folder for each run: the program's output, where the
                # stop finds its pid, is a file of its folder.
                self.folder = os.path.join(base, command.lower())
                os.mkdir(self.folder)
                exe = self.copy_dist()
                other = "%s-%s" % (OTHER_CAPTION, command.lower())
                activations = self.start_other_program(other, [600, 20, 300, 200])
                self.wait_foreground(other, "the other program started")
                before = activations()
                self.launch(exe, show=command)
                try:
                    self.check_start(command, shown, zoomed, takes_foreground, other,
                                     activations, before)
                finally:
                    self.program.stop()
                    self.assert_no_entry("after the program started with %s ended" % command)

    def check_start(self, command, shown, zoomed, takes_foreground, other, activations, before):
        if zoomed:
            # Under Wine the maximised window covers the taskbar's strip: the
            # shell's own view alone.
            self.wait_until(lambda: len(self.entries()) == 1, ENTRY_WAIT,
                            lambda: "not one entry started with %s: %s" % (
                                command, self.entries()))
        else:
            self.assert_one_entry("started with %s" % command)
        if shown:
            self.wait_until(
                lambda: any(w["visible"] and not w["iconic"]
                            for w in self.windows("--caption", MAIN_CAPTION)),
                5, "the main window did not show with %s" % command)
        time.sleep(0.5)
        main = self.window(MAIN_CAPTION)
        self.assertEqual(main["visible"] and not main["iconic"], shown,
                         "the main window with %s: %s" % (command, main))
        self.assertEqual(main["zoomed"], zoomed, "maximised with %s" % command)
        if shown and not zoomed:
            self.assertEqual(main["rect"][:2], MAIN_PLACE,
                             "the main window is not at its place")
        if takes_foreground:
            self.wait_foreground(MAIN_CAPTION, "started with %s" % command)
        else:
            self.assertEqual(self.foreground(), (other, "QdProbeOther"),
                             "the other program lost the foreground to a start "
                             "with %s" % command)
            self.assertEqual(activations(), before,
                             "the other program was made inactive by a start with %s"
                             % command)
        self.assert_entry_window_bare("started with %s" % command)


class InstallerEntry(test_installer.InstallerShown, Shell):
    @ctest("entry_with_installer")
    def test_shown_with_the_installer_window(self):
        self.assert_one_entry("with the installer window shown")
        self.assertFalse(self.window(MAIN_CAPTION)["visible"])

    @ctest("entry_minimise_installer")
    def test_minimise_the_installer_and_restore_it_alone(self):
        self.minimise_by_its_box_and_restore_by_the_entry(self.installer, INSTALLER_CAPTION)
        self.assertFalse(self.window(MAIN_CAPTION)["visible"],
                         "the main window that Install Mod hid came back")

    @ctest("entry_minimised_installer_from_outside")
    def test_minimised_by_another_program(self):
        for command in ("MINIMIZE", "SHOWMINNOACTIVE"):
            with self.subTest(command=command):
                self.minimise_from_another_program(self.installer, INSTALLER_CAPTION, command)
                self.assert_keys_reach(INSTALLER_CAPTION)
                self.assertFalse(self.window(MAIN_CAPTION)["visible"],
                                 "the main window that Install Mod hid came back")

    def open_confirmation(self):
        x, y, w, h = self.control("Button", "Install")["rect"]
        self.desktop.click(x + w // 2, y + h // 2)
        return self.wait_window("--class", BOX_CLASS, "--visible")

    @ctest("entry_close_with_confirmation_box_minimised")
    def test_close_from_the_entry_with_the_confirmation_box_minimised(self):
        self.open_confirmation()
        self.wait_foreground(TITLE, "the confirmation box opened", BOX_CLASS)
        self.minimise_with_the_box_open_then_close(INSTALLER_CAPTION)

    @ctest("entry_brings_box_forward")
    def test_the_entry_brings_an_open_box_forward(self):
        box = self.open_confirmation()
        self.wait_foreground(TITLE, "the confirmation box opened", BOX_CLASS)
        self.click_entry()
        time.sleep(0.5)
        self.wait_foreground(TITLE, "the entry clicked with the box in front", BOX_CLASS)
        # Another program comes over the box; the entry brings the box back.
        bx, by, bw, bh = box["rect"]
        self.start_other_program(OTHER_CAPTION, [bx - 20, by - 20, bw + 40, bh + 40])
        self.wait_foreground(OTHER_CAPTION, "another program started")
        self.click_entry()
        self.wait_foreground(TITLE, "the entry clicked with another program in front",
                             BOX_CLASS)
        box = self.wait_window("--class", BOX_CLASS, "--visible")
        self.assertTrue(box["active"], "the box is not the active window")
        self.desktop.key("Escape")
        self.wait_until(lambda: not self.boxes(), 5, "Esc did not reach the box")
        self.assertTrue(self.refreshed()["enabled"])

    @ctest("error_box_keeps_foreground")
    def test_the_error_box_gives_the_foreground_back(self):
        # A target in a folder that does not exist: the create fails.
        missing = windows_path(self.folder) + "\\no such folder\\a_antipoison.uti"
        self.type_target(missing)
        activations = self.start_other_program(OTHER_CAPTION, [600, 20, 300, 200])
        x, y, w, h = self.control("Button", "Install")["rect"]
        self.desktop.click(x + w // 2, y + h // 2)
        self.wait_window("--class", BOX_CLASS, "--visible")
        self.desktop.key("Return")
        error = self.wait_window("--class", "#32770", "--visible")
        self.assertEqual(error["text"], TITLE)
        self.wait_foreground(TITLE, "the error box opened", "#32770")
        before = activations()
        self.desktop.key("Return")
        self.wait_until(lambda: not self.windows("--class", "#32770", "--visible"), 5,
                        "Return did not answer the error box")
        self.wait_foreground(INSTALLER_CAPTION, "the error box answered")
        # Not even for a moment: the system hands the activation back to the
        # box's owner only if that is enabled when the box goes.
        time.sleep(0.5)
        self.assertEqual(activations(), before,
                         "the other program became active as the error box went")
        self.wait_until(lambda: self.control("Button", "Install")["focused"], 5,
                        "the focus is not back on Install")
        self.assertFalse(os.path.exists(os.path.join(self.folder, "no such folder")))


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The folder picker in the real varnel-installer window under a private Xvfb: Alt+B on the
Options page opens it over the page, the path field navigates when the focus leaves it, a
double click enters a folder, OK writes the folder into the Options field, and the installation
then goes there. The window, sandbox and release helpers are the window tests' own.

usage: picker_xvfb_test.py BINARY RELEASE_BUILDER TESTS_DIR [unittest args]
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_test as wt  # noqa: E402

# Points inside the dialog (540 x 380, centred in the 600 x 500 window), in window coordinates,
# as it lays itself out with the compiled-in fonts.
PATH_FIELD = (300, 378)
PLACES_HEADING = (50, 133)
LAST_COLUMN_FIRST_ROW = (470, 156)
# The Places list and the columns, below the toolbar and above the path field.
CENTRAL = range(125, 350)
# The page behind the dialog: its upper half holds the two folder fields.
PAGE_TOP = range(0, 250)


def region_differs(a, b, rows):
    return any(a.data[(y * a.w) * 3:(y * a.w + a.w) * 3] != b.data[(y * b.w) * 3:(y * b.w + b.w) * 3]
               for y in rows)


class PickerWindowTest(wt.OneRelease, unittest.TestCase):
    seed = 7

    def setUp(self):
        self.box = wt.Sandbox(self.server.ca)
        self.box.use_offline(self.release)
        self.box.settings(key=self.release.public_key)
        self.window = None

    def tearDown(self):
        if self.window:
            self.window.kill()
        self.box.remove()

    def test_browse_choose_and_install_there(self):
        # Outside the home folder, so that the start of the Options field (all it shows of a
        # long path) reads differently from the default folder's.
        chosen_dir = os.path.join(self.box.root, "chosen")
        target = os.path.join(chosen_dir, "inner")
        os.makedirs(target)
        w = self.window = wt.Window(self, self.box)
        self.assertEqual((w.width, w.height), (600, 500))
        w.keys("alt+c")
        options = wt.settled(w, "the Options page")
        corner = options.px(3, options.h - 3)

        w.keys("alt+b")
        w.wait_for(lambda s: s and s.px(3, s.h - 3) != corner, "the picker's backdrop")
        wt.settled(w, "the picker")

        # The path field: everything replaced by the typed folder, which is opened when the
        # focus leaves the field.
        w.click(*PATH_FIELD)
        w.keys("ctrl+a")
        w.run(["xdotool", "type", "--delay", "5", chosen_dir])
        typed = wt.settled(w, "the typed path")
        w.click(*PLACES_HEADING)
        opened = w.changed(typed, "the columns of the typed folder")
        self.assertNotEqual(opened.data, typed.data, "the typed folder was opened")

        # Columns now from "/" down to "chosen", scrolled to the right end; the last column
        # lists only "inner".
        w.click(*LAST_COLUMN_FIRST_ROW, repeat=2)
        entered = w.changed(opened, "the double click")
        self.assertNotEqual(entered.data, opened.data, "the double click entered the folder")
        # The first click had opened "inner" already (and scrolled the strip); the double click's navigation records it
        # once more, so Back stays in "inner" (after a single click it would return to the
        # folder the picker opened at).
        w.keys("alt+b")
        back = wt.settled(w, "Back")
        self.assertFalse(region_differs(back, entered, CENTRAL), "Back stays in the entered folder")
        self.assertTrue(region_differs(back, opened, CENTRAL))

        w.keys("alt+o")
        w.wait_for(lambda s: s and s.px(3, s.h - 3) == corner, "the picker to close")
        chosen = wt.settled(w, "the Options page again")
        self.assertTrue(region_differs(options, chosen, PAGE_TOP), "the folder field shows the new folder")

        w.keys("alt+n")
        time.sleep(0.5)
        w.keys("alt+i")
        w.wait_for(lambda s: s and s.has_check(), "the completion page's check")
        w.keys("alt+f")
        code, err = w.wait_exit()
        self.assertEqual(code, 0, err)
        record = self.box.record()
        self.assertEqual(record["config"]["install_dir"], target)
        self.box.install = target
        got = self.box.installed()
        for p, data in self.release.files.items():
            self.assertEqual(wt.sha(got.get(p, b"")), wt.sha(data), p)


def main():
    wt.BINARY, wt.BUILDER, wt.TESTS = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)


if __name__ == "__main__":
    main()

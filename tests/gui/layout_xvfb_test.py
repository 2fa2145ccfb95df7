#!/usr/bin/env python3
"""What the real varnel-installer window draws under a private Xvfb, pixel for pixel: both
Browse buttons whole at the first window size (600 x 500) in every language; labels drawn alike
before and after the font atlas is built anew and in the install, repair and uninstall windows;
the progress log scrolled sideways to the byte count of a long "Installed:" line. The window,
sandbox and release helpers are the window tests' own.

usage: layout_xvfb_test.py BINARY RELEASE_BUILDER TESTS_DIR [unittest args]
"""

import glob
import json
import os
import re
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_test as wt  # noqa: E402

LANGUAGES = ["en-US", "en-GB", "ar", "bn", "de", "es", "fa", "fil", "fr", "hi", "id", "it", "ja", "ko",
             "nl", "pl", "pt-BR", "ru", "tr", "ur", "vi", "zh-CN"]
BUTTON = (170, 204, 244)  # the light visuals' button fill on the page
SCROLL_GRAB = (188, 188, 188)  # the light visuals' scroll bar grab
LONG_NAME = "lib/" + "l" * 100 + ".bin"


def resize(w, width, height):
    """The window at the screen's left edge (screenshots stop at the screen's edge), resized."""
    w.run(["xdotool", "windowmove", str(w.win.id), "0", "0"])
    w.run(["xdotool", "windowsize", str(w.win.id), str(width), str(height)])
    deadline = time.time() + 10
    while time.time() < deadline:
        geometry = w.win.get_geometry()
        if (geometry.width, geometry.height) == (width, height):
            break
        time.sleep(0.05)
    w.width, w.height = geometry.width, geometry.height


def row(s, y, left=0, right=None):
    right = s.w if right is None else right
    return s.data[(y * s.w + left) * 3:(y * s.w + right) * 3]


def runs_of(s, y, colour, shortest=10):
    """(left, right) of the runs of exactly `colour` in the row, at least `shortest` long."""
    pattern = re.compile(b"(?:" + re.escape(bytes(colour)) + b"){%d,}" % shortest)
    out = []
    for m in pattern.finditer(row(s, y)):
        start = m.start() + (-m.start()) % 3  # pixel-aligned
        if (m.end() - start) // 3 >= shortest:
            out.append((start // 3, m.end() // 3 - 1))
    return out


def has_colour(s, y, colour, left=0, right=None):
    data = row(s, y, left, right)
    at = data.find(bytes(colour))
    while at >= 0 and at % 3:
        at = data.find(bytes(colour), at + 1)
    return at >= 0


# Text's dark pixels: a red channel below half (not the grey of scroll bars, the bars' fill or
# red text).
INK = bytes(1 if v < 127 else 0 for v in range(256))


def ink_columns(s, y, left=0, right=None):
    """Positions (from `left`) of the ink pixels in the row."""
    return row(s, y, left, right)[0::3].translate(INK)


def button_blocks(s):
    """The buttons of the page, top to bottom: (top, bottom, left, right) of each block of rows
    holding button fill, from its top row (above the label) and its longest run of fill."""
    blocks = []
    current = None
    for y in range(s.h):
        runs = runs_of(s, y, BUTTON)
        if runs and current is None:
            left, right = max(runs, key=lambda r: r[1] - r[0])
            current = [y, y, left, right]
        elif runs:
            current[1] = y
        elif current is not None:
            blocks.append(tuple(current))
            current = None
    return blocks


def crop(s, left, top, right, bottom):
    return b"".join(s.data[(y * s.w + left) * 3:(y * s.w + right + 1) * 3] for y in range(top, bottom + 1))


def ink_blocks(s, rows=None, left=0, right=None):
    """Blocks of rows (top, bottom) holding ink."""
    blocks, start, last = [], None, None
    for y in rows or range(s.h):
        if 1 in ink_columns(s, y, left, right):
            start = y if start is None else start
            last = y
        elif start is not None:
            blocks.append((start, last))
            start = None
    if start is not None:
        blocks.append((start, last))
    return blocks


def ink_extent(s, block, right):
    """(first, last) column of ink in the rows of the block, left of `right`; None without."""
    first, last = None, None
    for y in range(block[0], block[1] + 1):
        cols = ink_columns(s, y, 0, right)
        lo, hi = cols.find(1), cols.rfind(1)
        if lo >= 0:
            first = lo if first is None else min(first, lo)
            last = hi if last is None else max(last, hi)
    return None if first is None else (first, last)


class LayoutWindowTest(wt.OneRelease, wt.SandboxedWindows, unittest.TestCase):
    # Wide enough for a window that shows the longest log line whole.
    screen = "2048x768x24"
    seed = 11

    def open(self, *args, env=None):
        w = super().open(*args, env=env)
        # The pointer off every widget, so that none is drawn hovered.
        w.run(["xdotool", "mousemove", "--window", str(w.win.id), "2", "2"])
        return w

    def page_after(self, w, key, what):
        """The page `key` brings in, once it is drawn: a window kept busy by a loaded machine
        can take longer than `settled` waits to take the key, and would show the page before."""
        page = wt.settled(w, "the page before " + what)
        w.keys(key)
        return w.changed(page, what)

    # ---- Browse in every language --------------------------------------------------------

    def browse_buttons_whole(self, languages):
        """On the Options page at 600 x 500 the two Browse buttons (the page's first two buttons)
        are as wide as in a window wide enough for anything, and end inside the window."""
        for code in languages:
            with self.subTest(language=code):
                w = self.open(env={"LANG": code.replace("-", "_") + ".UTF-8"})
                narrow = self.page_after(w, "alt+c", "the Options page")
                resize(w, 1000, 500)
                wide = wt.settled(w, "the Options page, wide")
                w.kill()
                got, want = button_blocks(narrow)[:2], button_blocks(wide)[:2]
                self.assertEqual(len(got), 2, (code, got))
                for (top, bottom, left, right), (_, _, wide_left, wide_right) in zip(got, want):
                    self.assertEqual(right - left, wide_right - wide_left, (code, got, want))
                    self.assertLess(right, narrow.w - 8, (code, got))

    def test_browse_buttons_are_whole_first_half(self):
        self.browse_buttons_whole(LANGUAGES[:11])

    def test_browse_buttons_are_whole_second_half(self):
        self.browse_buttons_whole(LANGUAGES[11:])

    # ---- Glyphs ----------------------------------------------------------------------------

    def completion_parts(self, s):
        """The completion page's title (the rows of ink below the green check) and its Finish
        button (the page's last button), each as pixels."""
        check = [y for y in range(s.h) if has_colour(s, y, wt.GREEN, 0, 200)]
        self.assertTrue(check)
        title_top, title_bottom = ink_blocks(s, range(check[-1] + 3, s.h))[0]
        finish = button_blocks(s)[-1]
        return (crop(s, 0, title_top, s.w - 1, title_bottom),
                crop(s, finish[2], finish[0], finish[3], finish[1]))

    def test_labels_are_drawn_alike_in_every_atlas_and_window(self):
        self.box.use_offline(self.release)
        self.box.settings(key=self.release.public_key)
        w = self.open()
        before = self.page_after(w, "alt+c", "the Options page")
        # The page's heading and row labels, left of the folder fields.
        labels = (0, 0, 180, button_blocks(before)[2][0] - 1)
        # The picker brings glyphs of its own (its icons): the atlas is built anew.
        w.keys("alt+b")
        w.wait_for(lambda s: s and crop(s, *labels) != crop(before, *labels), "the picker")
        wt.settled(w, "the picker")
        w.keys("Escape")
        w.wait_for(lambda s: s and s.px(3, s.h - 3) == before.px(3, before.h - 3), "the picker to close")
        after = wt.settled(w, "the Options page again")
        self.assertEqual(crop(after, *labels), crop(before, *labels), "the labels after a new atlas")

        w.keys("alt+a")
        time.sleep(0.3)
        w.keys("alt+q")
        w.wait_for(lambda s: s and s.has_check(), "the completion page's check")
        installed = wt.settled(w, "the completion page")
        want = self.completion_parts(installed)
        w.keys("alt+f")
        self.assertEqual(w.wait_exit()[0], 0)
        for args, key in ((["--repair"], "alt+r"), (["--uninstall"], "alt+u")):
            w = self.open(*args)
            w.keys(key)
            w.wait_for(lambda s: s and s.has_check(), "the completion page of " + args[0])
            got = self.completion_parts(wt.settled(w, "the completion page of " + args[0]))
            self.assertEqual(got[0], want[0], "the title in the " + args[0] + " window")
            self.assertEqual(got[1], want[1], "Finish in the " + args[0] + " window")
            w.keys("alt+f")
            self.assertEqual(w.wait_exit()[0], 0)

    # ---- Progress log ----------------------------------------------------------------------

    def test_progress_log_scrolls_sideways_to_the_byte_count(self):
        """A run whose last file fails keeps the log on the page; its "Installed: ..." line of
        the long-named first file is its longest. Drawn whole in a window 1900 wide, its tail
        (the byte count) is found again in the 600-wide window once the log's horizontal scroll
        bar is dragged to its end, on the same rows. (The line names the staged file, whose folder differs from
        run to run; its tail does not.)"""
        root = tempfile.mkdtemp(prefix="vrn-layout-long-", dir=self.box.root)
        release = wt.Release(root, "2.0.0", 12, files={LONG_NAME: os.urandom(20000), "varnel": b"#!/bin/sh\n",
                                                           "readme.txt": b"readme"})
        self.box.use_offline(release)
        # The last file's chunk is damaged, and the release server's address is refused at
        # once (a scheme the client does not take): the run fails there.
        self.box.settings(server_url="file:///nowhere", key=release.public_key)
        with open(os.path.join(self.box.work, "manifest.json")) as f:
            manifest = json.load(f)
        for entry in manifest["files"]:
            if entry["path"] != "varnel":
                continue
            for chunk in entry["chunks"]:
                pattern = os.path.join(self.box.work, "chunks", "**", chunk["hash"] + "*")
                for p in glob.glob(pattern, recursive=True):
                    with open(p, "wb") as f:
                        f.write(b"not a brotli stream")

        def failed_run(width):
            w = self.open()
            if width != 600:
                resize(w, width, 500)
                wt.settled(w, "the wider window")
            w.keys("alt+q")
            w.wait_for(lambda s: s and any(has_colour(s, y, (255, 0, 0)) for y in range(s.h)), "the run's error")
            return w, wt.settled(w, "the failed run")

        w, wide = failed_run(1900)
        w.kill()
        # The rows of ink above the red error: the page's lines, the log's among them; the
        # longest is the "Installed:" line.
        red = [y for y in range(wide.h) if has_colour(wide, y, (255, 0, 0))]
        lines = ink_blocks(wide, range(0, red[0]), 0, 1880)

        spans = [(ink_extent(wide, b, wide.w), b) for b in lines]
        (line_left, line_right), rows = max(spans, key=lambda e: e[0][1] - e[0][0] if e[0] else -1)
        self.assertGreater(line_right - line_left, 600, "the line is wider than the small window")
        tail = crop(wide, line_right - 120, rows[0], line_right, rows[1])

        w, narrow = failed_run(600)
        self.assertFalse(any(crop(narrow, x, rows[0], x + 120, rows[1]) == tail for x in range(0, narrow.w - 121)),
                         "the byte count is out of view at first")
        # The log's horizontal scroll bar, under its last line: its grab dragged to the right end.
        bar = [(y, runs_of(narrow, y, SCROLL_GRAB, 20)) for y in range(lines[-1][1] + 1, red[0])]
        bar = [(y, r[0]) for y, r in bar if r]
        self.assertTrue(bar, "a horizontal scroll bar under the log")
        y, (left, right) = bar[len(bar) // 2]
        steps = [["mousemove", "--window", str(w.win.id), str((left + right) // 2), str(y)], ["mousedown", "1"],
                 ["mousemove_relative", "--", "300", "0"], ["mousemove_relative", "--", "300", "0"], ["mouseup", "1"]]
        for step in steps:  # one frame each: the grab follows a pointer that is held down
            w.run(["xdotool"] + step)
            time.sleep(0.15)
        scrolled = wt.settled(w, "the log scrolled sideways")
        found = [x for x in range(0, scrolled.w - 121) if crop(scrolled, x, rows[0], x + 120, rows[1]) == tail]
        self.assertTrue(found, "the line's end, with its byte count, is in view")
        # Still at its end vertically: the last line (the failure) on its rows.
        last = lines[-1]
        self.assertIsNotNone(ink_extent(scrolled, last, scrolled.w), "the last log line is in view")


def main():
    wt.BINARY, wt.BUILDER, wt.TESTS = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)


if __name__ == "__main__":
    main()

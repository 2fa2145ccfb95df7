#!/usr/bin/env python3
"""Runs the real varnel-installer window under a private Xvfb and drives it as a user would:
the pointer on the window, keys through XTEST (xdotool), the window manager's close request
through python-xlib (xdotool's windowclose would kill the client). Screenshots (ImageMagick's
import) show what the window drew. Every run has a fresh home, XDG folders and storage folder
and none of the test-mode variables; releases come from the release builder, as an offline
package or from the local HTTPS release server.

usage: xvfb_test.py BINARY RELEASE_BUILDER TESTS_DIR [unittest args]
"""

import hashlib
import json
import os
import random
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from Xlib import X, display as xdisplay, protocol

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from release_server_process import control_request, start_release_server  # noqa: E402

BINARY = BUILDER = TESTS = None
CHUNK = 16 * 1024

GREEN = (50, 200, 50)
BAR_FILL = (230, 179, 0)  # the light visuals' progress bar
TITLE = "\u2068Selvane\u2069 Installer"


def sha(data):
    return hashlib.sha256(data).hexdigest()


class Xvfb:
    """A server on a display number of its own choosing (-displayfd), so runs never collide."""

    def __init__(self, screen="1024x768x24"):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            ready, _, _ = select.select([r], [], [], 1)
            if ready:
                chunk = os.read(r, 16)
                if not chunk:
                    break
                number += chunk
        os.close(r)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.x = xdisplay.Display(self.name)

    def stop(self):
        self.x.close()
        self.proc.terminate()
        self.proc.wait()


class Release:
    """A small suite: the program (a script that notes its launch, or `program` among `files`),
    a library and a readme."""

    def __init__(self, root, version, seed, files=None, program="varnel"):
        rnd = random.Random(seed)
        self.input = os.path.join(root, "input-" + version)
        os.makedirs(os.path.join(self.input, "lib"))
        self.files = files or {
            "varnel": b"#!/bin/sh\necho launched > launched.txt\n",
            "lib/core.bin": bytes(rnd.getrandbits(8) for _ in range(3 * CHUNK + 17)),
            "lib/extra.bin": bytes(rnd.getrandbits(8) for _ in range(2 * CHUNK + 5)),
            "readme.txt": ("readme " + version).encode(),
        }
        for p, data in self.files.items():
            os.makedirs(os.path.dirname(os.path.join(self.input, p)), exist_ok=True)
            with open(os.path.join(self.input, p), "wb") as f:
                f.write(data)
        features = os.path.join(root, "features-" + version + ".txt")
        with open(features, "w") as f:
            f.write("feature core required\nname en Core\npath " + program + "\npath lib\n"
                    "feature docs\nname en Docs\nrequires core\npath readme.txt\n")
        keydir = os.path.join(root, "keys")
        if not os.path.exists(keydir):
            subprocess.run([BUILDER, "keygen", "--out", keydir], check=True, capture_output=True)
        with open(os.path.join(keydir, "release.pub")) as f:
            self.public_key = f.read().strip()
        self.offline = os.path.join(root, "offline-" + version)
        self.server = os.path.join(root, "server-" + version)
        subprocess.run([BUILDER, "build", "--input", self.input, "--features", features, "--version", version,
                        "--key", os.path.join(keydir, "release.key"), "--offline", self.offline,
                        "--server", self.server, "--chunk-size", str(CHUNK), "--quality", "3"],
                       check=True, capture_output=True)


class Server:
    def __init__(self, root):
        self.ca = os.path.join(root, "ca")
        subprocess.run(["bash", os.path.join(TESTS, "support", "make-test-ca.sh"), self.ca],
                       check=True, capture_output=True)
        self.proc = None

    def start(self, tree_root):
        self.stop()
        self.proc, self.port, self.control = start_release_server(tree_root, self.ca)
        self.url = "https://127.0.0.1:%d" % self.port

    def rules(self, rules):
        control_request(self.control, "/rules", rules)

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()
            self.proc = None


class Sandbox:
    def __init__(self, ca):
        self.root = tempfile.mkdtemp(prefix="vrn-gui-e2e-")
        self.home = os.path.join(self.root, "home")
        self.storage = os.path.join(self.root, "storage")
        self.work = os.path.join(self.root, "work")
        for d in (self.home, self.work, os.path.join(self.storage, "config")):
            os.makedirs(d)
        self.ca = ca
        self.install = os.path.join(self.home, ".local", "share", "Programs", "Selvane")
        subprocess.run([sys.executable, os.path.join(TESTS, "crlite", "seed_fresh_cache.py"), self.storage],
                       check=True)

    def settings(self, server_url="https://127.0.0.1:9", key=None):
        s = {"version": 1, "note": "Unsigned default settings (stub).", "server_url": server_url}
        if key:
            s["release_public_key"] = key
        with open(os.path.join(self.storage, "config", "pc_settings.json"), "w") as f:
            json.dump(s, f)

    def use_offline(self, release):
        for n in ("manifest.json", "chunks"):
            p = os.path.join(self.work, n)
            if os.path.isdir(p):
                shutil.rmtree(p)
            elif os.path.exists(p):
                os.remove(p)
        shutil.copy(os.path.join(release.offline, "manifest.json"), self.work)
        shutil.copytree(os.path.join(release.offline, "chunks"), os.path.join(self.work, "chunks"))

    def env(self, display, extra=None):
        env = {k: v for k, v in os.environ.items()
               if k not in ("VRN_TEST_THREADS", "VRN_TEST_TMPDIR", "VRN_LOG", "VRN_FORCE_STDERR_LOGS",
                            "SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "LANG", "LC_ALL", "LC_MESSAGES",
                            "GSETTINGS_BACKEND")}
        env.update({"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
                    "VRN_TEST_STORAGE_DIR": self.storage, "SSL_CERT_FILE": os.path.join(self.ca, "ca.pem"),
                    # The desktop's colour scheme: none, so Auto is light.
                    "GSETTINGS_BACKEND": "keyfile"})
        if display:
            env["DISPLAY"] = display
        else:
            env.pop("DISPLAY", None)
        env.update(extra or {})
        return env

    def record(self):
        p = os.path.join(self.storage, "installation.json")
        if not os.path.exists(p):
            return None
        with open(p) as f:
            return json.load(f)

    def installed(self):
        out = {}
        for base, _, names in os.walk(self.install):
            for n in names:
                p = os.path.join(base, n)
                with open(p, "rb") as f:
                    out[os.path.relpath(p, self.install)] = f.read()
        return out

    def launch_note(self):
        """The file the installed program notes its launch in."""
        return os.path.join(self.install, "launched.txt")

    def was_launched(self, timeout=10):
        """Whether the installed program notes its launch within `timeout` seconds (it runs on
        its own, after the installer that started it may have ended)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                with open(self.launch_note(), "rb") as f:
                    if f.read().strip() == b"launched":
                        return True
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        return False

    def forget_launch(self):
        """Removes the installed program's note of its launch (which Finish had started)."""
        if not self.was_launched():
            raise AssertionError("the installed program noted no launch")
        os.remove(self.launch_note())

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Window:
    """The installer's process and its window on the test display."""

    # How many times a program that ended before showing a window, having written nothing, is
    # started again (the Wine driver's programs now and then fail so at their start).
    SILENT_END_RESTARTS = 0

    def __init__(self, test, box, args=(), extra_env=None):
        self.test = test
        self.xvfb = test.xvfb
        self.win = self.start(box, args, extra_env)
        geometry = self.win.get_geometry()
        self.width, self.height = geometry.width, geometry.height
        # Drawn and settled: two screenshots in a row alike.
        last = [None]

        def settled(s):
            same = s is not None and s.px(2, 2) != (0, 0, 0) and last[0] is not None and s.data == last[0].data
            last[0] = s
            return same

        self.wait_for(settled, "the first frames")
        self.run(["xdotool", "mousemove", "--window", str(self.win.id), "300", "250"])
        self.run(["xdotool", "windowfocus", "--sync", str(self.win.id)])

    def run(self, cmd):
        p = subprocess.run(cmd, env=dict(os.environ, DISPLAY=self.xvfb.name), capture_output=True, timeout=30)
        if p.returncode != 0:
            self.test.fail("%s failed: %r" % (cmd, p.stderr))

    def start(self, box, args, extra_env):
        """Starts the installer in `box`; its window."""
        for attempt in range(self.SILENT_END_RESTARTS + 1):
            self.proc = subprocess.Popen([BINARY, "--use-system-tls-validator"] + list(args), cwd=box.work,
                                         env=box.env(self.xvfb.name, extra_env), stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE)
            win = self.find(restart_on_silent_end=attempt < self.SILENT_END_RESTARTS)
            if win is not None:
                return win

    def find(self, restart_on_silent_end=False):
        """The process's window; None when it ended having written nothing and
        `restart_on_silent_end` holds."""
        deadline = time.time() + 30
        while time.time() < deadline:
            w = window_of_pid(self.xvfb.x, self.proc.pid)
            if w is not None:
                return w
            if self.proc.poll() is not None:
                out = self.proc.communicate()
                if restart_on_silent_end and out == (b"", b""):
                    return None
                self.test.fail("the installer ended (exit code %d): %r" % (self.proc.returncode, out))
            time.sleep(0.05)
        self.test.fail("no window appeared")

    def title(self):
        return window_title(self.xvfb.x, self.win)

    def keys(self, *names):
        self.run(["xdotool", "key", "--delay", "30"] + list(names))

    def click(self, x, y, repeat=1):
        """A left click at (x, y) in the window; `repeat` 2 is a double click."""
        clicks = ["--repeat", str(repeat), "--delay", "80"] if repeat > 1 else []
        self.run(["xdotool", "mousemove", "--window", str(self.win.id), str(x), str(y), "click"] + clicks + ["1"])

    def changed(self, before, what):
        """The window once its picture differs from the screenshot `before` and has settled:
        what the input sent since asked for is drawn, however long the window takes to begin."""
        self.wait_for(lambda s: s and s.data != before.data, what)
        return settled(self, what)

    def close(self):
        """The window manager's close request: WM_DELETE_WINDOW."""
        x = self.xvfb.x
        protocols = x.intern_atom("WM_PROTOCOLS")
        delete = x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=self.win, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.win.send_event(event, event_mask=X.NoEventMask)
        x.flush()

    def shot(self):
        """(width, height, rgb bytes) of the window now; None when it is gone."""
        try:
            p = subprocess.run(["import", "-silent", "-window", str(self.win.id), "-depth", "8", "rgb:-"],
                               env=dict(os.environ, DISPLAY=self.xvfb.name), capture_output=True, timeout=20)
        except subprocess.TimeoutExpired:
            return None
        if p.returncode != 0 or len(p.stdout) != self.width * self.height * 3:
            return None
        return Shot(self.width, self.height, p.stdout)

    def wait_for(self, predicate, what, timeout=40):
        deadline = time.time() + timeout
        while time.time() < deadline:
            s = self.shot()
            if predicate(s):
                return s
            if self.ended():
                self.test.fail("the installer ended while waiting for %s: %r" % (what, self.proc.communicate()))
            time.sleep(0.1)
        self.test.fail("timed out waiting for " + what)

    def ended(self):
        """Whether the installer's process has ended (waiting for its window is over then)."""
        return self.proc.poll() is not None

    def wait_exit(self, timeout=40):
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
            self.test.fail("the installer did not end: %r" % err)
        return self.proc.returncode, err.decode()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()


class Shot:
    def __init__(self, w, h, data):
        self.w, self.h, self.data = w, h, data

    def px(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, colour, tolerance=12, rows=None):
        n = 0
        for y in rows or range(self.h):
            for x in range(self.w):
                p = self.px(x, y)
                if all(abs(p[k] - colour[k]) <= tolerance for k in range(3)):
                    n += 1
        return n

    def has_check(self):
        # The check's inside is drawn in exactly its colour; counting those bytes is quick.
        return self.data.count(bytes(GREEN)) > 150

    def bar_fill(self):
        """The overall progress bar's filled fraction: along its second row, fill / (fill + white)."""
        for y in range(self.h):
            fill = white = 0
            for x in range(self.w):
                p = self.px(x, y)
                if all(abs(p[k] - BAR_FILL[k]) <= 12 for k in range(3)):
                    fill += 1
                elif p == (255, 255, 255):
                    white += 1
            if fill + white > self.w // 2:
                return fill / float(fill + white)
        return None


def gray_image(png):
    w, h = map(int, subprocess.run(["identify", "-format", "%w %h", png], capture_output=True, text=True,
                                   check=True).stdout.split())
    data = subprocess.run(["convert", png, "-depth", "8", "gray:-"], capture_output=True, check=True).stdout
    return w, h, data


def column_profile(w, rows, ink):
    """Ink per column over the rows, cut to the columns that hold ink."""
    cols = [0] * w
    for y in rows:
        for x in range(w):
            cols[x] += ink(x, y)
    used = [x for x in range(w) if cols[x] > 40]
    return cols[used[0]:used[-1] + 1] if used else []


def smoothed(p, r=2):
    return [sum(p[max(0, i - r):i + r + 1]) / len(p[max(0, i - r):i + r + 1]) for i in range(len(p))]


def resampled(p, n=100):
    out = []
    for i in range(n):
        lo = int(i * len(p) / n)
        hi = max(int((i + 1) * len(p) / n), lo + 1)
        out.append(sum(p[lo:hi]) / (hi - lo))
    return out


def correlation(a, b):
    ma, mb = sum(a) / len(a), sum(b) / len(b)
    num = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    da = sum((x - ma) ** 2 for x in a) ** 0.5
    db = sum((y - mb) ** 2 for y in b) ** 0.5
    return num / (da * db)


def compare(ours, theirs):
    """(ink width ratio, correlation of the smoothed column profiles at a common length)."""
    return len(ours) / len(theirs), correlation(resampled(smoothed(ours)), resampled(smoothed(theirs)))


def catalogue_message(code, key):
    with open(os.path.join(TESTS, "..", "resources", "locales", code + ".ftl"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(key + " = "):
                return line[len(key) + 3:].rstrip("\n")
    raise KeyError(key)


def viewable_windows(x):
    """The top-level windows shown on display `x` (a window that goes meanwhile is left out)."""
    out = []
    for w in x.screen().root.query_tree().children:
        try:
            if w.get_attributes().map_state == X.IsViewable:
                out.append(w)
        except Exception:
            pass
    return out


def window_pid(x, w):
    """The process id window `w` names as its owner, or None (also when it has gone)."""
    try:
        prop = w.get_full_property(x.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
    except Exception:
        return None
    return prop.value[0] if prop else None


def window_title(x, w):
    """Window `w`'s title, or None (also when it has gone)."""
    try:
        prop = w.get_full_property(x.intern_atom("_NET_WM_NAME"), x.intern_atom("UTF8_STRING"))
    except Exception:
        return None
    return prop.value.decode() if prop else None


def window_of_pid(x, pid):
    """The top-level window that process `pid` shows on display `x`, or None while it shows none."""
    for w in viewable_windows(x):
        if window_pid(x, w) == pid:
            return w
    return None


def close_enough(a, b, ratio, slack=6):
    return all(abs(a[k] - b[k] * ratio) <= slack for k in range(3))


def settled(w, what):
    """The window once the input sent so far has reached it and two screenshots in a row are
    alike: what it asked for is drawn."""
    time.sleep(0.2)
    last = [None]

    def same(s):
        alike = s is not None and last[0] is not None and s.data == last[0].data
        last[0] = s
        return alike

    return w.wait_for(same, what)


class OneRelease:
    """Class set-up of cases on a display of their own with one release (version 1.0.0 made
    from `seed`) and the test CA (`server`, not started)."""

    screen = "1024x768x24"
    seed = 1

    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb(cls.screen)
        cls.root = tempfile.mkdtemp(prefix="vrn-gui-e2e-rel-")
        cls.release = Release(cls.root, "1.0.0", cls.seed)
        cls.server = Server(cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()
        shutil.rmtree(cls.root, ignore_errors=True)


class SandboxedWindows:
    """Each case in a sandbox of its own (default settings) with the windows it opened killed
    at its end; the class provides `server` (for its test CA)."""

    def setUp(self):
        self.box = Sandbox(self.server.ca)
        self.box.settings()
        self.windows = []

    def tearDown(self):
        for w in self.windows:
            w.kill()
        self.box.remove()

    def open(self, *args, env=None):
        w = Window(self, self.box, args, env)
        self.windows.append(w)
        return w


class WindowTest(SandboxedWindows, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb = Xvfb()
        cls.root = tempfile.mkdtemp(prefix="vrn-gui-e2e-rel-")
        cls.a = Release(cls.root, "1.0.0", 1)
        cls.b = Release(cls.root, "1.1.0", 2)
        cls.server = Server(cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.xvfb.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def finish_and_exit(self, w):
        w.keys("alt+f")
        code, err = w.wait_exit()
        self.assertEqual(code, 0, err)

    def assert_installed(self, release):
        got = self.box.installed()
        for p, data in release.files.items():
            self.assertEqual(sha(got.get(p, b"")), sha(data), p)

    # ---- Installations -----------------------------------------------------------------

    def test_quick_install_from_an_offline_package(self):
        self.box.use_offline(self.a)
        self.box.settings(key=self.a.public_key)
        w = self.open()
        self.assertEqual(w.title(), TITLE)
        w.keys("alt+q")
        w.wait_for(lambda s: s and s.has_check(), "the completion page's check")
        self.finish_and_exit(w)
        self.assert_installed(self.a)
        record = self.box.record()
        self.assertEqual(record["varnel_version"], "1.0.0")
        self.assertEqual(record["config"]["theme"], "auto")
        self.assertEqual(record["config"]["language"], "en-us")
        # Finish started the installed program (its launch box is ticked by default).
        self.assertTrue(self.box.was_launched(), "Finish started the installed program")

    def test_quick_install_from_the_server_shows_the_bar_grow(self):
        self.server.start(self.a.server)
        self.server.rules([{"path": "/releases/chunks/*", "then": {"status": 200, "delay_ms": 350}}])
        self.box.settings(server_url=self.server.url)
        w = self.open()
        w.keys("alt+q")
        fills = []
        deadline = time.time() + 60
        done = None
        while time.time() < deadline:
            taken = time.time()
            s = w.shot()
            if s is None:
                continue
            if s.has_check():
                done = s
                break
            f = s.bar_fill()
            if f is not None:
                fills.append(f)
            time.sleep(max(0.0, 0.25 - (time.time() - taken)))
        self.assertIsNotNone(done, "the completion page did not come")
        self.assertGreaterEqual(len(fills), 3, fills)
        # An edge pixel the renderer blends counts as neither fill nor background, so one
        # shot can read a pixel less than the one before at the same fill.
        for before, after in zip(fills, fills[1:]):
            self.assertGreaterEqual(after, before - 0.01, f"the bar never shrinks: {fills}")
        self.assertLess(fills[0], 0.5, fills)
        self.assertTrue(any(0.2 < f < 0.9 for f in fills), fills)
        self.assertGreater(fills[-1], 0.99, "the bar is seen full before the completion page")
        self.finish_and_exit(w)
        self.assert_installed(self.a)

    def test_customize_options_components_install(self):
        self.box.use_offline(self.a)
        self.box.settings(key=self.a.public_key)
        w = self.open()
        w.keys("alt+c")
        time.sleep(0.3)
        w.keys("alt+n")
        time.sleep(0.3)
        w.keys("alt+i")
        w.wait_for(lambda s: s and s.has_check(), "the completion page's check")
        self.finish_and_exit(w)
        self.assert_installed(self.a)

    def test_licence_dialog_darkens_the_window_and_escape_closes_it(self):
        w = self.open()
        before = w.shot()
        corner = before.px(3, before.h - 3)
        # The licence link is the lowest button of the Welcome page.
        link = None
        for y in range(before.h - 1, 0, -1):
            xs = [x for x in range(before.w) if close_enough(before.px(x, y), (170, 204, 244), 1.0, 14)]
            if len(xs) > 30:
                link = (sum(xs) // len(xs), y - 4)
                break
        self.assertIsNotNone(link)
        w.click(*link)
        dark = w.wait_for(lambda s: s and s.px(3, s.h - 3) != corner, "the backdrop")
        self.assertTrue(close_enough(dark.px(3, dark.h - 3), corner, 128 / 255.0), (dark.px(3, dark.h - 3), corner))
        w.keys("Escape")
        w.wait_for(lambda s: s and s.px(3, s.h - 3) == corner, "the dialog to close")

    def test_alt_d_darkens_the_page_and_the_record_says_dark(self):
        self.box.use_offline(self.a)
        self.box.settings(key=self.a.public_key)
        w = self.open()
        light = w.shot().px(2, 2)
        w.keys("alt+d")
        dark = w.wait_for(lambda s: s and sum(s.px(2, 2)) < 120, "the dark visuals")
        self.assertGreater(sum(light), 600)
        self.assertLess(sum(dark.px(2, 2)), 120)
        w.keys("alt+q")
        w.wait_for(lambda s: s and s.has_check(), "the completion page's check")
        self.finish_and_exit(w)
        self.assertEqual(self.box.record()["config"]["theme"], "dark")

    def test_server_down_shows_the_red_page_message(self):
        # Nothing offline, and no server at the configured address.
        w = self.open()
        w.keys("alt+q")
        s = w.wait_for(lambda s: s and s.count((255, 0, 0), 10, range(0, 80)) > 80, "the red page message",
                       timeout=60)
        self.assertIsNotNone(s)
        self.assertIsNone(self.box.record())

    # ---- Repair and uninstall ----------------------------------------------------------

    def install_offline(self, release):
        self.box.use_offline(release)
        self.box.settings(key=release.public_key)
        w = self.open()
        w.keys("alt+q")
        w.wait_for(lambda s: s and s.has_check(), "the completion page's check")
        self.finish_and_exit(w)

    def test_repair_and_uninstall_windows(self):
        self.install_offline(self.a)
        os.remove(os.path.join(self.box.install, "lib", "core.bin"))
        w = self.open("--repair")
        self.assertEqual(w.title(), "\u2068Selvane\u2069 - Repair")
        w.keys("alt+r")
        w.wait_for(lambda s: s and s.has_check(), "the repair's completion")
        self.finish_and_exit(w)
        self.assert_installed(self.a)

        w = self.open("--uninstall")
        self.assertEqual(w.title(), "\u2068Selvane\u2069 - Uninstall")
        w.keys("alt+u")
        w.wait_for(lambda s: s and s.has_check(), "the uninstall's completion")
        self.finish_and_exit(w)
        self.assertIsNone(self.box.record())
        left = [p for p in self.box.installed() if p != "launched.txt"]
        self.assertEqual(left, [])

    def test_german_environment(self):
        self.box.use_offline(self.a)
        self.box.settings(key=self.a.public_key)
        w = self.open(env={"LANG": "de_DE.UTF-8"})
        self.assertEqual(w.title(), TITLE, "the title is taken before the language is detected")
        w.keys("alt+q")
        w.wait_for(lambda s: s and s.has_check(), "the completion page's check")
        self.finish_and_exit(w)
        self.assertEqual(self.box.record()["config"]["language"], "de")

    def test_closing_mid_run_leaves_the_earlier_installation(self):
        self.install_offline(self.a)
        record = self.box.record()
        self.box.forget_launch()
        for n in ("manifest.json", "chunks"):
            p = os.path.join(self.box.work, n)
            shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)
        self.server.start(self.b.server)
        self.server.rules([{"path": "/releases/chunks/*", "then": {"status": 200, "delay_ms": 400}}])
        self.box.settings(server_url=self.server.url)
        w = self.open()
        w.keys("alt+q")
        w.wait_for(lambda s: s and (s.bar_fill() or 0) > 0.0, "part of the run")
        w.close()
        code, err = w.wait_exit(60)
        self.assertEqual(code, 0, err)
        self.assert_installed(self.a)
        self.assertEqual(self.box.record(), record)

    # ---- Scripts --------------------------------------------------------------------------

    def test_scripts_are_drawn_like_pango(self):
        """The Welcome message in each script that needs shaping, against Pango's drawing of the
        same string with the same font at the same em size (16 px). The window's drawing must
        be as wide within 3 % and its column profile (ink per column, smoothed over 5 columns,
        at 100 samples) must correlate above 0.85 with Pango's. Measured here: widths within
        0.5 %, correlations 0.95 (Bengali) to 1.0; glyphs placed on whole pixels keep some below
        1. The same check is run on a drawing made code point by code point, left to right and
        unjoined (the string in a left-to-right override with a non-joiner between characters),
        as the toolkit alone would draw it: 12 to 46 % wider and correlating below 0.36, so it
        fails. 0.85 lies well between the two."""
        fonts = {"ar": "Noto Sans Arabic", "fa": "Noto Sans Arabic", "ur": "Noto Sans Arabic",
                 "bn": "Noto Sans Bengali", "hi": "Noto Sans Devanagari"}
        out = tempfile.mkdtemp(prefix="vrn-gui-pango-", dir=self.box.root)
        for code, font in fonts.items():
            with self.subTest(language=code):
                text = catalogue_message(code, "welcome-message")
                w = self.open(env={"LANG": code + ".UTF-8"})
                shot = w.shot()
                w.kill()
                # The text blocks from the top: the product name, then the Welcome message.
                bg = shot.px(2, 2)[0]
                ink_rows = [sum(max(0, bg - 10 - shot.px(x, y)[0]) for x in range(shot.w)) for y in range(shot.h)]
                blocks, start, last = [], None, None
                for y, v in enumerate(ink_rows):
                    if v > 200:
                        start = y if start is None else start
                        last = y
                    elif start is not None and y - last > 2:
                        blocks.append((start, last))
                        start = None
                top, bottom = blocks[1]
                ours = column_profile(shot.w, range(top, bottom + 1),
                                      lambda x, y: max(0, bg - shot.px(x, y)[0]))

                def pango(s, name):
                    png = os.path.join(out, name)
                    subprocess.run(["pango-view", "-q", "--font", font + " 16px", "--text", s, "-o", png,
                                    "--margin", "4", "--hinting", "none", "--language", code,
                                    "--background", "white", "--foreground", "black"], check=True)
                    pw, ph, data = gray_image(png)
                    return column_profile(pw, range(ph), lambda x, y: 255 - data[y * pw + x])

                theirs = pango(text, code + ".png")
                unshaped = pango("\u202d" + "\u200c".join(text) + "\u202c", code + "-unshaped.png")
                ratio, corr = compare(ours, theirs)
                u_ratio, u_corr = compare(unshaped, theirs)
                sys.stderr.write("%s: width ratio %.3f, correlation %.3f; unshaped %.3f, %.3f\n"
                                 % (code, ratio, corr, u_ratio, u_corr))
                self.assertLess(abs(ratio - 1), 0.03, (code, ratio))
                self.assertGreater(corr, 0.85, (code, corr))
                self.assertFalse(abs(u_ratio - 1) < 0.03 and u_corr > 0.85, (code, u_ratio, u_corr))

    def test_no_display(self):
        p = subprocess.run([BINARY], cwd=self.box.work, env=self.box.env(None), capture_output=True, timeout=60)
        self.assertEqual(p.returncode, 1, p.stderr)
        last = p.stderr.decode().splitlines()[-1]
        self.assertTrue(last.startswith("Error: Failed to run installer: "), p.stderr)


def main():
    global BINARY, BUILDER, TESTS
    BINARY, BUILDER, TESTS = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)


if __name__ == "__main__":
    main()

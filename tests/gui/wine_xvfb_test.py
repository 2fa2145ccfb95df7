#!/usr/bin/env python3
"""The real varnel-installer.exe under Wine on a private Xvfb, driven as xvfb_test.py drives the
Linux window (the same pointer, keys, close requests and screenshots, the same cases where they
hold on Windows). One Wine prefix and one Xvfb serve every case of a run: a new prefix costs
seconds, a new process under a running wineserver a fraction of one. Each case gets its own
storage folder and working folder; the installation folder, %LOCALAPPDATA%\\Programs\\Selvane in
the prefix, is removed before each case. Releases come from the Windows release builder.

usage: wine_xvfb_test.py EXE RELEASE_BUILDER_EXE LAUNCHED_EXE TESTS_DIR [unittest args]
LAUNCHED_EXE is the installed program of the releases: it notes its start in the file that
VRN_SMOKE_LAUNCHED names. The local HTTPS server's test CA is added to the prefix's Root store
by add_root_cert.exe of the same build folder as EXE.
"""

import glob
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import xvfb_test as T  # noqa: E402
from wine_root_store import add_test_ca, winpath  # noqa: E402

# With many Wine programs starting at once, one now and then ends at its start with no output
# (as scripts/wine-run.sh notes for the test programs): such a start is made again, twice at
# most. A program that wrote anything, or showed a window, is judged as it is.
T.Window.SILENT_END_RESTARTS = 2

EXE = BUILDER_EXE = LAUNCHED = None
PERSONALIZE = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
# Points in the picker (540 x 380, centred in the 600 x 500 window) as it lays itself out with
# the compiled-in fonts: drive C: in Places (after Home, Desktop, Documents and Downloads), and
# the first row of the first folder column.
PICKER_DRIVE_C = (65, 254)
PICKER_FIRST_FOLDER = (185, 156)


class Wine:
    """A Wine prefix of its own under `root`, made with HOME on a scratch folder (a new prefix
    links Desktop, Documents and Downloads to $HOME), and a wineserver kept running until stop()."""

    def __init__(self, root, display):
        self.root = root
        self.env = {"HOME": os.path.join(root, "home"), "WINEPREFIX": os.path.join(root, "prefix"),
                    "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=", "WINEARCH": "win64",
                    "DISPLAY": display}
        os.makedirs(self.env["HOME"], exist_ok=True)
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        base = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        made = dict(base, **{k: v for k, v in self.env.items() if k != "DISPLAY"})
        subprocess.run(["wine", "wineboot", "--init"], env=made, check=True, timeout=120, **quiet)
        subprocess.run(["wineserver", "--wait"], env=made, timeout=120, **quiet)
        full = dict(base, **self.env)
        # Kept for a while after its last process, not for ever: a run killed half-way leaves
        # no server behind for long.
        subprocess.run(["wineserver", "--persistent=30"], env=full, check=True, timeout=30, **quiet)
        # The prefix's own processes (services, the desktop) start now, with no pipe of a case
        # to inherit and hold open after the case's program has ended.
        subprocess.run(["wine", "cmd", "/c", "exit"], env=full, timeout=60, **quiet)
        users = [u for u in glob.glob(os.path.join(self.env["WINEPREFIX"], "drive_c", "users", "*"))
                 if os.path.basename(u) != "Public"]
        if len(users) != 1:
            raise RuntimeError("no single user folder in the new prefix: %r" % users)
        self.profile = users[0]
        self.local_app_data = os.path.join(self.profile, "AppData", "Local")

    def full_env(self, extra=None):
        env = dict(os.environ, **self.env)
        env.update(extra or {})
        return env

    def run(self, *args, check=True):
        return subprocess.run(["wine"] + list(args), env=self.full_env(), capture_output=True, timeout=60,
                              check=check)

    def run_program(self, program, args):
        """Runs a Windows program; (exit code, its output)."""
        p = self.run(program, *args, check=False)
        return p.returncode, (p.stdout + p.stderr).decode(errors="replace")

    def wrapper(self, name, exe):
        """A script that runs `exe` in this prefix with its arguments, as the xvfb_test helpers
        run a program (the process keeps the script's id: every step execs the next)."""
        path = os.path.join(self.root, name)
        exports = "".join("export %s='%s'\n" % (k, v) for k, v in self.env.items() if k != "DISPLAY")
        with open(path, "w") as f:
            f.write("#!/bin/sh\n%sexec wine '%s' \"$@\"\n" % (exports, exe))
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        return path

    def stop(self):
        subprocess.run(["wineserver", "--kill"], env=self.full_env(), timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class WineSandbox(T.Sandbox):
    """A case's storage and working folders on the host, reached by the program through drive Z:,
    and the installation folder in the prefix, empty at the start."""

    def __init__(self, ca, wine):
        super().__init__(ca)
        self.wine = wine
        self.install = os.path.join(wine.local_app_data, "Programs", "Selvane")
        shutil.rmtree(self.install, ignore_errors=True)
        self.launched = os.path.join(self.root, "launched.out")

    def env(self, display, extra=None):
        env = super().env(display)
        # Trust comes from the prefix's Root store alone.
        del env["SSL_CERT_FILE"]
        env.update({k: v for k, v in self.wine.env.items() if k != "DISPLAY"})
        env.update({"VRN_TEST_STORAGE_DIR": winpath(self.storage), "VRN_SMOKE_LAUNCHED": winpath(self.launched)})
        env.update(extra or {})
        return env

    def launch_note(self):
        return self.launched


def wine_release(root, version, seed):
    """xvfb_test's release with the Windows program that notes its launch as `varnel.exe`."""
    with open(LAUNCHED, "rb") as f:
        program = f.read()
    base = T.Release(os.path.join(root, "template-" + version), version, seed)
    files = dict(base.files)
    del files["varnel"]
    files["varnel.exe"] = program
    shutil.rmtree(os.path.join(root, "template-" + version), ignore_errors=True)
    return T.Release(root, version, seed, files=files, program="varnel.exe")


class WineWindowTest(T.WindowTest):
    """xvfb_test's window cases on the Windows build: the ones named on the command line run."""

    @classmethod
    def setUpClass(cls):
        cls.xvfb = T.Xvfb()
        build = os.path.dirname(EXE)
        os.makedirs(os.path.join(build, "test-tmp"), exist_ok=True)
        cls.root = tempfile.mkdtemp(prefix="gui-wine-", dir=os.path.join(build, "test-tmp"))
        cls.wine = cls.server = None
        try:
            cls.wine = Wine(os.path.join(cls.root, "wine"), cls.xvfb.name)
            T.BINARY = cls.wine.wrapper("varnel-installer", EXE)
            T.BUILDER = cls.wine.wrapper("release_builder", BUILDER_EXE)
            cls.a = wine_release(cls.root, "1.0.0", 1)
            cls.b = wine_release(cls.root, "1.1.0", 2)
            cls.server = T.Server(cls.root)
            # The test CA in the user's Root store, which --use-system-tls-validator reads.
            add_test_ca(cls.server.ca, os.path.join(build, "add_root_cert.exe"), cls.wine.run_program)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.server:
            cls.server.stop()
        if cls.wine:
            cls.wine.stop()
        cls.xvfb.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.box = WineSandbox(self.server.ca, self.wine)
        self.box.settings()
        self.windows = []

    def test_quick_install_from_an_offline_package(self):
        self.box.use_offline(self.a)
        self.box.settings(key=self.a.public_key)
        w = self.open()
        self.assertEqual(w.title(), T.TITLE)
        w.keys("alt+q")
        w.wait_for(lambda s: s and s.has_check(), "the completion page's check")
        self.finish_and_exit(w)
        self.assert_installed(self.a)
        record = self.box.record()
        self.assertEqual(record["varnel_version"], "1.0.0")
        self.assertEqual(record["config"]["install_dir"], winpath_of_prefix(self.wine, self.box.install))
        self.assertEqual(record["config"]["theme"], "auto")
        self.assertEqual(record["config"]["language"], "en-us")
        self.assertTrue(self.box.was_launched(), "Finish started the installed program")

    def test_theme_from_the_registry(self):
        """AppsUseLightTheme 0 is dark, 1 light, a missing value light; the choice stays Auto in
        the record."""
        self.box.use_offline(self.a)
        self.box.settings(key=self.a.public_key)
        try:
            for value, dark in ((0, True), (1, False), (None, False), (0, True)):
                with self.subTest(AppsUseLightTheme=value):
                    if value is None:
                        self.wine.run("reg", "delete", PERSONALIZE, "/v", "AppsUseLightTheme", "/f")
                    else:
                        self.wine.run("reg", "add", PERSONALIZE, "/v", "AppsUseLightTheme", "/t",
                                      "REG_DWORD", "/d", str(value), "/f")
                    w = self.open()
                    corner = sum(w.shot().px(2, 2))
                    if dark:
                        self.assertLess(corner, 120)
                    else:
                        self.assertGreater(corner, 600)
            # The last window, dark, installs.
            w.keys("alt+q")
            w.wait_for(lambda s: s and s.has_check(), "the completion page's check")
            self.finish_and_exit(w)
            self.assertEqual(self.box.record()["config"]["theme"], "auto")
        finally:
            self.wine.run("reg", "delete", PERSONALIZE, "/v", "AppsUseLightTheme", "/f", check=False)


    def test_browse_a_drive_and_a_folder_and_install_there(self):
        """Browse on the Options page opens the picker over it; a double click on drive C: in
        Places lists the drive's folders, a double click on one enters it, OK puts it in the
        Options field, and the installation lands there."""
        drive_c = os.path.join(self.wine.env["WINEPREFIX"], "drive_c")
        target = os.path.join(drive_c, "0chosen")  # first of the folders in C:\
        os.makedirs(target)
        self.addCleanup(shutil.rmtree, target, True)
        self.box.use_offline(self.a)
        self.box.settings(key=self.a.public_key)
        w = self.open()
        w.keys("alt+c")
        options = T.settled(w, "the Options page")
        corner = options.px(3, options.h - 3)
        w.keys("alt+b")
        w.wait_for(lambda s: s and s.px(3, s.h - 3) != corner, "the picker's backdrop")
        picker = T.settled(w, "the picker")
        w.click(*PICKER_DRIVE_C, repeat=2)
        drive = w.changed(picker, "the folders of C:")
        self.assertNotEqual(drive.data, picker.data, "the drive was opened")
        w.click(*PICKER_FIRST_FOLDER, repeat=2)
        entered = w.changed(drive, "the double click on a folder")
        self.assertNotEqual(entered.data, drive.data, "the folder was entered")
        w.keys("alt+o")
        w.wait_for(lambda s: s and s.px(3, s.h - 3) == corner, "the picker to close")
        chosen = T.settled(w, "the Options page again")
        self.assertNotEqual(chosen.data, options.data, "the folder field shows the new folder")
        w.keys("alt+n")
        T.settled(w, "the Components page")
        w.keys("alt+i")
        w.wait_for(lambda s: s and s.has_check(), "the completion page's check")
        self.finish_and_exit(w)
        self.assertEqual(self.box.record()["config"]["install_dir"], "C:\\0chosen")
        self.box.install = target
        self.assert_installed(self.a)

    def test_started_without_a_console_shows_the_window_alone(self):
        """Started as Explorer starts a double-clicked program (`wine start`, no console): the
        wizard's window shows, no console window with it, and it installs."""
        self.box.use_offline(self.a)
        self.box.settings(key=self.a.public_key)
        w = StartedWindow(self, self.box, T.TITLE)
        self.windows.append(w)
        others = [T.window_title(self.xvfb.x, o) for o in T.viewable_windows(self.xvfb.x) if o.id != w.win.id]
        self.assertEqual(others, [], "windows besides the wizard's")
        w.keys("alt+q")
        w.wait_for(lambda s: s and s.has_check(), "the completion page's check")
        w.keys("alt+f")
        w.wait_closed()
        self.assert_installed(self.a)
        self.assertTrue(self.box.was_launched(), "Finish started the installed program")


class StartedWindow(T.Window):
    """The window of a program that `wine start` started, as Explorer starts a double-clicked
    one: no console to attach to, and a process of its own, no child of ours (found by the
    window's title, then known by the process id the window names)."""

    def __init__(self, test, box, title):
        self.title_wanted = title
        super().__init__(test, box)

    def start(self, box, args, extra_env):
        self.proc = subprocess.Popen(["wine", "start", winpath(EXE)] + list(args), cwd=box.work,
                                     env=box.env(self.xvfb.name, extra_env), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        x = self.xvfb.x
        deadline = time.time() + 30
        while time.time() < deadline:
            for w in T.viewable_windows(x):
                if T.window_title(x, w) == self.title_wanted:
                    self.pid = T.window_pid(x, w)
                    if self.pid is None:
                        self.test.fail("the window titled %r names no process" % self.title_wanted)
                    return w
            time.sleep(0.05)
        self.test.fail("no window titled %r appeared; shown: %r" % (
            self.title_wanted, [T.window_title(x, w) for w in T.viewable_windows(x)]))

    def ended(self):
        # `wine start` itself ends at once; the program's own process is the one to watch. No
        # child of ours, it can stay a zombie for a while after its end.
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                return f.read().rpartition(")")[2].split()[0] in ("Z", "X")
        except FileNotFoundError:
            return True

    def is_shown(self):
        return any(w.id == self.win.id for w in T.viewable_windows(self.xvfb.x))

    def wait_closed(self, timeout=40):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not self.is_shown():
                return
            time.sleep(0.05)
        self.test.fail("the window did not close")

    def kill(self):
        super().kill()  # `wine start`, ended long since
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def winpath_of_prefix(wine, host_path):
    """The Windows path of a place inside the prefix's drive C:."""
    c = os.path.join(wine.env["WINEPREFIX"], "drive_c")
    return "C:\\" + os.path.relpath(host_path, c).replace("/", "\\")


def main():
    global EXE, BUILDER_EXE, LAUNCHED
    EXE, BUILDER_EXE, LAUNCHED, T.TESTS = (os.path.abspath(a) for a in sys.argv[1:5])
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:], verbosity=2)


if __name__ == "__main__":
    main()

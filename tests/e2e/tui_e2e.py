#!/usr/bin/env python3
"""Runs the real varnel-installer in text mode as a child process, outside test mode, against
releases made by the release builder: screens byte for byte against goldens through pipes,
exit codes, signals during a run, and one interactive run through tmux.

    tui_e2e.py BINARY RELEASE_BUILDER TESTS_DIR [unittest arguments, e.g. a class name]

Every run has a fresh home that holds everything it touches (XDG folders, storage folder,
TMPDIR, the offline package as working folder), so the goldens only substitute that folder
("{HOME}") and the run's staging folder name. VRN_UPDATE_GOLDENS=1 rewrites the goldens."""

import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from release_server_process import control_request, start_release_server  # noqa: E402

BINARY = BUILDER = TESTS = None
GOLDENS = None
CHUNK = 64 * 1024
UPDATE = os.environ.get("VRN_UPDATE_GOLDENS") == "1"

FEATURES = """feature core required
name en Selvane core
name de Selvane-Kern
path bin/
feature docs
name en Documentation
name de Dokumentation
requires core
path docs/
feature extras
name en Extras
path extras/
"""


class Release:
    """A small suite: bin/varnel (exits at once), bin/core.dat, a guide and extras.
    `program` replaces bin/varnel's content. Every file of the default release is one chunk:
    a file's chunks arrive in the order their tasks end, which a golden cannot hold."""

    def __init__(self, root, name, program=b"#!/bin/sh\nexit 0\n", core_size=50_000,
                 files=None, features=FEATURES):
        self.root = os.path.join(root, name)
        rnd = random.Random(13)
        if files is None:
            files = {"bin/varnel": program,
                     "bin/core.dat": bytes(rnd.getrandbits(8) for _ in range(core_size)),
                     "docs/guide.txt": b"Selvane guide\n",
                     "extras/samples.txt": b"samples\n"}
        self.input = os.path.join(self.root, "input")
        for p, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(self.input, p)), exist_ok=True)
            with open(os.path.join(self.input, p), "wb") as f:
                f.write(data)
        self.files = files
        with open(os.path.join(self.root, "features.txt"), "w") as f:
            f.write(features)
        keys = os.path.join(self.root, "keys")
        subprocess.run([BUILDER, "keygen", "--out", keys], check=True, capture_output=True)
        with open(os.path.join(keys, "release.pub")) as f:
            self.public_key = f.read().strip()
        self.offline = os.path.join(self.root, "offline")
        self.server = os.path.join(self.root, "server")
        subprocess.run([BUILDER, "build", "--input", self.input,
                        "--features", os.path.join(self.root, "features.txt"),
                        "--version", "1.0.0", "--key", os.path.join(keys, "release.key"),
                        "--offline", self.offline, "--server", self.server,
                        "--chunk-size", str(CHUNK), "--date", "2026-01-01T00:00:00Z"],
                       check=True, capture_output=True)


class Sandbox:
    """One home for everything a run touches."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="vrn-e2e-tui-")
        os.chmod(self.home, 0o700)
        self.storage = os.path.join(self.home, "storage")
        self.tmp = os.path.join(self.home, "tmp")
        self.work = os.path.join(self.home, "package")
        self.install = os.path.join(self.home, ".local", "share", "Programs", "Selvane")
        for d in (self.tmp, self.work, os.path.join(self.storage, "config")):
            os.makedirs(d)

    def settings(self, key=None, server_url=None):
        s = {"version": 1, "note": "Unsigned default settings (stub)."}
        if key:
            s["release_public_key"] = key
        if server_url:
            s["server_url"] = server_url
        with open(os.path.join(self.storage, "config", "pc_settings.json"), "w") as f:
            json.dump(s, f)

    def offline(self, release):
        shutil.copy(os.path.join(release.offline, "manifest.json"), self.work)
        shutil.copytree(os.path.join(release.offline, "chunks"), os.path.join(self.work, "chunks"))
        self.settings(key=release.public_key)

    def env(self, extra=None):
        env = {k: v for k, v in os.environ.items()
               if k not in ("VRN_TEST_THREADS", "VRN_TEST_TMPDIR", "VRN_LOG",
                            "VRN_FORCE_STDERR_LOGS", "LANG", "LC_ALL", "LC_MESSAGES")}
        env.update({"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
                    "VRN_TEST_STORAGE_DIR": self.storage, "TMPDIR": self.tmp})
        env.update(extra or {})
        return env

    def record(self):
        p = os.path.join(self.storage, "installation.json")
        if not os.path.exists(p):
            return None
        with open(p) as f:
            return json.load(f)

    def installed(self, folder=None):
        root = folder or self.install
        out = []
        for base, _, names in os.walk(root):
            out += [os.path.relpath(os.path.join(base, n), root) for n in names]
        return sorted(out)

    def run_folders(self):
        return sorted(os.listdir(self.tmp))

    def remove(self):
        shutil.rmtree(self.home, ignore_errors=True)


def normalise(text, home):
    text = text.replace(home, "{HOME}")
    return re.sub(r"varnel-installer-stage-\d+-\d+", "varnel-installer-stage-{RUN}", text)


class TuiCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vrn-e2e-tui-rel-")
        cls.releases = {}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    @classmethod
    def release(cls, name="good", **kw):
        if name not in cls.releases:
            cls.releases[name] = Release(cls.root, name, **kw)
        return cls.releases[name]

    def setUp(self):
        self.box = Sandbox()

    def tearDown(self):
        self.box.remove()

    def run_tui(self, args, stdin=b"", close_stdin=False, stdout=subprocess.PIPE, timeout=60):
        """Runs the binary in the working folder; returns (exit code, stdout, stderr) as text."""
        kwargs = {}
        if close_stdin:
            kwargs["preexec_fn"] = lambda: os.close(0)
            kwargs["stdin"] = subprocess.DEVNULL
            stdin = None
        else:
            kwargs["stdin"] = subprocess.PIPE
        p = subprocess.Popen([BINARY] + args, cwd=self.box.work, env=self.box.env(),
                             stdout=stdout, stderr=subprocess.PIPE, **kwargs)
        out, err = p.communicate(stdin, timeout=timeout)
        return p.returncode, (out or b"").decode(), err.decode()

    def assert_golden(self, name, args, code, out, err):
        self.assert_golden_text(name, "$ varnel-installer %s\n%s==== stderr\n%s==== exit code %d\n"
                                % (" ".join(args), out, err, code))

    def assert_golden_text(self, name, text):
        text = normalise(text, self.box.home)
        path = os.path.join(GOLDENS, name + ".txt")
        if UPDATE:
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
        with open(path, encoding="utf-8", newline="") as f:
            expected = f.read()
        self.maxDiff = None
        self.assertEqual(text, expected, "golden " + path)

    def screen(self, name, args, code=0, **kw):
        got_code, out, err = self.run_tui(args, **kw)
        self.assert_golden(name, args, got_code, out, err)
        self.assertEqual(got_code, code, err)
        return out, err

    def assert_clean(self):
        self.assertEqual(self.box.run_folders(), [])

    def install_first(self):
        self.box.offline(self.release())
        code, _, err = self.run_tui(["--unattended"], stdin=b"")
        self.assertEqual(code, 0, err)
        self.assertIsNotNone(self.box.record())


class InstallScreens(TuiCase):
    """The installation dialogue's roads, byte for byte."""

    def test_unattended_with_stdin_closed(self):
        rel = self.release()
        self.box.offline(rel)
        self.screen("unattended", ["--unattended"], close_stdin=True)
        self.assertEqual(self.box.installed(), sorted(rel.files))
        self.assertEqual(self.box.record()["config"]["selected_features"], ["core", "docs", "extras"])
        self.assert_clean()

    def test_customised_answering_every_question(self):
        self.box.offline(self.release())
        target = os.path.join(self.box.home, "new", "Selvane")
        answers = "\n".join([
            "",                 # customised road
            target, "n",        # missing parent: no, ask again
            target, "y",        # ... yes
            "",                 # storage folder
            "", "n", "",        # Start menu, desktop, PATH
            "17", "3",          # Português (Brasil), dark
            "1", "1",           # toggle Extras off
            "3", "2",           # Minimal, Complete
            "1", "1",           # Extras off again
            "4",                # Continue
            "n",                # no launch
        ]) + "\n"
        self.screen("customised", ["--no-gui"], stdin=answers.encode())
        rec = self.box.record()
        self.assertEqual(rec["config"]["install_dir"], target)
        self.assertEqual(rec["config"]["language"], "pt-br")
        self.assertEqual(rec["config"]["theme"], "dark")
        self.assertFalse(rec["config"]["add_desktop_shortcut"])
        self.assertEqual(rec["config"]["selected_features"], ["core", "docs"])
        self.assertEqual(self.box.installed(target), ["bin/core.dat", "bin/varnel", "docs/guide.txt"])
        self.assert_clean()

    def test_invalid_answers_are_asked_again(self):
        self.box.offline(self.release())
        answers = "\n".join([
            "quick", "lic", "",           # first question
            "", "",                       # folders
            "ye", "yep", "1", "",         # Start menu
            "", "", "", "",               # desktop, PATH, language, theme
            "0", "5", "-1", "2.0", "two",  # the command choice
            "1", "abc",                   # toggle: not a number
            "1", "2",                     # toggle the required feature: nothing changes
            "4", "n",
        ]) + "\n"
        self.screen("invalid_answers", ["--tty"], stdin=answers.encode())
        self.assertEqual(self.box.record()["config"]["selected_features"], ["core", "docs", "extras"])

    def test_licence_pager(self):
        self.box.offline(self.release())
        self.screen("pager_closed_with_q", ["--tui"], stdin=b"l\nq\n\ny\nn\n")
        self.box.remove()
        self.box = Sandbox()
        self.box.offline(self.release())
        # 239 lines: ten pages of 22 end with the pager's prompt, then "Press Enter to return".
        self.screen("pager_to_the_end", ["--tui"], stdin=b"l\n" + b"\n" * 11 + b"y\nn\n")

    def test_quick_road(self):
        self.box.offline(self.release())
        out, _ = self.screen("quick", ["--cli"], stdin=b"y\n")
        self.assertNotIn("has now been successfully installed", out)
        self.assertEqual(self.box.installed(), sorted(self.release().files))


class FailureScreens(TuiCase):
    """Runs that end with an error: exit 1, nothing left behind."""

    def test_manifest_failing_verification(self):
        rel = self.release()
        self.box.offline(rel)
        self.box.settings(key=self.release("other").public_key)
        self.screen("verification_failed", ["--unattended"], code=1)
        self.assertIsNone(self.box.record())
        self.assertFalse(os.path.exists(self.box.install) and self.box.installed())

    def test_launch_failure(self):
        rel = self.release("no_program", program=b"not a program\n")
        self.box.offline(rel)
        self.screen("launch_failed", ["--unattended"], code=1)
        self.assertIsNotNone(self.box.record())  # installed; only the launch failed

    def test_failed_run_is_rolled_back(self):
        self.box.offline(self.release())
        target = os.path.join(self.box.home, "a:b")  # PATH cannot hold it: the last step fails
        answers = "\n".join(["", target, "", "", "", "", "", "", "4"]) + "\n"
        code, out, err = self.run_tui(["--tui"], stdin=answers.encode())
        self.assertEqual(code, 1, out)
        self.assertTrue(err.startswith("Error: Installation failed: Cannot add "), err)
        self.assertIn("Installed: ", out)
        self.assertFalse(os.path.exists(target))
        self.assertIsNone(self.box.record())
        self.assert_clean()

    def test_read_failure(self):
        self.box.offline(self.release())
        code, _, err = self.run_tui(["--tui"], stdin=b"\xff\n")
        self.assertEqual(code, 1)
        self.assertEqual(err, "Error: Failed to read input\n\nCaused by:\n"
                              "    stream did not contain valid UTF-8\n")

    def test_stdout_on_a_full_disk(self):
        self.box.offline(self.release())
        with open("/dev/full", "wb") as full:
            code, _, err = self.run_tui(["--unattended"], stdout=full)
        self.assertEqual(code, 1)
        self.assertEqual(err, "Error: No space left on device (os error 28)\n")
        self.assertIsNone(self.box.record())


class RecordScreens(TuiCase):
    """Repair and uninstall over a recorded installation."""

    def test_repair(self):
        self.install_first()
        before = self.box.record()
        os.remove(os.path.join(self.box.install, "docs", "guide.txt"))
        self.screen("repair_at_end_of_input", ["--no-gui", "--repair"])
        self.assertIn("docs/guide.txt", self.box.installed())
        self.assertNotEqual(self.box.record()["install_date"], before["install_date"])
        self.assert_clean()
        self.screen("repair_answered_n", ["--repair", "--unattended"], stdin=b"n\n")

    def test_uninstall(self):
        self.install_first()
        self.screen("uninstall_at_end_of_input", ["--tui", "--uninstall"])
        self.screen("uninstall_unattended", ["--uninstall", "--unattended"], close_stdin=True)
        self.assertIsNotNone(self.box.record())
        self.assertEqual(self.box.installed(), sorted(self.release().files))
        self.screen("uninstall_answered_y", ["--tui", "--uninstall"], stdin=b"y\n")
        self.assertIsNone(self.box.record())
        self.assertFalse(os.path.exists(self.box.install))
        self.screen("uninstall_without_record", ["--tui", "--uninstall"], code=1, stdin=b"y\n")
        code, _, err = self.run_tui(["--tui", "--repair"])
        self.assertEqual(code, 1)
        self.assertTrue(err.startswith("Error: No installation found. Is varnel installed?\n"), err)


class LargeTrees(TuiCase):
    """The largest feature tree the loader takes, through the whole unattended road."""

    CHAIN = 99_999

    @classmethod
    def chain_release(cls):
        """f0 (bin/varnel) <- f1 <- ... <- f99998, each requiring the one before. Only f0 and
        the deepest feature are available, so the run installs two files while the screens
        show, number and collect all 99,999 nodes. The deepest feature's file sorts first, so
        the engine's requirement closure takes the chain in one pass."""
        n = cls.CHAIN
        files = {"bin/varnel": b"#!/bin/sh\nexit 0\n"}
        features = ["feature f0 required", "name en Chain 0", "path bin/"]
        for i in range(1, n):
            path = "chain/%06d" % (n - 1 - i)
            files[path] = b"x\n"
            features += ["feature f%d%s" % (i, "" if i == n - 1 else " unavailable"),
                         "name en Chain %d" % i, "requires f%d" % (i - 1), "path " + path]
        return cls.release("chain", files=files, features="\n".join(features) + "\n")

    def test_the_longest_chain_installs_unattended(self):
        n = self.CHAIN
        self.box.offline(self.chain_release())
        code, out, err = self.run_tui(["--unattended"], close_stdin=True, timeout=240)
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "")
        # Every node is listed, numbered in pre-order; indentation stops at 64 levels.
        self.assertIn("\n 1. [x] Chain 0 (", out)
        self.assertIn("\n" + " " * 126 + "64. [ ] Chain 63 (", out)
        self.assertIn("\n" + " " * 128 + "65. [ ] Chain 64 (", out)
        self.assertIn("\n" + " " * 128 + "%d. [x] Chain %d (" % (n, n - 1), out)
        rec = self.box.record()
        self.assertEqual(rec["config"]["selected_features"], ["f0", "f%d" % (n - 1)])
        self.assertEqual(self.box.installed(), ["bin/varnel", "chain/000000"])
        self.assertEqual(sorted(rec["installed_files"]), ["bin/varnel", "chain/000000"])
        self.assert_clean()


class Servers:
    """The release server over HTTPS with the test CA; chunks answered slowly."""

    def __init__(self, root, tree_root):
        self.ca = os.path.join(root, "ca")
        subprocess.run(["bash", os.path.join(TESTS, "support", "make-test-ca.sh"), self.ca],
                       check=True, capture_output=True)
        self.proc, self.port, self.control = start_release_server(
            tree_root, self.ca, scratch=root, lifetime=300)
        self.url = "https://127.0.0.1:%d" % self.port

    def slow_chunks(self, delay_ms):
        control_request(self.control, "/rules",
                        [{"path": "/releases/chunks/*", "then": {"delay_ms": delay_ms}}])

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


class Signals(TuiCase):
    """Signals during a run cancel it; at a prompt they end the process."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.slow = Release(cls.root, "slow", core_size=40 * CHUNK)
        cls.servers = Servers(cls.root, cls.slow.server)
        cls.servers.slow_chunks(300)

    @classmethod
    def tearDownClass(cls):
        cls.servers.stop()
        super().tearDownClass()

    def tearDown(self):
        for p in getattr(self, "procs", []):
            if p.poll() is None:
                p.kill()
            p.wait()
            for f in (p.stdin, p.stdout, p.stderr):
                if f:
                    f.close()
        super().tearDown()

    def start(self, args, stdin=subprocess.DEVNULL):
        self.box.settings(server_url=self.servers.url)
        subprocess.run([sys.executable, os.path.join(TESTS, "crlite", "seed_fresh_cache.py"),
                        self.box.storage], check=True)
        env = self.box.env({"SSL_CERT_FILE": os.path.join(self.servers.ca, "ca.pem")})
        p = subprocess.Popen([BINARY, "--use-system-tls-validator"] + args, cwd=self.box.work,
                             env=env, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.procs = getattr(self, "procs", []) + [p]
        return p

    def read_until(self, proc, text):
        seen = b""
        while text.encode() not in seen:
            b = proc.stdout.read1(4096)
            if not b:
                self.fail("output ended before %r: %r" % (text, seen.decode()))
            seen += b
        return seen.decode()

    def test_sigint_mid_run_cancels_and_rolls_back(self):
        p = self.start(["--unattended"])
        self.read_until(p, "Downloading chunk")  # the first file is under way
        time.sleep(0.2)
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=60)
        self.assertEqual(p.returncode, 1, err)
        self.assertRegex(err.decode(), r"^Error: Installation cancelled after processing \d+ files\n$")
        self.assertNotIn(b"Installation complete", out)
        self.assertFalse(os.path.exists(self.box.install) and self.box.installed())
        self.assertIsNone(self.box.record())
        self.assert_clean()

    def test_second_sigint_ends_at_once(self):
        p = self.start(["--unattended"])
        self.read_until(p, "Downloading chunk")
        p.send_signal(signal.SIGINT)
        # Two signals sent at once would arrive as one, and the cancellation may end within a
        # few milliseconds: keep signalling, a millisecond apart, until the process is gone, so
        # a second signal surely lands while the first one's cancellation runs.
        deadline = time.time() + 30
        while p.poll() is None and time.time() < deadline:
            time.sleep(0.001)
            if p.poll() is None:
                p.send_signal(signal.SIGINT)
        p.communicate(timeout=60)
        self.assertEqual(p.returncode, -signal.SIGINT)

    def test_sigint_at_a_prompt_ends_the_process(self):
        p = self.start(["--tui"], stdin=subprocess.PIPE)
        self.read_until(p, "(or 'l' to read the full license text): ")
        p.send_signal(signal.SIGINT)
        p.communicate(timeout=30)
        self.assertEqual(p.returncode, -signal.SIGINT)
        self.assertIsNone(self.box.record())

    def test_pipe_closed_mid_run_still_finishes_the_run(self):
        p = self.start(["--unattended"])
        self.read_until(p, "Downloading: ")
        p.stdout.close()
        err = p.stderr.read()
        p.wait(timeout=120)
        self.assertEqual(p.returncode, 1, err)
        self.assertEqual(err.decode(), "Error: Broken pipe (os error 32)\n")
        self.assertIsNotNone(self.box.record())  # the run finished before the process ended
        self.assertEqual(self.box.installed(), sorted(self.slow.files))
        self.assert_clean()


class Tmux(TuiCase):
    """A person at a terminal: a customised installation, then the uninstall."""

    def setUp(self):
        super().setUp()
        self.socket = "vrn-e2e-tui-%d" % os.getpid()
        self.box.offline(self.release())

    def tearDown(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        super().tearDown()

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args),
                              check=True, capture_output=True, env=self.env).stdout.decode()

    def pane(self):
        return self.tmux("capture-pane", "-p", "-t", self.target)

    def wait_for(self, text, timeout=30):
        text = text.rstrip()  # the pane keeps no trailing spaces
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            shown = self.pane()
            if text in shown:
                time.sleep(0.3)  # let the rest of the screen arrive
                return self.pane()
            time.sleep(0.1)
        self.fail("pane never showed %r:\n%s" % (text, self.pane()))

    def keys(self, *keys):
        for k in keys:
            self.tmux(*(["send-keys", "-t", self.target] + (["Enter"] if k == "Enter" else ["-l", k])))
            time.sleep(0.15)

    def step(self, name, text):
        shown = self.wait_for(text)
        self.assert_golden_text("tmux_" + name, shown)

    def session(self, name, args, marker):
        # The shell stays after the installer so that its last screen can be read.
        command = "cd %s && %s %s; echo %s=$?; sleep 600" % (self.box.work, BINARY, args, marker)
        self.tmux("new-session", "-d", "-s", name, "-x", "260", "-y", "40", command)
        self.target = name

    def test_customised_install_then_uninstall(self):
        self.env = self.box.env({"TERM": "xterm-256color"})
        self.session("install", "--tui", "EXIT")
        self.step("1_first_question", "(or 'l' to read the full license text): ")
        target = os.path.join(self.box.home, "apps", "Selvane")
        self.keys("n", "Enter")
        self.wait_for("Installation directory: [")
        self.keys(target, "Enter")
        self.step("2_missing_parent", "Create it during installation? [Y/n]: ")
        # Create it; then storage folder, shortcuts, PATH, language and theme as they are.
        self.keys("y", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter")
        self.step("3_components", "  * 4: Continue")
        self.keys("1", "Enter")
        self.wait_for("Enter component number to toggle: ")
        self.keys("1", "Enter")
        self.step("4_extras_off", " 1. [ ] Extras")
        self.keys("4", "Enter")
        self.step("5_complete", "now? [Y/n]: ")
        self.keys("n", "Enter")
        self.step("6_thank_you", "EXIT=0")
        self.assertEqual(self.box.installed(target), ["bin/core.dat", "bin/varnel", "docs/guide.txt"])

        self.session("uninstall", "--tui --uninstall", "UNINSTALL_EXIT")
        self.step("7_uninstall_question", "Are you sure you want to uninstall? [y/N]: ")
        self.keys("y", "Enter")
        self.step("8_uninstalled", "UNINSTALL_EXIT=0")
        self.assertIsNone(self.box.record())
        self.assertFalse(os.path.exists(target))


class Demo(TuiCase):
    """scripts/demo.sh over this build, without a network when the sandbox allows."""

    def test_demo_installs_and_shows_the_installation(self):
        build = os.path.dirname(BINARY)
        demo = os.path.join(self.box.home, "demo")
        command = ["bash", os.path.join(TESTS, "..", "scripts", "demo.sh"), build, demo]
        if subprocess.run(["unshare", "-rn", "true"], capture_output=True).returncode == 0:
            command = ["unshare", "-rn"] + command  # no network at all
        env = dict(os.environ, VRN_DEMO_PREBUILT="1")
        p = subprocess.run(command, env=env, capture_output=True, timeout=120)
        out = p.stdout.decode()
        self.assertEqual(p.returncode, 0, out + p.stderr.decode())
        install = os.path.join(demo, "home", ".local", "share", "Programs", "Selvane")
        for line in ["Installation complete: \u20684\u2069 files installed.",
                     "  bin/varnel  (",
                     '"varnel_version": "1.0.0"',
                     "Working directory",
                     "PATH=${PATH}:" + install,
                     "Selvane was launched in " + install,
                     "--no-gui --repair", "--no-gui --uninstall"]:
            self.assertIn(line, out)
        self.assertEqual(p.stderr.decode(), "")


if __name__ == "__main__":
    BINARY, BUILDER, TESTS = (os.path.abspath(a) for a in sys.argv[1:4])
    GOLDENS = os.path.join(TESTS, "fixtures", "tui")
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])

#!/usr/bin/env python3
"""Runs the real varnel-installer, unattended and outside test mode, against a release server
that misbehaves on purpose (release_server.py on 127.0.0.1): endless trailers after a chunked
body, a redirect from HTTPS to plain HTTP, a gzip bomb; and checks what the installer leaves in
its storage folder (folder modes, links planted at the log file and the settings file).

    hostile_server_test.py BINARY RELEASE_BUILDER TESTS_DIR [unittest arguments]

Every run gets a fresh home holding everything it touches. Peak memory is the child's own
high-water mark of resident memory (wait4); under a sanitizer (VRN_SANITIZED set) the
sanitizer's own memory makes it meaningless, and it is not judged."""

import datetime
import fnmatch
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from release_server_process import control_request, start_release_server  # noqa: E402

BINARY = BUILDER = TESTS = None
SANITIZED = bool(os.environ.get("VRN_SANITIZED"))
MANIFEST = "/releases/windows-x64/latest.json"
PUBLIC_KEY = "/releases/public-key"
CHUNKS = "/releases/chunks/*"
MANIFEST_LIMIT = 256 << 20
HEADER_LIMIT = 300 * 1024
# What a run may hold at most besides a body it is refusing: the program, its libraries and a
# small release (about 30 MB here), with room to spare.
BASE_PEAK = 96 << 20

FEATURES = """feature core required
name en Selvane core
path bin/
"""


class Release:
    """bin/varnel and bin/core.dat (three chunks), signed with a key of its own."""

    def __init__(self, root, name, seed):
        self.root = os.path.join(root, name)
        rnd = random.Random(seed)
        self.files = {"bin/varnel": b"#!/bin/sh\nexit 0\n",
                      "bin/core.dat": bytes(rnd.getrandbits(8) for _ in range(150_000))}
        src = os.path.join(self.root, "input")
        for p, data in self.files.items():
            os.makedirs(os.path.dirname(os.path.join(src, p)), exist_ok=True)
            with open(os.path.join(src, p), "wb") as f:
                f.write(data)
        with open(os.path.join(self.root, "features.txt"), "w") as f:
            f.write(FEATURES)
        keys = os.path.join(self.root, "keys")
        subprocess.run([BUILDER, "keygen", "--out", keys], check=True, capture_output=True)
        self.server = os.path.join(self.root, "server")
        subprocess.run([BUILDER, "build", "--input", src,
                        "--features", os.path.join(self.root, "features.txt"),
                        "--version", "1.0.0", "--key", os.path.join(keys, "release.key"),
                        "--server", self.server, "--chunk-size", str(64 * 1024),
                        "--date", "2026-01-01T00:00:00Z"], check=True, capture_output=True)


class Server:
    """release_server.py over HTTPS with the test CA, or over plain HTTP."""

    def __init__(self, root, tree, ca, plain=False):
        self.proc, self.port, self.control = start_release_server(
            tree, None if plain else ca, scratch=root, extra=["--idle-exit", "300"])
        self.url = "%s://127.0.0.1:%d" % ("http" if plain else "https", self.port)

    def rules(self, rules):
        control_request(self.control, "/rules", rules)

    def requests(self, pattern=None):
        by_path = control_request(self.control, "/stats")["by_path"]
        if pattern is None:
            return sum(by_path.values())
        return {p: n for p, n in by_path.items() if fnmatch.fnmatchcase(p, pattern)}

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


class Sandbox:
    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="vrn-hostile-")
        os.chmod(self.home, 0o700)
        self.storage = os.path.join(self.home, "storage")
        self.tmp = os.path.join(self.home, "tmp")
        self.work = os.path.join(self.home, "work")
        self.install = os.path.join(self.home, ".local", "share", "Programs", "Selvane")
        for d in (self.tmp, self.work):
            os.makedirs(d)

    def settings(self, **values):
        os.makedirs(os.path.join(self.storage, "config"), exist_ok=True)
        s = {"version": 1, "note": "Unsigned default settings (stub)."}
        s.update(values)
        with open(os.path.join(self.storage, "config", "pc_settings.json"), "w") as f:
            json.dump(s, f)

    def seed_crlite(self):
        subprocess.run([sys.executable, os.path.join(TESTS, "crlite", "seed_fresh_cache.py"),
                        self.storage], check=True)

    def env(self, ca):
        env = {k: v for k, v in os.environ.items()
               if k not in ("VRN_TEST_THREADS", "VRN_TEST_TMPDIR", "VRN_LOG",
                            "VRN_FORCE_STDERR_LOGS", "DISPLAY", "WAYLAND_DISPLAY")}
        env.update({"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
                    "VRN_TEST_STORAGE_DIR": self.storage, "TMPDIR": self.tmp,
                    "SSL_CERT_FILE": os.path.join(ca, "ca.pem")})
        return env

    def installed(self):
        out = []
        for base, _, names in os.walk(self.install):
            out += [os.path.relpath(os.path.join(base, n), self.install) for n in names]
        return sorted(out)

    def record_exists(self):
        return os.path.exists(os.path.join(self.storage, "installation.json"))

    def remove(self):
        shutil.rmtree(self.home, ignore_errors=True)


class Run:
    def __init__(self, code, out, err, peak):
        self.code, self.out, self.err, self.peak = code, out, err, peak


class HostileCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vrn-hostile-rel-")
        cls.ca = os.path.join(cls.root, "ca")
        subprocess.run(["bash", os.path.join(TESTS, "support", "make-test-ca.sh"), cls.ca],
                       check=True, capture_output=True)
        cls.good = Release(cls.root, "good", 1)
        cls.forged = Release(cls.root, "forged", 2)
        cls.server = Server(cls.root, cls.good.server, cls.ca)
        cls.mirror = Server(cls.root, cls.good.server, cls.ca)
        cls.plain = Server(cls.root, cls.forged.server, cls.ca, plain=True)

    @classmethod
    def tearDownClass(cls):
        for s in (cls.server, cls.mirror, cls.plain):
            s.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.box = Sandbox()
        for s in (self.server, self.mirror, self.plain):
            s.rules([])

    def tearDown(self):
        self.box.remove()

    def run_installer(self, args=("--unattended",), settings=True, seed=True):
        """Runs the binary with umask 022; returns its exit code, output and peak memory."""
        if settings:
            self.box.settings(server_url=self.server.url)
        if seed:
            self.box.seed_crlite()
        p = subprocess.Popen([BINARY, "--use-system-tls-validator"] + list(args),
                             cwd=self.box.work, env=self.box.env(self.ca),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, preexec_fn=lambda: os.umask(0o022))
        # Both pipes drained by threads; the child reaped here with its resource usage.
        got = {}
        readers = [threading.Thread(target=lambda n=n, f=f: got.__setitem__(n, f.read()))
                   for n, f in (("out", p.stdout), ("err", p.stderr))]
        for t in readers:
            t.start()
        deadline = time.monotonic() + 120
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                p.kill()
                os.wait4(p.pid, 0)
                p.returncode = -9
                self.fail("the installer did not end within 120 s")
            time.sleep(0.02)
        code = p.returncode = os.waitstatus_to_exitcode(status)
        for t in readers:
            t.join()
        p.stdout.close()
        p.stderr.close()
        out, err, peak = got["out"], got["err"], usage.ru_maxrss * 1024
        return Run(code, out.decode(errors="replace"), err.decode(errors="replace"), peak)

    def assert_nothing_installed(self, run):
        self.assertEqual(run.code, 1, run.err)
        self.assertEqual(self.box.installed(), [])
        self.assertFalse(self.box.record_exists())
        self.assertEqual(os.listdir(self.box.tmp), [])

    def assert_peak_below(self, run, limit):
        if SANITIZED:
            return
        self.assertLess(run.peak, limit, "peak resident memory %d bytes" % run.peak)


class Hostile(HostileCase):
    def test_endless_trailers_fail_each_path_at_the_header_limit(self):
        for path in (MANIFEST, PUBLIC_KEY, CHUNKS):
            with self.subTest(path=path):
                self.box.remove()
                self.box = Sandbox()
                self.server.rules([{"path": path, "then": {"trailers": "endless"}}])
                run = self.run_installer()
                self.assert_nothing_installed(run)
                # The body's read failed with the limit as its cause.
                self.assertIn("Failed to read HTTP response body", run.err)
                self.assertTrue(run.err.rstrip("\n").endswith(
                    "Response headers exceed %d bytes" % HEADER_LIMIT), run.err)
                self.assert_peak_below(run, BASE_PEAK)
                counts = self.server.requests(path)
                self.assertTrue(counts, "the path was asked for")
                self.assertEqual(set(counts.values()), {1}, "never retried: %r" % counts)

    def test_a_redirect_from_https_to_plain_http_is_not_followed(self):
        # Key, manifest and chunks of a release signed by another key, on a plain server.
        self.server.rules([{"path": "/releases/*", "then": {"redirect_prefix": self.plain.url}}])
        run = self.run_installer()
        self.assert_nothing_installed(run)
        self.assertIn('Protocol "http" not supported or disabled in libcurl', run.err)
        self.assertEqual(self.plain.requests(), 0)
        self.assertEqual(self.server.requests(), 1, "refused at once, not retried")

    def test_a_redirect_from_https_to_https_is_followed(self):
        self.server.rules([{"path": "/releases/*", "then": {"redirect_prefix": self.mirror.url}}])
        run = self.run_installer()
        self.assertEqual(run.code, 0, run.err)
        self.assertEqual(self.box.installed(), sorted(self.good.files))
        for name, data in self.good.files.items():
            with open(os.path.join(self.box.install, name), "rb") as f:
                self.assertEqual(f.read(), data, name)
        self.assertTrue(self.box.record_exists())
        self.assertGreater(self.mirror.requests(), 0)

    def test_a_gzip_bomb_manifest_stops_at_the_limit_within_its_size(self):
        self.server.rules([{"path": MANIFEST, "then": {"gzip_zeros": 2 * MANIFEST_LIMIT}}])
        run = self.run_installer()
        self.assert_nothing_installed(run)
        self.assertIn("Response body exceeds %d bytes" % MANIFEST_LIMIT, run.err)
        self.assert_peak_below(run, MANIFEST_LIMIT * 3 // 2)
        self.assertEqual(self.server.requests(MANIFEST), {MANIFEST: 1})


def mode(path):
    return os.lstat(path).st_mode & 0o777


class StorageFolder(HostileCase):
    def test_folders_made_in_the_storage_folder_are_private(self):
        # The first run makes the storage folder and config/ with the default settings.
        run = self.run_installer(["--unattended", "--repair"], settings=False, seed=False)
        self.assertEqual(run.code, 1, run.err)
        # The second logs to a file. (The revocation cache folders: crlite_cache_test; here
        # they would need a revocation source off this machine.)
        self.box.settings(server_url=self.server.url, log_stack_file=True)
        run = self.run_installer(["--unattended", "--insecure-skip-crlite-check"],
                                 settings=False, seed=False)
        self.assertEqual(run.code, 0, run.err)
        for sub in ("", "config", "logs"):
            self.assertEqual(mode(os.path.join(self.box.storage, sub)), 0o700, sub)

    def test_a_link_at_the_log_file_is_an_error_naming_it(self):
        logs = os.path.join(self.box.storage, "logs")
        os.makedirs(logs)
        today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
        log = os.path.join(logs, "installer.%s.log" % today)
        for target_exists in (False, True):
            with self.subTest(target_exists=target_exists):
                target = os.path.join(self.box.home, "elsewhere.txt")
                for p in (log, target):
                    if os.path.lexists(p):
                        os.remove(p)
                if target_exists:
                    with open(target, "w") as f:
                        f.write("theirs\n")
                os.symlink(target, log)
                self.box.settings(server_url=self.server.url, log_stack_file=True)
                run = self.run_installer(settings=False)
                self.assertEqual(run.code, 1, run.err)
                self.assertIn("Error: Failed to create log file %s" % log, run.err)
                self.assertIn("Too many levels of symbolic links", run.err)
                if target_exists:
                    with open(target) as f:
                        self.assertEqual(f.read(), "theirs\n")
                else:
                    self.assertFalse(os.path.lexists(target))
                self.assertEqual(self.box.installed(), [])

    def test_default_settings_are_not_written_through_a_link(self):
        config = os.path.join(self.box.storage, "config")
        os.makedirs(config)
        target = os.path.join(self.box.home, "planted.json")
        os.symlink(target, os.path.join(config, "pc_settings.json"))
        run = self.run_installer(["--unattended", "--repair"], settings=False, seed=False)
        # The settings cannot be had, so their defaults apply: there is no installation.
        self.assertEqual(run.code, 1, run.err)
        self.assertIn("No installation found", run.err)
        self.assertFalse(os.path.lexists(target))
        self.assertTrue(os.path.islink(os.path.join(config, "pc_settings.json")))


if __name__ == "__main__":
    BINARY, BUILDER, TESTS = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)

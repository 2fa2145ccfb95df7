#!/usr/bin/env python3
"""Runs the engine driver as a child process, outside test mode, against releases made by the
release builder: an offline package in the working folder, and the same release from the
python release server (with its fault rules). Every run has a fresh home, XDG folders and
storage folder with a seeded CRLite cache; the test CA is trusted through SSL_CERT_FILE."""

import glob
import hashlib
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

DRIVER = BUILDER = TESTS = None
CHUNK = 64 * 1024


def sha(data):
    return hashlib.sha256(data).hexdigest()


def tree(root):
    out = {}
    for base, dirs, names in os.walk(root):
        for n in names:
            p = os.path.join(base, n)
            with open(p, "rb") as f:
                out[os.path.relpath(p, root)] = sha(f.read())
    return out


def run_folders(tmp):
    return sorted(glob.glob(os.path.join(tmp, "varnel-installer-*")))


class Release:
    """Two versions of a small suite: bin/app and bin/copy share chunks; doc/readme needs core."""

    def __init__(self, root, version, seed):
        self.root = root
        rnd = random.Random(seed)
        self.input = os.path.join(root, "input-" + version)
        os.makedirs(os.path.join(self.input, "bin"))
        os.makedirs(os.path.join(self.input, "doc"))
        app = bytes(rnd.getrandbits(8) for _ in range(9 * CHUNK + 123))
        self.files = {"bin/app": app, "bin/copy": app, "doc/readme": ("readme " + version).encode()}
        for p, data in self.files.items():
            with open(os.path.join(self.input, p), "wb") as f:
                f.write(data)
        features = os.path.join(root, "features.txt")
        with open(features, "w") as f:
            f.write("feature core required\nname en Core\npath bin\n"
                    "feature docs\nname en Docs\nrequires core\npath doc\n")
        self.keydir = os.path.join(root, "keys")
        if not os.path.exists(self.keydir):
            subprocess.run([BUILDER, "keygen", "--out", self.keydir], check=True, capture_output=True)
        with open(os.path.join(self.keydir, "release.pub")) as f:
            self.public_key = f.read().strip()
        self.offline = os.path.join(root, "offline-" + version)
        self.server = os.path.join(root, "server-" + version)
        subprocess.run([BUILDER, "build", "--input", self.input, "--features", features,
                        "--version", version, "--key", os.path.join(self.keydir, "release.key"),
                        "--offline", self.offline, "--server", self.server,
                        "--chunk-size", str(CHUNK), "--quality", "5"], check=True, capture_output=True)
        with open(os.path.join(self.offline, "manifest.json")) as f:
            self.manifest = json.load(f)

    def chunk_hashes(self, path):
        for entry in self.manifest["files"]:
            if entry["path"] == path:
                return [c["hash"] for c in entry["chunks"]]
        raise KeyError(path)


class Servers:
    def __init__(self, root):
        self.ca = os.path.join(root, "ca")
        subprocess.run(["bash", os.path.join(TESTS, "support", "make-test-ca.sh"), self.ca],
                       check=True, capture_output=True)
        self.proc = None

    def start(self, tree_root):
        self.stop()
        d = tempfile.mkdtemp(prefix="vrn-e2e-engine-srv-")
        port_file, control_file = os.path.join(d, "port"), os.path.join(d, "control")
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(TESTS, "support", "release_server.py"), "--root", tree_root,
             "--cert", os.path.join(self.ca, "leaf-chain.pem"), "--key", os.path.join(self.ca, "leaf.key"),
             "--port-file", port_file, "--control-port-file", control_file, "--lifetime", "600"])
        for _ in range(200):
            if os.path.exists(port_file) and os.path.exists(control_file):
                try:
                    with open(port_file) as p, open(control_file) as c:
                        self.port, self.control = int(p.read()), int(c.read())
                    break
                except ValueError:
                    pass
            time.sleep(0.05)
        self.url = "https://127.0.0.1:%d" % self.port

    def rules(self, rules):
        req = urllib.request.Request("http://127.0.0.1:%d/rules" % self.control,
                                     data=json.dumps(rules).encode(), method="POST")
        urllib.request.urlopen(req).read()

    def stats(self):
        return json.loads(urllib.request.urlopen("http://127.0.0.1:%d/stats" % self.control).read())

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()
            self.proc = None


class Sandbox:
    def __init__(self, ca):
        self.root = tempfile.mkdtemp(prefix="vrn-e2e-engine-")
        os.chmod(self.root, 0o700)
        self.home = os.path.join(self.root, "home")
        self.storage = os.path.join(self.root, "storage")
        self.work = os.path.join(self.root, "work")
        self.install = os.path.join(self.root, "install")
        # The driver's own temporary folder, so run folders of other tests never count here.
        self.tmp = os.path.join(self.root, "tmp")
        for d in (self.home, self.work, self.tmp, os.path.join(self.storage, "config")):
            os.makedirs(d)
        self.ca = ca
        subprocess.run([sys.executable, os.path.join(TESTS, "crlite", "seed_fresh_cache.py"), self.storage],
                       check=True)

    def settings(self, server_url=None, key=None):
        s = {"version": 1, "note": "Unsigned default settings (stub)."}
        if server_url:
            s["server_url"] = server_url
        if key:
            s["release_public_key"] = key
        with open(os.path.join(self.storage, "config", "pc_settings.json"), "w") as f:
            json.dump(s, f)

    def config(self, **kw):
        c = {"install_dir": self.install, "storage_dir": os.path.join(self.root, "data"),
             "selected_features": [], "add_to_start_menu": True, "add_desktop_shortcut": True,
             "add_to_path": True, "theme": "auto", "language": "en-us"}
        c.update(kw)
        p = os.path.join(self.root, "config.json")
        with open(p, "w") as f:
            json.dump(c, f)
        return p

    def env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("VRN_TEST_THREADS", "VRN_TEST_TMPDIR", "VRN_LOG", "VRN_FORCE_STDERR_LOGS")}
        env.update({"HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
                    "VRN_TEST_STORAGE_DIR": self.storage, "TMPDIR": self.tmp,
                    "SSL_CERT_FILE": os.path.join(self.ca, "ca.pem")})
        return env

    def driver(self, *args):
        p = subprocess.run([DRIVER, "--use-system-tls-validator"] + list(args), cwd=self.work,
                           env=self.env(), capture_output=True, timeout=120)
        events = [json.loads(l) for l in p.stdout.decode().splitlines() if l.strip()]
        return p.returncode, events, p.stderr.decode()

    def record(self):
        p = os.path.join(self.storage, "installation.json")
        if not os.path.exists(p):
            return None
        with open(p) as f:
            return json.load(f)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class EngineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vrn-e2e-engine-rel-")
        cls.a = Release(cls.root, "1.0.0", 1)
        cls.b = Release(cls.root, "1.1.0", 2)
        cls.servers = Servers(cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.servers.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.box = Sandbox(self.servers.ca)
        self.folders = run_folders(self.box.tmp)

    def tearDown(self):
        self.box.remove()

    def use_offline(self, release):
        for n in ("manifest.json", "chunks"):
            p = os.path.join(self.box.work, n)
            shutil.rmtree(p) if os.path.isdir(p) else (os.path.exists(p) and os.remove(p))
        shutil.copy(os.path.join(release.offline, "manifest.json"), self.box.work)
        shutil.copytree(os.path.join(release.offline, "chunks"), os.path.join(self.box.work, "chunks"))

    def assert_installed(self, release):
        installed = tree(self.box.install)
        for p, data in release.files.items():
            self.assertEqual(installed.get(p), sha(data), p)
        self.assertEqual(self.box.record()["varnel_version"], release.manifest["varnel_version"])
        self.assert_clean()

    def assert_clean(self):
        self.assertEqual(run_folders(self.box.tmp), self.folders)
        partial = [p for p in glob.glob(os.path.join(self.box.root, "**"), recursive=True)
                   if p.endswith(".vrn-partial")]
        self.assertEqual(partial, [])

    def names(self, events):
        return [e["event"] for e in events]

    def test_offline_package_installs_byte_for_byte(self):
        self.use_offline(self.a)
        self.box.settings(server_url="https://127.0.0.1:9", key=self.a.public_key)
        code, events, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 0, err)
        self.assert_installed(self.a)
        self.assertEqual(events[0], {"event": "Started", "count": 3})
        self.assertEqual(events[-1], {"event": "Completed", "count": 3})
        self.assertNotIn("Warning", self.names(events))
        self.assertNotIn("ChunkProgress", self.names(events))

    def test_offline_package_without_key_or_server_warns_once(self):
        self.use_offline(self.a)
        self.box.settings(server_url="https://127.0.0.1:9")
        code, events, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 0, err)
        self.assert_installed(self.a)
        warnings = [e for e in events if e["event"] == "Warning"]
        self.assertEqual(len(warnings), 1, events)
        self.assertTrue(warnings[0]["message"].startswith(
            "Offline installation: could not fetch public key to verify manifest ("), warnings)

    def test_server_release_same_bytes_and_per_run_cache(self):
        self.servers.start(self.a.server)
        self.servers.rules([])
        self.box.settings(server_url=self.servers.url)
        code, events, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 0, err)
        self.assert_installed(self.a)
        stats = self.servers.stats()
        for h in self.a.chunk_hashes("bin/copy"):
            path = "/releases/chunks/%s/%s/%s" % (h[:2], h[2:4], h)
            self.assertEqual(stats["by_path"].get(path), 1, path)
        self.assertLessEqual(stats["max_concurrent_requests"], 4)
        cached = [e for e in events if e["event"] == "ChunkCached"]
        self.assertEqual(len(cached), len(self.a.chunk_hashes("bin/copy")))

    def test_fault_rules(self):
        self.servers.start(self.a.server)
        first = self.a.chunk_hashes("bin/app")[3]
        chunk_path = "/releases/chunks/%s/%s/%s" % (first[:2], first[2:4], first)
        manifest_url = self.servers.url + "/releases/windows-x64/latest.json"
        cases = [
            ([{"path": chunk_path, "sequence": [503, 503], "then": "ok"}], None),
            ([{"path": chunk_path, "sequence": ["cut"], "then": "ok"}], None),
            ([{"path": chunk_path, "then": 404}],
             "Error: Failed to download installation file bin/app\n\nCaused by:\n    Server returned 404 for chunk %s\n" % first),
            ([{"path": chunk_path, "then": {"corrupt": True}}], "Chunk hash mismatch: expected %s" % first),
            ([{"path": "/releases/windows-x64/latest.json", "then": 404}],
             "Error: Failed to download release manifest from %s\n\nCaused by:\n    Server returned 404 for manifest: %s\n"
             % (self.servers.url, manifest_url)),
        ]
        for rules, error in cases:
            with self.subTest(rules=rules):
                self.box.remove()
                self.box = Sandbox(self.servers.ca)
                self.box.settings(server_url=self.servers.url)
                self.servers.rules(rules)
                code, events, err = self.box.driver("install", "--config", self.box.config())
                if error is None:
                    self.assertEqual(code, 0, err)
                    self.assert_installed(self.a)
                    continue
                self.assertEqual(code, 1)
                self.assertIn(error, err)
                self.assertFalse(os.path.exists(self.box.install), tree(self.box.root))
                self.assertIsNone(self.box.record())
                self.assert_clean()

    def test_cancellation_rolls_back_over_an_earlier_installation(self):
        self.use_offline(self.a)
        self.box.settings(key=self.a.public_key)
        code, _, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 0, err)
        before = tree(self.box.install)
        record = self.box.record()
        self.use_offline(self.b)
        self.box.settings(key=self.b.public_key)
        for k in (1, 5, 12):
            with self.subTest(k=k):
                code, events, err = self.box.driver("install", "--config", self.box.config(),
                                                    "--cancel-at", "ChunkCached:%d" % k)
                self.assertEqual(code, 1)
                self.assertEqual(err, "Error: Installation cancelled\n")
                self.assertEqual(self.names(events).count("Cancelled"), 1)
                self.assertEqual(events[-1]["event"], "Cancelled")
                done = self.names(events).count("FileCompleted")
                self.assertEqual(events[-1]["count"], done)
                self.assertEqual(tree(self.box.install), before)
                self.assertEqual(self.box.record(), record)
                self.assert_clean()

    def test_repair_with_a_corrupt_chunk_puts_the_earlier_release_back(self):
        self.servers.start(self.a.server)
        self.servers.rules([])
        self.box.settings(server_url=self.servers.url)
        code, _, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 0, err)
        before = tree(self.box.install)
        record = self.box.record()
        self.servers.start(self.b.server)
        self.box.settings(server_url=self.servers.url)
        bad = self.b.chunk_hashes("bin/app")[-1]
        self.servers.rules([{"path": "/releases/chunks/%s/%s/%s" % (bad[:2], bad[2:4], bad),
                             "then": {"corrupt": True}}])
        code, events, err = self.box.driver("repair")
        self.assertEqual(code, 1)
        self.assertIn("Chunk hash mismatch", err)
        self.assertEqual(tree(self.box.install), before)
        self.assertEqual(self.box.record(), record)
        self.assert_clean()
        code, _, err = self.box.driver("uninstall")
        self.assertEqual(code, 0, err)
        self.assertIsNone(self.box.record())

    def test_failed_fresh_install_leaves_only_what_existed(self):
        self.servers.start(self.a.server)
        os.makedirs(os.path.join(self.box.install, "mine"))
        with open(os.path.join(self.box.install, "mine", "keep.txt"), "w") as f:
            f.write("mine")
        bad = self.a.chunk_hashes("bin/copy")[0]
        self.servers.rules([{"path": "/releases/chunks/*", "sequence": ["ok"] * 9, "then": 404}])
        self.box.settings(server_url=self.servers.url)
        home_before = tree(self.box.home)
        code, events, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 1, err)
        self.assertEqual(tree(self.box.install), {"mine/keep.txt": sha(b"mine")})
        self.assertEqual(tree(self.box.home), home_before)
        self.assertIsNone(self.box.record())
        self.assert_clean()
        del bad


if __name__ == "__main__":
    DRIVER, BUILDER, TESTS = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])

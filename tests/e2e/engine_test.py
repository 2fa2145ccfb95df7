#!/usr/bin/env python3
"""Runs the engine driver as a child process, outside test mode, against releases made by the
release builder: an offline package in the working folder, and the same release from the
python release server (with its fault rules) and from nginx. Every run has a fresh home, XDG
folders, temporary folder and storage folder with a seeded CRLite cache; the test CA is
trusted through SSL_CERT_FILE.

    engine_test.py DRIVER BUILDER TESTS_DIR [TestClass[.test_name] ...]

CTest runs each class as an entry of its own, so they run in parallel. The kill -9 runs print
their seed; VRN_E2E_KILL_SEED repeats one."""

import concurrent.futures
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from release_server_process import chunk_path, control_request  # noqa: E402

DRIVER = BUILDER = TESTS = None
CHUNK = 64 * 1024
FILES = ("bin/app", "bin/copy", "doc/readme")

# Built once per process by setUpModule: releases A and B and the test CA.
ROOT = A = B = CA = None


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


# Every chunk GET sends its body in pieces with pauses: a 64 KiB chunk takes about 200 ms.
SLOW_CHUNKS = [{"path": "/releases/chunks/*", "then": {"slow_chunk": 8192, "slow_delay_ms": 25}}]


class Release:
    """A small suite: bin/app and bin/copy share chunks; doc/readme needs core."""

    def __init__(self, root, version, seed, extra=None):
        self.root = root
        rnd = random.Random(seed)
        self.input = os.path.join(root, "input-" + version)
        os.makedirs(os.path.join(self.input, "bin"))
        os.makedirs(os.path.join(self.input, "doc"))
        app = bytes(rnd.getrandbits(8) for _ in range(9 * CHUNK + 123))
        self.files = {"bin/app": app, "bin/copy": app, "doc/readme": ("readme " + version).encode()}
        self.files.update(extra or {})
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
        self.version = self.manifest["varnel_version"]
        self.digests = {p: sha(d) for p, d in self.files.items()}

    def chunks(self, path):
        for entry in self.manifest["files"]:
            if entry["path"] == path:
                return entry["chunks"]
        raise KeyError(path)

    def chunk_hashes(self, path):
        return [c["hash"] for c in self.chunks(path)]


def wait_for_port(path, proc, what):
    for _ in range(400):
        if proc.poll() is not None:
            raise RuntimeError("%s ended before it listened" % what)
        if os.path.exists(path):
            try:
                with open(path) as f:
                    return int(f.read())
            except ValueError:
                pass
        time.sleep(0.025)
    raise RuntimeError("%s did not listen" % what)


class Server:
    """The python release server of a tree, with its control port for rules and counters."""

    def __init__(self, tree_root, rules=None):
        self.dir = tempfile.mkdtemp(prefix="vrn-e2e-engine-srv-")
        port_file, control_file = os.path.join(self.dir, "port"), os.path.join(self.dir, "control")
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(TESTS, "support", "release_server.py"), "--root", tree_root,
             "--cert", os.path.join(CA, "leaf-chain.pem"), "--key", os.path.join(CA, "leaf.key"),
             "--port-file", port_file, "--control-port-file", control_file, "--lifetime", "600"])
        self.control = wait_for_port(control_file, self.proc, "release server")
        self.port = wait_for_port(port_file, self.proc, "release server")
        self.url = "https://127.0.0.1:%d" % self.port
        self.rules(rules or [])

    def rules(self, rules):
        control_request(self.control, "/rules", rules)

    def stats(self):
        return control_request(self.control, "/stats")

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()
            self.proc = None
        shutil.rmtree(self.dir, ignore_errors=True)


class Nginx:
    """Debian's nginx serving a tree (tests/support/nginx_server.py)."""

    def __init__(self, tree_root):
        self.dir = tempfile.mkdtemp(prefix="vrn-e2e-engine-nginx-")
        port_file = os.path.join(self.dir, "port")
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(TESTS, "support", "nginx_server.py"), "--root", tree_root,
             "--cert", os.path.join(CA, "leaf-chain.pem"), "--key", os.path.join(CA, "leaf.key"),
             "--port-file", port_file, "--prefix", os.path.join(self.dir, "prefix"),
             "--lifetime", "600"])
        self.url = "https://127.0.0.1:%d" % wait_for_port(port_file, self.proc, "nginx")

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()
            self.proc = None
        shutil.rmtree(self.dir, ignore_errors=True)


class Sandbox:
    def __init__(self):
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
        self.ca_file = os.path.join(CA, "ca.pem")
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
                    "SSL_CERT_FILE": self.ca_file})
        return env

    def command(self, *args):
        return [DRIVER, "--use-system-tls-validator"] + list(args)

    def start(self, *args, cwd=None):
        return subprocess.Popen(self.command(*args), cwd=cwd or self.work, env=self.env(),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def driver(self, *args):
        p = subprocess.run(self.command(*args), cwd=self.work, env=self.env(), capture_output=True,
                           timeout=120)
        return p.returncode, parse_events(p.stdout), p.stderr.decode()

    def record(self):
        p = os.path.join(self.storage, "installation.json")
        if not os.path.exists(p):
            return None
        with open(p) as f:
            return json.load(f)

    def partial_files(self):
        """Leftovers of ours outside the temporary folder: siblings (".vrn~{pid}~{n}"), folders
        of undo copies, the undo journal."""
        found = []
        for base, dirs, names in os.walk(self.root):
            if base == self.tmp:
                dirs[:] = []
                continue
            found += [os.path.join(base, n) for n in names + dirs
                      if n.startswith((".vrn~", ".vrn-undo-"))]
        journal = os.path.join(self.storage, "installation.journal")
        return found + ([journal] if os.path.exists(journal) else [])

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def parse_events(stdout):
    return [json.loads(l) for l in stdout.decode().splitlines() if l.strip()]


def setUpModule():
    global ROOT, A, B, CA
    ROOT = tempfile.mkdtemp(prefix="vrn-e2e-engine-rel-")
    try:
        A = Release(ROOT, "1.0.0", 1)
        B = Release(ROOT, "1.1.0", 2)
        CA = os.path.join(ROOT, "ca")
        subprocess.run(["bash", os.path.join(TESTS, "support", "make-test-ca.sh"), CA],
                       check=True, capture_output=True)
    except BaseException:
        # tearDownModule does not run after a failed setUpModule.
        shutil.rmtree(ROOT, ignore_errors=True)
        raise


def tearDownModule():
    shutil.rmtree(ROOT, ignore_errors=True)


class EngineTest(unittest.TestCase):
    """A fresh sandbox per test; servers started by a test are stopped after it."""

    def setUp(self):
        self.box = Sandbox()
        self.folders = run_folders(self.box.tmp)
        self.servers = []

    def tearDown(self):
        for s in self.servers:
            s.stop()
        self.box.remove()

    def server(self, tree_root, rules=None):
        s = Server(tree_root, rules)
        self.servers.append(s)
        return s

    def new_box(self):
        self.box.remove()
        self.box = Sandbox()
        self.folders = run_folders(self.box.tmp)

    def use_offline(self, release, work=None):
        work = work or self.box.work
        os.makedirs(work, exist_ok=True)
        for n in ("manifest.json", "chunks"):
            p = os.path.join(work, n)
            shutil.rmtree(p) if os.path.isdir(p) else (os.path.exists(p) and os.remove(p))
        shutil.copy(os.path.join(release.offline, "manifest.json"), work)
        shutil.copytree(os.path.join(release.offline, "chunks"), os.path.join(work, "chunks"))

    def assert_installed(self, release):
        installed = tree(self.box.install)
        for p, data in release.files.items():
            self.assertEqual(installed.get(p), sha(data), p)
        self.assertEqual(self.box.record()["varnel_version"], release.version)
        self.assert_clean()

    def assert_clean(self):
        self.assertEqual(run_folders(self.box.tmp), self.folders)
        self.assertEqual(self.box.partial_files(), [])

    def assert_nothing_left(self):
        """A failed fresh run: no installation folder, shortcut or other file in the home
        folder, record, run folder or partial file."""
        self.assertFalse(os.path.exists(self.box.install), tree(self.box.root))
        self.assertEqual(tree(self.box.home), {})
        self.assertIsNone(self.box.record())
        self.assert_clean()

    def names(self, events):
        return [e["event"] for e in events]


class OfflinePackageTest(EngineTest):
    def test_offline_package_installs_byte_for_byte(self):
        self.use_offline(A)
        self.box.settings(server_url="https://127.0.0.1:9", key=A.public_key)
        code, events, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 0, err)
        self.assert_installed(A)
        self.assertEqual(events[0], {"event": "Started", "count": 3})
        self.assertEqual(events[-1], {"event": "Completed", "count": 3})
        self.assertNotIn("Warning", self.names(events))
        self.assertNotIn("ChunkProgress", self.names(events))

    def test_offline_package_without_a_key_warns_once(self):
        # The server is there but cannot be trusted, so no key can be had; a refused connection
        # would do the same after each GET's 30-second budget of retries.
        server = self.server(A.server)
        self.use_offline(A)
        self.box.settings(server_url=server.url)
        self.box.ca_file = "/etc/ssl/certs/ca-certificates.crt"
        code, events, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 0, err)
        self.assert_installed(A)
        warnings = [e for e in events if e["event"] == "Warning"]
        self.assertEqual(warnings, [{"event": "Warning", "message":
                                     "Offline installation: could not fetch public key to verify "
                                     "manifest (Failed to fetch public key from %s/releases/public-key)"
                                     % server.url}], events)
        self.assertEqual(server.stats()["requests"], 0)

    def test_cancellation_rolls_back_over_an_earlier_installation(self):
        self.use_offline(A)
        self.box.settings(key=A.public_key)
        code, _, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 0, err)
        before = tree(self.box.install)
        record = self.box.record()
        self.use_offline(B)
        self.box.settings(key=B.public_key)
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


class ServerReleaseTest(EngineTest):
    def test_server_release_same_bytes_and_per_run_cache(self):
        server = self.server(A.server)
        self.box.settings(server_url=server.url)
        code, events, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 0, err)
        self.assert_installed(A)
        stats = server.stats()
        for h in A.chunk_hashes("bin/copy"):
            self.assertEqual(stats["by_path"].get(chunk_path(h)), 1, h)
        self.assertLessEqual(stats["max_concurrent_requests"], 4)
        cached = [e for e in events if e["event"] == "ChunkCached"]
        self.assertEqual(len(cached), len(A.chunk_hashes("bin/copy")))

    def test_nginx_gives_the_same_bytes(self):
        nginx = Nginx(A.server)
        self.servers.append(nginx)
        self.box.settings(server_url=nginx.url)
        code, events, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 0, err)
        self.assert_installed(A)
        self.assertEqual(sorted(tree(self.box.install)), sorted(FILES))
        self.assertEqual(events[-1], {"event": "Completed", "count": 3})

    def test_four_requests_at_once_on_a_file_of_slow_chunks(self):
        self.assertGreaterEqual(len(A.chunks("bin/app")), 8)
        server = self.server(A.server, SLOW_CHUNKS)
        self.box.settings(server_url=server.url)
        code, events, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 0, err)
        self.assert_installed(A)
        self.assertEqual(server.stats()["max_concurrent_requests"], 4)

    def test_sigusr1_cancels_and_rolls_back(self):
        server = self.server(A.server, SLOW_CHUNKS)
        self.box.settings(server_url=server.url)
        proc = self.box.start("install", "--config", self.box.config())
        lines = []
        progress = 0
        while progress < 3:
            line = proc.stdout.readline()
            self.assertTrue(line, "the driver ended before its third chunk")
            lines.append(line)
            progress += json.loads(line)["event"] == "ChunkProgress"
        proc.send_signal(signal.SIGUSR1)
        out, err = proc.communicate(timeout=60)
        events = parse_events(b"".join(lines) + out)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(err.decode(), "Error: Installation cancelled\n")
        self.assertEqual(self.names(events).count("Cancelled"), 1)
        self.assertEqual(events[-1], {"event": "Cancelled", "count": 0})
        self.assertNotIn("FileCompleted", self.names(events))
        self.assertLess(self.names(events).count("ChunkProgress"), len(A.chunks("bin/app")))
        self.assert_nothing_left()


class FaultTest(EngineTest):
    def test_fault_rules(self):
        server = self.server(A.server)
        first = A.chunk_hashes("bin/app")[3]
        manifest_url = server.url + "/releases/windows-x64/latest.json"
        cases = [
            ([{"path": chunk_path(first), "sequence": [503, 503], "then": "ok"}], None),
            ([{"path": chunk_path(first), "sequence": ["cut"], "then": "ok"}], None),
            ([{"path": chunk_path(first), "then": 404}],
             "Error: Failed to download installation file bin/app\n\nCaused by:\n    Server returned 404 for chunk %s\n" % first),
            ([{"path": chunk_path(first), "then": {"corrupt": True}}], "Chunk hash mismatch: expected %s" % first),
            ([{"path": "/releases/windows-x64/latest.json", "then": 404}],
             "Error: Failed to download release manifest from %s\n\nCaused by:\n    Server returned 404 for manifest: %s\n"
             % (server.url, manifest_url)),
        ]
        for rules, error in cases:
            with self.subTest(rules=rules):
                self.new_box()
                self.box.settings(server_url=server.url)
                server.rules(rules)
                code, events, err = self.box.driver("install", "--config", self.box.config())
                if error is None:
                    self.assertEqual(code, 0, err)
                    self.assert_installed(A)
                    continue
                self.assertEqual(code, 1)
                self.assertIn(error, err)
                self.assert_nothing_left()

    def test_changed_release_files_fail_with_exact_chains(self):
        served = os.path.join(tempfile.mkdtemp(prefix="vrn-e2e-engine-served-"), "tree")
        self.addCleanup(shutil.rmtree, os.path.dirname(served), True)
        shutil.copytree(A.server, served)
        server = self.server(served)
        chunk = A.chunks("bin/app")[3]
        chunk_file = os.path.join(served, chunk_path(chunk["hash"]).lstrip("/"))
        key_file = os.path.join(served, "releases", "public-key")
        manifest_file = os.path.join(served, "releases", "windows-x64", "latest.json")
        with open(key_file) as f:
            real_id = json.load(f)["key_id"]
        stated_id = "0123456789abcdef" if real_id != "0123456789abcdef" else "fedcba9876543210"

        def longer_body(data):
            return data + b"\0" * 100000

        def other_key_id(data):
            answer = json.loads(data)
            answer["key_id"] = stated_id
            return json.dumps(answer).encode()

        def changed_signed_byte(data):
            before = b'"varnel_version":"1.0.0"'
            self.assertEqual(data.count(before), 1)
            return data.replace(before, b'"varnel_version":"1.0.9"')

        cases = [
            ("longer chunk body", chunk_file, longer_body,
             "Error: Failed to download installation file bin/app\n\nCaused by:\n"
             "    Chunk length mismatch for %s: expected %d, got %d\n"
             % (chunk["hash"], chunk["length"], chunk["length"] + 100000)),
            ("mismatched key_id", key_file, other_key_id,
             "Error: Failed to download release verification public key\n\nCaused by:\n"
             "    Public key key_id mismatch: server returned %s, computed %s\n" % (stated_id, real_id)),
            ("one changed byte in a signed field", manifest_file, changed_signed_byte,
             "Error: Release manifest signature verification failed\n"),
        ]
        for name, path, change, error in cases:
            with self.subTest(name):
                self.new_box()
                self.box.settings(server_url=server.url)
                with open(path, "rb") as f:
                    original = f.read()
                with open(path, "wb") as f:
                    f.write(change(original))
                try:
                    code, events, err = self.box.driver("install", "--config", self.box.config())
                finally:
                    with open(path, "wb") as f:
                        f.write(original)
                self.assertEqual(code, 1)
                self.assertEqual(err, error)
                self.assert_nothing_left()


class RepairTest(EngineTest):
    def test_repair_with_a_corrupt_chunk_puts_the_earlier_release_back(self):
        server = self.server(A.server)
        self.box.settings(server_url=server.url)
        code, _, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 0, err)
        before = tree(self.box.install)
        record = self.box.record()
        bad = B.chunk_hashes("bin/app")[-1]
        server_b = self.server(B.server, [{"path": chunk_path(bad), "then": {"corrupt": True}}])
        self.box.settings(server_url=server_b.url)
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
        server = self.server(A.server, [{"path": "/releases/chunks/*", "sequence": ["ok"] * 9, "then": 404}])
        os.makedirs(os.path.join(self.box.install, "mine"))
        with open(os.path.join(self.box.install, "mine", "keep.txt"), "w") as f:
            f.write("mine")
        self.box.settings(server_url=server.url)
        home_before = tree(self.box.home)
        code, events, err = self.box.driver("install", "--config", self.box.config())
        self.assertEqual(code, 1, err)
        self.assertEqual(tree(self.box.install), {"mine/keep.txt": sha(b"mine")})
        self.assertEqual(tree(self.box.home), home_before)
        self.assertIsNone(self.box.record())
        self.assert_clean()


class SafetyTest(EngineTest):
    """Two runs at once, links below the installation folder, long names, the user's folders."""

    PAIRS = 12
    LOCKED = "Another installation of Selvane is running"

    def test_two_runs_started_together_never_mix(self):
        seed = random.randrange(1 << 32)
        rnd = random.Random(seed)
        problems = []
        refused = 0
        # (what runs first, what runs second, whether A is installed before)
        kinds = [("install", "install", False), ("install", "repair", True),
                 ("repair", "install", True), ("repair", "uninstall", True)]
        for i in range(self.PAIRS):
            self.new_box()
            box = self.box
            first, second, earlier = kinds[i % len(kinds)]
            works = {A.version: box.work, B.version: os.path.join(box.root, "work-b")}
            self.use_offline(A, works[A.version])
            self.use_offline(B, works[B.version])
            box.settings(server_url="https://127.0.0.1:9", key=A.public_key)
            config = box.config()
            if earlier:
                code, _, err = box.driver("install", "--config", config)
                self.assertEqual(code, 0, err)
            # Each run takes its release from its own working folder.
            order = (A, B) if rnd.random() < 0.5 else (B, A)
            procs = []
            for kind, release in zip((first, second), order):
                args = ("install", "--config", config) if kind == "install" else (kind,)
                procs.append((kind, box.start(*args, cwd=works[release.version])))
                if not procs[1:]:
                    time.sleep(rnd.uniform(0, 0.01))
            results = [(kind, p.returncode if p.wait(timeout=120) is not None else None)
                       + tuple(x.decode() for x in p.communicate()) for kind, p in procs]
            what = "pair %d (%s then %s, seed %d)" % (i, first, second, seed)
            refused += sum(1 for _, code, _, _ in results if code != 0)
            uninstalled = any(kind == "uninstall" and code == 0 for kind, code, _, _ in results)
            for kind, code, out, err in results:
                # On a slow machine the uninstall may end before the repair starts: the repair
                # then finds no record to repair, which is a refusal of its own.
                nothing_to_repair = (kind == "repair" and uninstalled
                                     and "Failed to read installation record" in err)
                if code != 0 and (self.LOCKED not in err or out.strip()) and not nothing_to_repair:
                    problems.append("%s: %s failed otherwise: %s %s" % (what, kind, err, out[:200]))
            if all(code != 0 for _, code, _, _ in results):
                problems.append("%s: both failed" % what)
            record = box.record()
            files = tree(box.install) if os.path.isdir(box.install) else {}
            if record is None:
                if files:
                    problems.append("%s: no record, but files %s" % (what, files))
            else:
                release = A if record["varnel_version"] == A.version else B
                if files != release.digests or sorted(record["installed_files"]) != sorted(FILES):
                    problems.append("%s: record of %s, files %s" % (what, release.version, files))
            if run_folders(box.tmp) or box.partial_files():
                problems.append("%s: left %s" % (what, run_folders(box.tmp) + box.partial_files()))
        self.assertEqual(problems, [])
        sys.stderr.write("runs refused by the lock: %d of %d\n" % (refused, 2 * self.PAIRS))

    def test_links_below_the_installation_folder_are_never_followed(self):
        cases = ["planted before a fresh install", "at a folder before a repair",
                 "at a folder before an uninstall", "the installation folder itself"]
        for case in cases:
            with self.subTest(case):
                self.new_box()
                box = self.box
                self.use_offline(A)
                box.settings(server_url="https://127.0.0.1:9", key=A.public_key)
                outside = os.path.join(box.root, "outside")
                os.makedirs(outside)
                if case == "the installation folder itself":
                    real = os.path.join(box.root, "real")
                    os.makedirs(real)
                    os.symlink(real, box.install)
                    code, _, err = box.driver("install", "--config", box.config())
                    self.assertEqual(code, 0, err)
                    self.assertEqual(tree(real), A.digests)
                    code, _, err = box.driver("uninstall")
                    self.assertEqual(code, 0, err)
                    self.assertEqual(tree(real), {})
                    continue
                if case == "planted before a fresh install":
                    os.makedirs(box.install)
                    os.symlink(outside, os.path.join(box.install, "bin"))
                else:
                    code, _, err = box.driver("install", "--config", box.config())
                    self.assertEqual(code, 0, err)
                    shutil.move(os.path.join(box.install, "bin"), os.path.join(outside, "bin"))
                    os.symlink(os.path.join(outside, "bin"), os.path.join(box.install, "bin"))
                before = tree(outside)
                record = box.record()
                if case == "at a folder before an uninstall":
                    code, _, err = box.driver("uninstall")
                    self.assertEqual(code, 0, err)
                    self.assertIsNone(box.record())
                else:
                    if case == "at a folder before a repair":
                        self.use_offline(B)
                    args = ("repair",) if record else ("install", "--config", box.config())
                    code, _, err = box.driver(*args)
                    self.assertEqual(code, 1)
                    self.assertIn("%s is a link; refusing to write through it"
                                  % json.dumps(os.path.join(box.install, "bin")), err)
                    self.assertEqual(box.record(), record)
                self.assertEqual(tree(outside), before)
                self.assertEqual(sorted(os.listdir(box.install)),
                                 ["bin", "doc"] if case == "at a folder before a repair" else ["bin"])
                self.assert_clean()

    def test_names_up_to_the_limit_and_like_old_siblings_install(self):
        root = tempfile.mkdtemp(prefix="vrn-e2e-engine-names-")
        try:
            extra = {"bin/" + c * n: (c * n).encode() for c, n in (("a", 244), ("b", 250), ("c", 255))}
            extra.update({"bin/x": b"x", "bin/x.vrn-partial": b"x.vrn-partial"})
            shutil.copytree(A.keydir, os.path.join(root, "keys"))
            release = Release(root, "3.0.0", 3, extra)
            self.use_offline(release)
            self.box.settings(server_url="https://127.0.0.1:9", key=release.public_key)
            code, _, err = self.box.driver("install", "--config", self.box.config())
            self.assertEqual(code, 0, err)
            self.assertEqual(tree(self.box.install), release.digests)
            self.assertEqual(sorted(self.box.record()["installed_files"]), sorted(release.files))
            self.assert_clean()
            code, _, err = self.box.driver("uninstall")
            self.assertEqual(code, 0, err)
            self.assertFalse(os.path.exists(self.box.install))
        finally:
            shutil.rmtree(root, ignore_errors=True)

    def test_the_users_empty_folders_survive(self):
        mine = ("Taxes 2026", os.path.join("Photos", "To sort"))
        for case in ("a failed install", "an uninstall"):
            with self.subTest(case):
                self.new_box()
                for d in mine:
                    os.makedirs(os.path.join(self.box.install, d))
                if case == "a failed install":
                    server = self.server(A.server, [{"path": "/releases/chunks/*",
                                                     "sequence": ["ok"] * 9, "then": 404}])
                    self.box.settings(server_url=server.url)
                    code, _, err = self.box.driver("install", "--config", self.box.config())
                    self.assertEqual(code, 1, err)
                else:
                    self.use_offline(A)
                    self.box.settings(server_url="https://127.0.0.1:9", key=A.public_key)
                    code, _, err = self.box.driver("install", "--config", self.box.config())
                    self.assertEqual(code, 0, err)
                    code, _, err = self.box.driver("uninstall")
                    self.assertEqual(code, 0, err)
                for d in mine:
                    self.assertTrue(os.path.isdir(os.path.join(self.box.install, d)), d)
                self.assertEqual(tree(self.box.install), {})
                self.assert_clean()


class KillTest(EngineTest):
    """kill -9 at random moments of fresh installs (release A) and of repairs of A to B."""

    RUNS = 20
    PARALLEL = 5

    def one_run(self, kind, next_run, plan, counts, servers):
        box = Sandbox()
        try:
            earlier = None
            if kind == "repair":
                box.settings(server_url=servers["A"].url)
                code, _, err = box.driver("install", "--config", box.config())
                if code != 0:
                    return "", "the first install failed: " + err
                earlier = A
            new = B if kind == "repair" else A
            box.settings(server_url=servers[new.version].url)
            args = ("repair",) if kind == "repair" else ("install", "--config", box.config())
            # The kill comes a random moment after a random event (event 0: the start), so it
            # lands in every step: loading, chunks, installing a file, shortcuts, the record.
            fraction, delay = plan
            wanted = int(fraction * (counts[kind] + 1))
            proc = box.start(*args)
            seen = []
            while len(seen) < wanted:
                line = proc.stdout.readline()
                if not line:
                    break
                seen.append(line)
            time.sleep(delay)
            proc.kill()
            out, _ = proc.communicate()
            # What the killed run had got to, for the summary line.
            events = [e["event"] for e in parse_events(b"".join(seen) + out)]
            reached = "ended" if proc.returncode != -signal.SIGKILL else (
                "%d files" % events.count("FileCompleted") if events else "loading")
            problems = self.check_after_kill(box, earlier, new)
            # A fresh install killed before its record was written has nothing to uninstall.
            if next_run == "uninstall" and box.record() is not None:
                # An uninstall after the kill takes away every file of ours, whichever release
                # the rolled-back installation is.
                code, _, err = box.driver("uninstall")
                left = tree(box.install) if os.path.isdir(box.install) else {}
                if code != 0:
                    problems.append("the uninstall after the kill failed: " + err)
                elif left or box.record() is not None:
                    problems.append("the uninstall after the kill left %s" % left)
            else:
                # The start of the next run alone puts one release back whole.
                code, _, err = box.driver("recover")
                record = box.record()
                whole = [r for r in (earlier, new) if r and record and
                         record["varnel_version"] == r.version and tree(box.install) == r.digests]
                if code != 0:
                    problems.append("the start after the kill failed: " + err)
                elif (record or earlier) and not whole:
                    problems.append("after the start: record %s, files %s" % (
                        record and record["varnel_version"], tree(box.install)))
                elif not record and os.path.isdir(box.install) and tree(box.install):
                    problems.append("after the start of a fresh install: %s" % tree(box.install))
                code, _, err = box.driver(*args)
                if code != 0:
                    problems.append("the run after the kill failed: " + err)
                elif tree(box.install) != new.digests or box.record()["varnel_version"] != new.version:
                    problems.append("the run after the kill left %s" % tree(box.install))
            if run_folders(box.tmp):
                problems.append("run folders left: %s" % run_folders(box.tmp))
            problems += ["left behind: " + p for p in box.partial_files()]
            return reached, "; ".join(problems)
        finally:
            box.remove()

    def check_after_kill(self, box, earlier, new):
        problems = []
        try:
            record = box.record()
        except ValueError as e:
            return ["installation.json is not whole: %s" % e]
        versions = {r.version for r in (earlier, new) if r}
        if record is None:
            if earlier:
                problems.append("installation.json of the earlier installation is gone")
        elif record["varnel_version"] not in versions or sorted(record["installed_files"]) != sorted(FILES):
            problems.append("installation.json is neither the earlier nor the new one: %s" % record)
        for rel, digest in tree(box.install).items() if os.path.isdir(box.install) else []:
            # The killed run's siblings and copies: the next run's start removes them.
            if os.path.basename(rel).startswith(".vrn~") or rel.startswith(".vrn-undo-"):
                continue
            allowed = {r.digests.get(rel) for r in (earlier, new) if r}
            if digest not in allowed:
                problems.append("%s is not whole" % rel)
        return problems

    def test_kill_minus_nine_at_random_moments(self):
        seed = int(os.environ.get("VRN_E2E_KILL_SEED") or random.randrange(1 << 32))
        sys.stderr.write("kill -9 runs: seed %d (VRN_E2E_KILL_SEED=%d repeats them)\n" % (seed, seed))
        sys.stderr.flush()
        rnd = random.Random(seed)
        servers = {A.version: self.server(A.server, SLOW_CHUNKS),
                   B.version: self.server(B.server, SLOW_CHUNKS)}
        servers["A"] = servers[A.version]
        # How many events an undisturbed run sends, so the kills spread over all of it.
        counts = {}
        box = Sandbox()
        try:
            for kind, args, url in (("install", ("install", "--config", box.config()), servers["A"].url),
                                    ("repair", ("repair",), servers[B.version].url)):
                box.settings(server_url=url)
                code, events, err = box.driver(*args)
                self.assertEqual(code, 0, err)
                counts[kind] = len(events)
        finally:
            box.remove()
        # After each kill either the same run again (its start rolls the killed one back first)
        # or an uninstall.
        plans = [("install" if i % 2 == 0 else "repair", (rnd.random(), rnd.uniform(0, 0.02)),
                  "uninstall" if i % 4 >= 2 else "again") for i in range(self.RUNS)]
        with concurrent.futures.ThreadPoolExecutor(self.PARALLEL) as pool:
            outcomes = list(pool.map(lambda p: self.one_run(p[0], p[2], p[1], counts, servers), plans))
        sys.stderr.write("kill -9 runs reached: %s\n" % ", ".join(
            "%s %s" % (kind, reached) for (kind, _, _), (reached, _) in zip(plans, outcomes)))
        failures = ["run %d (%s killed %.0f ms after event %d of %d, then %s): %s"
                    % (i, kind, 1000 * delay, int(fraction * (counts[kind] + 1)), counts[kind], then,
                       problem)
                    for i, ((kind, (fraction, delay), then), (_, problem))
                    in enumerate(zip(plans, outcomes)) if problem]
        self.assertEqual(failures, [], "seed %d" % seed)


if __name__ == "__main__":
    DRIVER, BUILDER, TESTS = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])

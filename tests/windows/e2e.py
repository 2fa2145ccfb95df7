#!/usr/bin/env python3
"""End-to-end cases of the real varnel-installer.exe under Wine, against the local HTTPS release
server on the host (reached over 127.0.0.1), in one Wine prefix of their own:

    e2e.py WINDOWS_BUILD TESTS_DIR

The test CA is added to the prefix's current-user Root store (add_root_cert.exe), so the system
store trusts the server and the compiled-in roots do not. The cases run in the order of cases(),
each on what the one before left: refused by the compiled-in roots, refused by the revocation
check (a filter listing the server's certificate, seed_revoking_filter.exe), installed through
the system store, repaired, uninstalled, a tampered chunk, Ctrl+C mid-run (console_ctrl_c.exe).
Each is judged by what is on disk and in the registry afterwards (files, record, shortcuts read
back by lnkinfo, the user's Path through `reg query`, run folders), not by exit codes alone: a
crashed program can exit 0 under Wine. The prefix is deleted after a passing run."""

import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from release_server_process import (  # noqa: E402
    chunk_path, control_request, start_release_server)
from wine_root_store import add_test_ca, winpath  # noqa: E402

BUILD = TESTS = None
CHUNK = 64 * 1024
# The user's own Path entries before the installation: a plain one and one to be expanded.
SEEDED_PATH = r"C:\Tools\bin;%USERPROFILE%\go\bin"
# An entry the user adds after the installation; uninstall must keep it.
LATER_ENTRY = r"D:\Later\bin"
# Names beyond ASCII, one of them beyond Latin-1, and a name with a space.
FILES = {
    "bin/varnel.exe": None,  # the smoke test's program, which the unattended run launches
    "bin/core.dat": random.Random(23).randbytes(40 * CHUNK + 321),
    "docs/Guía del usuario ü.txt": "Guía\n".encode(),
    "docs/説明.txt": "説明\n".encode(),
}
# The certificate transparency log of the server certificate's SCT (its id: 32 such bytes).
SCT_LOG = 0x3C
FEATURES = ("feature core required\nname en Core\npath bin/\n"
            "feature docs\nname en Docs\nrequires core\npath docs/\n")


class Prefix:
    """The Wine prefix and the programs run in it, through scripts/wine-run.sh. Its wineserver
    is kept running between programs (a new one costs each program about two seconds), and
    a program's output goes to files: the processes Wine starts for the prefix (services, the
    desktop) inherit the standard handles of the program that started them and outlive it,
    so a pipe would not end with the program."""

    def __init__(self, root):
        self.root = root
        self.run_script = os.path.join(TESTS, "..", "scripts", "wine-run.sh")

    def env(self, extra=None):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("VRN_TEST") and k not in ("VRN_LOG", "VRN_FORCE_STDERR_LOGS",
                                                             "SSL_CERT_FILE", "SSL_CERT_DIR")}
        env["VRN_WINE_ROOT"] = self.root
        env.update(extra or {})
        return env

    def wineserver(self, *args):
        env = self.env({"WINEPREFIX": os.path.join(self.root, "prefix"),
                        "HOME": os.path.join(self.root, "home"), "WINEDEBUG": "-all"})
        subprocess.run(["wineserver"] + list(args), env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    def make(self):
        """Makes the prefix, then one wineserver that stays up to a minute after the last
        program, with the prefix's own processes started once, without our files."""
        self.run(os.path.join(BUILD, "add_root_cert.exe"), [])  # any program makes the prefix
        self.wineserver("-w")
        self.wineserver("-p60")
        self.reg("query", r"HKCU\Environment")

    def stop_server(self):
        self.wineserver("-k")

    def command(self, program, args):
        return ["bash", self.run_script, program] + list(args)

    def start(self, program, args, env=None, cwd=None, stdin=False):
        """Starts a program; (process, its output file, its error file)."""
        out, err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
        p = subprocess.Popen(self.command(program, args), env=self.env(env), cwd=cwd,
                             stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                             stdout=out, stderr=err)
        return p, out, err

    def run(self, program, args, env=None, cwd=None, stdin=b"", timeout=120):
        p, out, err = self.start(program, args, env, cwd, stdin=bool(stdin))
        with out, err:
            p.communicate(stdin or None, timeout=timeout)
            return p.returncode, read_all(out), read_all(err)

    def drive_c(self):
        return os.path.join(self.root, "prefix", "drive_c")

    def reg(self, *args):
        """Runs Wine's reg.exe; (exit code, output)."""
        program = os.path.join(self.drive_c(), "windows", "system32", "reg.exe")
        code, out, err = self.run(program, args)
        return code, out + err

    def user_path(self):
        """(type, text) of HKCU\\Environment Path, or None without the value."""
        code, out = self.reg("query", r"HKCU\Environment", "/v", "Path")
        if code != 0:
            return None
        for line in out.split("\n"):
            m = re.match(r"^\s+Path\s+(REG_\w+)\s+(.*)$", line)
            if m:
                return m.group(1), m.group(2)
        raise AssertionError("reg query printed no Path line: %r" % out)

    def set_user_path(self, value):
        code, out = self.reg("add", r"HKCU\Environment", "/v", "Path", "/t", "REG_EXPAND_SZ",
                             "/d", value, "/f")
        if code != 0:
            raise AssertionError("reg add failed: " + out)


def text(data):
    return data.decode("utf-8", errors="replace").replace("\r\n", "\n")


def read_all(f):
    f.seek(0)
    return text(f.read())


class Release:
    """The release, made by the Windows release builder, as a server tree."""

    def __init__(self, prefix, root):
        self.root = root
        self.input = os.path.join(root, "input")
        self.files = dict(FILES)
        with open(os.path.join(BUILD, "smoke_launched.exe"), "rb") as f:
            self.files["bin/varnel.exe"] = f.read()
        for p, data in self.files.items():
            os.makedirs(os.path.dirname(os.path.join(self.input, p)), exist_ok=True)
            with open(os.path.join(self.input, p), "wb") as f:
                f.write(data)
        with open(os.path.join(root, "features.txt"), "w") as f:
            f.write(FEATURES)
        builder = os.path.join(BUILD, "release_builder.exe")
        for args in (["keygen", "--out", "keys"],
                     ["build", "--input", "input", "--features", "features.txt", "--version",
                      "1.0.0", "--key", os.path.join("keys", "release.key"), "--offline",
                      "offline", "--server", "server", "--chunk-size", str(CHUNK)]):
            code, out, err = prefix.run(builder, args, cwd=root)
            if code != 0 or not os.path.exists(os.path.join(root, "keys", "release.pub")):
                raise RuntimeError("release_builder %s failed: %s%s" % (args[0], out, err))
        with open(os.path.join(root, "keys", "release.pub")) as f:
            self.public_key = f.read().strip()
        with open(os.path.join(root, "offline", "manifest.json"), encoding="utf-8") as f:
            self.manifest = json.load(f)
        self.server = os.path.join(root, "server")

    def chunk_hashes(self, path):
        for entry in self.manifest["files"]:
            if entry["path"] == path:
                return [c["hash"] for c in entry["chunks"]]
        raise KeyError(path)


class Case:
    def __init__(self, name, args, code, out=(), err=(), err_pattern=None, stdin=b"",
                 rules=(), before=None, finally_=None, ctrl_c_after=None, after="nothing",
                 no_request=False):
        self.name, self.args, self.code = name, args, code
        self.no_request = no_request  # the handshake must refuse the server before any request
        self.out, self.err, self.err_pattern = out, err, err_pattern
        self.stdin, self.rules, self.before, self.finally_ = stdin, list(rules), before, finally_
        self.ctrl_c_after, self.after = ctrl_c_after, after


class WineEndToEnd(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        started = time.monotonic()
        cls.box = os.path.join(BUILD, "e2e")
        shutil.rmtree(cls.box, ignore_errors=True)
        os.makedirs(cls.box)
        cls.wine = Prefix(os.path.join(cls.box, "wine"))
        cls.wine.make()
        cls.release = Release(cls.wine, os.path.join(cls.box, "release"))
        cls.ca = os.path.join(cls.box, "ca")
        # The server's certificate carries an SCT from a log the revocation filter covers.
        cls.filter_time_ms = int(time.time() * 1000)
        sct = "%s:%d" % (("%02x" % SCT_LOG) * 32, cls.filter_time_ms - 3 * 86_400_000)
        subprocess.run(["bash", os.path.join(TESTS, "support", "make-test-ca.sh"), cls.ca,
                        "--sct", sct], check=True, capture_output=True)

        def run(program, args):
            code, out, err = cls.wine.run(program, args)
            return code, out + err

        add_test_ca(cls.ca, os.path.join(BUILD, "add_root_cert.exe"), run)
        cls.server, port, cls.control = start_release_server(
            cls.release.server, cls.ca, scratch=cls.box, lifetime=600)
        cls.url = "https://127.0.0.1:%d" % port
        users = [u for u in os.listdir(os.path.join(cls.wine.drive_c(), "users"))
                 if u.lower() != "public"]
        if len(users) != 1:
            raise RuntimeError("expected one user in the prefix, found %r" % users)
        cls.user = os.path.join(cls.wine.drive_c(), "users", users[0])
        cls.install = os.path.join(cls.user, "AppData", "Local", "Programs", "Selvane")
        cls.install_win = r"C:\users\%s\AppData\Local\Programs\Selvane" % users[0]
        cls.shortcuts = [os.path.join(cls.user, "Desktop", "Selvane.lnk"),
                         os.path.join(cls.user, "AppData", "Roaming", "Microsoft", "Windows",
                                      "Start Menu", "Programs", "Selvane.lnk")]
        cls.storage = os.path.join(cls.box, "storage")
        cls.work = os.path.join(cls.box, "work")
        os.makedirs(os.path.join(cls.storage, "config"))
        os.makedirs(cls.work)
        with open(os.path.join(cls.storage, "config", "pc_settings.json"), "w") as f:
            json.dump({"version": 1, "note": "Windows end-to-end tests.",
                       "release_public_key": cls.release.public_key, "server_url": cls.url}, f)
        cls.seed_fresh_cache()
        cls.wine.set_user_path(SEEDED_PATH)
        cls.passed = False
        print("windows_e2e: %.1f s: set-up" % (time.monotonic() - started), file=sys.stderr)

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "server", None):
            cls.server.terminate()
            cls.server.wait()
        cls.wine.stop_server()
        if cls.passed:
            shutil.rmtree(cls.box, ignore_errors=True)

    @classmethod
    def seed_fresh_cache(cls):
        """A fresh revocation cache without a filter: the check runs, finds nothing listed,
        and no refresh goes to the network."""
        subprocess.run([sys.executable, os.path.join(TESTS, "crlite", "seed_fresh_cache.py"),
                        cls.storage], check=True)

    def seed_revoking_filter(self):
        """A fresh revocation cache whose filter lists the server's certificate."""
        code, out, err = self.wine.run(
            os.path.join(BUILD, "seed_revoking_filter.exe"),
            [winpath(os.path.join(self.storage, "crlite")),
             winpath(os.path.join(self.ca, "intermediate.pem")),
             winpath(os.path.join(self.ca, "leaf.pem")), str(SCT_LOG), str(self.filter_time_ms)])
        self.assertEqual(code, 0, out + err)

    # -- the server --------------------------------------------------------------------------

    # -- running the installer ---------------------------------------------------------------

    def installer_env(self):
        return {"VRN_TEST_STORAGE_DIR": winpath(self.storage),
                "VRN_SMOKE_LAUNCHED": winpath(os.path.join(self.box, "launched.out"))}

    def run_installer(self, case):
        exe = os.path.join(BUILD, "varnel-installer.exe")
        if case.ctrl_c_after is None:
            return self.wine.run(exe, case.args, env=self.installer_env(), cwd=self.work,
                                 stdin=case.stdin)
        trigger = os.path.join(self.box, "ctrl-c")
        if os.path.exists(trigger):
            os.remove(trigger)
        p, out, err = self.wine.start(os.path.join(BUILD, "console_ctrl_c.exe"),
                                      [winpath(trigger), winpath(exe)] + case.args,
                                      env=self.installer_env(), cwd=self.work)
        with out, err:
            deadline = time.monotonic() + 60
            while case.ctrl_c_after not in read_all(out) and p.poll() is None:
                self.assertLess(time.monotonic(), deadline, "%s: no %r" % (case.name,
                                                                           case.ctrl_c_after))
                time.sleep(0.05)
            time.sleep(0.2)
            with open(trigger, "w"):
                pass
            p.wait(timeout=120)
            return p.returncode, read_all(out), read_all(err)

    # -- what a case leaves ------------------------------------------------------------------

    def installed_files(self):
        out = {}
        for base, _, names in os.walk(self.install):
            for n in names:
                p = os.path.join(base, n)
                with open(p, "rb") as f:
                    out[os.path.relpath(p, self.install).replace(os.sep, "/")] = f.read()
        return out

    def record(self):
        p = os.path.join(self.storage, "installation.json")
        if not os.path.exists(p):
            return None
        with open(p, encoding="utf-8") as f:
            return json.load(f)

    def run_folders(self):
        temp = os.path.join(self.user, "Temp")
        return sorted(n for n in os.listdir(temp) if n.startswith("varnel-installer")) \
            if os.path.isdir(temp) else []

    def lnkinfo(self, lnk):
        p = subprocess.run(["lnkinfo", lnk], capture_output=True)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        fields = {}
        for line in p.stdout.decode("utf-8", errors="replace").split("\n"):
            m = re.match(r"^\t(\S[^:]*?)\s*: (.*)$", line)
            if m:
                fields[m.group(1)] = m.group(2)
        return fields

    def check_installed(self, case, path_after):
        name = case.name
        self.assertEqual(self.installed_files(), self.release.files, name)
        record = self.record()
        self.assertIsNotNone(record, name)
        self.assertEqual(record["config"]["install_dir"], self.install_win, name)
        self.assertEqual(record["config"]["selected_features"], ["core", "docs"], name)
        for flag in ("add_to_start_menu", "add_desktop_shortcut", "add_to_path"):
            self.assertTrue(record["config"][flag], (name, flag))
        self.assertEqual(sorted(record["installed_files"]),
                         sorted(p.replace("/", "\\") for p in self.release.files), name)
        for lnk in self.shortcuts:
            fields = self.lnkinfo(lnk)
            self.assertEqual(fields.get("Description"), "Selvane", (name, lnk))
            self.assertEqual(fields.get("Relative path"), r".\varnel.exe", (name, lnk))
            self.assertEqual(fields.get("Working directory"), self.install_win + r"\bin",
                             (name, lnk))
        self.assertEqual(self.wine.user_path(), ("REG_EXPAND_SZ", path_after), name)

    def check_nothing(self, case, path_after):
        name = case.name
        self.assertEqual(self.installed_files(), {}, name)
        self.assertIsNone(self.record(), name)
        for lnk in self.shortcuts:
            self.assertFalse(os.path.lexists(lnk), (name, lnk))
        self.assertEqual(self.wine.user_path(), ("REG_EXPAND_SZ", path_after), name)

    # -- the cases ---------------------------------------------------------------------------

    def damage(self):
        """Deletes one installed file and changes one byte of another."""
        os.remove(os.path.join(self.install, "docs", "説明.txt"))
        core = os.path.join(self.install, "bin", "core.dat")
        with open(core, "r+b") as f:
            f.seek(5 * CHUNK)
            byte = f.read(1)
            f.seek(5 * CHUNK)
            f.write(bytes([byte[0] ^ 1]))
        self.install_date = self.record()["install_date"]

    def add_later_entry(self):
        self.wine.set_user_path(self.wine.user_path()[1] + ";" + LATER_ENTRY)

    def cases(self):
        installed_path = SEEDED_PATH + ";" + self.install_win
        tampered = self.release.chunk_hashes("docs/説明.txt")[0]
        system = ["--use-system-tls-validator"]
        return [
            (Case("the compiled-in roots refuse the test CA's server",
                  ["--use-bundled-tls-validator", "--unattended"], 1,
                  err=["Error: Failed to download release manifest from " + self.url + "\n",
                       "SSL certificate problem: unable to get local issuer certificate\n"],
                  no_request=True),
             SEEDED_PATH),
            (Case("the revocation check refuses a revoked server certificate",
                  system + ["--unattended"], 1, err=["certificate revoked"], no_request=True,
                  before=self.seed_revoking_filter, finally_=self.seed_fresh_cache),
             SEEDED_PATH),
            (Case("the system store trusts the test CA added to the user's Root store",
                  system + ["--unattended"], 0,
                  out=["Installation Complete", "Thank you for installing"], after="installed"),
             installed_path),
            (Case("repair puts back a deleted and a changed file",
                  ["--no-gui", "--repair"] + system, 0, out=["Repair complete!"],
                  before=self.damage, after="repaired"),
             installed_path),
            (Case("uninstall removes files, shortcuts and our Path entry only",
                  ["--no-gui", "--uninstall"], 0, stdin=b"y\n", out=["has been uninstalled."],
                  before=self.add_later_entry),
             SEEDED_PATH + ";" + LATER_ENTRY),
            (Case("a tampered chunk fails the run and leaves nothing",
                  system + ["--unattended"], 1,
                  rules=[{"path": chunk_path(tampered), "then": {"corrupt": True}}],
                  err=["Chunk hash mismatch: expected %s" % tampered]),
             SEEDED_PATH + ";" + LATER_ENTRY),
            (Case("Ctrl+C in the console mid-run cancels and rolls back",
                  system + ["--unattended"], 1,
                  rules=[{"path": "/releases/chunks/*", "then": {"delay_ms": 300}}],
                  ctrl_c_after="Downloading chunk",
                  err_pattern=r"^Error: Installation cancelled after processing \d+ files\n$"),
             SEEDED_PATH + ";" + LATER_ENTRY),
        ]

    def test_cases_in_order(self):
        for case, path_after in self.cases():
            started = time.monotonic()
            if case.before:
                case.before()
            control_request(self.control, "/rules", case.rules)
            try:
                code, out, err = self.run_installer(case)
            finally:
                if case.finally_:
                    case.finally_()
            self.assertEqual(code, case.code, "%s\n%s\n%s" % (case.name, out, err))
            for line in case.out:
                self.assertIn(line, out, case.name)
            for line in case.err:
                self.assertIn(line, err, case.name)
            if case.err_pattern:
                self.assertRegex(err, case.err_pattern, case.name)
            if case.no_request:
                requests = control_request(self.control, "/stats")["requests"]
                self.assertEqual(requests, 0, case.name)
            if case.after == "nothing":
                self.check_nothing(case, path_after)
            else:
                self.check_installed(case, path_after)
            if case.after == "repaired":
                self.assertNotEqual(self.record()["install_date"], self.install_date, case.name)
            self.assertEqual(self.run_folders(), [], case.name)
            self.assertFalse(os.path.exists(os.path.join(self.storage, "installation.journal")),
                             case.name)
            print("windows_e2e: %.1f s: %s" % (time.monotonic() - started, case.name),
                  file=sys.stderr)
        type(self).passed = True


if __name__ == "__main__":
    BUILD, TESTS = (os.path.abspath(a) for a in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])

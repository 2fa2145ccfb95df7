#!/usr/bin/env python3
"""Runs the real varnel-installer binary with command lines and checks exit codes, output and
which files it creates. Every run gets a fresh home, XDG folders and storage folder, and none of
the variables that mark a test run, so the binary runs as it does for a user."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BINARY = None
USAGE = "Usage: varnel-installer [OPTIONS]"
NO_INSTALLATION = b"Error: No installation found. Is varnel installed?\n"
DEFAULT_SETTINGS = b'{\n  "version": 1,\n  "note": "Unsigned default settings (stub)."\n}'


class Sandbox:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="vrn-e2e-cli-")
        self.home = os.path.join(self.root, "home")
        self.storage = os.path.join(self.root, "storage")
        self.work = os.path.join(self.root, "work")
        os.makedirs(self.home)
        os.makedirs(self.work)

    def env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("VRN_TEST_THREADS", "VRN_TEST_TMPDIR", "VRN_LOG", "VRN_FORCE_STDERR_LOGS",
                            "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "VRN_TEST_STORAGE_DIR": self.storage,
        })
        return env

    def files(self):
        found = []
        for base, dirs, names in os.walk(self.root):
            for n in dirs + names:
                found.append(os.path.relpath(os.path.join(base, n), self.root))
        return sorted(found)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class CliTest(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.initial = self.box.files()

    def tearDown(self):
        self.box.remove()

    def run_binary(self, args, env_extra=None, **kwargs):
        env = self.box.env()
        if env_extra:
            env.update(env_extra)
        if "stdout" not in kwargs:
            kwargs["capture_output"] = True
        return subprocess.run([BINARY] + args, cwd=self.box.work, env=env, timeout=60, **kwargs)

    def settings_text(self):
        with open(os.path.join(self.box.storage, "config", "pc_settings.json"), "rb") as f:
            return f.read()

    def assert_nothing_created(self):
        self.assertEqual(self.box.files(), self.initial)

    def check_version_json(self, out):
        text = out.decode()
        lines = text.split("\n")
        self.assertEqual(lines[-1], "", "output ends with one line feed")
        lines = lines[:-1]
        self.assertEqual(len(lines), 7, text)
        self.assertEqual(lines[0], "{")
        self.assertEqual(lines[6], "}")
        keys = ["name", "version", "build_id", "build_date", "commit"]
        for i, key in enumerate(keys):
            self.assertRegex(lines[i + 1], r'^  "%s": "[^"]*"%s$' % (key, "," if i < 4 else ""))
        info = json.loads(text)
        self.assertEqual(list(info.keys()), keys)
        self.assertEqual(info["name"], "varnel")
        self.assertRegex(info["version"], r"^\d+\.\d+\.\d+$")
        self.assertRegex(info["commit"], r"^[0-9a-f]{40}$")
        self.assertEqual(info["build_id"], info["commit"])
        self.assertRegex(info["build_date"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{9}Z$")

    def test_version_json_prints_seven_lines_and_touches_nothing(self):
        for args in (["--version-json"], ["--version-json", "--repair", "--uninstall"],
                     ["--repair", "--uninstall", "--version-json", "--tui"]):
            with self.subTest(args=args):
                r = self.run_binary(args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, b"")
                self.check_version_json(r.stdout)
                self.assert_nothing_created()

    def test_version_json_write_failure_is_not_success(self):
        with open("/dev/full", "wb") as full:
            r = self.run_binary(["--version-json"], stdout=full, stderr=subprocess.PIPE)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"Error: Failed to write version information", r.stderr)
        self.assertIn(b"No space left on device", r.stderr)
        # Standard output closed altogether.
        r = subprocess.run([BINARY, "--version-json"], cwd=self.box.work, env=self.box.env(),
                           stderr=subprocess.PIPE, timeout=60, preexec_fn=lambda: os.close(1))
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stderr.startswith(
            b"Error: Failed to write version information\n\nCaused by:\n    "), r.stderr)
        self.assert_nothing_created()

    def test_a_pipe_without_reader_is_a_write_error_not_a_signal(self):
        # The child starts with the default SIGPIPE action (subprocess restores it).
        cases = [
            (["--version-json"], "stdout", 1),
            (["--repair", "--uninstall"], "stderr", 1),
        ]
        for args, stream, code in cases:
            with self.subTest(args=args):
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    target = {stream: write_end}
                    r = self.run_binary(args, stdout=target.get("stdout", subprocess.PIPE),
                                        stderr=target.get("stderr", subprocess.PIPE))
                finally:
                    os.close(write_end)
                self.assertEqual(r.returncode, code)

    def test_refused_command_lines_exit_2_and_create_nothing(self):
        cases = [
            (["--repair=yes"], "unexpected value 'yes' for '--repair' found"),
            (["--repair", "--repair"], "--repair: At Most 1 required but received 2"),
            (["--use-bundled-tls-validator", "--use-system-tls-validator"],
             "--use-bundled-tls-validator excludes --use-system-tls-validator"),
            (["--retry-on-host-error", "5"], "The following arguments were not expected: --retry-on-host-error 5"),
            (["--recover-graph"], "The following argument was not expected: --recover-graph"),
            (["frobnicate"], "The following argument was not expected: frobnicate"),
            (["-h=1"], "unexpected value '1' for '-h' found"),
            (["-hfoo"], "unexpected value 'foo' for '-h' found"),
            (["-V=1"], "unexpected value '1' for '-V' found"),
            (["--bogus", "--help"], "The following argument was not expected: --bogus"),
            (["--repair=1", "-V"], "unexpected value '1' for '--repair' found"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.run_binary(args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, b"")
                err = r.stderr.decode()
                self.assertTrue(err.startswith("error: " + message), err)
                self.assertIn(USAGE, err)
                self.assert_nothing_created()

    def test_help_and_version_exit_0(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag=flag):
                r = self.run_binary([flag])
                self.assertEqual(r.returncode, 0)
                self.assertEqual(r.stderr, b"")
                self.assertTrue(r.stdout.startswith(b"varnel installer\n" + USAGE.encode()), r.stdout)
                self.assertIn(b"--insecure-skip-crlite-check", r.stdout)
        # What follows the help flag is not looked at.
        r = self.run_binary(["--repair", "--help", "--bogus"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith(b"varnel installer\n" + USAGE.encode()), r.stdout)
        for flag in ("--version", "-V"):
            with self.subTest(flag=flag):
                r = self.run_binary([flag])
                self.assertEqual(r.returncode, 0)
                self.assertEqual(r.stderr, b"")
                self.assertRegex(r.stdout.decode(), r"^varnel-installer \d+\.\d+\.\d+ \(build [0-9a-f]{40}\)\n$")
        self.assert_nothing_created()

    def test_arguments_that_are_not_utf8_stop_the_run(self):
        r = self.run_binary(["--repair", b"caf\xe9".decode("latin-1").encode("latin-1")])
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr, b'Error: Command-line argument 2 is not valid UTF-8: "caf\\xE9"\n')
        self.assert_nothing_created()

    def test_repair_with_uninstall_fails_after_creating_the_settings_file(self):
        r = self.run_binary(["--repair", "--uninstall"])
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, b"")
        self.assertEqual(r.stderr, b"Error: --repair and --uninstall cannot be used together\n")
        self.assertEqual(self.settings_text(), DEFAULT_SETTINGS)
        # Without log_stack_file no log folder is made; nothing else is written.
        self.assertEqual(self.box.files(), sorted(self.initial + [
            "storage", os.path.join("storage", "config"),
            os.path.join("storage", "config", "pc_settings.json")]))

    def test_unparsable_log_directives_stop_start_up(self):
        r = self.run_binary(["--repair", "--uninstall"], env_extra={"VRN_LOG": "foo=bar"})
        self.assertEqual(r.returncode, 1)
        self.assertEqual(
            r.stderr.decode(),
            "Error: Failed to parse filter directives: foo=bar,vrn_dbengine=info\n"
            "\n"
            "Caused by:\n"
            '    invalid filter directive "foo=bar": level "bar" is not one of "trace", "debug", '
            '"info", "warn", "error"\n')
        # The settings were read (and created) before the filter was judged.
        self.assertEqual(self.settings_text(), DEFAULT_SETTINGS)

    def test_a_log_directive_variable_of_unicode_white_space_is_unset(self):
        # No-break, ideographic and em spaces are white space as in the settings file, so the
        # built-in filter applies instead of a directive that does not parse.
        r = self.run_binary(["--repair", "--uninstall"],
                            env_extra={"VRN_LOG": "\u00a0\u3000\u2003 ", "VRN_FORCE_STDERR_LOGS": "\u00a0yes\u3000"})
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, b"Error: --repair and --uninstall cannot be used together\n")

    def test_only_the_test_run_signs_make_a_test_run(self):
        # An installed copy in a folder whose path holds "test" is an ordinary run; only the
        # "/target/" plus "/deps/" path rule and the variables CTest sets mark a test run. A test
        # run names its log files "test-installer".
        cases = [
            (os.path.join("tests", "test-bin"), {}, "installer"),
            (os.path.join("proj", "target", "debug"), {}, "installer"),
            (os.path.join("proj", "target", "debug", "deps"), {}, "test-installer"),
            ("bin", {"VRN_TEST_THREADS": "1"}, "test-installer"),
            ("bin", {"VRN_TEST_TMPDIR": self.box.work}, "test-installer"),
        ]
        for folder, env_extra, prefix in cases:
            with self.subTest(folder=folder, env=env_extra):
                shutil.rmtree(self.box.storage, ignore_errors=True)
                os.makedirs(os.path.join(self.box.storage, "config"))
                with open(os.path.join(self.box.storage, "config", "pc_settings.json"), "w") as f:
                    f.write('{"log_stack_file": true, "version": 1, "note": ""}')
                copy_dir = os.path.join(self.box.root, "copies", folder)
                os.makedirs(copy_dir, exist_ok=True)
                copy = os.path.join(copy_dir, "varnel-installer")
                shutil.copy2(BINARY, copy)
                env = self.box.env()
                env.update(env_extra)
                r = subprocess.run([copy, "--tui", "--uninstall"], cwd=self.box.work, env=env,
                                   timeout=60, capture_output=True)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertTrue(r.stderr.startswith(NO_INSTALLATION), r.stderr)
                logs = os.listdir(os.path.join(self.box.storage, "logs"))
                self.assertEqual(len(logs), 1, logs)
                self.assertRegex(logs[0], r"^%s\.\d{4}-\d\d-\d\d\.log$" % re.escape(prefix))

    def test_settings_file_and_folder_are_private(self):
        r = self.run_binary(["--tui", "--uninstall"])
        self.assertEqual(r.returncode, 1, r.stderr)
        config = os.path.join(self.box.storage, "config")
        self.assertEqual(os.stat(config).st_mode & 0o777, 0o700)
        self.assertEqual(os.stat(os.path.join(config, "pc_settings.json")).st_mode & 0o777, 0o600)
        self.assertEqual(self.settings_text(), DEFAULT_SETTINGS)

    def test_front_end_dispatch(self):
        # Without a display the graphical entries cannot open their window.
        gui_cases = [
            ([], "Failed to run installer: "),
            (["--repair"], "Failed to run repair: "),
            (["--uninstall"], "Failed to run uninstaller: "),
        ]
        for args, prefix in gui_cases:
            with self.subTest(args=args):
                r = self.run_binary(args)
                self.assertEqual(r.returncode, 1, r.stderr)
                last = r.stderr.decode().splitlines()[-1]
                self.assertTrue(last.startswith("Error: " + prefix), r.stderr)
        # The text-mode installer meets an offline manifest that does not parse (so nothing
        # reaches the network); its first lines tell an unattended run from an interactive one.
        # Repair and uninstall find no installation.
        with open(os.path.join(self.box.work, "manifest.json"), "w") as f:
            f.write("{")
        broken = b"Error: Failed to parse offline manifest at manifest.json\n"
        unattended = b"Running in unattended mode - using default values."
        interactive = b"Use quick install with default settings?"
        cases = [
            (["--no-gui"], broken, interactive),
            (["--unattended"], broken, unattended),
            (["--tui", "--unattended"], broken, unattended),
            (["--unattended", "--repair"], NO_INSTALLATION, None),
            (["--unattended", "--uninstall"], NO_INSTALLATION, None),
            (["--tui", "--uninstall"], NO_INSTALLATION, None),
            (["--cli", "--uninstall"], NO_INSTALLATION, None),
            (["--tty", "--uninstall"], NO_INSTALLATION, None),
            (["--tty", "--repair", "--use-system-tls-validator", "--insecure-skip-crlite-check"],
             NO_INSTALLATION, None),
        ]
        for args, error, shown in cases:
            with self.subTest(args=args):
                r = self.run_binary(args, stdin=subprocess.DEVNULL)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertTrue(r.stderr.startswith(error), r.stderr)
                if shown:
                    self.assertIn(shown, r.stdout)
                    other = interactive if shown == unattended else unattended
                    self.assertNotIn(other, r.stdout)


def main():
    global BINARY
    BINARY = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The real window's processor use under a private Xvfb (see gui_window.sh):

- the idle Welcome page: processor time over 10 s of wall time, settled and untouched
  (goal: at most 0.01);
- a run in progress: the whole process's processor time over 10 s of an installation whose
  chunks the local HTTPS server delays, so the Progress page polls and redraws all along
  (goal: at most 0.15 of a core at 600 x 500).
"""

import os
import random
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))
import xvfb_test as T  # noqa: E402


class Driver:
    """What the window helpers expect of a test case."""

    def __init__(self, xvfb):
        self.xvfb = xvfb

    def fail(self, message):
        raise RuntimeError(message)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(pid, seconds):
    c0, t0 = cpu_seconds(pid), time.time()
    time.sleep(seconds)
    return cpu_seconds(pid) - c0, time.time() - t0


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    T.BINARY = os.path.join(build, "varnel-installer")
    T.BUILDER = os.path.join(build, "release_builder")
    T.TESTS = os.path.join(ROOT, "tests")
    xvfb = T.Xvfb()
    driver = Driver(xvfb)
    root = tempfile.mkdtemp(prefix="vrn-gui-bench-")
    rnd = random.Random(7)
    files = {"varnel": b"#!/bin/sh\n", "lib/big.bin": bytes(rnd.getrandbits(8) for _ in range(80 * T.CHUNK))}
    release = T.Release(root, "1.0.0", 7, files=files)
    server = T.Server(root)
    try:
        box = T.Sandbox(server.ca)
        box.settings()
        w = T.Window(driver, box)
        cpu, wall = measure(w.proc.pid, 10.0)
        w.kill()
        ratio = cpu / wall
        print("gui idle Welcome page: %.3f s CPU over %.1f s, ratio %.4f (goal <= 0.01)%s"
              % (cpu, wall, ratio, "" if ratio <= 0.01 else " MISSED"))

        server.start(release.server)
        server.rules([{"path": "/releases/chunks/*", "then": {"status": 200, "delay_ms": 700}}])
        box.settings(server_url=server.url)
        w = T.Window(driver, box)
        w.keys("alt+q")
        w.wait_for(lambda s: s is not None and s.bar_fill() is not None, "the progress page")
        cpu, wall = measure(w.proc.pid, 10.0)
        still_running = w.shot() is not None and not w.shot().has_check()
        w.kill()
        ratio = cpu / wall
        print("gui progress run: %.2f s CPU over %.1f s, %.3f core at 600x500 (goal <= 0.15)%s%s"
              % (cpu, wall, ratio, "" if ratio <= 0.15 else " MISSED",
                 "" if still_running else " (the run ended early)"))
        box.remove()
    finally:
        server.stop()
        xvfb.stop()


if __name__ == "__main__":
    main()

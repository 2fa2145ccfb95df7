#!/usr/bin/env python3
"""The Windows program's window under Wine on a private Xvfb (see gui_window_wine.sh), in one
Wine prefix with its wineserver kept running, as a user's session has it:

- first frame: from starting varnel-installer.exe to the Welcome page's first frame on the
  display (the page's background in the window's corner), best and median of 7 starts after one
  to warm the caches (goal: at most 1 s);
- the idle Welcome page: processor time of the program's process, and of the wineserver that
  answers its calls, over 10 s of wall time, settled and untouched (goal: at most 0.01);
- peak memory: gui_startup_bench.exe under Wine (the window on SDL's offscreen driver, every
  page drawn in each of the 22 languages), its own peak working set (goal: at most 200 MB).
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
import shutil

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "gui"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_test as T  # noqa: E402
import wine_xvfb_test as W  # noqa: E402
from gui_window import Driver, cpu_seconds  # noqa: E402
from Xlib import X  # noqa: E402


def wineserver_pid(prefix):
    """The wineserver of this prefix: a process named wineserver whose environment names it."""
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % name) as f:
                if not f.read().strip().startswith("wineserver"):
                    continue
            with open("/proc/%s/environ" % name, "rb") as f:
                if ("WINEPREFIX=" + prefix).encode() in f.read().split(b"\0"):
                    return int(name)
        except OSError:
            continue
    return None


def corner(w):
    """The (r, g, b) of the window's pixel (2, 2); None while it cannot be read."""
    try:
        data = w.get_image(2, 2, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    except Exception:
        return None
    return (data[2], data[1], data[0])  # B, G, R, X in memory on a 24-bit Xvfb


def first_frame(box, xvfb, background):
    start = time.monotonic()
    proc = subprocess.Popen([T.BINARY], cwd=box.work, env=box.env(xvfb.name), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        w = None
        deadline = start + 30
        while time.monotonic() < deadline:
            w = w or T.window_of_pid(xvfb.x, proc.pid)
            if w is not None and corner(w) == background:
                return time.monotonic() - start
            time.sleep(0.002)
        raise RuntimeError("no first frame within 30 s")
    finally:
        proc.kill()
        proc.wait()


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-windows")
    W.EXE = os.path.join(build, "varnel-installer.exe")
    T.TESTS = os.path.join(ROOT, "tests")
    xvfb = T.Xvfb()
    os.makedirs(os.path.join(build, "test-tmp"), exist_ok=True)
    root = tempfile.mkdtemp(prefix="gui-wine-bench-", dir=os.path.join(build, "test-tmp"))
    wine = box = None
    try:
        wine = W.Wine(os.path.join(root, "wine"), xvfb.name)
        T.BINARY = wine.wrapper("varnel-installer", W.EXE)
        server = T.Server(root)
        box = W.WineSandbox(server.ca, wine)
        box.settings()

        # The settled page gives the background the first frame is known by.
        w = T.Window(Driver(xvfb), box)
        background = w.shot().px(2, 2)
        w.kill()
        first_frame(box, xvfb, background)  # warms the caches
        times = [first_frame(box, xvfb, background) for _ in range(7)]
        best, median = min(times), statistics.median(times)
        print("gui under Wine, first frame from process start: best %.3f s, median %.3f s of %d (goal <= 1 s)%s"
              % (best, median, len(times), "" if median <= 1.0 else " MISSED"))

        w = T.Window(Driver(xvfb), box)
        server_pid = wineserver_pid(wine.env["WINEPREFIX"])
        if server_pid is None:
            raise RuntimeError("no wineserver of the prefix %s" % wine.env["WINEPREFIX"])
        c0, s0, t0 = cpu_seconds(w.proc.pid), cpu_seconds(server_pid), time.time()
        time.sleep(10.0)
        c1, s1, t1 = cpu_seconds(w.proc.pid), cpu_seconds(server_pid), time.time()
        w.kill()
        wall = t1 - t0
        ratio = (c1 - c0) / wall
        both = (c1 - c0 + s1 - s0) / wall
        print("gui under Wine, idle Welcome page: %.3f s CPU over %.1f s, ratio %.4f; with the wineserver "
              "%.4f (goal <= 0.01)%s" % (c1 - c0, wall, ratio, both, "" if both <= 0.01 else " MISSED"))

        bench = os.path.join(build, "bench", "gui_startup_bench.exe")
        p = subprocess.run(["wine", bench], env=wine.full_env({"DISPLAY": ""}), capture_output=True, text=True,
                           timeout=600)
        if p.returncode != 0 or not p.stdout.strip():
            raise RuntimeError("gui_startup_bench.exe failed (%d): %s" % (p.returncode, p.stderr))
        print("gui under Wine, " + p.stdout.strip().splitlines()[-1])
    finally:
        if box:
            box.remove()
        if wine:
            wine.stop()
        xvfb.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()

"""Starts tests/support/release_server.py as a child process for the end-to-end tests."""

import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "release_server.py")


def start_release_server(tree, ca=None, scratch=None, lifetime=600, extra=()):
    """Serves `tree` over HTTPS with the test CA in folder `ca` (plain HTTP when `ca` is None)
    and waits until it listens. Returns (process, port, control port)."""
    d = tempfile.mkdtemp(prefix="vrn-srv-", dir=scratch)
    port_file, control_file = os.path.join(d, "port"), os.path.join(d, "control")
    args = [sys.executable, SERVER, "--root", tree, "--port-file", port_file,
            "--control-port-file", control_file, "--lifetime", str(lifetime), *extra]
    args += ["--plain"] if ca is None else ["--cert", os.path.join(ca, "leaf-chain.pem"),
                                            "--key", os.path.join(ca, "leaf.key")]
    proc = subprocess.Popen(args)
    for _ in range(400):
        if proc.poll() is not None:
            raise RuntimeError("release server ended before it listened")
        try:
            with open(port_file) as p, open(control_file) as c:
                return proc, int(p.read()), int(c.read())
        except (OSError, ValueError):
            time.sleep(0.05)
    proc.terminate()
    proc.wait()
    raise RuntimeError("release server did not start")


def chunk_path(digest):
    """The path the server serves the chunk `digest` under."""
    return "/releases/chunks/%s/%s/%s" % (digest[:2], digest[2:4], digest)


def control_request(control, path, body=None):
    """A request to the server's control port `control`: `body` posted as JSON when given, else a
    GET. Returns the answer's JSON."""
    data = json.dumps(body).encode() if body is not None else None
    req = urllib.request.Request("http://127.0.0.1:%d%s" % (control, path), data=data,
                                 method="POST" if data is not None else "GET")
    with urllib.request.urlopen(req, timeout=120) as r:
        return json.loads(r.read())

"""The test CA in a Wine prefix's Root store, for the tests that run the Windows build under Wine."""

import os
import subprocess


def winpath(path):
    """The Windows form of a host path: Wine's drive Z: is the host's root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def add_test_ca(ca, add_root_cert, run):
    """Adds the CA that make-test-ca.sh made in folder `ca` to the current user's Root store of
    a Wine prefix, which the system's certificate checks read: its certificate, in DER form,
    is given to add_root_cert.exe (host path `add_root_cert`). `run(program, args)` runs a
    Windows program in the prefix and returns its exit code and output; a failure raises
    RuntimeError."""
    der = os.path.join(ca, "ca.der")
    subprocess.run(["openssl", "x509", "-in", os.path.join(ca, "ca.pem"), "-outform", "der", "-out", der],
                   check=True, capture_output=True)
    code, output = run(add_root_cert, [winpath(der)])
    if code != 0:
        raise RuntimeError("add_root_cert failed (exit code %d): %s" % (code, output))

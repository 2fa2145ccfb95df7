#!/usr/bin/env python3
"""Runs Debian's nginx as a local HTTPS release server for tests and benchmarks: a folder
tree on a loopback port, with a generated configuration in a private prefix folder.

    nginx_server.py --root DIR --cert CHAIN.pem --key KEY.pem --port-file FILE
                    [--prefix DIR] [--lifetime S]

The port is written to --port-file once nginx accepts connections. "/nginx_status" answers
nginx's stub status (its "accepts" count is the number of connections accepted). nginx is
stopped after --lifetime seconds, when this script gets SIGTERM or SIGINT, or when the
script itself ends in any other way.
"""

import argparse
import ctypes
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

CONFIG = """\
daemon off;
master_process off;
worker_processes 1;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log warn;
{user}
events {{ worker_connections 512; }}
http {{
    access_log off;
    sendfile on;
    tcp_nopush on;
    tcp_nodelay on;
    keepalive_requests 1000000;
    keepalive_timeout 120s;
    client_body_temp_path {prefix}/tmp/body;
    proxy_temp_path {prefix}/tmp/proxy;
    fastcgi_temp_path {prefix}/tmp/fastcgi;
    uwsgi_temp_path {prefix}/tmp/uwsgi;
    scgi_temp_path {prefix}/tmp/scgi;
    types {{ application/json json; text/plain txt; }}
    default_type application/octet-stream;
    server {{
        listen 127.0.0.1:{port} ssl;
        ssl_certificate {cert};
        ssl_certificate_key {key};
        ssl_protocols TLSv1.2 TLSv1.3;
        root {root};
        location = /nginx_status {{ stub_status; }}
    }}
}}
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


def stop_with_parent():
    """In the child before nginx starts: nginx gets SIGTERM when this script ends in any way,
    also by SIGKILL, so it never outlives the script's lifetime."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--prefix")
    ap.add_argument("--lifetime", type=float, default=300.0)
    ap.add_argument("--nginx", default="/usr/sbin/nginx")
    args = ap.parse_args()

    own_prefix = args.prefix is None
    prefix = args.prefix or tempfile.mkdtemp(prefix="vrn-nginx-")
    os.makedirs(os.path.join(prefix, "tmp"), exist_ok=True)
    user = "user root root;" if os.geteuid() == 0 else ""
    proc = None
    for _ in range(5):  # the chosen port may be taken meanwhile: try another
        port = free_port()
        conf = os.path.join(prefix, "nginx.conf")
        with open(conf, "w") as f:
            f.write(CONFIG.format(prefix=prefix, port=port, cert=os.path.abspath(args.cert),
                                  key=os.path.abspath(args.key), root=os.path.abspath(args.root),
                                  user=user))
        proc = subprocess.Popen([args.nginx, "-p", prefix, "-c", conf, "-e", os.path.join(prefix, "error.log")],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=stop_with_parent)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and proc.poll() is None and not listening(port):
            time.sleep(0.02)
        if proc.poll() is None and listening(port):
            break
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        proc = None
    if proc is None:
        sys.exit("nginx_server: nginx did not start; see " + os.path.join(prefix, "error.log"))

    def stop(*_):
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
        if own_prefix:
            shutil.rmtree(prefix, ignore_errors=True)
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.replace(tmp, args.port_file)
    deadline = time.monotonic() + args.lifetime
    while time.monotonic() < deadline and proc.poll() is None:
        time.sleep(0.2)
    stop()


if __name__ == "__main__":
    main()

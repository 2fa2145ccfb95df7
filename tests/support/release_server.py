#!/usr/bin/env python3
"""A local HTTPS release server for tests: serves a folder tree over HTTPS (HTTP/1.1,
keep-alive) on a loopback port and can be told to misbehave per path.

    release_server.py --root DIR --cert CHAIN.pem --key KEY.pem --port-file FILE
                      [--control-port-file FILE] [--lifetime S] [--idle-exit S] [--plain]

The HTTPS port is written to --port-file once the server listens; a plain-HTTP control port
(also loopback) to --control-port-file. Control requests:

    GET  /stats   {"requests": n, "by_path": {path: n}, "connections": n,
                   "current_connections": n, "max_concurrent_connections": n,
                   "max_concurrent_requests": n, "user_agents": [..],
                   "request_versions": [..], "alpn": [..], "resumed": n}
                  (user_agents, request_versions, alpn: every distinct value seen; "alpn" holds
                  the protocol the client chose, or null when it offered none; "resumed" counts
                  connections whose TLS handshake resumed an earlier session)
    POST /rules   a JSON list of rules; replaces the rules and resets every counter
    POST /reset   no rules, counters reset

A rule is {"path": GLOB, "sequence": [ACTION...], "then": ACTION}: the n-th request for a
matching path takes the n-th action of the sequence, later ones take "then" (default "ok").
The first matching rule applies. An ACTION is
    "ok"                 serve the file
    503 (any integer)    answer with that status and a short text body
    "cut"                serve the file but close the connection after half of its bytes
    {"status": 200, "delay_ms": 0, "cut_after": None, "corrupt": False, "slow_chunk": 0,
     "slow_delay_ms": 0, "encoding": None | "gzip" | "br", "redirect": None,
     "redirect_prefix": None, "close": False, "brotli_zeros": None, "gzip_zeros": None,
     "trailers": None}
where delay_ms waits before the headers, cut_after closes after that many body bytes,
corrupt flips the body's first byte, slow_chunk/slow_delay_ms send the body in pieces with
pauses, encoding compresses the body (when the client accepts it), redirect answers 302
with that Location (redirect_prefix: that text followed by the request's path), close ends
the connection after the response ("Connection: close"), brotli_zeros answers with a Brotli
body that decodes to that many zero bytes, whatever the client accepts (made once per size,
when the rule is set; about 800 bytes per GiB), and gzip_zeros likewise with a gzip body
(about 1 MB per GiB). trailers sends the body chunked and then trailer lines of about 1 KB
each, that many bytes of them ("endless": until the client goes away, at most 1 GiB), and
closes the connection.

The server only binds loopback addresses and stops by itself after --lifetime seconds, or
after --idle-exit seconds without a request.
"""

import argparse
import fnmatch
import gzip
import http.server
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import warnings
import time
import urllib.parse


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.rules = []
        self.reset()
        self.last_activity = time.monotonic()

    def reset(self):
        self.requests = 0
        self.by_path = {}
        self.rule_counts = {}
        self.connections = 0
        self.current = 0
        self.max_concurrent = 0
        self.active_requests = 0
        self.max_active_requests = 0
        self.user_agents = set()
        self.request_versions = set()
        self.alpn = set()
        self.resumed = 0

    def stats(self):
        with self.lock:
            return {
                "requests": self.requests,
                "by_path": dict(self.by_path),
                "connections": self.connections,
                "current_connections": self.current,
                "max_concurrent_connections": self.max_concurrent,
                "max_concurrent_requests": self.max_active_requests,
                "user_agents": sorted(self.user_agents),
                "request_versions": sorted(self.request_versions),
                "alpn": sorted(self.alpn, key=lambda a: a or ""),
                "resumed": self.resumed,
            }

    def action_for(self, path):
        """Counts the request and picks its action."""
        with self.lock:
            self.requests += 1
            self.by_path[path] = self.by_path.get(path, 0) + 1
            self.last_activity = time.monotonic()
            for index, rule in enumerate(self.rules):
                if fnmatch.fnmatchcase(path, rule.get("path", "*")):
                    n = self.rule_counts.get(index, 0)
                    self.rule_counts[index] = n + 1
                    seq = rule.get("sequence", [])
                    return seq[n] if n < len(seq) else rule.get("then", "ok")
            return "ok"


STATE = State()

BOMBS_LOCK = threading.Lock()
BOMBS = {}


def packed_zeros(size, tool):
    """`size` zero bytes packed by `tool` ("brotli" or "gzip"), made once per size and tool."""
    with BOMBS_LOCK:
        if (size, tool) not in BOMBS:
            zeros = subprocess.Popen(["head", "-c", str(size), "/dev/zero"], stdout=subprocess.PIPE)
            level = ["-q", "5"] if tool == "brotli" else ["-9"]
            packed = subprocess.run([tool] + level + ["-c"], stdin=zeros.stdout,
                                    capture_output=True, check=True).stdout
            zeros.wait()
            BOMBS[(size, tool)] = packed
        return BOMBS[(size, tool)]


def brotli_zeros(size):
    return packed_zeros(size, "brotli")


ENDLESS_TRAILERS = 1 << 30
TRAILER_BLOCK = b"".join(b"X-Trailer-%d: %s\r\n" % (i, b"t" * 1000) for i in range(64))


def normalise(action):
    if isinstance(action, bool):
        raise ValueError("bad action")
    if isinstance(action, int):
        return {"status": action}
    if action == "ok":
        return {}
    if action == "cut":
        return {"cut_after": "half"}
    if isinstance(action, dict):
        return action
    raise ValueError(f"bad action {action!r}")


class ReleaseHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "vrn-test-release-server"
    sys_version = ""

    def setup(self):
        super().setup()
        try:
            self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        except OSError:
            pass
        with STATE.lock:
            STATE.connections += 1
            STATE.current += 1
            STATE.max_concurrent = max(STATE.max_concurrent, STATE.current)

    def finish(self):
        try:
            super().finish()
        finally:
            with STATE.lock:
                STATE.current -= 1

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        action = normalise(STATE.action_for(path))
        alpn = None
        if isinstance(self.connection, ssl.SSLSocket):
            alpn = self.connection.selected_alpn_protocol()
        first_request = not getattr(self, "seen_session", False)
        self.seen_session = True
        with STATE.lock:
            if first_request and isinstance(self.connection, ssl.SSLSocket) \
                    and self.connection.session_reused:
                STATE.resumed += 1
            STATE.user_agents.add(self.headers.get("User-Agent", ""))
            STATE.request_versions.add(self.request_version)
            STATE.alpn.add(alpn)
            STATE.active_requests += 1
            STATE.max_active_requests = max(STATE.max_active_requests, STATE.active_requests)
        try:
            self.respond(path, action)
        finally:
            with STATE.lock:
                STATE.active_requests -= 1

    def respond(self, path, action):
        delay = action.get("delay_ms", 0)
        if delay:
            time.sleep(delay / 1000.0)
        if action.get("redirect") or action.get("redirect_prefix"):
            self.send_response(302)
            self.send_header("Location", action.get("redirect") or action["redirect_prefix"] + path)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        status = action.get("status", 200)
        content_type = "application/octet-stream"
        if action.get("brotli_zeros") is not None:
            body = brotli_zeros(int(action["brotli_zeros"]))
        elif action.get("gzip_zeros") is not None:
            body = packed_zeros(int(action["gzip_zeros"]), "gzip")
        elif status != 200:
            body = f"status {status}\n".encode()
            content_type = "text/plain; charset=utf-8"
        else:
            body = self.read_file(path)
            if body is None:
                status = 404
                body = b"not found\n"
                content_type = "text/plain; charset=utf-8"
        if action.get("content_type"):
            content_type = action["content_type"]
        if action.get("corrupt") and body:
            body = bytes([body[0] ^ 0xFF]) + body[1:]
        encoding = action.get("encoding")
        accepted = self.headers.get("Accept-Encoding", "")
        if action.get("brotli_zeros") is not None:
            encoding = "br"
        elif action.get("gzip_zeros") is not None:
            encoding = "gzip"
        elif encoding == "gzip" and "gzip" in accepted:
            body = gzip.compress(body)
        elif encoding == "br" and "br" in accepted:
            body = subprocess.run(["brotli", "-c"], input=body, capture_output=True, check=True).stdout
        else:
            encoding = None

        if action.get("trailers") is not None:
            self.send_with_trailers(status, content_type, encoding, body, action["trailers"])
            return
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if action.get("close"):
            self.send_header("Connection", "close")
            self.close_connection = True
        cut = action.get("cut_after")
        if cut == "half":
            cut = len(body) // 2
        payload = body if cut is None else body[: int(cut)]
        chunk = int(action.get("slow_chunk", 0))
        pause = action.get("slow_delay_ms", 0) / 1000.0
        if chunk <= 0 and cut is None:
            # Headers and body in one write, as a real server's buffered output would be.
            self._headers_buffer.append(b"\r\n")
            self._headers_buffer.append(payload)
            self.flush_headers()
            return
        self.end_headers()
        if chunk > 0:
            for i in range(0, len(payload), chunk):
                self.wfile.write(payload[i : i + chunk])
                self.wfile.flush()
                time.sleep(pause)
        else:
            self.wfile.write(payload)
        self.wfile.flush()
        if cut is not None:
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def send_with_trailers(self, status, content_type, encoding, body, amount):
        """The body as one chunk, then `amount` bytes of trailer lines, then the close."""
        limit = ENDLESS_TRAILERS if amount == "endless" else int(amount)
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Trailer", "X-Trailer-0")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.end_headers()
        self.close_connection = True
        try:
            if body:
                self.wfile.write(b"%x\r\n" % len(body) + body + b"\r\n")
            self.wfile.write(b"0\r\n")
            sent = 0
            while sent < limit:
                self.wfile.write(TRAILER_BLOCK)
                sent += len(TRAILER_BLOCK)
            self.wfile.write(b"\r\n")
            self.wfile.flush()
        except OSError:
            pass  # the client gave up, as it should

    def read_file(self, path):
        root = os.path.realpath(self.server.root)
        rel = urllib.parse.unquote(path).lstrip("/")
        full = os.path.realpath(os.path.join(root, rel))
        if full != root and not full.startswith(root + os.sep):
            return None
        if not os.path.isfile(full):
            return None
        with open(full, "rb") as f:
            return f.read()


class ControlHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, status, obj):
        body = json.dumps(obj).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/stats":
            self.reply(200, STATE.stats())
        else:
            self.reply(404, {"error": "unknown"})

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length) if length else b""
        if self.path in ("/rules", "/reset"):
            try:
                rules = json.loads(data) if self.path == "/rules" else []
                if not isinstance(rules, list):
                    raise ValueError("rules must be a list")
                for r in rules:
                    for a in r.get("sequence", []) + [r.get("then", "ok")]:
                        a = normalise(a)
                        if a.get("brotli_zeros") is not None:
                            brotli_zeros(int(a["brotli_zeros"]))  # made now, not mid-request
                        if a.get("gzip_zeros") is not None:
                            packed_zeros(int(a["gzip_zeros"]), "gzip")
            except ValueError as e:
                self.reply(400, {"error": str(e)})
                return
            with STATE.lock:
                STATE.rules = rules
                STATE.reset()
            self.reply(200, {"ok": True})
        else:
            self.reply(404, {"error": "unknown"})


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128

    def handle_error(self, request, client_address):
        # Refused handshakes and clients that go away are part of the tests.
        pass


def write_port(path, port):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--control-port-file")
    ap.add_argument("--lifetime", type=float, default=300.0)
    ap.add_argument("--idle-exit", type=float, default=120.0)
    ap.add_argument("--plain", action="store_true", help="serve plain HTTP instead of HTTPS")
    ap.add_argument("--tls-versions", help="the TLS versions served, MIN-MAX such as 1.1-1.1 "
                    "(default 1.2 and up)")
    args = ap.parse_args()
    if not args.host.startswith("127.") and args.host not in ("::1", "localhost"):
        sys.exit("release_server: only loopback addresses")

    server = Server((args.host, args.port), ReleaseHandler)
    server.root = args.root
    if not args.plain:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
        if args.tls_versions:
            names = {"1.0": ssl.TLSVersion.TLSv1, "1.1": ssl.TLSVersion.TLSv1_1,
                     "1.2": ssl.TLSVersion.TLSv1_2, "1.3": ssl.TLSVersion.TLSv1_3}
            low, high = args.tls_versions.split("-")
            if low in ("1.0", "1.1"):
                ctx.set_ciphers("DEFAULT:@SECLEVEL=0")  # old versions need the old ciphers
            with warnings.catch_warnings():  # TLS 1.0 and 1.1 are deprecated, which is the point
                warnings.simplefilter("ignore", DeprecationWarning)
                ctx.minimum_version = names[low]
                ctx.maximum_version = names[high]
        ctx.load_cert_chain(args.cert, args.key)
        # Offered so that a client announcing protocols would be seen doing so.
        ctx.set_alpn_protocols(["h2", "http/1.1"])
        # The handshake runs in the connection's own thread (on its first read), not in the
        # accepting one, so a client that fails it holds up nobody.
        server.socket = ctx.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threads = [threading.Thread(target=server.serve_forever, daemon=True)]
    control = None
    if args.control_port_file:
        control = Server(("127.0.0.1", 0), ControlHandler)
        threads.append(threading.Thread(target=control.serve_forever, daemon=True))
    for t in threads:
        t.start()
    if control:
        write_port(args.control_port_file, control.server_address[1])
    write_port(args.port_file, server.server_address[1])

    started = time.monotonic()
    while True:
        time.sleep(0.2)
        now = time.monotonic()
        with STATE.lock:
            idle = now - STATE.last_activity
        if now - started > args.lifetime or idle > args.idle_exit:
            break
    os._exit(0)


if __name__ == "__main__":
    main()

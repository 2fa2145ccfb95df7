#!/usr/bin/env python3
"""A loopback HTTP CONNECT proxy for tests: tunnels to loopback targets only and counts them.

    connect_proxy.py --port-file FILE [--lifetime S] [--cert CHAIN.pem --key KEY.pem]
                     [--redirect-port PORT] [--refuse STATUS]

"CONNECT host:port" opens a tunnel when host is a loopback address or "localhost" (others get
403). With --redirect-port every CONNECT, whatever host it names, is tunnelled to that loopback
port instead (so a test server can stand in for a public host; nothing leaves the machine).
With --refuse every CONNECT is answered with that status and a short body (407 also asks for
credentials with Proxy-Authenticate), and no tunnel is opened. "GET /stats" on the same port
answers {"tunnels": n, "targets": [..], "refused": n}. With --cert and --key the proxy speaks
TLS to its clients (an https:// proxy). The proxy stops by itself after --lifetime seconds.
"""

import argparse
import ipaddress
import json
import os
import socket
import socketserver
import ssl
import threading
import time

LOCK = threading.Lock()
TUNNELS = []
REFUSED = [0]
REDIRECT_PORT = None
REFUSE_STATUS = None


def is_loopback(host):
    if host == "localhost":
        return True
    try:
        return ipaddress.ip_address(host.strip("[]")).is_loopback
    except ValueError:
        return False


def pump(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    finally:
        try:
            dst.shutdown(socket.SHUT_WR)
        except OSError:
            pass


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        line = self.rfile.readline(8192).decode("latin-1").strip()
        while True:
            h = self.rfile.readline(8192)
            if h in (b"\r\n", b"\n", b""):
                break
        parts = line.split()
        if len(parts) < 2:
            return
        method, target = parts[0], parts[1]
        if method == "GET" and target == "/stats":
            with LOCK:
                body = json.dumps({"tunnels": len(TUNNELS), "targets": list(TUNNELS),
                                   "refused": REFUSED[0]}).encode()
            self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                             + str(len(body)).encode() + b"\r\n\r\n" + body)
            return
        if method != "CONNECT":
            self.wfile.write(b"HTTP/1.0 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        if REFUSE_STATUS is not None:
            with LOCK:
                REFUSED[0] += 1
            body = b"refused\n"
            extra = b"Proxy-Authenticate: Basic realm=\"test\"\r\n" if REFUSE_STATUS == 407 else b""
            self.wfile.write(b"HTTP/1.1 " + str(REFUSE_STATUS).encode() + b" Refused\r\n" + extra
                             + b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
            self.wfile.flush()
            return
        host, _, port = target.rpartition(":")
        if REDIRECT_PORT is not None and port.isdigit():
            host, port = "127.0.0.1", str(REDIRECT_PORT)
        if not is_loopback(host) or not port.isdigit():
            self.wfile.write(b"HTTP/1.0 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
            return
        try:
            upstream = socket.create_connection((host.strip("[]"), int(port)), timeout=10)
        except OSError:
            self.wfile.write(b"HTTP/1.0 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        upstream.settimeout(None)
        with LOCK:
            TUNNELS.append(target)
        self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        self.wfile.flush()
        t = threading.Thread(target=pump, args=(upstream, self.connection), daemon=True)
        t.start()
        pump(self.connection, upstream)
        t.join(timeout=60)
        upstream.close()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--lifetime", type=float, default=120.0)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--redirect-port", type=int)
    ap.add_argument("--refuse", type=int)
    args = ap.parse_args()
    global REDIRECT_PORT, REFUSE_STATUS
    REDIRECT_PORT = args.redirect_port
    REFUSE_STATUS = args.refuse
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        # The handshake runs in the connection's own thread, on its first read.
        server.socket = ctx.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.port_file)
    time.sleep(args.lifetime)
    os._exit(0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Loopback HTTP(S) server for the HTTP client tests.

Prints the port on the first line, then serves until stdin closes or ten minutes pass (a
safety limit for a test that never closes it, long enough for a loaded machine).
Arguments: [--tls CERT KEY] [--files FOLDER]
Paths:
  /hello               200 "hello world" with a length
  /headers             the request's header lines as the body
  /echo (POST)         the request body back
  /missing             404
  /setcookie?c=TEXT    200 with the field "Set-Cookie: TEXT"
  /nolength?n=N        N bytes "x" without a length (connection closes)
  /big?n=N             N bytes "y" with a length
  /announce?n=N        announces N bytes, sends 10
  /pause               5 bytes, then the rest after /release
  /release             lets /pause finish
  /basic               needs user:secret (Basic); counts attempts at /attempts
  /attempts            the number of /basic requests with an Authorization header
  /redirect?to=PATH    302 to PATH on this server
  /file/NAME           a file of the files folder
  /ranged/NAME         a file of the files folder with Last-Modified and byte ranges (206);
                       faults by query: ignore=1 answers ranges with the whole file (200),
                       cut=N closes after N body bytes, nolength=1 sends no length,
                       modified=TEXT replaces the Last-Modified value, hold=N sends N
                       bytes and the rest after /release; /ranged/count
                       answers the number of /ranged requests so far
"""
import http.server
import os
import socketserver
import ssl
import sys
import threading
import urllib.parse

released = threading.Event()
attempts = [0]
ranged_requests = [0]
# Requests seen per path and query, for ?answer=N (only the first N are answered).
seen_requests = {}
files_folder = None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, length=True, extra=None):
        self.send_response(status)
        for name, value in (extra or []):
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        if not length:
            self.close_connection = True

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.send_body(200, body, extra=[("X-Got-Length", str(length))])

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        n = int(query.get("n", ["0"])[0])
        if url.path == "/hello":
            self.send_body(200, b"hello world", extra=[("X-Test", "one"), ("X-Query", url.query)])
        elif url.path == "/headers":
            text = "".join("%s: %s\n" % (k, v) for k, v in self.headers.items())
            self.send_body(200, text.encode())
        elif url.path == "/setcookie":
            self.send_body(200, b"set", extra=[("Set-Cookie", query.get("c", [""])[0])])
        elif url.path == "/missing":
            self.send_body(404, b"nothing here")
        elif url.path == "/nolength":
            self.send_body(200, b"x" * n, length=False)
        elif url.path == "/big":
            self.send_body(200, b"y" * n)
        elif url.path == "/announce":
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            self.wfile.write(b"z" * 10)
            self.wfile.flush()
            self.close_connection = True
        elif url.path == "/pause":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"first")
            self.wfile.flush()
            released.wait(30)
            released.clear()
            self.wfile.write(b"later")
        elif url.path == "/release":
            released.set()
            self.send_body(200, b"ok")
        elif url.path == "/basic":
            auth = self.headers.get("Authorization")
            if auth:
                attempts[0] += 1
            if auth == "Basic dXNlcjpzZWNyZXQ=":
                self.send_body(200, b"welcome")
            else:
                self.send_body(401, b"who?", extra=[("WWW-Authenticate", 'Basic realm="test"')])
        elif url.path == "/attempts":
            self.send_body(200, str(attempts[0]).encode())
        elif url.path == "/redirect":
            self.send_body(302, b"", extra=[("Location", query.get("to", ["/hello"])[0])])
        elif url.path == "/ranged/count":
            self.send_body(200, str(ranged_requests[0]).encode())
        elif url.path.startswith("/ranged/") and files_folder:
            ranged_requests[0] += 1
            if "answer" in query:
                seen_requests[self.path] = seen_requests.get(self.path, 0) + 1
                if seen_requests[self.path] > int(query["answer"][0]):
                    # The connection closes with no answer at all.
                    self.close_connection = True
                    return
            self.send_ranged(os.path.basename(url.path[8:]), query)
        elif url.path.startswith("/file/") and files_folder:
            name = os.path.basename(url.path[6:])
            try:
                with open(os.path.join(files_folder, name), "rb") as f:
                    self.send_body(200, f.read())
            except OSError:
                self.send_body(404, b"no file")
        else:
            self.send_body(404, b"unknown")


    def send_ranged(self, name, query):
        try:
            with open(os.path.join(files_folder, name), "rb") as f:
                data = f.read()
        except OSError:
            self.send_body(404, b"no file")
            return
        start = 0
        wanted = self.headers.get("Range", "")
        status = 200
        if wanted.startswith("bytes=") and wanted.endswith("-") and "ignore" not in query:
            start = int(wanted[6:-1])
            if start >= len(data):
                self.send_body(416, b"", extra=[("Content-Range", "bytes */%d" % len(data))])
                return
            status = 206
        body = data[start:]
        self.send_response(status)
        self.send_header("Last-Modified", query.get("modified", ["Mon, 07 Dec 2026 10:00:00 GMT"])[0])
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
        if "nolength" in query:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if "cut" in query:
            body = body[: int(query["cut"][0])]
            self.close_connection = True
        if "hold" in query and start == 0:
            held = int(query["hold"][0])
            self.wfile.write(body[:held])
            self.wfile.flush()
            released.wait(30)
            body = body[held:]
        self.wfile.write(body)
        self.wfile.flush()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that stops a transfer early closes the connection: not a server fault.
        if isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            return
        super().handle_error(request, client_address)


def main():
    global files_folder
    args = sys.argv[1:]
    tls = None
    while args:
        if args[0] == "--tls":
            tls = (args[1], args[2])
            args = args[3:]
        elif args[0] == "--files":
            files_folder = args[1]
            args = args[2:]
        else:
            sys.exit("unknown argument " + args[0])
    server = Server(("127.0.0.1", 0), Handler)
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(tls[0], tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    # Ends when the test closes stdin, or after ten minutes at the latest.
    watcher = threading.Thread(target=lambda: sys.stdin.read(), daemon=True)
    watcher.start()
    watcher.join(600)
    server.shutdown()


if __name__ == "__main__":
    main()

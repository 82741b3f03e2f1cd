#!/usr/bin/env python3
"""Loopback server for the browser tests. Prints its port, serves until stdin closes.
  GET  /page/NAME     an HTML page titled NAME
  GET  /cookie        sets the cookie "session=abc" and answers "set"
  GET  /seen          titled with the request's Cookie header ("none" without one)
  POST /form          titled with the body parsed by parse_qs, as "key=value;..." sorted,
                      and "empty" when there is no body
  GET  /missing       404 with a page titled "gone"
  GET  /count         titled with how many times it was asked (1 first)
"""
import http.server
import os
import socketserver
import sys
import threading
import urllib.parse


def page(title):
    return ("<html><head><title>%s</title></head><body>%s</body></html>" % (title, title)).encode()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    count = 0

    def log_message(self, *args):
        pass

    def answer(self, status, body, extra=()):
        self.send_response(status)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith("/page/"):
            self.answer(200, page(urllib.parse.unquote(self.path[6:])))
        elif self.path == "/cookie":
            self.answer(200, page("set"), [("Set-Cookie", "session=abc; Path=/")])
        elif self.path == "/count":
            Handler.count += 1
            self.answer(200, page(str(Handler.count)))
        elif self.path == "/seen":
            self.answer(200, page(self.headers.get("Cookie", "none")))
        else:
            self.answer(404, page("gone"))

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode() if length else ""
        if not body:
            self.answer(200, page("empty"))
            return
        fields = urllib.parse.parse_qs(body, keep_blank_values=True, strict_parsing=True)
        text = ";".join("%s=%s" % (k, ",".join(v)) for k, v in sorted(fields.items()))
        self.answer(200, page(text))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    threading.Timer(120, lambda: os._exit(0)).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Loopback server of the web view's engine tests. Prints its port, serves until stdin closes.
  GET  /page/NAME    a page titled NAME whose body is NAME in large black letters
  GET  /announce     the announcement: a heading, a paragraph, an image and a link to /page/next
  GET  /image.png    a 64 x 32 red picture
  GET|POST /agreement  the user agreement page
  GET|POST /usercentre  a page whose script calls the bridge handlers "first" and "second",
                     shows their replies and then calls "shown" with them joined by a comma
  GET  /link         a page that is one big link to /page/linked
  GET  /loop         a page whose script never ends
  GET  /hang         never answers
"""
import http.server
import os
import socketserver
import struct
import sys
import threading
import urllib.parse
import zlib

STYLE = "<style>body{margin:0;background:#fff;font-family:sans-serif}</style>"


def page(title, body):
    return ("<html><head><title>%s</title>%s</head><body>%s</body></html>" % (title, STYLE, body)).encode()


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


USER_CENTRE = """
<h2>User centre</h2><p id="replies">waiting</p>
<script>
var replies = [];
function got(value) {
  replies.push(value);
  document.getElementById('replies').textContent = replies.join(', ');
  if (replies.length == 2) MovraBridge.callHandler('shown', replies.join(','));
}
MovraBridge.callHandler('first', {n: 1}, got);
MovraBridge.callHandler('second', [2, "two"], got);
</script>"""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, kind="text/html"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if path.startswith("/page/"):
            name = urllib.parse.unquote(path[6:])
            self.answer(200, page(name, "<h1 style='font-size:48px;margin:8px'>%s</h1>" % name))
        elif path == "/announce":
            self.answer(200, page("Announcement", "<h1 style='margin:8px'>Maintenance tonight</h1>"
                                  "<p style='margin:8px'>The servers rest from two to four.</p>"
                                  "<img src='/image.png' style='margin:8px'><br>"
                                  "<a style='margin:8px' href='/page/next'>Read more</a>"))
        elif path == "/image.png":
            self.answer(200, png(64, 32, (230, 20, 20)), "image/png")
        elif path == "/agreement":
            self.answer(200, page("Agreement", "<h2 style='margin:8px'>User agreement</h2>"
                                  "<p style='margin:8px'>Play fair and keep your password to yourself.</p>"))
        elif path == "/usercentre":
            self.answer(200, page("User centre", USER_CENTRE))
        elif path == "/link":
            self.answer(200, page("Link", "<a href='/page/linked' style='display:block;width:100%;height:100%;"
                                  "position:absolute;top:0;left:0;background:#36c'>go</a>"))
        elif path == "/loop":
            self.answer(200, page("Loop", "<p>spinning</p><script>for (;;) {}</script>"))
        elif path == "/hang":
            threading.Event().wait()
        else:
            self.answer(404, page("gone", "gone"))

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)
        if self.path == "/usercentre":
            self.answer(200, page("User centre", USER_CENTRE))
        elif self.path == "/agreement":
            self.do_GET()
        else:
            self.answer(404, page("gone", "gone"))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    threading.Timer(300, lambda: os._exit(0)).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Loopback server of the web view's engine tests. Prints its port, serves until stdin closes.
Arguments: [--tls CERT KEY] serves https with that certificate and key.
  GET  /page/NAME    a page titled NAME whose body is NAME in large black letters
  GET  /announce     the announcement: a heading, a paragraph, an image and a link to /page/next
  GET  /image.png    a 64 x 32 red picture
  GET|POST /agreement  the user agreement page
  GET|POST /usercentre  a page whose script calls the bridge handlers "first" and "second",
                     shows their replies and then calls "shown" with them joined by a comma
  GET  /link         a page that is one big link to /page/linked
  GET  /loop         a page whose script never ends
  GET  /hang         never answers
  GET  /log          what the server was asked, one request a line:
                     "METHOD PATH type=CONTENT-TYPE mark=X-MARK body=BODY" (/log itself left out)
  POST /echo         a page titled "echo" that shows the method and the body
  GET  /form[?to=URL]  a page whose script submits a form (q="a b&c", n=7) to /echo (or URL)
  GET  /picture?from=PORT[&scheme=https]  a page with this server's picture and one from
                     127.0.0.1:PORT (over http unless the scheme says otherwise)
  GET  /history      a page that pushes /history/pushed and is one big link to "#part"
  GET  /redirect     redirects to itself
  GET  /big          a page of 10 MB
  GET  /go?to=URL    a page whose script moves to URL
  GET  /cookie       a page that sets the cookie "movra=1" when it has none, then calls the
                     bridge handler "cookie" with the cookies it found
  POST to any other GET page answers as its GET does
"""
import html
import http.server
import json
import os
import socketserver
import ssl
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


LOG = []
LOG_LOCK = threading.Lock()

FORM = """<form method="post" action="%s"><input name="q" value="a b&amp;c"><input name="n" value="7"></form>
<script>window.onload = function() { document.forms[0].submit(); };</script>"""

COOKIE = """<p>cookie</p><script>
var before = document.cookie;
if (!before) {
  document.cookie = 'movra=1; path=/';
  // Read back: the engine has stored it before the bridge hears of the page.
  document.cookie;
}
MovraBridge.callHandler('cookie', before);
</script>"""

HISTORY = """<a href="#part" style="display:block;position:absolute;top:0;left:0;width:100%;height:100%;background:#36c">part</a>
<script>history.pushState({}, '', '/history/pushed');</script>"""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def record(self, body=b""):
        if self.path == "/log":
            return
        line = "%s %s type=%s mark=%s body=%s" % (self.command, self.path, self.headers.get("Content-Type", ""),
                                                  self.headers.get("X-Mark", ""), body.decode("utf-8", "replace"))
        with LOG_LOCK:
            LOG.append(line)

    def log_message(self, *args):
        pass

    def answer(self, status, body, kind="text/html"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        self.serve_get()

    def serve_get(self):
        path = self.path
        query = urllib.parse.parse_qs(urllib.parse.urlparse(path).query)
        if path == "/log":
            with LOG_LOCK:
                text = "".join(line + "\n" for line in LOG)
            self.answer(200, text.encode(), "text/plain")
        elif path.startswith("/form"):
            self.answer(200, page("Form", FORM % html.escape(query.get("to", ["/echo"])[0])))
        elif path.startswith("/picture"):
            self.answer(200, page("Picture", "<img src='/image.png'><img src='%s://127.0.0.1:%s/image.png'>"
                                  % (query.get("scheme", ["http"])[0], query.get("from", ["1"])[0])))
        elif path == "/cookie":
            self.answer(200, page("Cookie", COOKIE))
        elif path == "/history":
            self.answer(200, page("History", HISTORY))
        elif path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/redirect")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/big":
            self.answer(200, page("Big", "<p>" + "0123456789" * (1024 * 1024) + "</p>"))
        elif path.startswith("/go"):
            self.answer(200, page("Go", "<script>location.href = %s;</script>" % json.dumps(query["to"][0])))
        elif path.startswith("/page/"):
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
        body = self.rfile.read(length)
        self.record(body)
        if self.path == "/echo":
            self.answer(200, page("echo", "<p>%s %s</p>" % (self.command, html.escape(body.decode("utf-8", "replace")))))
        else:
            self.serve_get()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if sys.argv[1:2] == ["--tls"]:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    threading.Timer(300, lambda: os._exit(0)).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()

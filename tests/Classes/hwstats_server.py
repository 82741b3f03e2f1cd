#!/usr/bin/env python3
"""Loopback receiver of the hardware report: prints its port (127.0.0.1), then appends one JSON
line per POST to the file named by argv[1]: the path, the content type and the form as
urllib.parse.parse_qs reads it (strict, every value its first)."""
import http.server
import json
import sys
import urllib.parse

OUT = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0)).decode("ascii")
        form = {k: v[0] for k, v in urllib.parse.parse_qs(body, keep_blank_values=True, strict_parsing=True).items()}
        with open(OUT, "a") as out:
            out.write(json.dumps({"path": self.path, "type": self.headers.get("Content-Type"), "form": form},
                                 sort_keys=True) + "\n")
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_port, flush=True)
server.serve_forever()

#!/usr/bin/env python3
"""Loopback WSGI server for the game library's web members; prints its port (127.0.0.1).

  POST /echo    JSON: the raw body as hex, the X-Test header (or null), the content type and
                the form as Werkzeug's parser reads it (fields, files as hex);
  GET  /data    the bytes 00 01 02 ff;
  anything else 404.
"""
import io
import json
import sys
from wsgiref.simple_server import WSGIRequestHandler, make_server

from werkzeug.formparser import parse_form_data


def app(environ, start_response):
    path = environ.get("PATH_INFO", "")
    if path == "/data":
        body = bytes([0, 1, 2, 255])
        start_response("200 OK", [("Content-Type", "application/octet-stream"), ("Content-Length", "4")])
        return [body]
    if path != "/echo":
        start_response("404 Not Found", [("Content-Length", "0")])
        return [b""]
    length = int(environ.get("CONTENT_LENGTH") or 0)
    raw = environ["wsgi.input"].read(length) if length > 0 else b""
    copy = dict(environ)
    copy["wsgi.input"] = io.BytesIO(raw)
    _, form, files = parse_form_data(copy)
    answer = {
        "body": raw.hex(),
        "x_test": environ.get("HTTP_X_TEST"),
        "content_type": environ.get("CONTENT_TYPE", ""),
        "fields": dict(form.items()),
        "files": {k: f.read().hex() for k, f in files.items()},
    }
    body = json.dumps(answer, sort_keys=True).encode()
    start_response("200 OK", [("Content-Type", "application/json"), ("Content-Length", str(len(body)))])
    return [body]


class QuietHandler(WSGIRequestHandler):
    def log_message(self, *args):
        pass


server = make_server("127.0.0.1", 0, app, handler_class=QuietHandler)
print(server.server_port, flush=True)
server.serve_forever()

#!/usr/bin/env python3
"""The stand-in SDK server with replies bent by a hostile hand: hostile-sdkserver.py STAND-IN
[--bend CALL=JSON-OBJECT]... [stand-in options]. A reply of CALL that the stand-in sends gets the
members of an object laid over its own (so {"retcode": "abc"} keeps the account fields of a login
and only spoils its code): the first reply the first object given for CALL, the next one the
next, the last object every reply after. The stand-in's state, log lines and certificates stay
its own."""
import importlib.machinery
import importlib.util
import json
import sys
import threading
import urllib.parse

LOCK = threading.Lock()


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: hostile-sdkserver.py STAND-IN [--bend CALL=JSON-OBJECT]... [options]")
    standin = sys.argv[1]
    rest, bends = [], {}
    args = iter(sys.argv[2:])
    for arg in args:
        if arg == "--bend":
            call, _, members = next(args).partition("=")
            bends.setdefault(call.replace("api/", ""), []).append(json.loads(members))
        else:
            rest.append(arg)
    loader = importlib.machinery.SourceFileLoader("sdkserver", standin)
    spec = importlib.util.spec_from_loader("sdkserver", loader)
    server = importlib.util.module_from_spec(spec)
    loader.exec_module(server)
    answer = server.Handler.answer

    def bent(self, status, body):
        call = urllib.parse.urlsplit(self.path).path[len("/api/"):]
        if call in bends and status == 200:
            with LOCK:
                turn = bends[call].pop(0) if len(bends[call]) > 1 else bends[call][0]
            reply = json.loads(body)
            reply.update(turn)
            body = json.dumps(reply).encode()
        answer(self, status, body)

    server.Handler.answer = bent
    sys.argv = [standin] + rest
    server.main()


if __name__ == "__main__":
    main()

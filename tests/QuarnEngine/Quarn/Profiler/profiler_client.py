#!/usr/bin/env python3
"""Remote profiler test client: opens the event connection, then the command connection,
sends the commands given as CMD:ARG (or RAW:HEX for raw bytes), and prints one line per
event frame "kind id length [frame recordtype]" until the end-of-run frame or EOF.
The server's address comes from PROFILER_HOST (default 127.0.0.1)."""
import os
import socket
import struct
import sys
import time


def connect(port):
    deadline = time.time() + 10
    while True:
        try:
            return socket.create_connection((os.environ.get("PROFILER_HOST", "127.0.0.1"), port), timeout=30)
        except OSError:
            if time.time() > deadline:
                raise
            time.sleep(0.05)


def read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def main():
    port = int(sys.argv[1])
    events = connect(port)
    commands = connect(port)
    print("CONNECTED", flush=True)
    for item in sys.argv[2:]:
        kind, value = item.split(":", 1)
        if kind == "RAW":
            commands.sendall(bytes.fromhex(value))
        else:
            commands.sendall(struct.pack("<iii", 12, int(kind), int(value)))
    while True:
        head = read_exact(events, 4)
        if head is None:
            print("EOF", flush=True)
            return
        (length,) = struct.unpack("<i", head)
        payload = read_exact(events, length - 4)
        if payload is None:
            print("EOF", flush=True)
            return
        kind, pid, n = struct.unpack("<iii", payload[:12])
        line = "%d %d %d" % (kind, pid, n)
        if n >= 8:
            frame, rtype = struct.unpack("<ii", payload[12:20])
            line += " %d %d" % (frame, rtype)
        print(line, flush=True)
        if kind == 1:
            print("END", flush=True)
            return


main()

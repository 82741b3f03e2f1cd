#!/usr/bin/env python3
"""Reference coder for the game server's protocol envelope, written apart from the
C++ client so the tests can compare the two on the same bytes.

Envelope: compact unsigned type, compact length (signed form on writing, unsigned
form on reading), payload. All multi-byte forms are big-endian.

Usage:
  envelope_reference.py encode FILE   lines "type payloadhex" ("-" when empty) -> lines "envelopehex"
  envelope_reference.py decode FILE   one line of stream hex -> lines "type payloadhex",
                                      then "rest <n>" for the bytes of an incomplete protocol
  envelope_reference.py compact FILE  lines "u|s value" -> lines "formhex"
"""
import struct
import sys


def compact_uint(x):
    x &= 0xFFFFFFFF
    if x < 0x40:
        return bytes([x])
    if x < 0x4000:
        return struct.pack(">H", x | 0x8000)
    if x < 0x20000000:
        return struct.pack(">I", x | 0xC0000000)
    return b"\xE0" + struct.pack(">I", x)


def compact_sint(x):
    if x >= 0:
        if x <= 63:
            return bytes([x])
        if x < 0x2000:
            return struct.pack(">H", x | 0x8000)
        if x <= 0x0FFFFFFF:
            return struct.pack(">I", x | 0xC0000000)
        return b"\xE0" + struct.pack(">I", x)
    m = (-x) & 0xFFFFFFFF
    if m <= 63:
        return bytes([m | 0x40])
    if m <= 0x1FFF:
        return struct.pack(">H", m | 0xA000)
    if m <= 0x0FFFFFFF:
        return struct.pack(">I", m | 0xD0000000)
    return b"\xF0" + struct.pack(">I", m)


class Short(Exception):
    pass


def read_compact_uint(data, pos):
    if pos >= len(data):
        raise Short()
    top = data[pos] & 0xE0
    if top == 0xE0:
        if pos + 5 > len(data):
            raise Short()
        return struct.unpack(">I", data[pos + 1:pos + 5])[0], pos + 5
    if top == 0xC0:
        if pos + 4 > len(data):
            raise Short()
        return struct.unpack(">I", data[pos:pos + 4])[0] & 0x3FFFFFFF, pos + 4
    if top in (0x80, 0xA0):
        if pos + 2 > len(data):
            raise Short()
        return struct.unpack(">H", data[pos:pos + 2])[0] & 0x7FFF, pos + 2
    return data[pos], pos + 1


def encode(ptype, payload):
    return compact_uint(ptype) + compact_sint(len(payload)) + payload


def decode_all(data):
    """Whole protocols in order, and the count of bytes left of an incomplete one."""
    out, pos = [], 0
    while pos < len(data):
        try:
            ptype, p = read_compact_uint(data, pos)
            n, p = read_compact_uint(data, p)
            if p + n > len(data):
                raise Short()
        except Short:
            break
        out.append((ptype, data[p:p + n]))
        pos = p + n
    return out, len(data) - pos


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path) as f:
        lines = [line.split() for line in f if line.strip()]
    if mode == "encode":
        for fields in lines:
            payload = bytes.fromhex(fields[1]) if len(fields) > 1 and fields[1] != "-" else b""
            print(encode(int(fields[0]), payload).hex())
    elif mode == "decode":
        protocols, rest = decode_all(bytes.fromhex(lines[0][0]))
        for ptype, payload in protocols:
            print(ptype, payload.hex() or "-")
        print("rest", rest)
    elif mode == "compact":
        for kind, value in lines:
            form = compact_uint(int(value)) if kind == "u" else compact_sint(int(value))
            print(form.hex())
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()

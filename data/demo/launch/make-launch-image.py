#!/usr/bin/env python3
"""Draws the demo's launch image: the picture the splash shows from launch to the first frame.
    make-launch-image.py OUT.png
A phone's launch image is portrait; the demo runs landscape, so the picture is designed on the
landscape screen (1136 x 640) and stored turned a quarter clockwise, which the splash turns
back under the landscape window."""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 1136, 640  # the landscape design


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    raw = b"".join(b"\0" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


TOP, BOTTOM = (10, 22, 48), (28, 58, 108)
GOLD, PALE = (236, 184, 72), (200, 214, 236)
EMBLEM = (568.0, 200.0, 90.0)  # centre and radius; the activity indicator sits below, at the centre
BARS = [(448, 460, 688, 476), (488, 492, 648, 502)]


def design(x, y):
    """The landscape picture's colour at (x, y)."""
    colour = mix(TOP, BOTTOM, y / (HEIGHT - 1))
    cx, cy, r = EMBLEM
    dx, dy = x + 0.5 - cx, y + 0.5 - cy
    d = math.hypot(dx, dy)
    if r - 12 <= d <= r:
        return GOLD
    # A diamond inside the ring.
    if abs(dx) + abs(dy) <= r * 0.55:
        return mix(GOLD, PALE, 0.35 + 0.3 * (dy / r))
    for x0, y0, x1, y1 in BARS:
        if x0 <= x < x1 and y0 <= y < y1:
            return PALE
    return colour


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    # Stored portrait: file pixel (u, v) is design pixel (v, HEIGHT - 1 - u).
    rows = []
    for v in range(WIDTH):
        row = bytearray()
        for u in range(HEIGHT):
            row += bytes(design(v, HEIGHT - 1 - u))
        rows.append(row)
    with open(sys.argv[1], "wb") as out:
        out.write(png(HEIGHT, WIDTH, rows))


main()

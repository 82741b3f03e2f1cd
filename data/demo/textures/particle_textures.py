#!/usr/bin/env python3
"""Draws the particle textures of the demo: a soft white dot and a 4 x 4 flame sheet whose
sixteen frames differ in colour (frame i is a soft blob tinted by its index), so a test can
read which frame a particle shows from one pixel. Writes particle_dot.png and
particle_sheet.png beside this script; run it again after changing it."""
import math
import os
import struct
import zlib


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def soft(d):
    """Alpha of a soft disc at distance d (0 centre, 1 edge)."""
    if d >= 1.0:
        return 0.0
    return (1.0 - d * d) ** 2


def dot(size=64):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
            row += [255, 255, 255, int(round(255 * soft(d)))]
        rows.append(row)
    return size, size, rows


# Sixteen distinct frame colours: red rises, green falls, blue marks the row.
def frame_colour(i):
    column, row = i % 4, i // 4
    return (255 - 40 * row, 60 + 60 * column, 40 + 60 * row)


def sheet(tile=32):
    size = 4 * tile
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            i = (y // tile) * 4 + (x // tile)
            r, g, b = frame_colour(i)
            cx, cy = x % tile + 0.5 - tile / 2, y % tile + 0.5 - tile / 2
            # A flame-like blob: wider at the bottom of the tile, its centre kept opaque so the
            # frame's colour can be read there.
            d = math.hypot(cx / (tile * 0.45), cy / (tile * 0.48))
            a = max(soft(d), 1.0 if abs(cx) < 4 and abs(cy) < 4 else 0.0)
            row += [r, g, b, int(round(255 * a))]
        rows.append(row)
    return size, size, rows


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "particle_dot.png"), *dot())
    write_png(os.path.join(here, "particle_sheet.png"), *sheet())

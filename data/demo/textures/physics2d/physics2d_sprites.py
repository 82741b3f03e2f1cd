#!/usr/bin/env python3
"""Draws the sprites of the World level's 2D stage: a wooden crate, a ball, a grey block
(stretched for the ground, the track and the pendulum's pivot) and the U-shaped ledge whose
opaque pixels match its polygon collider. Writes crate.png, ball.png, block.png and ledge.png
beside this script; run it again after changing it."""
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


def crate(size=64):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            edge = min(x, y, size - 1 - x, size - 1 - y)
            diagonal = abs(x - y) < 4 or abs(x - (size - 1 - y)) < 4
            if edge < 5:
                colour = (92, 58, 28)
            elif diagonal:
                colour = (120, 78, 40)
            else:
                grain = 8 if (y // 8) % 2 == 0 else 0
                colour = (176 + grain, 122 + grain, 66)
            row += [colour[0], colour[1], colour[2], 255]
        rows.append(row)
    return rows


def ball(size=64):
    rows = []
    r = size / 2
    for y in range(size):
        row = []
        for x in range(size):
            dx = x + 0.5 - r
            dy = y + 0.5 - r
            d = math.hypot(dx, dy) / r
            if d > 1.0:
                row += [0, 0, 0, 0]
                continue
            light = max(0.0, 1.0 - math.hypot(dx + r * 0.35, dy + r * 0.35) / r)
            colour = (int(40 + 150 * light), int(110 + 120 * light), int(200 + 55 * light))
            alpha = 255 if d < 0.96 else int(255 * (1.0 - d) / 0.04)
            row += [colour[0], colour[1], colour[2], alpha]
        rows.append(row)
    return rows


def block(size=16):
    return [[90, 96, 110, 255] * size for _ in range(size)]


def ledge(width=128, height=64):
    # A U: walls 16 pixels thick (0.2 units at 80 pixels per unit), a floor 16 pixels high.
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            solid = x < 16 or x >= width - 16 or y >= height - 16
            row += [70, 120, 80, 255] if solid else [0, 0, 0, 0]
        rows.append(row)
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "crate.png"), 64, 64, crate())
    write_png(os.path.join(here, "ball.png"), 64, 64, ball())
    write_png(os.path.join(here, "block.png"), 16, 16, block())
    write_png(os.path.join(here, "ledge.png"), 128, 64, ledge())


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the built-in GUI skin's backgrounds: 16 x 16 nine-slice PNGs (a 2-pixel frame
around a flat middle, corners cut, drawn with 4-pixel borders) whose colours tell the
control and its state apart, and the 32 x 32 warning sign of the consent dialog. The colours
below are those shown on screen.

Usage: python3 make_skin.py [output folder]   (default: this script's folder)

Each file is named after its built-in resource, spaces as dashes ("button active.png"
becomes button-active.png); skin-textures.txt lists them in resource order.
"""
import os
import struct
import sys
import zlib

SIZE = 16
FRAME = 4

# Built-in resource order: frame colour, middle colour (RGBA, 0..255).
GREY = (70, 74, 82, 255)
TEXTURES = [
    ("box", (40, 44, 52, 230), (62, 66, 76, 200)),
    ("button active", (30, 90, 160, 255), (50, 120, 200, 255)),
    ("button hover", (120, 126, 140, 255), (104, 110, 124, 255)),
    ("button on hover", (60, 130, 210, 255), (80, 150, 225, 255)),
    ("button on", (40, 110, 190, 255), (60, 130, 205, 255)),
    ("button", (96, 100, 112, 255), (78, 82, 94, 255)),
    ("horizontal scrollbar thumb", (140, 144, 156, 255), (120, 124, 136, 255)),
    ("horizontal scrollbar", GREY, (50, 54, 62, 255)),
    ("horizontalslider", GREY, (50, 54, 62, 255)),
    ("slider thumb active", (50, 120, 200, 255), (70, 140, 215, 255)),
    ("slider thumb", (140, 144, 156, 255), (120, 124, 136, 255)),
    ("slidert humb hover", (170, 174, 186, 255), (150, 154, 166, 255)),
    ("toggle active", (30, 90, 160, 255), (50, 120, 200, 255)),
    ("toggle hover", (120, 126, 140, 255), (104, 110, 124, 255)),
    ("toggle on hover", (60, 130, 210, 255), (230, 230, 230, 255)),
    ("toggle on", (40, 110, 190, 255), (220, 220, 220, 255)),
    ("toggle on active", (30, 90, 160, 255), (200, 200, 200, 255)),
    ("toggle", (96, 100, 112, 255), (78, 82, 94, 255)),
    ("vertical scrollbar thumb", (140, 144, 156, 255), (120, 124, 136, 255)),
    ("vertical scrollbar", GREY, (50, 54, 62, 255)),
    ("verticalslider", GREY, (50, 54, 62, 255)),
    ("window on", (60, 64, 74, 250), (36, 38, 44, 240)),
    ("window", (50, 54, 62, 240), (30, 32, 38, 230)),
    ("textfield", (60, 64, 72, 255), (24, 26, 30, 255)),
    ("textfield on", (50, 120, 200, 255), (24, 26, 30, 255)),
    ("textfield hover", (110, 116, 128, 255), (24, 26, 30, 255)),
]


def half(rgba):
    # The GUI's texture shader doubles what it samples, so a file holds half the colour shown.
    return tuple((channel + 1) // 2 for channel in rgba)


def pixel(x, y, frame, middle):
    frame, middle = half(frame), half(middle)
    edge = min(x, y, SIZE - 1 - x, SIZE - 1 - y)
    corner = min(x, SIZE - 1 - x) + min(y, SIZE - 1 - y)
    if corner == 0:
        return (0, 0, 0, 0)
    return frame if edge < FRAME // 2 else middle


ICON = 32
AMBER = (240, 180, 40, 255)
INK = (40, 32, 20, 255)


def warning_pixel(x, y):
    # The consent dialog's warning sign: an amber triangle, point up, with a dark "!".
    cx = (ICON - 1) / 2.0
    top, bottom = 3, ICON - 4
    if y < top or y > bottom:
        return (0, 0, 0, 0)
    reach = (y - top + 1) * (ICON / 2.0 - 1) / (bottom - top + 1)
    if abs(x - cx) > reach:
        return (0, 0, 0, 0)
    bar = abs(x - cx) < 1.6
    if bar and (11 <= y <= 21 or 24 <= y <= 26):
        return half(INK)
    return half(AMBER)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(channel for rgba in row for channel in rgba) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    names = []
    for name, frame, middle in TEXTURES:
        rows = [[pixel(x, y, frame, middle) for x in range(SIZE)] for y in range(SIZE)]
        file_name = name.replace(" ", "-") + ".png"
        with open(os.path.join(folder, file_name), "wb") as out:
            out.write(png(SIZE, SIZE, rows))
        names.append(file_name)
    rows = [[warning_pixel(x, y) for x in range(ICON)] for y in range(ICON)]
    with open(os.path.join(folder, "warning.png"), "wb") as out:
        out.write(png(ICON, ICON, rows))
    names.append("warning.png")
    with open(os.path.join(folder, "skin-textures.txt"), "w") as out:
        out.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()

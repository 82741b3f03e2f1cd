#!/usr/bin/env python3
"""Draws the login screens' icons and arrows: small RGBA PNGs of flat shapes.
    make-icons.py IMAGEDIR BUNDLEDIR
IMAGEDIR gets every icon (the native views draw from there); BUNDLEDIR the upgrade screen's
four tab images, which the screen also reads as data from the SDK bundle."""
import math
import os
import struct
import sys
import zlib

SIZE = 48


def png(width, height, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    rows = b"".join(b"\0" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width=SIZE, height=SIZE):
        self.w, self.h = width, height
        self.px = bytearray(width * height * 4)

    def put(self, x, y, rgba):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 4
            self.px[i:i + 4] = bytes(rgba)

    def fill(self, inside, rgba):
        # Four samples a pixel: the edges are smoothed a little.
        for y in range(self.h):
            for x in range(self.w):
                hits = sum(inside(x + dx, y + dy) for dx in (0.25, 0.75) for dy in (0.25, 0.75))
                if hits:
                    r, g, b, a = rgba
                    old = self.px[(y * self.w + x) * 4 + 3]
                    self.put(x, y, (r, g, b, max(old, a * hits // 4)))

    def circle(self, cx, cy, radius, rgba):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius, rgba)

    def rect(self, x0, y0, x1, y1, rgba):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, rgba)

    def triangle(self, a, b, c, rgba):
        def side(p, q, x, y):
            return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

        def inside(x, y):
            s = (side(a, b, x, y), side(b, c, x, y), side(c, a, x, y))
            return all(v >= 0 for v in s) or all(v <= 0 for v in s)

        self.fill(inside, rgba)

    def bar(self, p, q, width, rgba):
        # A thick line from p to q.
        length = math.hypot(q[0] - p[0], q[1] - p[1])

        def inside(x, y):
            t = ((x - p[0]) * (q[0] - p[0]) + (y - p[1]) * (q[1] - p[1])) / (length * length)
            t = min(1.0, max(0.0, t))
            return math.hypot(x - p[0] - t * (q[0] - p[0]), y - p[1] - t * (q[1] - p[1])) <= width / 2

        self.fill(inside, rgba)

    def bytes(self):
        return png(self.w, self.h, self.px)


RED = (226, 60, 48, 255)
GREY = (150, 150, 150, 255)
WHITE = (255, 255, 255, 255)


def person(colour, ring=None):
    c = Canvas()
    if ring:
        c.circle(24, 24, 23, ring)
    c.circle(24, 17, 8, colour)
    c.fill(lambda x, y: (x - 24) ** 2 / 225 + (y - 42) ** 2 / 144 <= 1 and y < 41, colour)
    return c


def badge(colour, mark):
    c = Canvas()
    c.circle(24, 24, 23, colour)
    mark(c)
    return c


def arrow(up):
    c = Canvas()
    if up:
        c.triangle((8, 32), (40, 32), (24, 14), RED)
    else:
        c.triangle((8, 16), (40, 16), (24, 34), RED)
    return c


def close():
    c = Canvas()
    c.circle(24, 24, 20, (200, 200, 200, 255))
    c.bar((16, 16), (32, 32), 5, WHITE)
    c.bar((32, 16), (16, 32), 5, WHITE)
    return c


def phone(colour):
    c = Canvas()
    c.rect(14, 4, 34, 44, colour)
    c.rect(17, 9, 31, 35, WHITE)
    c.circle(24, 39.5, 2.5, WHITE)
    return c


def tab(fill, left):
    c = Canvas(96, 32)
    c.rect(0, 0, 96, 32, fill)
    if fill == WHITE:
        c.rect(0, 0, 96, 2, RED)
        c.rect(0, 30, 96, 32, RED)
        c.rect(0 if left else 94, 0, 2 if left else 96, 32, RED)
    return c


def letter_q(c):
    c.circle(24, 22, 11, WHITE)
    c.circle(24, 22, 7, (18, 150, 219, 255))
    c.bar((27, 26), (34, 34), 4, WHITE)


def bubbles(c):
    c.circle(19, 21, 9, WHITE)
    c.circle(30, 28, 7, WHITE)


def eye(c):
    c.fill(lambda x, y: (x - 24) ** 2 / 196 + (y - 25) ** 2 / 81 <= 1, WHITE)
    c.circle(24, 25, 5, (230, 22, 45, 255))


def logo():
    c = badge(RED, lambda k: None)
    c.bar((15, 14), (33, 14), 5, WHITE)
    c.bar((24, 14), (24, 35), 5, WHITE)
    return c


def floating():
    c = Canvas()
    c.circle(24, 24, 23, (255, 140, 30, 255))
    c.circle(24, 24, 14, WHITE)
    c.circle(24, 24, 9, (255, 140, 30, 255))
    return c


def icons():
    return {
        "Arrow-red": arrow(True),
        "Arrow-red1": arrow(False),
        "icon-close": close(),
        "tksdk_new_account": person(GREY),
        "icon_user": person(RED),
        "icon_user_disabled": person(GREY),
        "icon-ipred": phone(RED),
        "tksdk_new_mobile": phone(GREY),
        "icon-ykred": person(WHITE, RED),
        "tksdk_new_yk": person(WHITE, GREY),
        "tksdk_qqlogo": badge((18, 150, 219, 255), letter_q),
        "tksdk_qqlogo_disabled": badge(GREY, letter_q),
        "tksdk_wxlogo": badge((40, 180, 70, 255), bubbles),
        "tksdk_wxlogo_disabled": badge(GREY, bubbles),
        "tksdk_sinalogo": badge((230, 22, 45, 255), eye),
        "tksdk_sinalogo_disabled": badge(GREY, eye),
        "tksdk_logo": logo(),
        "tksdk_phone": phone((70, 140, 220, 255)),
        "tksdk_float": floating(),
    }


TABS = {
    "tksdk_new_kszc_segbtn": (RED, True),
    "tksdk_new_kszc_segbtn1": (WHITE, False),
    "tksdk_new_kszc_segbtn_red_right": (RED, False),
    "tksdk_new_kszc_segbtn_white_left": (WHITE, True),
}


def main():
    images, bundle = sys.argv[1], sys.argv[2]
    os.makedirs(images, exist_ok=True)
    os.makedirs(bundle, exist_ok=True)
    drawn = icons()
    for name, (fill, left) in TABS.items():
        drawn[name] = tab(fill, left)
    for name, canvas in drawn.items():
        data = canvas.bytes()
        with open(os.path.join(images, name + ".png"), "wb") as f:
            f.write(data)
        if name in TABS:
            with open(os.path.join(bundle, name + ".png"), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Draws the first level's own pictures, one set per region of the frame, so that no two
regions show the same placeholder:
- XUI HUD: an emblem (the top band, plain and flipped, its arrow showing the flip), the fit
  panel's badge and its twin camera's screen, a white tile and a white pill that the scroll
  corner tints (grid items, scroll bar, thumb, table pieces), a drag grip, a pulse star for the
  tweened button, a tag for the world followers and a star for the list;
- engine UI widgets: a small landscape for the raw images (cropped by a UV rectangle, masked);
- canvas UI: a postcard for the masked picture;
- world-space sprites: a shield for the sprite renderer and a star with transparent corners
  whose outline becomes the outlined sprite's mesh.
Writes the PNGs beside this script; run it again after changing it."""
import math
import os
import struct
import zlib

SS = 4  # samples per pixel along each axis


def write_png(path, width, height, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b""
    for y in range(height):
        raw += b"\x00" + bytes(v for x in range(width) for v in pixels[y * width + x])
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(width, height, shade):
    """shade(x, y) -> (r, g, b, a) in 0..1 at a point in pixel units (y down); averaged over
    SS x SS samples per pixel (colours weighted by alpha)."""
    out = []
    for py in range(height):
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    r, g, b, a = shade(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SS * SS
            a = acc[3] / n
            if a > 0:
                rgb = [acc[i] / acc[3] for i in range(3)]
            else:
                rgb = [0.0, 0.0, 0.0]
            out.append(tuple(max(0, min(255, int(round(c * 255)))) for c in rgb + [a]))
    return out


def rgb(hex_colour, a=1.0):
    v = int(hex_colour.lstrip("#"), 16)
    return ((v >> 16) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, a)


CLEAR = (0.0, 0.0, 0.0, 0.0)


def rounded_box(x, y, x0, y0, x1, y1, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def in_polygon(x, y, points):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def star_points(cx, cy, outer, inner, count, turn=-math.pi / 2):
    points = []
    for i in range(count * 2):
        radius = outer if i % 2 == 0 else inner
        angle = turn + i * math.pi / count
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def hud_emblem(x, y):
    # A navy plate with a gold arrow pointing right and a green mark in its top-left corner:
    # flipped, the arrow points left and the mark sits bottom right.
    d = rounded_box(x, y, 1, 1, 95, 47, 10)
    if d > 0:
        return CLEAR
    if d > -2.5:
        return rgb("#f0c040")
    if math.hypot(x - 13, y - 12) < 5:
        return rgb("#40d070")
    arrow = [(24, 18), (56, 18), (56, 8), (80, 24), (56, 40), (56, 30), (24, 30)]
    if in_polygon(x, y, arrow):
        return rgb("#ffd040")
    return rgb("#1c2a5a")


def hud_fit(x, y):
    # Four corner brackets round a teal dot: the badge a camera fits to its corner.
    c = 24
    if math.hypot(x - c, y - c) < 9:
        return rgb("#30c0b0")
    for cx in (4, 44):
        for cy in (4, 44):
            near_x, near_y = abs(x - cx) < 14 and abs(y - cy) < 3.5, abs(y - cy) < 14 and abs(x - cx) < 3.5
            toward = (x - cx) * (c - cx) >= -3 and (y - cy) * (c - cy) >= -3
            if (near_x or near_y) and toward:
                return rgb("#e8f4ff")
    return CLEAR


def hud_viewport(x, y):
    # A little screen: a grey bezel round a dusk sky, a hill and a moon.
    d = rounded_box(x, y, 1, 1, 95, 47, 6)
    if d > 0:
        return CLEAR
    if d > -4:
        return rgb("#50586a")
    if math.hypot(x - 70, y - 15) < 6:
        return rgb("#fff4c0")
    if y > 34 - 10 * math.exp(-((x - 34) / 18) ** 2):
        return rgb("#2e7d4a")
    t = (y - 4) / 40
    return (0.25 + 0.45 * t, 0.2 + 0.2 * t, 0.5 - 0.1 * t, 1.0)


def hud_item(x, y):
    # A white tile with a grey gem: tinted, each grid item keeps its own colour.
    d = rounded_box(x, y, 1, 1, 23, 23, 4)
    if d > 0:
        return CLEAR
    if d > -1.5:
        return rgb("#808080")
    if abs(x - 12) + abs(y - 12) < 6.5:
        return rgb("#9a9a9a")
    return rgb("#ffffff")


def hud_pill(x, y):
    # A white pill lit from above, stretched into bars, thumbs and table pieces and tinted.
    d = rounded_box(x, y, 0.5, 0.5, 15.5, 15.5, 4)
    if d > 0:
        return CLEAR
    if d > -1:
        return rgb("#9098a8")
    shade = 1.0 - 0.25 * (y / 16)
    return (shade, shade, shade, 1.0)


def hud_grip(x, y):
    # A drag handle: a slate plate with three raised ridges.
    d = rounded_box(x, y, 1, 1, 49, 39, 8)
    if d > 0:
        return CLEAR
    if d > -2:
        return rgb("#c8d0e0")
    for ridge in (12, 20, 28):
        if abs(y - ridge) < 2 and 10 < x < 40:
            return rgb("#e8ecf4")
    return rgb("#46506a")


def hud_pulse(x, y):
    # An eight-pointed magenta star on a light disc: the button the tween makes pulse.
    if in_polygon(x, y, star_points(16, 16, 15, 8, 8)):
        if math.hypot(x - 16, y - 16) < 5:
            return rgb("#ffffff")
        return rgb("#d040b0")
    return CLEAR


def hud_pin(x, y):
    # An orange tag with a white chevron pointing down: the marker that follows a walker on
    # the screen (2:1, as its widgets are).
    d = rounded_box(x, y, 1, 1, 31, 15, 6)
    if d > 0:
        return CLEAR
    if d > -1.5:
        return rgb("#7a2a00")
    if abs(abs(x - 16) - (11 - y) * 1.2) < 1.6 and 4 < y < 12:
        return rgb("#ffffff")
    return rgb("#ff6a30")


def hud_star(x, y):
    # A white five-pointed star for the list's icon (the list tints it).
    if in_polygon(x, y, star_points(12, 13, 11.5, 4.8, 5)):
        return rgb("#ffffff")
    return CLEAR


def ui_landscape(x, y):
    # Sky, a sun, far blue mountains and a green meadow with a path: a picture whose crops
    # (the raw image's UV rectangle, the nested masks) are easy to tell apart.
    if math.hypot(x - 74, y - 16) < 8:
        return rgb("#ffe060")
    meadow = 44 + 4 * math.sin(x / 9)
    mountain = 30 + abs(((x + 6) % 40) - 20) * 0.9
    if y > meadow:
        if abs(x - (48 + (y - meadow) * 0.8)) < 2 + (y - meadow) * 0.3:
            return rgb("#d8c090")
        return rgb("#3c9a3c")
    if y > mountain:
        return rgb("#50609a")
    t = y / 44
    return (0.35 + 0.4 * t, 0.6 + 0.3 * t, 0.95, 1.0)


def canvas_postcard(x, y):
    # A postcard: a cream card with a stamp, a harbour's waves and two lines of writing.
    d = rounded_box(x, y, 1, 1, 127, 63, 4)
    if d > 0:
        return CLEAR
    if d > -2:
        return rgb("#8a6a40")
    if 100 < x < 120 and 8 < y < 28:
        if 103 < x < 117 and 11 < y < 25:
            return rgb("#d83a3a") if math.hypot(x - 110, y - 18) < 4 else rgb("#f4e0a0")
        return rgb("#ffffff")
    if x < 64:
        wave = 40 + 3 * math.sin(x / 4 + 2 * math.floor(y / 6))
        if y > wave:
            return rgb("#2a70c0") if int(y / 3) % 2 else rgb("#3a8ad8")
        return rgb("#b8e0ff")
    if x > 70 and x < 118 and (abs(y - 40) < 1 or abs(y - 50) < 1):
        return rgb("#8a7a60")
    return rgb("#f6ecd2")


def sprite_shield(x, y):
    # A crest: a purple shield with a white chevron, on a transparent ground (the sprite's
    # tight mesh follows its outline).
    top, bottom, cx = 4, 46, 48
    half = 20 if y < 26 else 20 * math.sqrt(max(0.0, 1 - ((y - 26) / (bottom - 26)) ** 2))
    if not (top <= y <= bottom and abs(x - cx) <= half):
        return CLEAR
    if abs(x - cx) > half - 2.5 or y < top + 2.5:
        return rgb("#f0c040")
    chevron = abs(x - cx) * 0.8 + 14
    if chevron < y < chevron + 7:
        return rgb("#ffffff")
    return rgb("#6a3aa8")


def sprite_star(x, y):
    # A green star with a yellow heart: its outline (transparent between the points) is what
    # the outlined sprite's mesh keeps.
    if in_polygon(x, y, star_points(48, 25, 23, 10, 5)):
        if math.hypot(x - 48, y - 26) < 6:
            return rgb("#ffe040")
        return rgb("#30a050")
    return CLEAR


PICTURES = [
    ("hud-emblem.png", 96, 48, hud_emblem),
    ("hud-fit.png", 48, 48, hud_fit),
    ("hud-viewport.png", 96, 48, hud_viewport),
    ("hud-item.png", 24, 24, hud_item),
    ("hud-pill.png", 16, 16, hud_pill),
    ("hud-grip.png", 50, 40, hud_grip),
    ("hud-pulse.png", 32, 32, hud_pulse),
    ("hud-pin.png", 32, 16, hud_pin),
    ("hud-star.png", 24, 24, hud_star),
    ("ui-landscape.png", 96, 64, ui_landscape),
    ("canvas-postcard.png", 128, 64, canvas_postcard),
    ("sprite-shield.png", 96, 48, sprite_shield),
    ("sprite-star.png", 96, 48, sprite_star),
]


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for name, width, height, shade in PICTURES:
        write_png(os.path.join(folder, name), width, height, render(width, height, shade))


if __name__ == "__main__":
    main()

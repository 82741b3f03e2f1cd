#!/usr/bin/env python3
"""An independent reader of movra-xuiatlas's bitmap-font output: the text descriptor and
its page PNG (decoded here with zlib alone). Checks that both sides agree: page size and
count, the page's file name, the char count, every glyph rectangle inside the page, ink in
every glyph of a visible character, nothing drawn outside the rectangles, and each kerning
pair naming two characters of the font. Prints "ok N" (N chars) or one failure line and
exits 1."""
import struct
import sys
import zlib


def fail(message):
    print("bmfont: " + message)
    sys.exit(1)


def fields(line):
    """The tag and key=value pairs of a line; quoted values may hold blanks."""
    tag, _, rest = line.partition(" ")
    values = {}
    i = 0
    while i < len(rest):
        if rest[i] == " ":
            i += 1
            continue
        eq = rest.find("=", i)
        if eq < 0:
            fail("a token without '=': " + line)
        key = rest[i:eq]
        if eq + 1 < len(rest) and rest[eq + 1] == '"':
            end = rest.find('"', eq + 2)
            if end < 0:
                fail("an unclosed quote: " + line)
            values[key] = rest[eq + 2:end]
            i = end + 1
        else:
            end = rest.find(" ", eq)
            end = len(rest) if end < 0 else end
            values[key] = rest[eq + 1:end]
            i = end
    return tag, values


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        fail("the page is not 8-bit RGBA without interlace")
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 4] if x >= 4 else 0
            up = prev[x]
            corner = prev[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[x] = (line[x] + pred) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def main():
    if len(sys.argv) != 3:
        fail("usage: bmfont_check.py DESCRIPTOR PAGE.png")
    lines = [l.rstrip("\n") for l in open(sys.argv[1], encoding="utf-8")]
    common, pages, chars, kernings, count = None, [], [], [], None
    for line in lines:
        if not line:
            fail("an empty line ends the descriptor early")
        tag, values = fields(line)
        if tag == "common":
            common = values
        elif tag == "page":
            pages.append(values)
        elif tag == "chars":
            count = int(values["count"])
        elif tag == "char":
            chars.append({k: int(v) for k, v in values.items()})
        elif tag == "kerning":
            kernings.append({k: int(v) for k, v in values.items()})
    if common is None or int(common["pages"]) != 1 or len(pages) != 1:
        fail("not one page")
    page_name = sys.argv[2].rsplit("/", 1)[-1]
    if pages[0]["file"] != page_name:
        fail("the page line names " + pages[0]["file"] + ", not " + page_name)
    if count != len(chars):
        fail("chars count=%s but %d char lines" % (count, len(chars)))
    width, height, rows = read_png(sys.argv[2])
    if (width, height) != (int(common["scaleW"]), int(common["scaleH"])):
        fail("the page is %dx%d, the descriptor says %sx%s" % (width, height, common["scaleW"], common["scaleH"]))
    covered = [[False] * width for _ in range(height)]
    ids = set()
    for c in chars:
        ids.add(c["id"])
        x, y, w, h = c["x"], c["y"], c["width"], c["height"]
        if c["page"] != 0 or x < 0 or y < 0 or x + w > width or y + h > height:
            fail("char %d lies outside the page" % c["id"])
        ink = 0
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                if covered[yy][xx]:
                    fail("char %d overlaps another glyph" % c["id"])
                covered[yy][xx] = True
                ink += rows[yy][xx * 4 + 3]
        if chr(c["id"]).strip() and ink == 0:
            fail("char %d has no ink in its rectangle" % c["id"])
        if c["xadvance"] <= 0:
            fail("char %d does not advance" % c["id"])
    for yy in range(height):
        for xx in range(width):
            if not covered[yy][xx] and rows[yy][xx * 4 + 3] != 0:
                fail("ink outside every glyph at (%d, %d)" % (xx, yy))
    for k in kernings:
        if k["first"] not in ids or k["second"] not in ids or k["amount"] == 0:
            fail("a kerning pair %d %d that the font does not hold" % (k["first"], k["second"]))
    print("ok %d" % len(chars))


main()

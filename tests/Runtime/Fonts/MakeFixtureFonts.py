#!/usr/bin/python3
# Writes the font tests' fixture fonts into the folder given, with fontTools' FontBuilder.
# Glyphs are rectangles in a 1000-unit em, so at n pixels a glyph of w x h units renders
# as exactly w * n / 1000 by h * n / 1000 texels.
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection

OUT = sys.argv[1]


def rect_glyph(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    if x1 > x0 and y1 > y0:
        pen.moveTo((x0, y0))
        pen.lineTo((x0, y1))
        pen.lineTo((x1, y1))
        pen.lineTo((x1, y0))
        pen.closePath()
    return pen.glyph()


def build(family, style, glyphs, bold=False, italic=False, fs_selection=None, mac_style=None):
    """glyphs: {code: (x0, y0, x1, y1, advance)}"""
    fb = FontBuilder(1000, isTTF=True)
    names = [".notdef"] + ["g%04x" % code for code in sorted(glyphs)]
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({code: "g%04x" % code for code in glyphs})
    outlines = {".notdef": rect_glyph(0, 0, 0, 0)}
    metrics = {".notdef": (500, 0)}
    for code, (x0, y0, x1, y1, advance) in glyphs.items():
        outlines["g%04x" % code] = rect_glyph(x0, y0, x1, y1)
        metrics["g%04x" % code] = (advance, x0)
    fb.setupGlyf(outlines)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": style})
    selection = fs_selection
    if selection is None:
        selection = (0x20 if bold else 0) | (0x01 if italic else 0)
        if selection == 0:
            selection = 0x40
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200, fsSelection=selection)
    fb.setupPost()
    fb.font["head"].macStyle = mac_style if mac_style is not None else ((1 if bold else 0) | (2 if italic else 0))
    return fb.font


def save(font, *parts):
    path = os.path.join(OUT, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    font.save(path)
    return path


# Full-em squares for every printable ASCII code except 'W' (10 x 4 at size 10: 1000 x 400),
# a space with an advance and no outline, 'L' one unit-column thin (0..100 x 0..700).
boxes = {code: (0, 0, 1000, 1000, 1000) for code in range(33, 127)}
boxes[ord("W")] = (0, 0, 1000, 400, 1100)
boxes[ord("L")] = (0, 0, 100, 700, 300)
boxes[32] = (0, 0, 0, 0, 500)
save(build("Box Test", "Regular", boxes), "box", "BoxTest.ttf")

# A family that has only a bold face; a face lacking 'Z'.
save(build("Bold Only", "Bold", {65: (0, 0, 500, 700, 600), 66: (0, 0, 500, 700, 600)}, bold=True),
     "fonts", "BoldOnly.ttf")
save(build("Gap Sans", "Regular", {65: (0, 0, 500, 700, 600), 90: (0, 0, 0, 0, 0)}),
     "fonts", "sub", "GapSans.ttf")
del_z = build("Gap Sans", "Regular", {65: (0, 0, 500, 700, 600)})
save(del_z, "fonts", "sub", "GapSans.ttf")
# Full coverage in the regular face of "Styled Serif"; its bold italic face answers
# "Styled Serif Bold Italic".
save(build("Styled Serif", "Regular", {65: (0, 0, 500, 700, 600), 90: (0, 0, 500, 700, 600)}),
     "fonts", "StyledSerif.TTF")
save(build("Styled Serif", "Bold Italic", {65: (0, 0, 500, 700, 600)}, bold=True, italic=True),
     "fonts", "StyledSerif-BoldItalic.ttf")
# Two faces with style flags 0 named "Bold Italic" (first in scan order) and "Regular".
save(build("Twin Face", "Bold Italic", {65: (0, 0, 500, 700, 600)}, fs_selection=0x40, mac_style=0),
     "fonts", "TwinA.ttf")
save(build("Twin Face", "Regular", {65: (0, 0, 500, 700, 600)}), "fonts", "TwinB.ttf")
# A collection of two families.
collection = TTCollection()
collection.fonts = [build("Pair One", "Regular", {65: (0, 0, 500, 700, 600)}),
                    build("Pair Two", "Italic", {65: (0, 0, 500, 700, 600)}, italic=True)]
collection.save(os.path.join(OUT, "fonts", "Pair.ttc"))
# Hidden files and a folder link back up are never scanned twice or at all.
save(build("Hidden Face", "Regular", {65: (0, 0, 500, 700, 600)}), "fonts", ".Hidden.ttf")
loop = os.path.join(OUT, "fonts", "sub", "loop")
if not os.path.islink(loop):
    os.symlink("..", loop)
# Not a font at all.
with open(os.path.join(OUT, "fonts", "Broken.otf"), "wb") as f:
    f.write(b"not a font")

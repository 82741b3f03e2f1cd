#!/usr/bin/env python3
"""Independent decodes for the image tests.

pixels IN OUT: IN has one line per image, "<format> <pixel count> <hex bytes>"; OUT gets one line
per image with four values a pixel (red, green, blue, alpha): 8-bit values as PIL's raw decoders
give them for the integer formats, numpy's values for the float formats.
halves OUT: the float32 bit patterns of all 65536 float16 bit patterns (numpy), little-endian.
floats IN OUT: IN holds float32 values; OUT gets numpy's float16 bit patterns of them.
"""
import sys

import numpy as np
from PIL import Image

# format -> (PIL mode, raw mode, order of the decoded bands as red, green, blue, alpha)
PIL_LAYOUTS = {
    1: ("L", "L", None),            # alpha only
    2: ("RGBA", "RGBA;4B", (2, 1, 0, 3)),   # blue in the low nibble
    3: ("RGB", "RGB", (0, 1, 2, None)),
    4: ("RGBA", "RGBA", (0, 1, 2, 3)),
    5: ("RGBA", "ARGB", (0, 1, 2, 3)),
    7: ("RGB", "BGR;16", (0, 1, 2, None)),
    8: ("RGB", "BGR", (0, 1, 2, None)),
    13: ("RGBA", "RGBA;4B", (3, 2, 1, 0)),  # alpha in the low nibble, red on top
    14: ("RGBA", "BGRA", (0, 1, 2, 3)),
}


def decode(fmt, count, data):
    if fmt == 6:  # four floats alpha, red, green, blue
        v = np.frombuffer(data, dtype="<f4").reshape(count, 4)
        return [[float(p[1]), float(p[2]), float(p[3]), float(p[0])] for p in v]
    if fmt == 17:  # four halves red, green, blue, alpha
        v = np.frombuffer(data, dtype="<f2").astype(np.float32).reshape(count, 4)
        return [[float(x) for x in p] for p in v]
    mode, raw, order = PIL_LAYOUTS[fmt]
    image = Image.frombytes(mode, (count, 1), data, "raw", raw)
    out = []
    for x in range(count):
        p = image.getpixel((x, 0))
        if order is None:
            out.append([0, 0, 0, p])
        else:
            out.append([p[i] if i is not None else 255 for i in order])
    return out


def main():
    if sys.argv[1] == "pixels":
        with open(sys.argv[2]) as f, open(sys.argv[3], "w") as out:
            for line in f:
                fmt, count, hexdata = line.split()
                values = decode(int(fmt), int(count), bytes.fromhex(hexdata))
                out.write(" ".join(repr(v) for p in values for v in p) + "\n")
    elif sys.argv[1] == "halves":
        bits = np.arange(65536, dtype=np.uint16).view(np.float16).astype(np.float32).view(np.uint32)
        bits.astype("<u4").tofile(sys.argv[2])
    elif sys.argv[1] == "floats":
        values = np.fromfile(sys.argv[2], dtype="<f4")
        with np.errstate(over="ignore"):
            halves = values.astype(np.float16)
        halves.view(np.uint16).astype("<u2").tofile(sys.argv[3])
    else:
        sys.exit("unknown command")


if __name__ == "__main__":
    main()

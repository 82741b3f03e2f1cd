#!/usr/bin/env python3
"""Writes the demo world's player photos and achievement image: small flat-coloured PNGs.
    make-photos.py OUTDIR"""
import os
import struct
import sys
import zlib

PHOTOS = {
    "demo-player.png": (40, 110, 200),
    "ada.png": (200, 90, 60),
    "bo.png": (60, 170, 90),
    "explorer.png": (220, 190, 40),
}


def png(width: int, height: int, rgb) -> bytes:
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    row = b"\0" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def main() -> int:
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, rgb in PHOTOS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(16, 16, rgb))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Independent reader of file packages, written from the format tables alone.

usage: pkgreader.py PACKAGE GUARD0 GUARD1 MASK0 MASK1 [SPLIT]

Checks the safe header, the trailer, the masked entry table and every entry's data,
then prints one line for the package and one per entry:
    package <version hex> <count> <logical size>
    entry <name>\t<length>\t<stored length>\t<crc32 of the content, hex>
Exits 1 with a message on the first inconsistency.
"""
import os
import struct
import sys
import zlib

SAFE0, SAFE1 = 0x4DCA23EF, 0x56A089B7
TRAILER = 280
FILEENTRY = 276


def fail(msg):
    print("error: " + msg)
    sys.exit(1)


def main():
    if len(sys.argv) not in (6, 7):
        fail("usage: pkgreader.py PACKAGE GUARD0 GUARD1 MASK0 MASK1 [SPLIT]")
    path = sys.argv[1]
    guard0, guard1, mask0, mask1 = (int(v, 0) for v in sys.argv[2:6])
    split = int(sys.argv[6], 0) if len(sys.argv) == 7 else 0x7FFFFF00

    with open(path, "rb") as f:
        data = f.read()
    cont = os.path.splitext(path)[0] + ".pkx"
    if os.path.exists(cont):
        if len(data) != split:
            fail("main file holds %d bytes but a continuation exists" % len(data))
        with open(cont, "rb") as f:
            data += f.read()

    end = len(data)
    if len(data) >= 12:
        m0, size, m1 = struct.unpack_from("<III", data, 0)
        if m0 == SAFE0 and m1 == SAFE1:
            if size != len(data):
                fail("safe header size %d, package holds %d bytes" % (size, len(data)))
            end = size
    if end < TRAILER:
        fail("package too short")

    version, = struct.unpack_from("<I", data, end - 4)
    count, = struct.unpack_from("<I", data, end - 8)
    g0, hver, off_masked, flags = struct.unpack_from("<IIII", data, end - TRAILER)
    desc = data[end - TRAILER + 16:end - TRAILER + 268]
    g1, = struct.unpack_from("<I", data, end - TRAILER + 268)
    if version not in (0x00020001, 0x00020002) or hver != version:
        fail("version %x / %x" % (version, hver))
    if (g0, g1) != (guard0, guard1):
        fail("guard words differ")
    if b"anel File Package" not in desc:
        fail("description mark missing")
    if flags & 0x80000000:
        fail("encryption flag set")

    table = off_masked ^ mask0
    pos = table
    lines = []
    for i in range(count):
        if pos + 8 > end - TRAILER:
            fail("record %d passes the table end" % i)
        w0, w1 = struct.unpack_from("<II", data, pos)
        size = w0 ^ mask0
        if w1 ^ mask1 ^ mask0 != size:
            fail("check word of record %d" % i)
        body = data[pos + 8:pos + 8 + size]
        pos += 8 + size
        entry = body if size == FILEENTRY else zlib.decompress(body)
        if len(entry) != FILEENTRY:
            fail("record %d decodes to %d bytes" % (i, len(entry)))
        name = entry[:260].split(b"\0", 1)[0].decode("utf-8")
        offset, length, stored, _reserved = struct.unpack_from("<IIII", entry, 260)
        if stored >= length:
            content = data[offset:offset + length]
        else:
            content = zlib.decompress(data[offset:offset + stored])
        if len(content) != length or offset + min(stored, length) > table:
            fail("entry %s: data out of place" % name)
        lines.append("entry %s\t%d\t%d\t%08x" % (name, length, stored, zlib.crc32(content) & 0xFFFFFFFF))
    if pos != end - TRAILER:
        fail("table ends at %d, trailer starts at %d" % (pos, end - TRAILER))
    print("package %x %d %d" % (version, count, end))
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()

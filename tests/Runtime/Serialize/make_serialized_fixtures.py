#!/usr/bin/env python3
"""Writes the serialized-file fixtures of the serialize tests straight from the format
tables (header, metadata, object table, externals), independently of the engine's own
writer. Run from anywhere: python3 make_serialized_fixtures.py [output folder]."""
import os
import struct
import sys


def cstr(text):
    return text.encode() + b"\0"


def asset_bytes(name, value, ref_file, ref_path, items, order):
    """One SerializeTestAsset: name (length, bytes, align 4), int, float, bool + 3 pad,
    list (count, ints), reference (file ID, path ID)."""
    raw = name.encode()
    out = struct.pack(order + "i", len(raw)) + raw
    out += b"\0" * (-len(out) % 4)
    out += struct.pack(order + "if", value, 1.5) + b"\1\0\0\0"
    out += struct.pack(order + "i", len(items)) + b"".join(struct.pack(order + "i", i) for i in items)
    out += struct.pack(order + "ii", ref_file, ref_path)
    return out


def build(version, big_endian, long_ids, objects, externals, engine="2.6.3r1", platform=9, trailer=""):
    """objects: (path ID, class ID, data); externals: (ignored text, guid[4], type, path)."""
    order = ">" if big_endian else "<"
    new_layout = version == 9
    position = 0 if new_layout else 16
    starts = []
    for _, _, data in objects:
        position += -position % 8
        starts.append(position)
        position += len(data)
    data_length = position

    meta = b""
    if version >= 7:
        meta += cstr(engine)
    if version >= 8:
        meta += struct.pack(order + "I", platform)
    meta += struct.pack(order + "I", 0)  # no type trees
    if version >= 7:
        meta += struct.pack(order + "I", 1 if long_ids else 0)
    meta += struct.pack(order + "i", len(objects))
    for (path_id, class_id, data), start in zip(objects, starts):
        meta += struct.pack(order + ("q" if long_ids else "i"), path_id)
        meta += struct.pack(order + "IIIHH", start, len(data), class_id, class_id, 0)
    meta += struct.pack(order + "i", len(externals))
    for ignored, guid, kind, path in externals:
        if version >= 6:
            meta += cstr(ignored)
        if version >= 5:
            meta += struct.pack(order + "4Ii", *guid, kind)
        meta += cstr(path)
    if version >= 5:
        meta += cstr(trailer)

    if new_layout:
        data_offset = 20 + len(meta)
        data_offset += -data_offset % 16
        file_size = data_offset + data_length
        out = bytearray(struct.pack(">IIII", len(meta), file_size, version, data_offset))
        out += bytes([1 if big_endian else 0, 0, 0, 0]) + meta
        out += b"\0" * (data_offset - len(out))
        base = data_offset
    else:
        file_size = data_length + 1 + len(meta)
        out = bytearray(struct.pack(">IIII", 1 + len(meta), file_size, version, 0))
        base = 0
    out += b"\0" * (base + data_length - len(out))
    for (_, _, data), start in zip(objects, starts):
        out[base + start:base + start + len(data)] = data
    if not new_layout:
        out += bytes([1 if big_endian else 0]) + meta
    assert len(out) == file_size
    return bytes(out)


def fixtures():
    guid = (0x11111111, 0x22222222, 0x33333333, 0x44444444)
    externals = [("", guid, 0, "library/movra default resources"), ("x", (1, 2, 3, 4), 3, "sharedassets1.assets")]
    little = [(1, 63, asset_bytes("first", 7, 0, 2, [1, 2, 3], "<")), (2, 63, asset_bytes("second", -4, 2, 9, [], "<"))]
    big = [(1, 63, asset_bytes("first", 7, 0, 2, [1, 2, 3], ">"))]
    return {
        "py_v9_little.assets": build(9, False, False, little, externals, trailer="end"),
        "py_v9_long_ids.assets": build(9, False, True, [(0x0000000100000005, 63, asset_bytes("wide", 1, 0, 0, [], "<"))], []),
        "py_v9_big.assets": build(9, True, True, big, externals[:1]),
        "py_v6_old_layout.assets": build(6, False, False, little, externals),
    }


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
    os.makedirs(folder, exist_ok=True)
    for name, data in fixtures().items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

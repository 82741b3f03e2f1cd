#!/usr/bin/python3
"""Payload and record-file fixtures of the game library tests, written and read with struct.

write DIR     writes the inner binary messages (little-endian) as DIR/<name>.bin and a
              protocol record file DIR/record_fixture.bin
read FILE     prints the records of a protocol record file as Lua table text
"""
import struct
import sys


def u16(v): return struct.pack('<H', v)
def i32(v): return struct.pack('<i', v)
def u32(v): return struct.pack('<I', v)
def f32(v): return struct.pack('<f', v)
def i8(v): return struct.pack('<b', v)
def u8(v): return struct.pack('<B', v)


PAYLOADS = {
    # type 26 with bit 0 of f set: the extra u16 k comes last on the wire
    'm26_k': u16(26) + i32(-7) + f32(1.5) + f32(-2.25) + f32(3.0) + u16(1) + u16(20) + u16(30) + u16(99),
    'm26_nok': u16(26) + i32(7) + f32(0.5) + f32(0.25) + f32(0.0) + u16(2) + u16(20) + u16(30),
    'm27': u16(27) + i32(123456) + u16(65535) + u16(2),
    'm26_short': u16(26) + i32(1) + f32(1.0),
    'm31': u16(31) + i32(1700000000) + i32(1),
    'm36_3': u16(36) + i32(5) + i8(3) + i8(1) + i8(-2) + i8(3) + i8(-4) + i8(5) + i8(-6),
    'm36_1': u16(36) + i32(6) + i8(1) + i8(10) + i8(11),
    'm36_neg': u16(36) + i32(6) + i8(-1),
    'm36_big': u16(36) + i32(6) + i8(100) + i8(1) + i8(2),
    'm91': u16(91) + i32(-1) + u16(1) + u16(2) + u16(3),
    'm86_all': u16(86) + i32(11) + u16(12) + u8(13) + u8(0x4F) + u8(3) + i32(100) + i32(-200) + i32(300)
               + f32(1.0) + f32(2.0) + f32(3.0) + u16(77) + f32(4.0) + f32(5.0) + f32(6.0) + i32(-9),
    'm86_none': u16(86) + i32(21) + u16(22) + u8(23) + u8(0),
    'm86_big': u16(86) + i32(1) + u16(2) + u8(3) + u8(1) + u8(255) + i32(1),
    'm117_all': u16(117) + i32(1) + i32(-2) + f32(0.5) + u32((1 << 15) | (1 << 16) | (1 << 22) | (1 << 10))
                + f32(7.0) + f32(8.0) + f32(9.0) + u16(4242) + u8(1) + u8(2) + u16(515) + u8(3),
    'm117_vec': u16(117) + i32(3) + i32(4) + f32(-1.5) + u32((1 << 18) | (1 << 12) | (1 << 13))
                + f32(1.0) + f32(2.0) + f32(3.0),
    'm117_none': u16(117) + i32(5) + i32(6) + f32(2.5) + u32(0),
    'm500': u16(500) + i32(42) + u16(7),
}


def write_record(path):
    with open(path, 'wb') as f:
        f.write(i32(1) + b''.join(f32(v) for v in range(7)))  # header
        f.write(i32(2) + f32(0.5))
        f.write(i32(1) + i32(502) + i32(2) + struct.pack('>h', -300) + f32(0.0019))
        f.write(i32(1) + i32(34) + i32(4) + bytes([3, 0x39, 0x30, 0x7F]) + f32(-0.0019))
        f.write(i32(3) + f32(1) + f32(2) + f32(3))
        f.write(i32(1) + i32(77) + i32(0) + f32(2.0))
        f.write(i32(9) + b''.join(f32(v) for v in range(6)))
        f.write(i32(2) + f32(1.25))
        f.write(i32(0))


def read_record(path):
    data = open(path, 'rb').read()
    pos = 0

    def take(fmt):
        nonlocal pos
        values = struct.unpack_from(fmt, data, pos)
        pos += struct.calcsize(fmt)
        return values

    header = take('<i7f')
    out = ['{header=%d, records={' % header[0]]
    while True:
        (tag,) = take('<i')
        if tag == 0:
            out.append('{tag=0}')
            break
        if tag == 1:
            ptype, n = take('<ii')
            payload = data[pos:pos + n]
            pos += n
            (t,) = take('<f')
            out.append('{tag=1, type=%d, hex="%s", time=%r},' % (ptype, payload.hex(), t))
        elif tag == 2:
            (t,) = take('<f')
            out.append('{tag=2, time=%r},' % t)
        elif tag == 3:
            take('<3f')
            out.append('{tag=3},')
        else:
            take('<6f')
            out.append('{tag=%d},' % tag)
    out.append('}, rest=%d}' % (len(data) - pos))
    print(''.join(out))


if __name__ == '__main__':
    if sys.argv[1] == 'write':
        for name, payload in PAYLOADS.items():
            with open('%s/%s.bin' % (sys.argv[2], name), 'wb') as f:
                f.write(payload)
        write_record('%s/record_fixture.bin' % sys.argv[2])
    else:
        read_record(sys.argv[2])

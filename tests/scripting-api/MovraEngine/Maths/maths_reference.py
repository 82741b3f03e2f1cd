#!/usr/bin/python3
"""Writes the expected results of the managed maths formulas for the C++ tests.

Inputs come from a splitmix64 stream seeded by each operation's name, so the C++
test regenerates exactly the same inputs. Every formula is evaluated here with
numpy float32 in the order the value types use (sums left to right, no fused
multiply-adds); Round goes through float64 as Mathf does. For exact operations the
fixture keeps a 64-bit FNV-1a digest of all result words (any NaN counted as one
NaN); where acos enters it keeps every result, compared within one ulp.

    python3 tests/scripting-api/MovraEngine/Maths/maths_reference.py            # rewrite the fixture
    python3 tests/scripting-api/MovraEngine/Maths/maths_reference.py --dump OP  # print OP's results
"""
import os
import struct
import sys

import numpy as np

CASES = 2000
MASK64 = (1 << 64) - 1
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "maths_reference.txt")

SPECIALS = [
    0x00000000, 0x80000000, 0x3F800000, 0xBF800000, 0x7F800000, 0xFF800000, 0x7FC00000,
    0x3727C5AC,  # 1e-5
    0x2EDBE6FE,  # 9.99999944e-11
    0x00000001, 0x007FFFFF, 0x7F7FFFFF, 0x3F000000, 0x40200000, 0xC0200000,
    0x43340000, 0x43B40000, 0x3F7FFFFF,
]


def fnv1a32(text):
    h = 0x811C9DC5
    for ch in text.encode():
        h = ((h ^ ch) * 0x01000193) & 0xFFFFFFFF
    return h


class Stream:
    def __init__(self, seed):
        self.state = seed & MASK64

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    # 'v': a special value, raw bits or a moderate float (2^-10 .. 2^10).
    def value_bits(self):
        r = self.next()
        sel = r & 7
        if sel == 0:
            return SPECIALS[(r >> 8) % len(SPECIALS)]
        if sel == 1:
            return (r >> 32) & 0xFFFFFFFF
        sign = (r >> 3) & 1
        exponent = 117 + ((r >> 4) % 21)
        return (sign << 31) | (exponent << 23) | ((r >> 32) & 0x7FFFFF)

    # 't': a small float, 2^-27 .. 2^-7.
    def tiny_bits(self):
        r = self.next()
        sign = (r >> 3) & 1
        exponent = 100 + ((r >> 4) % 21)
        return (sign << 31) | (exponent << 23) | ((r >> 32) & 0x7FFFFF)


def inputs(name, codes):
    """Input columns as float32 arrays, one per code letter."""
    stream = Stream(fnv1a32(name))
    rows = []
    for _ in range(CASES):
        rows.append([stream.value_bits() if c == "v" else stream.tiny_bits() for c in codes])
    bits = np.array(rows, dtype=np.uint32)
    return [bits[:, i].view(np.float32) for i in range(len(codes))]


F = np.float32
EPS_LENGTH = F(1e-5)
EPS_EQUAL = F(9.99999944e-11)
FLOOR = F(9.4039548e-38)


def clamp01(t):
    return np.where(t < F(0), F(0), np.where(t > F(1), F(1), t)).astype(F)


def dot3(ax, ay, az, bx, by, bz):
    return ((ax * bx) + (ay * by)) + (az * bz)


def normalize3(x, y, z):
    m = np.sqrt(dot3(x, y, z, x, y, z))
    ok = m > EPS_LENGTH
    return [np.where(ok, c / m, F(0)).astype(F) for c in (x, y, z)]


def hash_bits(values):
    return [v.view(np.int32) for v in values]


def combine_hash(h):
    out = h[0].astype(np.int64)
    shifts = [("l", 2), ("r", 2), ("r", 1)]
    for k in range(1, len(h)):
        kind, amount = shifts[k - 1]
        if kind == "l":
            part = ((h[k].view(np.uint32).astype(np.uint64) << np.uint64(amount)) & np.uint64(0xFFFFFFFF))
            part = part.astype(np.uint32).view(np.int32).astype(np.int64)
        else:
            part = (h[k] >> np.int32(amount)).astype(np.int64)
        out = out ^ part
    return (out & 0xFFFFFFFF).astype(np.uint32)


def approximately(a, b):
    abs_a, abs_b = np.abs(a), np.abs(b)
    larger = np.where(abs_a > abs_b, abs_a, abs_b).astype(F)
    relative = F(1e-6) * larger
    limit = np.where(relative > FLOOR, relative, FLOOR).astype(F)
    return np.abs(b - a) < limit


def repeat(t, length):
    return t - np.floor(t / length) * length


def angle_difference(current, target):
    d = repeat(target - current, F(360))
    return np.where(d > F(180), d + F(-360), d).astype(F)


def round_to_even(f):
    d = f.astype(np.float64)
    fraction, whole = np.modf(d)
    finite = np.where(np.isfinite(whole), whole, 0.0)
    odd = (finite.astype(np.int64) & 1) != 0
    positive = np.where(fraction == 0.5, np.where(odd, whole + 1.0, whole), np.floor(d + 0.5))
    negative = np.where(fraction == -0.5, np.where(odd, whole - 1.0, whole), np.ceil(d - 0.5))
    return np.where(f >= F(0), positive, negative)


def saturate_int(d):
    out = np.where(np.isnan(d), 0.0, np.clip(np.nan_to_num(d, nan=0.0), -2147483648.0, 2147483647.0))
    return np.trunc(out).astype(np.int64).astype(np.int32)


def words(*columns):
    """Per case, the result words in order, as a (cases, n) uint32 array."""
    out = []
    for c in columns:
        c = np.asarray(c)
        if c.dtype == np.bool_:
            out.append(c.astype(np.uint32))
        elif c.dtype == np.float32:
            out.append(c.view(np.uint32))
        else:
            out.append(c.astype(np.int64).astype(np.uint32) if c.dtype != np.uint32 else c)
    return np.stack(out, axis=1)


def op_v3_dot():
    ax, ay, az, bx, by, bz = inputs("v3_dot", "vvvvvv")
    return words(dot3(ax, ay, az, bx, by, bz))


def op_v3_cross():
    ax, ay, az, bx, by, bz = inputs("v3_cross", "vvvvvv")
    return words(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx)


def op_v3_magnitude():
    x, y, z = inputs("v3_magnitude", "vvv")
    return words(np.sqrt(dot3(x, y, z, x, y, z)), dot3(x, y, z, x, y, z))


def op_v3_normalize():
    x, y, z = inputs("v3_normalize", "vvv")
    return words(*normalize3(x, y, z))


def op_v3_distance():
    ax, ay, az, bx, by, bz = inputs("v3_distance", "vvvvvv")
    dx, dy, dz = ax - bx, ay - by, az - bz
    return words(np.sqrt(dot3(dx, dy, dz, dx, dy, dz)))


def op_v3_lerp():
    ax, ay, az, bx, by, bz, t = inputs("v3_lerp", "vvvvvvv")
    c = clamp01(t)
    return words(ax + (bx - ax) * c, ay + (by - ay) * c, az + (bz - az) * c)


def op_v3_clamplength():
    x, y, z, limit = inputs("v3_clamplength", "vvvv")
    n = normalize3(x, y, z)
    over = dot3(x, y, z, x, y, z) > limit * limit
    return words(*[np.where(over, n[i] * limit, (x, y, z)[i]).astype(F) for i in range(3)])


def op_v3_equal():
    ax, ay, az, dx, dy, dz = inputs("v3_equal", "vvvttt")
    bx, by, bz = ax + dx, ay + dy, az + dz
    ex, ey, ez = ax - bx, ay - by, az - bz
    s = dot3(ex, ey, ez, ex, ey, ez)
    return words(s < EPS_EQUAL, s >= EPS_EQUAL)


def op_v3_hash():
    x, y, z = inputs("v3_hash", "vvv")
    return words(combine_hash(hash_bits([x, y, z])))


def op_v3_angle():
    ax, ay, az, bx, by, bz = inputs("v3_angle", "vvvvvv")
    na, nb = normalize3(ax, ay, az), normalize3(bx, by, bz)
    d = dot3(*na, *nb)
    d = np.where(d > F(1), F(1), d).astype(F)
    d = np.where(d < F(-1), F(-1), d).astype(F)
    return words(np.arccos(d) * F(57.29578))


def op_v2_normalize():
    x, y = inputs("v2_normalize", "vv")
    m = np.sqrt(x * x + y * y)
    ok = m > EPS_LENGTH
    return words(np.where(ok, x / m, F(0)).astype(F), np.where(ok, y / m, F(0)).astype(F))


def op_v4_dot_hash():
    ax, ay, az, aw, bx, by, bz, bw = inputs("v4_dot_hash", "vvvvvvvv")
    d = (((ax * bx) + (ay * by)) + (az * bz)) + (aw * bw)
    return words(d, combine_hash(hash_bits([ax, ay, az, aw])))


def quaternion_product(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return [((aw * bx + ax * bw) + ay * bz) - az * by, ((aw * by + ay * bw) + az * bx) - ax * bz,
            ((aw * bz + az * bw) + ax * by) - ay * bx, ((aw * bw - ax * bx) - ay * by) - az * bz]


def op_q_multiply():
    c = inputs("q_multiply", "vvvvvvvv")
    return words(*quaternion_product(c[0:4], c[4:8]))


def op_q_rotate():
    x, y, z, w, vx, vy, vz = inputs("q_rotate", "vvvvvvv")
    X, Y, Z = x + x, y + y, z + z
    xx, yy, zz, xy, xz, yz = x * X, y * Y, z * Z, x * Y, x * Z, y * Z
    wx, wy, wz = w * X, w * Y, w * Z
    one = F(1)
    rx = ((one - (yy + zz)) * vx + (xy - wz) * vy) + (xz + wy) * vz
    ry = ((xy + wz) * vx + (one - (xx + zz)) * vy) + (yz - wx) * vz
    rz = ((xz - wy) * vx + (yz + wx) * vy) + (one - (xx + yy)) * vz
    return words(rx, ry, rz)


def op_q_notequal():
    ax, ay, az, aw, dx, dy, dz, dw = inputs("q_notequal", "vvvvtttt")
    bx, by, bz, bw = ax + dx, ay + dy, az + dz, aw + dw
    d = (((ax * bx) + (ay * by)) + (az * bz)) + (aw * bw)
    return words(d <= F(0.999999))


def op_q_angle():
    c = inputs("q_angle", "vvvvvvvv")
    d = np.abs((((c[0] * c[4]) + (c[1] * c[5])) + (c[2] * c[6])) + (c[3] * c[7]))
    m = np.where(d < F(1), d, F(1)).astype(F)
    r = np.arccos(m)
    return words((r + r) * F(57.29578))


def at(m, r, c):
    return m[r + 4 * c]


def op_m_multiply():
    c = inputs("m_multiply", "v" * 32)
    a, b = c[0:16], c[16:32]
    out = [None] * 16
    for col in range(4):
        for row in range(4):
            out[row + 4 * col] = (((at(a, row, 0) * at(b, 0, col) + at(a, row, 1) * at(b, 1, col))
                                   + at(a, row, 2) * at(b, 2, col)) + at(a, row, 3) * at(b, 3, col))
    return words(*out)


def op_m_transform():
    c = inputs("m_transform", "v" * 20)
    m, (x, y, z, w) = c[0:16], c[16:20]
    rows = [((at(m, r, 0) * x + at(m, r, 1) * y) + at(m, r, 2) * z) + at(m, r, 3) for r in range(4)]
    s = F(1) / rows[3]
    point = [rows[0] * s, rows[1] * s, rows[2] * s]
    vector = [(at(m, r, 0) * x + at(m, r, 1) * y) + at(m, r, 2) * z for r in range(3)]
    v4 = [((at(m, r, 0) * x + at(m, r, 1) * y) + at(m, r, 2) * z) + at(m, r, 3) * w for r in range(4)]
    return words(*point, *rows[0:3], *vector, *v4)


def op_m_equal():
    c = inputs("m_equal", "v" * 16 + "t" * 16)
    a = c[0:16]
    b = [a[i] + c[16 + i] for i in range(16)]
    equal = np.ones(CASES, dtype=bool)
    for col in range(4):
        d = [a[4 * col + k] - b[4 * col + k] for k in range(4)]
        s = (((d[0] * d[0]) + (d[1] * d[1])) + (d[2] * d[2])) + (d[3] * d[3])
        equal &= s < EPS_EQUAL
    return words(equal, ~equal)


def op_f_repeat_angle():
    a, b = inputs("f_repeat_angle", "vv")
    return words(repeat(a, b), angle_difference(a, b), a + angle_difference(a, b) * clamp01(b))


def op_f_inverselerp():
    a, b, v = inputs("f_inverselerp", "vvv")
    up = np.where(v < a, F(0), np.where(v > b, F(1), (v - a) / (b - a)))
    down = np.where(v < b, F(1), np.where(v > a, F(0), F(1) - (v - b) / (a - b)))
    return words(np.where(a < b, up, np.where(a > b, down, F(0))).astype(F))


def op_f_smoothstep_lerp():
    a, b, t = inputs("f_smoothstep_lerp", "vvv")
    s = clamp01(t)
    s = s * (s * F(3)) + s * (s * (s * F(-2)))
    return words(b * s + (F(1) - s) * a, a + (b - a) * clamp01(t))


def op_f_smoothdamp():
    current, target, velocity, smooth_time, max_speed, dt = inputs("f_smoothdamp", "vvvvvv")
    smooth_time = np.where(F(0.0001) > smooth_time, F(0.0001), smooth_time).astype(F)
    omega = F(2) / smooth_time
    x = omega * dt
    decay = F(1) / (((F(1) + x) + x * (x * F(0.48))) + x * (x * (x * F(0.235))))
    change = current - target
    goal = target
    max_change = smooth_time * max_speed
    change = np.where(change < -max_change, -max_change, np.where(change > max_change, max_change, change)).astype(F)
    target = current - change
    temp = (velocity + omega * change) * dt
    output = target + (change + temp) * decay
    overshoot = ((goal - current) > F(0)) == (output > goal)
    output = np.where(overshoot, goal, output).astype(F)
    new_velocity = np.where(overshoot, (output - goal) / dt, (velocity - omega * temp) * decay).astype(F)
    return words(output, new_velocity)


def op_f_approximately():
    a, t = inputs("f_approximately", "vt")
    b = a + a * t
    return words(approximately(a, b), approximately(a, a + t))


def op_f_round():
    (f,) = inputs("f_round", "v")
    d = round_to_even(f)
    return words(d.astype(F), saturate_int(d))


def op_c_colour():
    r, g, b, a = inputs("c_colour", "vvvv")
    gray = ((F(0.299) * r) + (F(0.587) * g)) + (F(0.114) * b)
    packed = np.zeros(CASES, dtype=np.uint32)
    for i, v in enumerate((r, g, b, a)):
        m = np.where(v < F(1), v, F(1)).astype(F)
        n = np.where(v >= F(0), np.trunc(np.nan_to_num(m * F(255), nan=0.0)), 0).astype(np.uint32)
        packed |= n << np.uint32(8 * i)
    return words(gray, packed)


def op_r_rect():
    x, y, w, h, px, py, v = inputs("r_rect", "vvvvvvv")
    contains = (px >= x) & (px < w + x) & (py >= y) & (py < h + y)
    width = (w + x) - v
    return words(contains, x + w * F(0.5), y + h * F(0.5), width, v - y)


def op_p_raycast():
    nx, ny, nz, dist, ox, oy, oz, dx, dy, dz = inputs("p_raycast", "vvvvvvvvvv")
    n = normalize3(nx, ny, nz)
    d = normalize3(dx, dy, dz)
    vdot = dot3(*d, *n)
    parallel = approximately(F(0) + np.zeros(CASES, dtype=F), vdot)
    enter = ((-dot3(ox, oy, oz, *n)) - dist) / vdot
    enter = np.where(parallel, F(0), enter).astype(F)
    hit = np.where(parallel, False, enter > F(0))
    return words(hit, enter)


def op_b_encapsulate():
    cx, cy, cz, ex, ey, ez, px, py, pz = inputs("b_encapsulate", "vvvvvvvvv")
    out_c, out_e = [], []
    for c, e, p in ((cx, ex, px), (cy, ey, py), (cz, ez, pz)):
        lo_old, hi_old = c - e, c + e
        lo = np.where(lo_old < p, lo_old, p).astype(F)
        hi = np.where(hi_old > p, hi_old, p).astype(F)
        ext = (hi - lo) * F(0.5)
        out_e.append(ext)
        out_c.append(lo + ext)
    return words(*out_c, *out_e)


EXACT = [op_v3_dot, op_v3_cross, op_v3_magnitude, op_v3_normalize, op_v3_distance, op_v3_lerp,
         op_v3_clamplength, op_v3_equal, op_v3_hash, op_v2_normalize, op_v4_dot_hash, op_q_multiply,
         op_q_rotate, op_q_notequal, op_m_multiply, op_m_transform, op_m_equal, op_f_repeat_angle,
         op_f_inverselerp, op_f_smoothstep_lerp, op_f_smoothdamp, op_f_approximately, op_f_round, op_c_colour,
         op_r_rect, op_p_raycast, op_b_encapsulate]
ULP = [op_v3_angle, op_q_angle]


def canonical(word):
    word = int(word)
    if (word & 0x7F800000) == 0x7F800000 and (word & 0x007FFFFF) != 0:
        return 0x7FC00000
    return word


def digest(table, float_columns):
    h = 0xCBF29CE484222325
    for row in table:
        for k, word in enumerate(row):
            w = canonical(word) if float_columns[k] else int(word)
            for byte in struct.pack("<I", w):
                h = ((h ^ byte) * 0x100000001B3) & MASK64
    return h


# Result columns that hold floats, per operation (the others are booleans and integers).
FLOAT_COLUMNS = {
    "v3_dot": [1], "v3_cross": [1, 1, 1], "v3_magnitude": [1, 1], "v3_normalize": [1, 1, 1],
    "v3_distance": [1], "v3_lerp": [1, 1, 1], "v3_clamplength": [1, 1, 1], "v3_equal": [0, 0],
    "v3_hash": [0], "v2_normalize": [1, 1], "v4_dot_hash": [1, 0], "q_multiply": [1] * 4,
    "q_rotate": [1] * 3, "q_notequal": [0], "m_multiply": [1] * 16, "m_transform": [1] * 13,
    "m_equal": [0, 0], "f_repeat_angle": [1, 1, 1], "f_inverselerp": [1], "f_smoothstep_lerp": [1, 1],
    "f_smoothdamp": [1, 1], "f_approximately": [0, 0], "f_round": [1, 0], "c_colour": [1, 0],
    "r_rect": [0, 1, 1, 1, 1], "p_raycast": [0, 1], "b_encapsulate": [1] * 6,
}


def main():
    with np.errstate(all="ignore"):
        if len(sys.argv) == 3 and sys.argv[1] == "--dump":
            function = globals()["op_" + sys.argv[2]]
            for i, row in enumerate(function()):
                print(i, " ".join("%08x" % int(w) for w in row))
            return
        lines = ["# Expected results of the managed maths formulas, written by maths_reference.py.",
                 "# exact NAME CASES WORDS DIGEST | ulp NAME CASES WORDS followed by the result words"]
        for function in EXACT:
            table = function()
            name = function.__name__[3:]
            assert table.shape == (CASES, len(FLOAT_COLUMNS[name])), name
            lines.append("exact %s %d %d %016x" % (name, CASES, table.shape[1],
                                                    digest(table, FLOAT_COLUMNS[name])))
        for function in ULP:
            table = function()
            name = function.__name__[3:]
            lines.append("ulp %s %d %d" % (name, CASES, table.shape[1]))
            flat = [canonical(w) for w in table.reshape(-1)]
            for i in range(0, len(flat), 10):
                lines.append(" ".join("%08x" % w for w in flat[i:i + 10]))
        with open(FIXTURE, "w") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Writes fixtures/curve_oracle.txt: every easing curve and AngleLerp evaluated in double
precision with NumPy from the curve formulas, for the curve tests to compare against.

Run from this folder with Debian's python3 and python3-numpy: /usr/bin/python3 curve_oracle.py > fixtures/curve_oracle.txt
Each line: curve number (or "angle"), start, end, t, value.
"""
import numpy as np

HALF_PI = 1.5707964
PI = 3.1415927
TWO_PI = 6.2831855
OVER = 1.70158
OVER_IN_OUT = 2.5949094


def curve(n, s, e, t):
    s, e, t = np.float64(s), np.float64(e), np.float64(t)
    c = e - s
    u = t + t
    if n == 0:
        return c * t * t + s
    if n == 1:
        return -c * t * (t - 2) + s
    if n == 2:
        if u < 1:
            return c / 2 * u * u + s
        v = u - 1
        return -c / 2 * (v * (v - 2) - 1) + s
    if n == 3:
        return c * t ** 3 + s
    if n == 4:
        return c * ((t - 1) ** 3 + 1) + s
    if n == 5:
        return c / 2 * u ** 3 + s if u < 1 else c / 2 * ((u - 2) ** 3 + 2) + s
    if n == 6:
        return c * t ** 4 + s
    if n == 7:
        return -c * ((t - 1) ** 4 - 1) + s
    if n == 8:
        return c / 2 * u ** 4 + s if u < 1 else -c / 2 * ((u - 2) ** 4 - 2) + s
    if n == 9:
        return c * t ** 5 + s
    if n == 10:
        return c * ((t - 1) ** 5 + 1) + s
    if n == 11:
        return c / 2 * u ** 5 + s if u < 1 else c / 2 * ((u - 2) ** 5 + 2) + s
    if n == 12:
        return c - c * np.cos(t * HALF_PI) + s
    if n == 13:
        return c * np.sin(t * HALF_PI) + s
    if n == 14:
        return -c / 2 * (np.cos(PI * t) - 1) + s
    if n == 15:
        return c * np.exp2(10 * (t - 1)) + s
    if n == 16:
        return c * (1 - np.exp2(-10 * t)) + s
    if n == 17:
        if u < 1:
            return c / 2 * np.exp2(10 * (u - 1)) + s
        return c / 2 * (2 - np.exp2(-10 * (u - 1))) + s
    if n == 18:
        return -c * (np.sqrt(1 - t * t) - 1) + s
    if n == 19:
        return c * np.sqrt(1 - (t - 1) ** 2) + s
    if n == 20:
        if u < 1:
            return -c / 2 * (np.sqrt(1 - u * u) - 1) + s
        return c / 2 * (np.sqrt(1 - (u - 2) ** 2) + 1) + s
    if n == 21:
        return s + c * np.clip(t, 0, 1)
    if n == 22:
        k = np.clip(t, 0, 1)
        w = np.sin(PI * k * (0.2 + 2.5 * k ** 3))
        r = (w * (1 - k) ** 2.2 + k) * (1 + 1.2 * (1 - k))
        return s + c * r
    if n == 23:
        t32 = np.float32(t)
        if t32 < np.float32(0.36363637):
            r = 7.5625 * t * t
        elif t32 < np.float32(0.72727275):
            r = 7.5625 * (t - 0.54545456) ** 2 + 0.75
        elif np.float64(t32) < 2.5 / 2.75:
            r = 7.5625 * (t - 0.8181818) ** 2 + 0.9375
        else:
            r = 7.5625 * (t - 0.95454544) ** 2 + 0.984375
        return s + c * r
    if n == 24:
        return c * t * t * ((OVER + 1) * t - OVER) + s
    if n == 25:
        v = t - 1
        return c * (v * v * ((OVER + 1) * v + OVER) + 1) + s
    if n == 26:
        if u < 1:
            return c / 2 * (u * u * ((OVER_IN_OUT + 1) * u - OVER_IN_OUT)) + s
        v = u - 2
        return c / 2 * (v * v * ((OVER_IN_OUT + 1) * v + OVER_IN_OUT) + 2) + s
    if n == 27:
        if t == 0:
            return s
        if t == 1:
            return s + c
        return s + c + c * np.exp2(-10 * t) * np.sin((t - 0.075) * TWO_PI / 0.3)
    raise ValueError(n)


def angle(s, e, t):
    d = e - s
    if d < -180:
        return s + ((360 - s) + e) * t
    if d > 180:
        return s - ((360 - e) + s) * t
    return s + d * t


def main():
    # t as the single-precision values the tests pass.
    ts = [float(np.float32(x)) for x in (0.0, 0.25, 0.5, 0.9090909, 1.0, -0.2, 1.5)]
    for n in range(28):
        for s, e in ((0.0, 1.0), (2.0, -6.0)):
            for t in ts:
                with np.errstate(invalid="ignore"):
                    value = curve(n, s, e, t)
                print(f"{n} {s!r} {e!r} {t!r} {float(value)!r}")
    for s, e in ((350.0, 10.0), (10.0, 350.0), (0.0, 180.0)):
        for t in (0.0, 0.5, 1.0):
            print(f"angle {s!r} {e!r} {t!r} {float(angle(s, e, t))!r}")


if __name__ == "__main__":
    main()

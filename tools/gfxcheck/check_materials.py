#!/usr/bin/env python3
# Checks movra-gfxcheck --materials: each primitive's centre pixel against numpy's evaluation
# of the "Diffuse" forward base pass for the printed light and material colour, within 3/255.
# Usage: check_materials.py <picture.png> <file with the tool's output>
import math
import sys

import numpy as np
from PIL import Image


def rotation(tilt_degrees, turn_degrees):
    a = math.radians(tilt_degrees)
    b = math.radians(turn_degrees)
    rx = np.array([[1, 0, 0], [0, math.cos(a), -math.sin(a)], [0, math.sin(a), math.cos(a)]], dtype=np.float64)
    ry = np.array([[math.cos(b), 0, math.sin(b)], [0, 1, 0], [-math.sin(b), 0, math.cos(b)]], dtype=np.float64)
    return ry @ rx


# The surface normals an orthographic ray through the centre can meet, before placement.
CANDIDATES = {
    "Sphere": [(0, 0, -1)],
    "Capsule": [(0, 0, -1)],
    "Cylinder": [(0, 0, -1)],
    "Cube": [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)],
    "Plane": [(0, 1, 0)],
    "Quad": [(0, 0, -1)],
}


def main():
    picture = np.asarray(Image.open(sys.argv[1]).convert("RGBA"), dtype=np.int32)
    lines = open(sys.argv[2]).read().splitlines()
    light = next(l.split() for l in lines if l.startswith("light "))
    direction = np.array([float(v) for v in light[1:4]])
    direction /= np.linalg.norm(direction)
    light_color = np.array([float(v) for v in light[5:8]])
    ambient = float(light[9])
    view = next(l.split() for l in lines if l.startswith("view "))
    half_width, half_height = float(view[1]), float(view[2])
    width, height = int(view[4]), int(view[5])
    checked = 0
    worst = 0
    for line in lines:
        if not line.startswith("primitive "):
            continue
        w = line.split()
        name = w[1]
        kind = next(k for k in CANDIDATES if k in name)
        x, y = int(w[3]), int(w[4])
        r = rotation(float(w[6]), float(w[8]))
        normals = [r @ np.array(n, dtype=np.float64) for n in CANDIDATES[kind]]
        # The camera looks along +z: the face its ray meets first is the one turned most towards -z.
        normal = min(normals, key=lambda n: n[2])
        # Round surfaces: the normal where the pixel's centre ray meets the sphere or the side
        # of the capsule or cylinder (radius 0.5 before scaling).
        dx = (x + 0.5) / width * 2.0 * half_width - half_width - float(w[17])
        dy = half_height - (y + 0.5) / height * 2.0 * half_height
        radius = 0.5 * float(w[19])
        if kind == "Sphere":
            normal = np.array([dx, dy, -math.sqrt(radius * radius - dx * dx - dy * dy)]) / radius
        elif kind in ("Capsule", "Cylinder"):
            normal = np.array([dx, 0.0, -math.sqrt(radius * radius - dx * dx)]) / radius
        albedo = np.array([float(v) for v in w[12:15]])
        diffuse = max(0.0, float(np.dot(normal, direction)))
        expected = np.clip(albedo * light_color * (diffuse * 2.0) + albedo * ambient, 0.0, 1.0)
        expected8 = np.round(expected * 255.0).astype(np.int32)
        got = picture[y, x, :3]
        delta = int(np.max(np.abs(got - expected8)))
        worst = max(worst, delta)
        status = "ok" if delta <= 3 else "WRONG"
        print("%s (%s) at %d,%d: picture %s, numpy %s: %s" % (name, w[10], x, y, list(got), list(expected8), status))
        checked += 1
    if checked != 6 or worst > 3:
        print("materials picture check failed (%d primitives, worst difference %d/255)" % (checked, worst))
        return 1
    print("all six centre pixels within 3/255 of numpy (worst %d/255)" % worst)
    return 0


if __name__ == "__main__":
    sys.exit(main())

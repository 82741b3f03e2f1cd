#pragma once
// A 4x4 single-precision matrix in column-major order, and the projective point transform
// the skill-collision rectangle test uses.
struct Vector3f
{
    float x, y, z;
};

struct Matrix4
{
    float m[16];

    // The point transformed and divided by the resulting w (no check for w = 0).
    static Vector3f TransformPoint(const Matrix4& matrix, const Vector3f& point);
};

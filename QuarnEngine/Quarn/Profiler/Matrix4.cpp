/*
 * Transforms a point by a column-major matrix, taking w from elements 3, 7, 11 and 15 and scaling
 * the three coordinates by 1/w.
 */
#include "QuarnEngine/Quarn/Profiler/Matrix4.h"

Vector3f Matrix4::TransformPoint(const Matrix4& matrix, const Vector3f& p)
{
    const float* m = matrix.m;
    float w = m[15] + (p.x * m[3] + p.y * m[7] + p.z * m[11]);
    float r = 1.0f / w;
    Vector3f out;
    out.x = (m[12] + (p.x * m[0] + p.y * m[4] + p.z * m[8])) * r;
    out.y = (m[13] + (p.x * m[1] + p.y * m[5] + p.z * m[9])) * r;
    out.z = (m[14] + (p.x * m[2] + p.y * m[6] + p.z * m[10])) * r;
    return out;
}

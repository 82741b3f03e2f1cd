/*
 * Computes vector products and lengths, and builds unit directions and bases from them.
 * OrthoNormalize and Slerp turn to OrthogonalVector when their input fixes no perpendicular of its
 * own. Normalize divides unchecked, so Slerp tests lengths and angle before it calls it.
 */
#include "Runtime/Maths/Vector3.h"

#include <cmath>

#include "Runtime/Maths/Matrix3x3.h"

float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}

float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}

Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}

// Expects a unit n: the two squares under the root then sum to about 0.5 or more in either branch.
// (0, 0, 1) gives (0, -1, 0).
Vector3f OrthogonalVector(const Vector3f& n)
{
    // Drop the axis the vector leans on most, so the divisor stays well away from 0.
    if (std::fabs(n.z) > 0.70710677f)
    {
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

void OrthoNormalize(Vector3f* normal, Vector3f* tangent)
{
    float normalLength = Magnitude(*normal);
    if (normalLength > 1e-5f)
        *normal /= normalLength;
    else
        *normal = Vector3f(1.0f, 0.0f, 0.0f);

    // Needs the normal at unit length already. Normal (1, 0, 0) and tangent (3, 2, 0) leave (0, 2,
    // 0), which is then scaled to (0, 1, 0).
    Vector3f rest = *tangent - *normal * Dot(*normal, *tangent);
    float restLength = Magnitude(rest);
    if (restLength < 1e-5f)
        *tangent = OrthogonalVector(*normal);
    else
        *tangent = rest / restLength;
}

Vector3f NormalizeRobust(const Vector3f& v, float& outInverseLength)
{
    float c[3];
    float a[3];
    for (int i = 0; i < 3; ++i)
    {
        c[i] = std::fabs(v[i]) < 1e-5f ? 0.0f : v[i];
        a[i] = std::fabs(c[i]);
    }

    int m = 0;
    if (a[1] > a[m])
        m = 1;
    if (a[2] > a[m])
        m = 2;

    if (a[m] == 0.0f)
    {
        outInverseLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Dividing by the largest component first keeps the squares below 2, so nothing overflows.
    int j = (m + 1) % 3;
    int k = (m + 2) % 3;
    // For v = (3, 0, -4), m is 2, p is 0.75 and s is 0.8: the result is (0.6, 0, -0.8) and the
    // inverse length 0.8 / 4 = 0.2.
    float p = c[j] / a[m];
    float q = c[k] / a[m];
    double pd = p;
    double qd = q;
    float s = static_cast<float>(1.0 / std::sqrt(1.0 + pd * pd + qd * qd));

    Vector3f result;
    result[m] = c[m] < 0.0f ? -s : s;
    result[j] = p * s;
    result[k] = q * s;
    outInverseLength = s / a[m];
    return result;
}

namespace Vector3Impl
{
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    float la = Magnitude(a);
    float lb = Magnitude(b);
    if (la < 1e-5f || lb < 1e-5f)
        return a * (1.0f - t) + b * t;

    float c = Dot(a, b) / (la * lb);
    // Nearly parallel vectors have a cross product close to 0, which gives no usable axis, so they
    // are blended linearly.
    if (c > 0.99999f)
        return a * (1.0f - t) + b * t;

    Vector3f unitA = a / la;
    Matrix3x3f rotation;
    if (c < -0.99999f)
    {
        // Opposite directions: every perpendicular axis is as good, take a fixed one.
        rotation.SetAxisAngle(OrthogonalVector(unitA), 3.1415927f * t);
    }
    else
    {
        rotation.SetAxisAngle(Normalize(Cross(a, b)), std::acos(c) * t);
    }
    // Only the direction is rotated; the length is blended separately, so lengths 2 and 4 at t =
    // 0.5 give 3.
    return rotation.MultiplyVector3(unitA) * (la * (1.0f - t) + lb * t);
}
}

/*
 * Multiplies, normalizes and interpolates quaternions and converts them to and from matrices,
 * Euler angles and direction pairs. Conversions to Euler angles and from directions pass through a
 * 3x3 matrix, so they share its thresholds and pole handling. The rotation formulas assume unit
 * quaternions.
 */
#include "Runtime/Maths/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Maths/Matrix4x4.h"

Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    // The product applies b first, then a, in the same order as matrix products.
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}

Quaternionf Normalize(const Quaternionf& q)
{
    // The length must not be zero.
    return q / Magnitude(q);
}

Quaternionf Conjugate(const Quaternionf& q)
{
    // Equals the inverse only for a unit quaternion.
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}

void Quaternionf::ToMatrix3x3(Matrix3x3f& m) const
{
    float xx = x * x, yy = y * y, zz = z * z;
    float xy = x * y, xz = x * z, yz = y * z;
    float wx = w * x, wy = w * y, wz = w * z;

    // A quarter turn about Z has z = w = 0.7071, so zz and wz are 0.5: entry (0, 0) is 0 and (1,
    // 0) is 1, turning X onto Y.
    m.Get(0, 0) = 1.0f - 2.0f * (yy + zz);
    m.Get(1, 0) = 2.0f * (xy + wz);
    m.Get(2, 0) = 2.0f * (xz - wy);
    m.Get(0, 1) = 2.0f * (xy - wz);
    m.Get(1, 1) = 1.0f - 2.0f * (xx + zz);
    m.Get(2, 1) = 2.0f * (yz + wx);
    m.Get(0, 2) = 2.0f * (xz + wy);
    m.Get(1, 2) = 2.0f * (yz - wx);
    m.Get(2, 2) = 1.0f - 2.0f * (xx + yy);
}

void Quaternionf::ToMatrix4x4(Matrix4x4f& out) const
{
    Matrix3x3f m;
    ToMatrix3x3(m);
    out.FromMatrix3x3(m);
}

Vector3f Quaternionf::ToEuler() const
{
    Matrix3x3f m;
    ToMatrix3x3(m);
    Vector3f angles;
    // The pole flag is dropped; at a pole the angles come back with z = 0.
    m.ToEuler(angles);
    return angles;
}

Quaternionf Quaternionf::FromEulerRad(const Vector3f& angles)
{
    float hx = angles.x * 0.5f, hy = angles.y * 0.5f, hz = angles.z * 0.5f;
    Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
    // Turns about Z, then X, then Y, the order that ToEuler takes apart.
    return qy * qx * qz;
}

Quaternionf Quaternionf::Slerp(const Quaternionf& a, const Quaternionf& inB, float t)
{
    Quaternionf b = inB;
    float d = Dot(a, b);
    if (d < 0.0f)
    {
        // Take the shorter arc: q and -q are the same rotation.
        b = -b;
        d = -d;
    }
    if (d < 0.95f)
    {
        // Below 0.95 the sine stays above 0.31, so the division is well behaved. For d = 0 and t =
        // 0.5 both weights are 0.7071.
        float angle = std::acos(d);
        float sinAngle = std::sin(angle);
        return (a * std::sin((1.0f - t) * angle) + b * std::sin(t * angle)) / sinAngle;
    }
    // Nearly equal: the arc is too short for the sine ratio to be accurate.
    return Normalize(a + (b - a) * t);
}

bool Quaternionf::LookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    Matrix3x3f m;
    // On failure out keeps its previous value.
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    out = m.ToQuaternion();
    return true;
}

float AngleBetween(const Quaternionf& a, const Quaternionf& b)
{
    // The absolute value treats q and -q as one rotation, and the cap stops rounding above 1 from
    // making acos return NaN. A dot product of 0.7071 gives 90 degrees.
    return 2.0f * std::acos(std::min(std::fabs(Dot(a, b)), 1.0f));
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    return m.ToQuaternion();
}

namespace QuaternionImpl
{
Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to)
{
    float fromLength = Magnitude(from);
    float toLength = Magnitude(to);
    // A vector this short has no usable direction; the others are scaled to the unit length that
    // FromToQuaternion needs.
    if (fromLength < 1e-5f || toLength < 1e-5f)
        return Quaternionf::Identity();
    return FromToQuaternion(from / fromLength, to / toLength);
}
}

/*
 * Builds 3x3 rotation and scale matrices, multiplies and inverts them, and reads rotations back as
 * Euler angles or quaternions. The setters overwrite all nine entries and return the matrix, so
 * calls can be chained. Inversion borrows the general 4x4 routine, while the quaternion code
 * relies on the conversions here for its Euler angles, look rotations and from-to rotations.
 * Angles are in radians.
 */
#include "Runtime/Maths/Matrix3x3.h"

#include <cmath>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Quaternion.h"

namespace
{
const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

// Brings an angle into [0, 2pi); values just below 0 are left alone so that a
// rotation of -0 does not become 2pi.
float MakePositiveAngle(float angle)
{
    // One turn is added or removed at most, which is enough for the asin and atan2 results passed
    // in: -pi/2 becomes 4.712389.
    if (angle < -1e-4f)
        return angle + kTwoPi;
    if (angle > 6.2830853f)
        return angle - kTwoPi;
    return angle;
}
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    // The vectors become rows, so for an orthonormal basis this is the inverse of the matrix that
    // has them as columns.
    for (int c = 0; c < 3; ++c)
    {
        Get(0, c) = x[c];
        Get(1, c) = y[c];
        Get(2, c) = z[c];
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    SetZero();
    m_Data[0] = s.x;
    m_Data[4] = s.y;
    m_Data[8] = s.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    // cos t * I + (1 - cos t) * a a^T + sin t * [a]x
    float s = std::sin(angle);
    float c = std::cos(angle);
    // The result is a rotation only for a unit axis. A quarter turn about Z has c = 0, s = 1, t =
    // 1, which gives (1, 0) = 1 and (0, 1) = -1, so X turns onto Y.
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;

    Get(0, 0) = t * x * x + c;
    Get(0, 1) = t * x * y - s * z;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 0) = t * x * y + s * z;
    Get(1, 1) = t * y * y + c;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 0) = t * x * z - s * y;
    Get(2, 1) = t * y * z + s * x;
    Get(2, 2) = t * z * z + c;
    return *this;
}

Matrix3x3f& Matrix3x3f::MultiplyInPlace(const Matrix3x3f& other)
{
    // A separate result is needed because entries of this are still read after the first ones are
    // computed; it also lets other be this matrix.
    Matrix3x3f result;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            result.Get(r, c) = Get(r, 0) * other.Get(0, c) + Get(r, 1) * other.Get(1, c) + Get(r, 2) * other.Get(2, c);
    *this = result;
    return *this;
}

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(Get(0, 0) * v.x + Get(0, 1) * v.y + Get(0, 2) * v.z,
                    Get(1, 0) * v.x + Get(1, 1) * v.y + Get(1, 2) * v.z,
                    Get(2, 0) * v.x + Get(2, 1) * v.y + Get(2, 2) * v.z);
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m;
    m.FromMatrix3x3(*this);
    Matrix4x4f inverse;
    bool ok = m.Invert(inverse);
    FromMatrix4x4(inverse); // all zeros when the inverse failed
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    bool ok = Invert();
    Transpose();
    return ok;
}

void Matrix3x3f::Transpose()
{
    // Starting at r + 1 swaps each off-diagonal pair once; a full loop would swap everything back.
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
        {
            float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
}

bool Matrix3x3f::ToEuler(Vector3f& v) const
{
    // For a rotation built as Y * X * Z this entry is -sin(x), so it gives the pitch and shows how
    // close the pole is.
    float m12 = Get(1, 2);
    bool regular = false;
    if (m12 <= -0.999f)
    {
        // Pitch of +90 degrees: only the sum of yaw and roll is known, roll is taken as 0.
        v.x = kPi * 0.5f;
        // With x at 90 degrees and z at 0, the first two entries of row 0 are cos y and sin y.
        v.y = std::atan2(Get(0, 1), Get(0, 0));
        v.z = 0.0f;
    }
    else if (m12 >= 0.999f)
    {
        // This is 3/2 pi, a pitch of -90 degrees in positive form; entry (0, 1) is then -sin y,
        // hence the negation.
        v.x = 4.712389f;
        v.y = std::atan2(-Get(0, 1), Get(0, 0));
        v.z = 0.0f;
    }
    else
    {
        v.x = std::asin(-m12);
        // Both arguments carry the same factor cos x, which cancels in atan2 but fades out towards
        // the poles.
        v.y = std::atan2(Get(0, 2), Get(2, 2));
        v.z = std::atan2(Get(1, 0), Get(1, 1));
        // A NaN entry lands here too and is not a regular answer.
        regular = m12 > -0.999f && m12 < 0.999f;
    }
    v.x = MakePositiveAngle(v.x);
    v.y = MakePositiveAngle(v.y);
    v.z = MakePositiveAngle(v.z);
    return regular;
}

Quaternionf Matrix3x3f::ToQuaternion() const
{
    float q[4]; // x, y, z, w
    float trace = Get(0, 0) + Get(1, 1) + Get(2, 2);
    if (trace > 0.0f)
    {
        // For a rotation the trace is 4w^2 - 1, so s is 2w. The identity has trace 3, giving s = 2
        // and w = 1.
        float s = std::sqrt(trace + 1.0f);
        q[3] = s * 0.5f;
        float r = 0.5f / s;
        q[0] = (Get(2, 1) - Get(1, 2)) * r;
        q[1] = (Get(0, 2) - Get(2, 0)) * r;
        q[2] = (Get(1, 0) - Get(0, 1)) * r;
    }
    else
    {
        // The largest diagonal entry picks the largest of x, y and z, which keeps s away from zero
        // in the division below. A half turn about X, diagonal (1, -1, -1), gives i = 0, s = 2 and
        // x = 1.
        int i = Get(1, 1) > Get(0, 0) ? 1 : 0;
        if (Get(2, 2) > Get(i, i))
            i = 2;
        int j = (i + 1) % 3;
        int k = (j + 1) % 3;
        float s = std::sqrt(Get(i, i) - Get(j, j) - Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        float r = 0.5f / s;
        q[3] = (Get(k, j) - Get(j, k)) * r;
        q[j] = (Get(j, i) + Get(i, j)) * r;
        q[k] = (Get(k, i) + Get(i, k)) * r;
    }
    return Normalize(Quaternionf(q[0], q[1], q[2], q[3]));
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float e = Dot(from, to);
    // For parallel or opposite vectors the cross product vanishes and h below would be 0 / 0, so
    // both cases are settled first.
    if (e > 0.999999f)
        return SetIdentity();

    if (e < -0.999999f)
    {
        // Opposite vectors: a half turn about any axis perpendicular to from.
        Vector3f u = Cross(from, Vector3f(1.0f, 0.0f, 0.0f));
        // When from lies almost along X, its cross product with X is too short to normalize, so Y
        // is used.
        if (from.y * from.y + from.z * from.z < 1e-6f)
            u = Cross(from, Vector3f(0.0f, 1.0f, 0.0f));
        u = Normalize(u);
        Vector3f n = Cross(from, u);
        // 2 n n^T - I
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                Get(r, c) = 2.0f * n[r] * n[c] - (r == c ? 1.0f : 0.0f);
        return *this;
    }

    Vector3f v = Cross(from, to);
    // The length of v is the sine of the angle, so h is (1 - cos) / sin^2. X onto Y gives e = 0, v
    // = (0, 0, 1) and h = 1.
    float h = (1.0f - e) / Dot(v, v);
    Get(0, 0) = e + h * v.x * v.x;
    Get(0, 1) = h * v.x * v.y - v.z;
    Get(0, 2) = h * v.x * v.z + v.y;
    Get(1, 0) = h * v.x * v.y + v.z;
    Get(1, 1) = e + h * v.y * v.y;
    Get(1, 2) = h * v.y * v.z - v.x;
    Get(2, 0) = h * v.x * v.z - v.y;
    Get(2, 1) = h * v.y * v.z + v.x;
    Get(2, 2) = e + h * v.z * v.z;
    return *this;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out)
{
    float forwardLength = Magnitude(forward);
    if (forwardLength < 1e-5f)
    {
        out->SetIdentity();
        return false;
    }
    Vector3f z = forward / forwardLength;

    // Only the direction of up matters, and it need not be perpendicular to forward; a zero up
    // also ends in the check below.
    Vector3f x = Cross(up, z);
    float xLength = Magnitude(x);
    if (xLength < 1e-5f)
    {
        out->SetIdentity();
        return false;
    }
    x /= xLength;

    Vector3f y = Cross(z, x);
    // The negated comparison also rejects NaN, which passes both length checks above.
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) < 1e-6f))
        return false;

    for (int r = 0; r < 3; ++r)
    {
        out->Get(r, 0) = x[r];
        out->Get(r, 1) = y[r];
        out->Get(r, 2) = z[r];
    }
    return true;
}

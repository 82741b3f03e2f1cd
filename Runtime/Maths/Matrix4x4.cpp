/*
 * Builds, combines, inverts and classifies 4x4 transforms and applies them to arrays of vectors.
 * The Set functions overwrite the whole matrix, while Multiply, Scale and Translate combine a
 * further transform on the right, which therefore acts first on a point. Results that could
 * overlap their inputs are gathered in locals before they are stored. The array functions all end
 * in one strided loop that uses the upper three rows and does no perspective divide.
 */
#include "Runtime/Maths/Matrix4x4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Maths/Float4.h"
#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Maths/Quaternion.h"

namespace
{
// The matrix taken apart once for a loop over points.
struct AffineRows
{
    // A copy of the upper three rows, so writes to the output array cannot change the matrix in
    // the middle of a loop.
    float m[3][4];

    explicit AffineRows(const Matrix4x4f& matrix)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                m[r][c] = matrix.Get(r, c);
    }

    void Point(const float* in, float* out) const
    {
        // All three inputs are read before the first output is written, so in and out may be the
        // same vector.
        float x = in[0], y = in[1], z = in[2];
        for (int r = 0; r < 3; ++r)
            out[r] = m[r][0] * x + m[r][1] * y + m[r][2] * z + m[r][3];
    }

    void Direction(const float* in, float* out) const
    {
        // Column 3 is left out: directions are turned and scaled but not moved.
        float x = in[0], y = in[1], z = in[2];
        for (int r = 0; r < 3; ++r)
            out[r] = m[r][0] * x + m[r][1] * y + m[r][2] * z;
    }
};

// Applies one of the row transforms to `count` vectors at the given byte strides; they are
// copied in and out, since strided data need not be aligned.
template <void (AffineRows::*Transform)(const float*, float*) const>
void TransformStrided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count)
{
    AffineRows rows(m);
    const char* src = static_cast<const char*>(in);
    char* dst = static_cast<char*>(out);
    // Strides count bytes, hence the char pointers. A count of zero or less writes nothing, and
    // in-place use works with equal strides because each vector is fully read before it is
    // written.
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        float p[3];
        std::memcpy(p, src, sizeof(p));
        float q[3];
        (rows.*Transform)(p, q);
        std::memcpy(dst, q, sizeof(q));
    }
}
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[5] = m_Data[10] = m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::CopyFrom(const float* sixteenFloats)
{
    // The source holds its floats column by column and must not overlap this matrix, as memcpy
    // requires.
    std::memcpy(m_Data, sixteenFloats, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
    }
    Get(0, 3) = 0.0f;
    Get(1, 3) = 0.0f;
    Get(2, 3) = 0.0f;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndBasis(Vector3f(0.0f, 0.0f, 0.0f), x, y, z);
}

Matrix4x4f& Matrix4x4f::SetPositionAndBasis(const Vector3f& p, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    // The basis vectors become columns, so the point (1, 0, 0) lands on p + x.
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = x[r];
        Get(r, 1) = y[r];
        Get(r, 2) = z[r];
        Get(r, 3) = p[r];
    }
    Get(3, 0) = Get(3, 1) = Get(3, 2) = 0.0f;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetIdentity();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q)
{
    // The conversion writes all sixteen entries, including a zero translation, so the translation
    // has to be filled in afterwards.
    q.ToMatrix4x4(*this);
    m_Data[12] = t.x;
    m_Data[13] = t.y;
    m_Data[14] = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    SetTR(t, q);
    // Scaling column c by s[c] multiplies by the scale on the right, so points are scaled, then
    // rotated, then moved. The translation in column 3 is not scaled.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= s[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& t, const Quaternionf& q)
{
    // The inverse of T * R is R^-1 * T^-1. The conjugate is the inverse rotation only for a unit
    // q, and Translate appends the -t on the right. With no rotation and t = (5, 0, 0), the point
    // at x = 5 goes back to 0.
    Conjugate(q).ToMatrix4x4(*this);
    return Translate(-t);
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovY, float aspect, float zNear, float zFar)
{
    // Degrees to radians, halved: 90 degrees gives 0.785 and a cotangent of 1.
    float halfAngle = fovY * 0.5f / 360.0f * 2.0f * 3.1415927f;
    float cotangent = 1.0f / std::tan(halfAngle);
    SetPerspectiveCotan(cotangent, zNear, zFar);
    // This must follow SetPerspectiveCotan, which resets the matrix and puts the plain cotangent
    // here. Aspect is width over height: a cotangent of 1 with aspect 2 gives 0.5.
    m_Data[0] = cotangent / aspect;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    // Near minus far is negative, which gives the depth terms their sign; the two planes must
    // differ. With near 1 and far 3, the entries are -2 and -3: z = -1 gives -1 / 1 = -1 and z =
    // -3 gives 3 / 3 = 1 after the divide.
    float depth = zNear - zFar;
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / depth;
    Get(2, 3) = 2.0f * zNear * zFar / depth;
    // Makes clip w equal to -z, the distance in front of the eye.
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    SetZero();
    float width = right - left;
    float height = top - bottom;
    float depth = zFar - zNear;
    Get(0, 0) = 2.0f * zNear / width;
    // The offsets sit in column 2 so that they grow with z and survive the divide by w; they are
    // zero for a symmetric frustum. With left 0, right 2 and near 1, the point x = 2, z = -1 gives
    // 2 - 1 = 1, the right edge.
    Get(0, 2) = (right + left) / width;
    Get(1, 1) = 2.0f * zNear / height;
    Get(1, 2) = (top + bottom) / height;
    Get(2, 2) = -(zFar + zNear) / depth;
    Get(2, 3) = -2.0f * zFar * zNear / depth;
    Get(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrthoLike(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    float width = right - left;
    float height = top - bottom;
    float depth = zFar - zNear;
    Get(0, 0) = 2.0f / width;
    // The offsets sit in column 3 because w stays 1 here. With left 0 and right 800, x = 800 gives
    // 2 - 1 = 1 and x = 0 gives -1.
    Get(0, 3) = -(left + right) / width;
    Get(1, 1) = 2.0f / height;
    Get(1, 3) = -(bottom + top) / height;
    Get(2, 2) = -2.0f / depth;
    Get(2, 3) = -(zNear + zFar) / depth;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::Multiply(const Matrix4x4f& other)
{
    // One output column at a time: the columns of this weighted by a column of other.
    Float4 c0 = Float4Load(m_Data + 0);
    Float4 c1 = Float4Load(m_Data + 4);
    Float4 c2 = Float4Load(m_Data + 8);
    Float4 c3 = Float4Load(m_Data + 12);
    // Collected apart from m_Data so that other may be this same matrix.
    float result[16];
    for (int c = 0; c < 4; ++c)
    {
        const float* b = other.m_Data + 4 * c;
        Float4 column = Float4Mul(c0, Float4Splat(b[0]));
        column = Float4MulAdd(c1, Float4Splat(b[1]), column);
        column = Float4MulAdd(c2, Float4Splat(b[2]), column);
        column = Float4MulAdd(c3, Float4Splat(b[3]), column);
        Float4Store(result + 4 * c, column);
    }
    std::memcpy(m_Data, result, sizeof(m_Data));
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    // All four rows are scaled, so the product also holds for a projection, whose bottom row is
    // not 0, 0, 0, 1.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= s[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Only column 3 changes and only columns 0 to 2 feed it, so no copy is needed. The offset
    // passes through the existing transform: after a scale of 2, translating by 1 moves points by
    // 2.
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += t.x * Get(r, 0) + t.y * Get(r, 1) + t.z * Get(r, 2);
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Visits only the entries above the diagonal, so each pair is swapped once.
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

bool Matrix4x4f::Invert(Matrix4x4f& out) const
{
    // Gauss-Jordan on the rows, each augmented with the matching identity row.
    float rows[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            rows[r][c] = Get(r, c);
            rows[r][4 + c] = r == c ? 1.0f : 0.0f;
        }
    // Rows are exchanged through these pointers, without moving their eight floats. Everything
    // from here on must go through row, as rows keeps the original order.
    float* row[4] = {rows[0], rows[1], rows[2], rows[3]};

    for (int stage = 0; stage < 4; ++stage)
    {
        // Partial pivoting: bubble the largest entry of this column up to the pivot row.
        for (int r = 3; r > stage; --r)
            if (std::fabs(row[r][stage]) > std::fabs(row[r - 1][stage]))
                std::swap(row[r], row[r - 1]);

        float pivot = row[stage][stage];
        // Only an exact zero counts as singular, so a nearly singular matrix still gets an
        // inverse, with very large entries.
        if (pivot == 0.0f)
        {
            out.SetZero();
            return false;
        }
        // Clears the column below the pivot. Entries left of stage are already zero, so the inner
        // loop can start there.
        for (int r = stage + 1; r < 4; ++r)
        {
            float factor = row[r][stage] / pivot;
            for (int c = stage; c < 8; ++c)
                row[r][c] -= factor * row[stage][c];
        }
    }

    // Back-substitution from the last row up.
    for (int stage = 3; stage >= 0; --stage)
    {
        // Scales the pivot to 1, then clears the column above it. Going from the last row up means
        // each row used here already has zeros beside its pivot in the left half.
        float inverse = 1.0f / row[stage][stage];
        for (int c = 0; c < 8; ++c)
            row[stage][c] *= inverse;
        for (int r = 0; r < stage; ++r)
        {
            float factor = row[r][stage];
            for (int c = 0; c < 8; ++c)
                row[r][c] -= factor * row[stage][c];
        }
    }

    // The left half is now the identity, and the same row operations have turned the right half
    // into the inverse.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = row[r][4 + c];
    return true;
}

bool Matrix4x4f::InvertAffine(Matrix4x4f& out) const
{
    // The bottom row is never read and is taken as 0, 0, 0, 1. The inverse of (R, t) is (R^-1,
    // -R^-1 * t), so only the 3x3 part needs a real inversion.
    const Matrix4x4f& m = *this;
    // Positive and negative triple products are summed apart and added last.
    float positive = 0.0f;
    float negative = 0.0f;
    float t;
    t = m.Get(0, 0) * m.Get(1, 1) * m.Get(2, 2);
    (t >= 0.0f ? positive : negative) += t;
    t = m.Get(1, 0) * m.Get(2, 1) * m.Get(0, 2);
    (t >= 0.0f ? positive : negative) += t;
    t = m.Get(2, 0) * m.Get(0, 1) * m.Get(1, 2);
    (t >= 0.0f ? positive : negative) += t;
    t = -m.Get(2, 0) * m.Get(1, 1) * m.Get(0, 2);
    (t >= 0.0f ? positive : negative) += t;
    t = -m.Get(1, 0) * m.Get(0, 1) * m.Get(2, 2);
    (t >= 0.0f ? positive : negative) += t;
    t = -m.Get(0, 0) * m.Get(2, 1) * m.Get(1, 2);
    (t >= 0.0f ? positive : negative) += t;
    float det = positive + negative;

    // Squaring drops the sign, so mirrored matrices pass too. The limit is a determinant of about
    // 3e-13: a uniform scale of 1e-4 (determinant 1e-12) still inverts, one of 1e-5 (1e-15) does
    // not.
    if (det * det < 1e-25f)
    {
        out.SetZero();
        return false;
    }

    float inv = 1.0f / det;
    float r[9];
    // Signed 2x2 minors over the determinant, already transposed: r[1] is row 1, column 0 of the
    // inverse.
    r[0] = (m.Get(1, 1) * m.Get(2, 2) - m.Get(2, 1) * m.Get(1, 2)) * inv;
    r[1] = -(m.Get(1, 0) * m.Get(2, 2) - m.Get(2, 0) * m.Get(1, 2)) * inv;
    r[2] = (m.Get(1, 0) * m.Get(2, 1) - m.Get(2, 0) * m.Get(1, 1)) * inv;
    r[3] = -(m.Get(0, 1) * m.Get(2, 2) - m.Get(2, 1) * m.Get(0, 2)) * inv;
    r[4] = (m.Get(0, 0) * m.Get(2, 2) - m.Get(2, 0) * m.Get(0, 2)) * inv;
    r[5] = -(m.Get(0, 0) * m.Get(2, 1) - m.Get(2, 0) * m.Get(0, 1)) * inv;
    r[6] = (m.Get(0, 1) * m.Get(1, 2) - m.Get(1, 1) * m.Get(0, 2)) * inv;
    r[7] = -(m.Get(0, 0) * m.Get(1, 2) - m.Get(1, 0) * m.Get(0, 2)) * inv;
    r[8] = (m.Get(0, 0) * m.Get(1, 1) - m.Get(1, 0) * m.Get(0, 1)) * inv;
    // Read before out is written, since the loops below overwrite the translation when out is
    // this.
    float tx = m.Get(0, 3), ty = m.Get(1, 3), tz = m.Get(2, 3);

    // r is column-major with 3 rows; written into out only now, so out may be this.
    for (int c = 0; c < 3; ++c)
    {
        for (int row = 0; row < 3; ++row)
            out.Get(row, c) = r[row + 3 * c];
        out.Get(3, c) = 0.0f;
    }
    // Uses the inverted 3x3 just stored in out, so it must come after that loop. A scale of 2 with
    // x translation 6 inverts to a scale of 0.5 and a translation of -3.
    for (int row = 0; row < 3; ++row)
        out.Get(row, 3) = -(out.Get(row, 0) * tx + out.Get(row, 1) * ty + out.Get(row, 2) * tz);
    out.Get(3, 3) = 1.0f;
    return true;
}

double Matrix4x4f::GetDeterminant() const
{
    // The product of two floats is exact in double, so the minors lose little when nearly equal
    // products are subtracted.
    auto e = [this](int r, int c) { return static_cast<double>(Get(r, c)); };
    // 2x2 minors of the bottom two rows, then expansion along the top two.
    double s0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    double s1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
    double s2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
    double s3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
    double s4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
    double s5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);

    // c0 to c3 are the 3x3 minors left after removing row 0 and one column each; the last line
    // combines them with alternating signs.
    double c0 = e(1, 1) * s5 - e(1, 2) * s4 + e(1, 3) * s3;
    double c1 = e(1, 0) * s5 - e(1, 2) * s2 + e(1, 3) * s1;
    double c2 = e(1, 0) * s4 - e(1, 1) * s2 + e(1, 3) * s0;
    double c3 = e(1, 0) * s3 - e(1, 1) * s1 + e(1, 2) * s0;
    return e(0, 0) * c0 - e(0, 1) * c1 + e(0, 2) * c2 - e(0, 3) * c3;
}

int Matrix4x4f::ClassifyScale(float& outScale, float epsilon) const
{
    outScale = 1.0f;
    float lengths[3];
    // Column lengths are the scales along the three axes. They carry no sign, so a mirrored matrix
    // is classified like an unmirrored one, and shear is not detected.
    for (int c = 0; c < 3; ++c)
        lengths[c] = std::sqrt(Get(0, c) * Get(0, c) + Get(1, c) * Get(1, c) + Get(2, c) * Get(2, c));
    float smallest = std::min(lengths[0], std::min(lengths[1], lengths[2]));
    float largest = std::max(lengths[0], std::max(lengths[1], lengths[2]));

    if (smallest >= 1.0f - epsilon && largest <= 1.0f + epsilon)
        return 0;
    // The zero test protects the division, so a collapsed axis is reported as non-uniform. With
    // epsilon 0.001, lengths 2, 2, 2 answer 1 with outScale 2, while 2, 2, 3 have ratio 1.5 and
    // answer 2.
    if (smallest != 0.0f && largest / smallest < 1.0f + epsilon)
    {
        outScale = smallest;
        return 1;
    }
    return 2;
}

void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // A local result lets out be a or b.
    float result[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
        {
            float sum = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
            // The bottom row of b is taken as 0, 0, 0, 1, so the translation of a enters only the
            // last column.
            if (c == 3)
                sum += a.Get(r, 3);
            result[r + 4 * c] = sum;
        }
    result[3] = result[7] = result[11] = 0.0f;
    result[15] = 1.0f;
    out.CopyFrom(result);
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    // The negated test makes any NaN difference count as unequal. The comparison is strict, so
    // with epsilon 0 even identical matrices differ.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a[i] - b[i]) < epsilon))
            return false;
    return true;
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    // For directions: the translation is ignored and the results are not normalized again.
    TransformPoints3x3Strided(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    TransformPoints3x4Strided(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x3Strided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count)
{
    TransformStrided<&AffineRows::Direction>(m, in, inStride, out, outStride, count);
}

void TransformPoints3x4Strided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count)
{
    // For positions: the translation is added, and w is neither computed nor divided by.
    TransformStrided<&AffineRows::Point>(m, in, inStride, out, outStride, count);
}

namespace Matrix4x4Impl
{
bool get_isIdentity(const Matrix4x4f& m, float epsilon)
{
    // Written as a negated comparison so that a NaN entry is not accepted as identity.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(epsilon > std::fabs(m.Get(r, c) - (r == c ? 1.0f : 0.0f))))
                return false;
    return true;
}
}

/*
 * Holds the managed matrix and its route into the engine. Arithmetic and entry access run inline
 * on the sixteen floats. The other operations go from a public method, in most cases through an
 * INTERNAL_CALL_ wrapper that takes references, to an InternalCallSlot that looks up the engine
 * function on first use and then calls it with plain pointers. The slots are the only shared
 * state. Both the byte-offset access and the engine calls depend on the packed layout asserted
 * after the struct.
 */
#pragma once
// The managed 4x4 matrix, sixteen floats column by column (entry (r, c) at r + 4c):
// entry access, products and point transforms inline in single precision; inverse,
// transpose, the identity test, TRS and the projections through internal calls.
#include <cstdint>
#include <cstring>

#include "scripting-api/MovraEngine/Maths/MathsCommon.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace MovraEngine
{
namespace detail
{
// Marked noreturn because the accessors go on to touch memory straight after the check.
[[noreturn]] void RaiseMatrixIndex();
}

struct Matrix4x4
{
    // The order of declaration is the memory order and must stay so: GetByIndex, Column and the
    // engine all find entries by offset. The zero initialisers are what get_zero relies on.
    float m00 = 0.0f, m10 = 0.0f, m20 = 0.0f, m30 = 0.0f;
    float m01 = 0.0f, m11 = 0.0f, m21 = 0.0f, m31 = 0.0f;
    float m02 = 0.0f, m12 = 0.0f, m22 = 0.0f, m32 = 0.0f;
    float m03 = 0.0f, m13 = 0.0f, m23 = 0.0f, m33 = 0.0f;

    // Entry i in memory order; anything outside 0 to 15 raises IndexOutOfRangeException.
    float GetByIndex(int32_t index) const
    {
        // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295 and fails
        // like 16 does.
        if (static_cast<uint32_t>(index) >= 16u)
            detail::RaiseMatrixIndex();
        float value;
        // The entries are separate members, not an array, so they are reached by byte offset and
        // copied. Index 6 is byte 24, which is m21.
        std::memcpy(&value, reinterpret_cast<const unsigned char*>(this) + 4 * index, sizeof(float));
        return value;
    }
    void SetByIndex(int32_t index, float value)
    {
        if (static_cast<uint32_t>(index) >= 16u)
            detail::RaiseMatrixIndex();
        std::memcpy(reinterpret_cast<unsigned char*>(this) + 4 * index, &value, sizeof(float));
    }
    // Only the combined index row + 4 * column is tested: row 4 of column 0 is m01.
    float GetByRowColumn(int32_t row, int32_t column) const { return GetByIndex(row + column * 4); }
    // Shares the combined index of the getter: row 1, column 2 gives 1 + 8 = 9, which is m12.
    void SetByRowColumn(int32_t row, int32_t column, float value) { SetByIndex(row + column * 4, value); }
    Vector4 GetColumn(int32_t i) const
    {
        return Vector4(GetByIndex(i * 4), GetByIndex(i * 4 + 1), GetByIndex(i * 4 + 2), GetByIndex(i * 4 + 3));
    }
    // A row outside 0 to 3 always yields at least one bad index and raises: row 4 asks for entries
    // 4, 8, 12 and 16.
    Vector4 GetRow(int32_t i) const
    {
        return Vector4(GetByIndex(i), GetByIndex(i + 4), GetByIndex(i + 8), GetByIndex(i + 12));
    }
    // A column just outside 0 to 3 raises on the first write, before anything has changed: column
    // 4 starts at entry 16. SetRow differs in this.
    void SetColumn(int32_t i, Vector4 v)
    {
        SetByIndex(i * 4, v.x);
        SetByIndex(i * 4 + 1, v.y);
        SetByIndex(i * 4 + 2, v.z);
        SetByIndex(i * 4 + 3, v.w);
    }
    // A row from 4 to 15 writes the components that fall inside before it raises.
    void SetRow(int32_t i, Vector4 v)
    {
        SetByIndex(i, v.x);
        SetByIndex(i + 4, v.y);
        SetByIndex(i + 8, v.z);
        SetByIndex(i + 12, v.w);
    }

    static Matrix4x4 get_zero()
    {
        return Matrix4x4();
    }
    static Matrix4x4 get_identity()
    {
        Matrix4x4 r = get_zero();
        r.m00 = 1.0f;
        r.m11 = 1.0f;
        r.m22 = 1.0f;
        r.m33 = 1.0f;
        return r;
    }
    // The last diagonal entry stays 1, so w passes through and points can be transformed without a
    // change in the divide.
    static Matrix4x4 Scale(Vector3 v)
    {
        Matrix4x4 r = get_zero();
        r.m00 = v.x;
        r.m11 = v.y;
        r.m22 = v.z;
        r.m33 = 1.0f;
        return r;
    }
    // a * b; b applies first.
    static Matrix4x4 Multiply(const Matrix4x4& a, const Matrix4x4& b)
    {
        // The result is built in a local, so a or b may be the very matrix the caller assigns to,
        // as in m = m * n. Each entry (r, c) is row r of a times column c of b.
        Matrix4x4 r;
        r.m00 = a.m00 * b.m00 + a.m01 * b.m10 + a.m02 * b.m20 + a.m03 * b.m30;
        r.m10 = a.m10 * b.m00 + a.m11 * b.m10 + a.m12 * b.m20 + a.m13 * b.m30;
        r.m20 = a.m20 * b.m00 + a.m21 * b.m10 + a.m22 * b.m20 + a.m23 * b.m30;
        r.m30 = a.m30 * b.m00 + a.m31 * b.m10 + a.m32 * b.m20 + a.m33 * b.m30;
        r.m01 = a.m00 * b.m01 + a.m01 * b.m11 + a.m02 * b.m21 + a.m03 * b.m31;
        r.m11 = a.m10 * b.m01 + a.m11 * b.m11 + a.m12 * b.m21 + a.m13 * b.m31;
        r.m21 = a.m20 * b.m01 + a.m21 * b.m11 + a.m22 * b.m21 + a.m23 * b.m31;
        r.m31 = a.m30 * b.m01 + a.m31 * b.m11 + a.m32 * b.m21 + a.m33 * b.m31;
        r.m02 = a.m00 * b.m02 + a.m01 * b.m12 + a.m02 * b.m22 + a.m03 * b.m32;
        r.m12 = a.m10 * b.m02 + a.m11 * b.m12 + a.m12 * b.m22 + a.m13 * b.m32;
        r.m22 = a.m20 * b.m02 + a.m21 * b.m12 + a.m22 * b.m22 + a.m23 * b.m32;
        r.m32 = a.m30 * b.m02 + a.m31 * b.m12 + a.m32 * b.m22 + a.m33 * b.m32;
        r.m03 = a.m00 * b.m03 + a.m01 * b.m13 + a.m02 * b.m23 + a.m03 * b.m33;
        r.m13 = a.m10 * b.m03 + a.m11 * b.m13 + a.m12 * b.m23 + a.m13 * b.m33;
        r.m23 = a.m20 * b.m03 + a.m21 * b.m13 + a.m22 * b.m23 + a.m23 * b.m33;
        r.m33 = a.m30 * b.m03 + a.m31 * b.m13 + a.m32 * b.m23 + a.m33 * b.m33;
        return r;
    }
    static Vector4 MultiplyVector4(const Matrix4x4& m, Vector4 v)
    {
        return Vector4(m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
                       m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
                       m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
                       m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w);
    }
    // Full transform with the projective divide; nothing guards against w = 0.
    Vector3 MultiplyPoint(Vector3 p) const
    {
        // The point is taken with w = 1, which is why the fourth column is added unscaled.
        float tx = m00 * p.x + m01 * p.y + m02 * p.z + m03;
        float ty = m10 * p.x + m11 * p.y + m12 * p.z + m13;
        float tz = m20 * p.x + m21 * p.y + m22 * p.z + m23;
        float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
        // One division is shared by the three components. With a bottom row of 0 0 1 0 and p.z =
        // 2, w is 2 and the result is halved.
        float s = 1.0f / w;
        return Vector3(tx * s, ty * s, tz * s);
    }
    // Skips the bottom row and the divide, so it agrees with MultiplyPoint only when that row is 0
    // 0 0 1, as it is for Scale and products of such matrices.
    Vector3 MultiplyPoint3x4(Vector3 p) const
    {
        return Vector3(m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
                       m20 * p.x + m21 * p.y + m22 * p.z + m23);
    }
    // For directions: the fourth column is left out, so translation has no effect. The result is
    // not normalised and keeps the matrix's scale.
    Vector3 MultiplyVector(Vector3 v) const
    {
        return Vector3(m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                       m20 * v.x + m21 * v.y + m22 * v.z);
    }

    // The parameter is a copy, which gives the reference wrapper a variable whose address can go
    // to the engine without exposing the caller's matrix. Transpose, Invert and TRS take their
    // inputs by value in the same way.
    static Matrix4x4 Inverse(Matrix4x4 m) { return INTERNAL_CALL_Inverse(m); }
    Matrix4x4 get_inverse() const { return Inverse(*this); }
    static Matrix4x4 Transpose(Matrix4x4 m) { return INTERNAL_CALL_Transpose(m); }
    Matrix4x4 get_transpose() const { return Transpose(*this); }
    // False (and the zero matrix in result) when m is singular.
    static bool Invert(Matrix4x4 in, Matrix4x4& result) { return INTERNAL_CALL_Invert(in, result); }
    bool get_isIdentity() const;
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale)
    {
        return INTERNAL_CALL_TRS(position, rotation, scale);
    }
    // The new matrix is complete before the assignment, so if the call raises, the old value
    // stays.
    void SetTRS(Vector3 position, Quaternion rotation, Vector3 scale) { *this = TRS(position, rotation, scale); }
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Vertical field of view in degrees.
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);

    // Column by column, each as a Vector4 squared distance; stops at the first failing
    // column. NotEqual is its exact negation, so a NaN entry makes it true.
    static bool Equal(const Matrix4x4& a, const Matrix4x4& b)
    {
        // Compares with the vectors' tolerance, whereas Equals(Object) compares each float
        // exactly. Two matrices can therefore be == and still fail Equals.
        for (int32_t c = 0; c < 4; ++c)
        {
            if (!Vector4::Equal(a.Column(c), b.Column(c)))
                return false;
        }
        return true;
    }
    static bool NotEqual(const Matrix4x4& a, const Matrix4x4& b) { return !Equal(a, b); }

    // The different shifts make the position of a column count, so swapping two columns normally
    // changes the hash. The right shifts act on signed values and copy the sign bit.
    int32_t GetHashCode() const
    {
        return Column(0).GetHashCode() ^ (Column(1).GetHashCode() << 2) ^ (Column(2).GetHashCode() >> 2) ^
               (Column(3).GetHashCode() >> 1);
    }
    bool Equals(tressel::Object* other) const;
    tressel::String* ToString() const;
    tressel::String* ToString(tressel::String* format) const;

    static Matrix4x4 INTERNAL_CALL_Inverse(Matrix4x4& m);
    static Matrix4x4 INTERNAL_CALL_Transpose(Matrix4x4& m);
    static bool INTERNAL_CALL_Invert(Matrix4x4& in, Matrix4x4& result);
    static Matrix4x4 INTERNAL_CALL_TRS(Vector3& position, Quaternion& rotation, Vector3& scale);

private:
    // Column c without the index check (c is always 0 to 3 here).
    Vector4 Column(int32_t c) const
    {
        // Copies 16 bytes from byte 16 * c, so column 2 starts at byte 32, which is m02.
        Vector4 v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(this) + 16 * c, sizeof(v));
        return v;
    }
};

// Together with the size, these offsets rule out padding: m01 is entry 4 at byte 16 and m33 is
// entry 15 at byte 60.
static_assert(sizeof(Matrix4x4) == 64 && offsetof(Matrix4x4, m01) == 16 && offsetof(Matrix4x4, m33) == 60,
              "Matrix4x4 is sixteen packed floats, column-major");

namespace detail
{
// Each type doubles as the signature checked when its slot is resolved, so it must match the
// registered engine function exactly. A managed & parameter appears here as a pointer.
typedef Matrix4x4 (*MatrixUnary)(Matrix4x4*);
typedef bool (*MatrixInvert)(Matrix4x4*, Matrix4x4*);
typedef bool (*MatrixTest)(const Matrix4x4*);
typedef Matrix4x4 (*MatrixTRS)(Vector3*, Quaternion*, Vector3*);
typedef Matrix4x4 (*MatrixOrtho)(float, float, float, float, float, float);
typedef Matrix4x4 (*MatrixPerspective)(float, float, float, float);

// The text is the lookup key and must spell out the full managed signature. Being inline
// variables, the slots exist once in the program, however many sources include this header.
inline InternalCallSlot<MatrixUnary> g_Matrix4x4_INTERNAL_CALL_Inverse{
    "MovraEngine.Matrix4x4::INTERNAL_CALL_Inverse(MovraEngine.Matrix4x4&)"};
inline InternalCallSlot<MatrixUnary> g_Matrix4x4_INTERNAL_CALL_Transpose{
    "MovraEngine.Matrix4x4::INTERNAL_CALL_Transpose(MovraEngine.Matrix4x4&)"};
inline InternalCallSlot<MatrixInvert> g_Matrix4x4_INTERNAL_CALL_Invert{
    "MovraEngine.Matrix4x4::INTERNAL_CALL_Invert(MovraEngine.Matrix4x4&,MovraEngine.Matrix4x4&)"};
// The managed name has no parameters, yet the function type takes a pointer: an instance method
// receives its own matrix as the hidden first argument.
inline InternalCallSlot<MatrixTest> g_Matrix4x4_get_isIdentity{"MovraEngine.Matrix4x4::get_isIdentity()"};
inline InternalCallSlot<MatrixTRS> g_Matrix4x4_INTERNAL_CALL_TRS{
    "MovraEngine.Matrix4x4::INTERNAL_CALL_TRS(MovraEngine.Vector3&,MovraEngine.Quaternion&,MovraEngine.Vector3&)"};
inline InternalCallSlot<MatrixOrtho> g_Matrix4x4_Ortho{
    "MovraEngine.Matrix4x4::Ortho(System.Single,System.Single,System.Single,System.Single,System.Single,"
    "System.Single)"};
inline InternalCallSlot<MatrixPerspective> g_Matrix4x4_Perspective{
    "MovraEngine.Matrix4x4::Perspective(System.Single,System.Single,System.Single,System.Single)"};
} // namespace detail

// The wrappers follow the slots because their bodies use them, and the slots' types in turn name
// Matrix4x4.
inline Matrix4x4 Matrix4x4::INTERNAL_CALL_Inverse(Matrix4x4& m)
{
    return detail::g_Matrix4x4_INTERNAL_CALL_Inverse.Get()(&m);
}
inline Matrix4x4 Matrix4x4::INTERNAL_CALL_Transpose(Matrix4x4& m)
{
    return detail::g_Matrix4x4_INTERNAL_CALL_Transpose.Get()(&m);
}
// When reached through Invert, in is already a copy, so passing the same matrix as input and
// result still gives the engine two separate objects.
inline bool Matrix4x4::INTERNAL_CALL_Invert(Matrix4x4& in, Matrix4x4& result)
{
    return detail::g_Matrix4x4_INTERNAL_CALL_Invert.Get()(&in, &result);
}
inline bool Matrix4x4::get_isIdentity() const { return detail::g_Matrix4x4_get_isIdentity.Get()(this); }
inline Matrix4x4 Matrix4x4::INTERNAL_CALL_TRS(Vector3& position, Quaternion& rotation, Vector3& scale)
{
    return detail::g_Matrix4x4_INTERNAL_CALL_TRS.Get()(&position, &rotation, &scale);
}
// Plain floats need no address, so Ortho and Perspective call their slots directly, without an
// INTERNAL_CALL_ step.
inline Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return detail::g_Matrix4x4_Ortho.Get()(left, right, bottom, top, zNear, zFar);
}
inline Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar)
{
    return detail::g_Matrix4x4_Perspective.Get()(fov, aspect, zNear, zFar);
}

// Operators for C++ callers; each forwards to the named static method registered for scripts, so
// the two cannot drift apart.
inline Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) { return Matrix4x4::Multiply(a, b); }
inline Vector4 operator*(const Matrix4x4& m, Vector4 v) { return Matrix4x4::MultiplyVector4(m, v); }
inline bool operator==(const Matrix4x4& a, const Matrix4x4& b) { return Matrix4x4::Equal(a, b); }
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return Matrix4x4::NotEqual(a, b); }
} // namespace MovraEngine

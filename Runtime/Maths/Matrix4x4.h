#pragma once
// 4x4 single-precision matrix, sixteen floats column by column (entry (r, c)
// at r + 4c). Points are column vectors multiplied on the right; the
// translation sits in entries 12, 13 and 14; in A * B, B applies first.
// Projections follow the OpenGL conventions (eye looks down -Z, clip depth -w..w).
#include "Runtime/Maths/Vector3.h"

struct Matrix3x3f;
struct Quaternionf;

struct Matrix4x4f
{
    float m_Data[16];

    Matrix4x4f() { SetIdentity(); }

    float& Get(int row, int column) { return m_Data[row + 4 * column]; }
    float Get(int row, int column) const { return m_Data[row + 4 * column]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    const float* GetPtr() const { return m_Data; }
    float* GetPtr() { return m_Data; }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& CopyFrom(const float* sixteenFloats);
    // Upper-left 3x3 from m, column 3 = (0, 0, 0, 1), bottom row 0, 0, 0.
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndBasis(const Vector3f& p, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetTR(const Vector3f& t, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    Matrix4x4f& SetTRInverse(const Vector3f& t, const Quaternionf& q);
    // Vertical field of view in degrees.
    Matrix4x4f& SetPerspective(float fovY, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    // Note the order: top before bottom.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    Matrix4x4f& SetOrthoLike(float left, float right, float bottom, float top, float zNear, float zFar);

    // this = this * other
    Matrix4x4f& Multiply(const Matrix4x4f& other);
    // this = this * scale(s)
    Matrix4x4f& Scale(const Vector3f& s);
    // this = this * translation(t)
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& Transpose();

    // General inverse; false with all zeros in out when singular. out may be this.
    bool Invert(Matrix4x4f& out) const;
    // Inverse of an affine matrix; false with all zeros when its 3x3 is (nearly) singular.
    bool InvertAffine(Matrix4x4f& out) const;
    double GetDeterminant() const;
    // 0: no scale, 1: uniform scale (written to outScale), 2: non-uniform. outScale is 1 unless 1 is answered.
    int ClassifyScale(float& outScale, float epsilon) const;
};

static_assert(sizeof(Matrix4x4f) == 64, "Matrix4x4f is sixteen packed floats");

// out = a * b for affine a and b: the upper 3x4 is computed, the bottom row set to 0, 0, 0, 1.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// True when all sixteen absolute differences are below epsilon.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

// Packed Vector3f arrays; in and out may be the same array.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// The same over arrays with byte strides.
void TransformPoints3x3Strided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count);
void TransformPoints3x4Strided(const Matrix4x4f& m, const void* in, int inStride, void* out, int outStride, int count);

namespace Matrix4x4Impl
{
// Every entry strictly within epsilon of the identity's.
bool get_isIdentity(const Matrix4x4f& m, float epsilon);
}

#pragma once
// 3x3 single-precision matrix, stored column by column (entry (r, c) at
// r + 3c): rotations, normal matrices and the conversions between rotation
// matrices, Euler angles and quaternions.
#include "Runtime/Maths/Vector3.h"

struct Matrix4x4f;
struct Quaternionf;

struct Matrix3x3f
{
    float m_Data[9];

    Matrix3x3f() { SetIdentity(); }

    float& Get(int row, int column) { return m_Data[row + 3 * column]; }
    float Get(int row, int column) const { return m_Data[row + 3 * column]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix3x3f& SetScale(const Vector3f& s);
    // Right-handed rotation by angle (radians) about axis; the axis is used as passed.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // this = this * other
    Matrix3x3f& MultiplyInPlace(const Matrix3x3f& other);
    Vector3f MultiplyVector3(const Vector3f& v) const;

    // Inverse through the general 4x4 inverse; false and all zeros when singular.
    bool Invert();
    // Inverse transposed (the normal matrix); false and all zeros when singular.
    bool InvertTranspose();
    void Transpose();

    // Euler angles (radians, each in [0, 2pi) up to 1e-4) that turn Z, then X, then Y;
    // false at the gimbal poles, where z is set to 0.
    bool ToEuler(Vector3f& outAngles) const;
    // Unit quaternion of a rotation matrix.
    Quaternionf ToQuaternion() const;
    // Rotation that turns unit vector from onto unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);
};

// Rotation whose Z axis is forward and whose Y axis leans towards up.
// False with the identity when forward is zero or parallel to up; false with
// out untouched when the basis fails its final orthonormality check.
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* out);

#pragma once
// Quaternion (x, y, z, w; w last) of the engine's rotations: conversions to
// and from matrices and Euler angles, interpolation and the look and
// from-to constructions. q1 * q2 applies q2 first.
#include "Runtime/Maths/Vector3.h"

struct Matrix3x3f;
struct Matrix4x4f;

struct Quaternionf
{
    float x;
    float y;
    float z;
    float w;

    constexpr Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static constexpr Quaternionf Identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    float& operator[](int i) { return this->*kMembers[i]; }
    const float& operator[](int i) const { return this->*kMembers[i]; }

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    // Rotation matrix of a unit quaternion (the 4x4 form without translation).
    void ToMatrix3x3(Matrix3x3f& out) const;
    void ToMatrix4x4(Matrix4x4f& out) const;
    // Euler angles in radians, see Matrix3x3f::ToEuler.
    Vector3f ToEuler() const;

    // qY(y) * qX(x) * qZ(z), angles in radians.
    static Quaternionf FromEulerRad(const Vector3f& angles);
    // Shortest-arc spherical interpolation; t is not clamped.
    static Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);
    // Rotation looking along forward with up; false (out untouched) when degenerate.
    static bool LookRotation(const Vector3f& forward, const Vector3f& up, Quaternionf& out);

    static constexpr float Quaternionf::*kMembers[4] = {&Quaternionf::x, &Quaternionf::y, &Quaternionf::z,
                                                        &Quaternionf::w};
};

static_assert(sizeof(Quaternionf) == 16, "Quaternionf is four packed floats");

// Hamilton product: the result applies b first, then a.
Quaternionf operator*(const Quaternionf& a, const Quaternionf& b);
inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator-(const Quaternionf& a) { return Quaternionf(-a.x, -a.y, -a.z, -a.w); }
inline Quaternionf operator*(const Quaternionf& a, float s) { return Quaternionf(a.x * s, a.y * s, a.z * s, a.w * s); }
inline Quaternionf operator*(float s, const Quaternionf& a) { return a * s; }
inline Quaternionf operator/(const Quaternionf& a, float s) { return Quaternionf(a.x / s, a.y / s, a.z / s, a.w / s); }

float Dot(const Quaternionf& a, const Quaternionf& b);
float Magnitude(const Quaternionf& q);
// q divided by its length; the caller makes sure the length is not 0.
Quaternionf Normalize(const Quaternionf& q);
Quaternionf Conjugate(const Quaternionf& q);

// Angle in radians between two rotations.
float AngleBetween(const Quaternionf& a, const Quaternionf& b);
// Rotation turning unit vector from onto unit vector to.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);

namespace QuaternionImpl
{
// Rotation turning from onto to, any lengths; the identity when either is shorter than 1e-5.
Quaternionf FromToRotation(const Vector3f& from, const Vector3f& to);
}

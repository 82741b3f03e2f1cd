#pragma once
// Three-float vector of the engine's maths, with the vector helpers that
// transforms, joints and the managed interface use (normalisation that never
// divides by zero, orthonormal bases, spherical interpolation of directions).

struct Vector3f
{
    float x;
    float y;
    float z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    float& operator[](int i) { return this->*kMembers[i]; }
    const float& operator[](int i) const { return this->*kMembers[i]; }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    static constexpr float Vector3f::*kMembers[3] = {&Vector3f::x, &Vector3f::y, &Vector3f::z};
};

static_assert(sizeof(Vector3f) == 12, "Vector3f is three packed floats");

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator-(const Vector3f& a) { return Vector3f(-a.x, -a.y, -a.z); }
inline Vector3f operator*(const Vector3f& a, float s) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator*(float s, const Vector3f& a) { return Vector3f(a.x * s, a.y * s, a.z * s); }
inline Vector3f operator/(const Vector3f& a, float s) { return Vector3f(a.x / s, a.y / s, a.z / s); }

float Dot(const Vector3f& a, const Vector3f& b);
Vector3f Cross(const Vector3f& a, const Vector3f& b);
float SqrMagnitude(const Vector3f& v);
float Magnitude(const Vector3f& v);
// v divided by its length; the caller makes sure the length is not 0.
Vector3f Normalize(const Vector3f& v);

// A unit vector perpendicular to n.
Vector3f OrthogonalVector(const Vector3f& n);
// Makes normal unit length and tangent a unit vector perpendicular to it, in place.
void OrthoNormalize(Vector3f* normal, Vector3f* tangent);
// Unit vector of v that ignores components below 1e-5 and never divides by 0;
// a zero vector gives (0, 1, 0) with an inverse length of 0.
Vector3f NormalizeRobust(const Vector3f& v, float& outInverseLength);

namespace Vector3Impl
{
// Interpolates direction and length of two vectors.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);
}

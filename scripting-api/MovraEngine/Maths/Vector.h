/*
 * Does the component arithmetic of the two-, three- and four-float vectors and fixes their memory
 * layout. The operators at the end forward to the static functions, so both forms give the same
 * result, and == and != share one tolerance, kEqualityEpsilon. A vector too short to divide by its
 * length normalises to zero, and Angle and ClampLength build on that. Equals, ToString and the
 * index errors are declared here and live in Vector.cpp, while Slerp passes the addresses of its
 * arguments to the engine through a call slot.
 */
#pragma once
// The managed vector value types Vector2, Vector3 and Vector4: positions, directions,
// scales and texture coordinates of the managed interface. Everything is inline
// single-precision arithmetic in the written order; only Vector3.Slerp reaches the
// engine, through its internal call.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/MathsCommon.h"

namespace tressel
{
struct Object;
struct String;
}

namespace MovraEngine
{
// Vector2 declares conversions to and from Vector3 before that type is complete; their bodies
// follow further down, after its definition.
struct Vector3;

namespace detail
{
// [[noreturn]] lets GetByIndex end its default case without a return value; without it that path
// would run off the end of a non-void function.
[[noreturn]] void RaiseVector2Index();
[[noreturn]] void RaiseVector3Index();
[[noreturn]] void RaiseVector4Index();
}

struct Vector2
{
    float x;
    float y;

    constexpr Vector2() : x(0.0f), y(0.0f) {}
    constexpr Vector2(float inX, float inY) : x(inX), y(inY) {}
    // The constructor scripts call on the value in place.
    void Construct(float inX, float inY) { *this = Vector2(inX, inY); }

    void Set(float inX, float inY)
    {
        x = inX;
        y = inY;
    }
    float GetByIndex(int32_t index) const
    {
        // The unsigned cast turns a negative index into a large one, -1 into 4294967295, so
        // negative and too large values both reach default.
        switch (static_cast<uint32_t>(index))
        {
        case 0:
            return x;
        case 1:
            return y;
        default:
            detail::RaiseVector2Index();
        }
    }
    void SetByIndex(int32_t index, float value)
    {
        switch (static_cast<uint32_t>(index))
        {
        case 0:
            x = value;
            break;
        case 1:
            y = value;
            break;
        default:
            // No component has been written at this point, so a bad index leaves the vector
            // unchanged.
            detail::RaiseVector2Index();
        }
    }

    static Vector2 Lerp(Vector2 a, Vector2 b, float t)
    {
        // Each component then moves the fraction c of the way: from 2 to 10 with c = 0.25 gives 2
        // + 8 * 0.25 = 4.
        float c = Clamp01Value(t);
        return Vector2(a.x + (b.x - a.x) * c, a.y + (b.y - a.y) * c);
    }
    static Vector2 Scale(Vector2 a, Vector2 b) { return Vector2(a.x * b.x, a.y * b.y); }
    void NormalizeInPlace()
    {
        float m = get_magnitude();
        // A NaN length fails this comparison too and ends as the zero vector. For (3, 4) the
        // length is 5 and the result (0.6, 0.8).
        if (m > kNormalizeEpsilon)
        {
            // The length has to be taken before x changes; computing it again between these two
            // lines would use the scaled x and spoil y.
            x = x / m;
            y = y / m;
        }
        else
        {
            x = 0.0f;
            y = 0.0f;
        }
    }
    Vector2 get_normalized() const
    {
        Vector2 copy = *this;
        copy.NormalizeInPlace();
        return copy;
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    float get_magnitude() const { return std::sqrt(x * x + y * y); }
    float get_sqrMagnitude() const { return x * x + y * y; }
    float SqrMagnitude() const { return x * x + y * y; }
    static float SqrMagnitude(Vector2 v) { return v.x * v.x + v.y * v.y; }
    static float Distance(Vector2 a, Vector2 b)
    {
        float dx = a.x - b.x;
        float dy = a.y - b.y;
        return std::sqrt(dx * dx + dy * dy);
    }

    static constexpr Vector2 get_zero() { return Vector2(0.0f, 0.0f); }
    static constexpr Vector2 get_one() { return Vector2(1.0f, 1.0f); }
    static constexpr Vector2 get_up() { return Vector2(0.0f, 1.0f); }

    static Vector2 Add(Vector2 a, Vector2 b) { return Vector2(a.x + b.x, a.y + b.y); }
    static Vector2 Subtract(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y); }
    static Vector2 Negate(Vector2 a) { return Vector2(-a.x, -a.y); }
    static Vector2 Multiply(Vector2 a, float s) { return Vector2(a.x * s, a.y * s); }
    static Vector2 Multiply(float s, Vector2 a) { return Vector2(a.x * s, a.y * s); }
    // No check for a zero divisor: IEEE division then gives infinities, or NaN where the component
    // is 0 as well.
    static Vector2 Divide(Vector2 a, float s) { return Vector2(a.x / s, a.y / s); }
    // Accepts vectors that lie close together, not just identical ones. The squared length of the
    // difference is compared, so the tolerance on the distance itself is the square root of
    // kEqualityEpsilon. Nearness is not transitive: a can equal b and b equal c while a and c
    // differ.
    static bool Equal(Vector2 a, Vector2 b) { return SqrMagnitude(Subtract(a, b)) < kEqualityEpsilon; }
    // A NaN component makes the squared length NaN, and then both this and Equal return false.
    static bool NotEqual(Vector2 a, Vector2 b) { return SqrMagnitude(Subtract(a, b)) >= kEqualityEpsilon; }
    static Vector2 FromVector3(const Vector3& v);
    static Vector3 ToVector3(Vector2 v);

    // The shift makes the order of the components count: component hashes 1 and 2 give 1 ^ 8 = 9,
    // and swapped they give 2 ^ 4 = 6.
    int32_t GetHashCode() const { return FloatHash(x) ^ (FloatHash(y) << 2); }
    bool Equals(tressel::Object* other) const;
    tressel::String* ToString() const;
};

struct Vector3
{
    float x;
    float y;
    float z;

    constexpr Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    constexpr Vector3(float inX, float inY) : x(inX), y(inY), z(0.0f) {}
    // The constructors scripts call on the value in place.
    void Construct(float inX, float inY, float inZ) { *this = Vector3(inX, inY, inZ); }
    // Replaces the whole value, so z becomes 0 even if it held something else before.
    void Construct(float inX, float inY) { *this = Vector3(inX, inY); }

    void Set(float inX, float inY, float inZ)
    {
        x = inX;
        y = inY;
        z = inZ;
    }
    float GetByIndex(int32_t index) const
    {
        switch (static_cast<uint32_t>(index))
        {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        default:
            detail::RaiseVector3Index();
        }
    }
    void SetByIndex(int32_t index, float value)
    {
        switch (static_cast<uint32_t>(index))
        {
        case 0:
            x = value;
            break;
        case 1:
            y = value;
            break;
        case 2:
            z = value;
            break;
        default:
            detail::RaiseVector3Index();
        }
    }

    static Vector3 Lerp(Vector3 a, Vector3 b, float t)
    {
        float c = Clamp01Value(t);
        return Vector3(a.x + (b.x - a.x) * c, a.y + (b.y - a.y) * c, a.z + (b.z - a.z) * c);
    }
    // Spherical interpolation of direction and length, computed by the engine.
    static Vector3 Slerp(Vector3 a, Vector3 b, float t) { return INTERNAL_CALL_Slerp(a, b, t); }
    // The references point at Slerp's own by-value parameters, so a write through them would not
    // reach the caller's vectors. Unlike in Lerp, t is passed on without being clamped here.
    static Vector3 INTERNAL_CALL_Slerp(Vector3& a, Vector3& b, float t);

    static Vector3 Scale(Vector3 a, Vector3 b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }
    void ScaleInPlace(Vector3 b)
    {
        x = x * b.x;
        y = y * b.y;
        z = z * b.z;
    }
    // The result is perpendicular to both inputs, and their order sets its sign: (1, 0, 0) with
    // (0, 1, 0) gives (0, 0, 1), the reverse order (0, 0, -1). Parallel inputs cancel out to zero,
    // up to rounding.
    static Vector3 Cross(Vector3 a, Vector3 b)
    {
        return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    // A length at or below kNormalizeEpsilon, or a NaN length, yields the zero vector, so a caller
    // that needs a real direction must be ready for it.
    static Vector3 Normalize(Vector3 v)
    {
        float m = Magnitude(v);
        if (m > kNormalizeEpsilon)
            return Vector3(v.x / m, v.y / m, v.z / m);
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    void NormalizeInPlace() { *this = Normalize(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Degrees; a vector too short to normalise counts as zero (90 degrees to anything).
    static float Angle(Vector3 a, Vector3 b)
    {
        float d = Dot(Normalize(a), Normalize(b));
        // Rounding can push the dot product of two unit vectors slightly past 1, for example to
        // 1.0000001, where acos returns NaN; the two clamps keep it in range.
        if (d > 1.0f)
            d = 1.0f;
        if (d < -1.0f)
            d = -1.0f;
        // The angle has no sign and lies between 0 and 180: (1, 0, 0) and (1, 1, 0) have a dot
        // product of about 0.7071, which gives 45.
        return std::acos(d) * kRad2Deg;
    }
    static float Distance(Vector3 a, Vector3 b)
    {
        float dx = a.x - b.x;
        float dy = a.y - b.y;
        float dz = a.z - b.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // For (3, 4, 0) and maxLength 2, 25 > 4 holds and the result is (0.6, 0.8, 0) * 2 = (1.2, 1.6,
    // 0). maxLength must not be negative: squaring drops its sign for the test, but the product
    // keeps it and would reverse the vector.
    static Vector3 ClampLength(Vector3 v, float maxLength)
    {
        if (SqrMagnitude(v) > maxLength * maxLength)
            return Multiply(Normalize(v), maxLength);
        return v;
    }
    float get_magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    static float Magnitude(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    float get_sqrMagnitude() const { return x * x + y * y + z * z; }
    static float SqrMagnitude(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    // Chosen per component, so the result may match neither input: (1, 5, 3) and (2, 4, 3) give
    // (1, 4, 3). A NaN on either side makes the comparison false and picks b.
    static Vector3 Min(Vector3 a, Vector3 b)
    {
        return Vector3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
    }
    static Vector3 Max(Vector3 a, Vector3 b)
    {
        return Vector3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
    }

    static constexpr Vector3 get_zero() { return Vector3(0.0f, 0.0f, 0.0f); }
    static constexpr Vector3 get_one() { return Vector3(1.0f, 1.0f, 1.0f); }
    static constexpr Vector3 get_forward() { return Vector3(0.0f, 0.0f, 1.0f); }
    static constexpr Vector3 get_back() { return Vector3(0.0f, 0.0f, -1.0f); }
    static constexpr Vector3 get_up() { return Vector3(0.0f, 1.0f, 0.0f); }
    static constexpr Vector3 get_down() { return Vector3(0.0f, -1.0f, 0.0f); }
    static constexpr Vector3 get_right() { return Vector3(1.0f, 0.0f, 0.0f); }
    static constexpr Vector3 get_left() { return Vector3(-1.0f, 0.0f, 0.0f); }

    static Vector3 Add(Vector3 a, Vector3 b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
    static Vector3 Subtract(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
    static Vector3 Negate(Vector3 a) { return Vector3(-a.x, -a.y, -a.z); }
    static Vector3 Multiply(Vector3 a, float s) { return Vector3(a.x * s, a.y * s, a.z * s); }
    static Vector3 Multiply(float s, Vector3 a) { return Vector3(a.x * s, a.y * s, a.z * s); }
    static Vector3 Divide(Vector3 a, float s) { return Vector3(a.x / s, a.y / s, a.z / s); }
    static bool Equal(Vector3 a, Vector3 b) { return SqrMagnitude(Subtract(a, b)) < kEqualityEpsilon; }
    static bool NotEqual(Vector3 a, Vector3 b) { return SqrMagnitude(Subtract(a, b)) >= kEqualityEpsilon; }

    // z is shifted the other way from y; with equal shifts, equal y and z would cancel out under
    // XOR whatever their value.
    int32_t GetHashCode() const { return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2); }
    bool Equals(tressel::Object* other) const;
    tressel::String* ToString() const;
    tressel::String* ToString(tressel::String* format) const;
};

struct Vector4
{
    float x;
    float y;
    float z;
    float w;

    constexpr Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // The constructor scripts call on the value in place.
    void Construct(float inX, float inY, float inZ, float inW) { *this = Vector4(inX, inY, inZ, inW); }

    float GetByIndex(int32_t index) const
    {
        switch (static_cast<uint32_t>(index))
        {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        case 3:
            return w;
        default:
            detail::RaiseVector4Index();
        }
    }
    void SetByIndex(int32_t index, float value)
    {
        switch (static_cast<uint32_t>(index))
        {
        case 0:
            x = value;
            break;
        case 1:
            y = value;
            break;
        case 2:
            z = value;
            break;
        case 3:
            w = value;
            break;
        default:
            detail::RaiseVector4Index();
        }
    }

    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    float get_sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    static float SqrMagnitude(Vector4 v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; }
    static constexpr Vector4 get_zero() { return Vector4(0.0f, 0.0f, 0.0f, 0.0f); }

    static Vector4 Subtract(Vector4 a, Vector4 b) { return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
    static Vector4 Multiply(Vector4 a, float s) { return Vector4(a.x * s, a.y * s, a.z * s, a.w * s); }
    static Vector4 Divide(Vector4 a, float s) { return Vector4(a.x / s, a.y / s, a.z / s, a.w / s); }
    static bool Equal(Vector4 a, Vector4 b) { return SqrMagnitude(Subtract(a, b)) < kEqualityEpsilon; }
    static bool NotEqual(Vector4 a, Vector4 b) { return SqrMagnitude(Subtract(a, b)) >= kEqualityEpsilon; }
    // w becomes 0, so under a 4x4 matrix the vector acts as a direction and takes no translation;
    // a point needs w set to 1 by the caller.
    static Vector4 FromVector3(Vector3 v) { return Vector4(v.x, v.y, v.z, 0.0f); }
    static Vector4 FromVector2(Vector2 v) { return Vector4(v.x, v.y, 0.0f, 0.0f); }
    static Vector2 ToVector2(Vector4 v) { return Vector2(v.x, v.y); }

    int32_t GetHashCode() const
    {
        return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
    }
    bool Equals(tressel::Object* other) const;
    tressel::String* ToString() const;
};

static_assert(sizeof(Vector2) == 8 && alignof(Vector2) == 4, "Vector2 is two packed floats");
// The engine receives raw Vector3 addresses in Slerp, so the layout is part of that contract:
// three 4-byte floats put z at byte 8 and the end at 12. A virtual function or an extra field in
// one of these structs stops the build here.
static_assert(sizeof(Vector3) == 12 && offsetof(Vector3, z) == 8, "Vector3 is three packed floats");
static_assert(sizeof(Vector4) == 16 && offsetof(Vector4, w) == 12, "Vector4 is four packed floats");

inline Vector2 Vector2::FromVector3(const Vector3& v) { return Vector2(v.x, v.y); }
inline Vector3 Vector2::ToVector3(Vector2 v) { return Vector3(v.x, v.y, 0.0f); }

namespace detail
{
// Each managed reference parameter becomes a pointer; the order has to stay the one in the
// signature text below.
typedef Vector3 (*Vector3SlerpFunction)(Vector3*, Vector3*, float);
// An inline variable, so the files that include this header share one slot. The compiler cannot
// compare the text with the typedef, so a change to one has to be made in the other.
inline InternalCallSlot<Vector3SlerpFunction> g_Vector3_INTERNAL_CALL_Slerp{
    "MovraEngine.Vector3::INTERNAL_CALL_Slerp(MovraEngine.Vector3&,MovraEngine.Vector3&,System.Single)"};
}

inline Vector3 Vector3::INTERNAL_CALL_Slerp(Vector3& a, Vector3& b, float t)
{
    return detail::g_Vector3_INTERNAL_CALL_Slerp.Get()(&a, &b, t);
}

// Operators of the managed interface; == and != compare approximately.
inline Vector2 operator+(Vector2 a, Vector2 b) { return Vector2::Add(a, b); }
inline Vector2 operator-(Vector2 a, Vector2 b) { return Vector2::Subtract(a, b); }
inline Vector2 operator-(Vector2 a) { return Vector2::Negate(a); }
inline Vector2 operator*(Vector2 a, float s) { return Vector2::Multiply(a, s); }
inline Vector2 operator*(float s, Vector2 a) { return Vector2::Multiply(s, a); }
inline Vector2 operator/(Vector2 a, float s) { return Vector2::Divide(a, s); }
inline bool operator==(Vector2 a, Vector2 b) { return Vector2::Equal(a, b); }
inline bool operator!=(Vector2 a, Vector2 b) { return Vector2::NotEqual(a, b); }

inline Vector3 operator+(Vector3 a, Vector3 b) { return Vector3::Add(a, b); }
inline Vector3 operator-(Vector3 a, Vector3 b) { return Vector3::Subtract(a, b); }
inline Vector3 operator-(Vector3 a) { return Vector3::Negate(a); }
inline Vector3 operator*(Vector3 a, float s) { return Vector3::Multiply(a, s); }
inline Vector3 operator*(float s, Vector3 a) { return Vector3::Multiply(s, a); }
inline Vector3 operator/(Vector3 a, float s) { return Vector3::Divide(a, s); }
inline bool operator==(Vector3 a, Vector3 b) { return Vector3::Equal(a, b); }
inline bool operator!=(Vector3 a, Vector3 b) { return Vector3::NotEqual(a, b); }

inline Vector4 operator-(Vector4 a, Vector4 b) { return Vector4::Subtract(a, b); }
// Takes the scalar on the right: v * 2.0f finds this operator, while 2.0f * v has no Vector4
// overload here.
inline Vector4 operator*(Vector4 a, float s) { return Vector4::Multiply(a, s); }
inline Vector4 operator/(Vector4 a, float s) { return Vector4::Divide(a, s); }
inline bool operator==(Vector4 a, Vector4 b) { return Vector4::Equal(a, b); }
inline bool operator!=(Vector4 a, Vector4 b) { return Vector4::NotEqual(a, b); }
} // namespace MovraEngine

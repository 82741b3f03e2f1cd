/*
 * Holds the managed rotation and its route into the engine. Simple algebra is computed inline; the
 * remaining operations copy their arguments, pass them by reference to an INTERNAL_CALL_ wrapper,
 * and reach the engine through a slot that resolves its function on first use. The setters build a
 * whole new value with the static methods and assign it to the object. No inline method
 * normalises, so callers keep their quaternions at unit length.
 */
#pragma once
// The managed rotation type: products, vector rotation, dot product, angle,
// comparison, hashing and text inline in single precision; everything that needs
// more trigonometry or a normalisation policy goes to the engine's internal calls.
// Angles are degrees; radians appear only across the two Euler calls.
#include <cmath>
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/MathsCommon.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace MovraEngine
{
struct Quaternion
{
    // The engine reads these by address, so order and packing must not change.
    float x;
    float y;
    float z;
    float w;

    // The default is all zeros, not the identity. RotateVector with it returns v unchanged, since
    // every product is zero, but Multiply with it gives zeros again.
    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // The constructor scripts call on the value in place.
    void Construct(float inX, float inY, float inZ, float inW) { *this = Quaternion(inX, inY, inZ, inW); }

    void Set(float inX, float inY, float inZ, float inW)
    {
        x = inX;
        y = inY;
        z = inZ;
        w = inW;
    }
    static constexpr Quaternion get_identity() { return Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }

    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Degrees between two rotations; q and -q are the same rotation.
    static float Angle(Quaternion a, Quaternion b)
    {
        // For unit quaternions the dot product is the cosine of half the angle between them;
        // dropping the sign picks the shorter way round.
        float d = std::fabs(Dot(a, b));
        // Rounding can lift the dot product of equal rotations slightly above 1, where acos would
        // give NaN. A NaN dot product also fails this test and is taken as 1, so the angle comes
        // out as 0.
        float m = d < 1.0f ? d : 1.0f;
        float r = std::acos(m);
        // Doubles the half angle and converts it: a dot product of 0.7071068 gives 0.7853982
        // radians, hence about 90 degrees.
        return (r + r) * kRad2Deg;
    }

    // The parameters are copies, so the wrapper can take their addresses without exposing the
    // caller's variables. The same holds for the other calls that forward by reference.
    static Quaternion AngleAxis(float angle, Vector3 axis) { return INTERNAL_CALL_AngleAxis(angle, axis); }
    static Quaternion FromToRotation(Vector3 from, Vector3 to) { return INTERNAL_CALL_FromToRotation(from, to); }
    void SetFromToRotation(Vector3 from, Vector3 to) { *this = FromToRotation(from, to); }
    static Quaternion LookRotation(Vector3 forward, Vector3 up) { return INTERNAL_CALL_LookRotation(forward, up); }
    static Quaternion LookRotation(Vector3 forward)
    {
        // A named variable is needed because the wrapper takes a non-const reference, which cannot
        // bind to a temporary.
        Vector3 up = Vector3::get_up();
        return INTERNAL_CALL_LookRotation(forward, up);
    }
    void SetLookRotation(Vector3 view) { *this = LookRotation(view); }
    void SetLookRotation(Vector3 view, Vector3 up) { *this = LookRotation(view, up); }
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return INTERNAL_CALL_Slerp(a, b, t); }
    static Quaternion Lerp(Quaternion a, Quaternion b, float t) { return INTERNAL_CALL_Lerp(a, b, t); }
    static Quaternion UnclampedSlerp(Quaternion a, Quaternion b, float t)
    {
        return INTERNAL_CALL_UnclampedSlerp(a, b, t);
    }
    // Turns from towards to by at most maxDegrees; a negative step moves away.
    static Quaternion StepTowards(Quaternion from, Quaternion to, float maxDegrees)
    {
        // The step becomes a fraction of the whole angle: 30 degrees out of 90 gives t = 0.333,
        // while 120 out of 90 gives 1.33 and is cut to 1, so the turn never overshoots.
        float angle = Angle(from, to);
        // Avoids dividing by zero when the rotations already agree.
        if (angle == 0.0f)
            return to;
        float t = maxDegrees / angle;
        if (t > 1.0f)
            t = 1.0f;
        // Only the upper end was limited. A step of -30 out of 90 leaves t = -0.333, which is why
        // the unclamped blend is used.
        return UnclampedSlerp(from, to, t);
    }
    static Quaternion Inverse(Quaternion q) { return INTERNAL_CALL_Inverse(q); }

    // The engine works in radians, so the conversion happens here on the way out and in
    // set_eulerAngles and Euler on the way in: 90 degrees goes in as about 1.5707963.
    Vector3 get_eulerAngles() const { return Vector3::Multiply(Internal_ToEulerRad(*this), kRad2Deg); }
    void set_eulerAngles(Vector3 value) { *this = Internal_FromEulerRad(Vector3::Multiply(value, kDeg2Rad)); }
    static Quaternion Euler(Vector3 euler) { return Internal_FromEulerRad(Vector3::Multiply(euler, kDeg2Rad)); }
    static Quaternion Euler(float inX, float inY, float inZ)
    {
        return Internal_FromEulerRad(Vector3::Multiply(Vector3(inX, inY, inZ), kDeg2Rad));
    }
    static Vector3 Internal_ToEulerRad(Quaternion rotation) { return INTERNAL_CALL_Internal_ToEulerRad(rotation); }
    static Quaternion Internal_FromEulerRad(Vector3 euler) { return INTERNAL_CALL_Internal_FromEulerRad(euler); }

    // a * b applies b first.
    static Quaternion Multiply(Quaternion a, Quaternion b)
    {
        // The order of the operands matters, as swapping them flips the sign of the cross-product
        // terms. The result is not renormalised, so rounding builds up over long chains of
        // products.
        return Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    }
    // v turned by q, used without normalisation (a longer q also scales).
    static Vector3 RotateVector(Quaternion q, Vector3 v)
    {
        // Doubling the components first lets the nine products below serve as the entries of the
        // equivalent rotation matrix, whose rows are then applied to v.
        float X = q.x + q.x;
        float Y = q.y + q.y;
        float Z = q.z + q.z;
        float xx = q.x * X;
        float yy = q.y * Y;
        float zz = q.z * Z;
        float xy = q.x * Y;
        float xz = q.x * Z;
        float yz = q.y * Z;
        float wx = q.w * X;
        float wy = q.w * Y;
        float wz = q.w * Z;
        // For a quarter turn about z, q = (0, 0, 0.7071068, 0.7071068), zz and wz are both about
        // 1, so (1, 0, 0) becomes about (0, 1, 0).
        return Vector3((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                       (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                       (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
    }
    // Different rotations unless the dot product is above 0.999999 (a NaN one gives false).
    static bool NotEqual(Quaternion a, Quaternion b) { return Dot(a, b) <= 0.999999f; }

    int32_t GetHashCode() const
    {
        // The shifts make the position of a component count. For the identity only w contributes:
        // 0x3F800000 >> 1 gives 0x1FC00000.
        return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
    }
    bool Equals(tressel::Object* other) const;
    tressel::String* ToString() const;

    // Declared here and defined after the slots they use. Reference parameters mirror the managed
    // by-reference signature, while floats go by value.
    static Quaternion INTERNAL_CALL_AngleAxis(float angle, Vector3& axis);
    static Quaternion INTERNAL_CALL_FromToRotation(Vector3& from, Vector3& to);
    static Quaternion INTERNAL_CALL_LookRotation(Vector3& forward, Vector3& up);
    static Quaternion INTERNAL_CALL_Slerp(Quaternion& a, Quaternion& b, float t);
    static Quaternion INTERNAL_CALL_Lerp(Quaternion& a, Quaternion& b, float t);
    static Quaternion INTERNAL_CALL_UnclampedSlerp(Quaternion& a, Quaternion& b, float t);
    static Quaternion INTERNAL_CALL_Inverse(Quaternion& rotation);
    static Vector3 INTERNAL_CALL_Internal_ToEulerRad(Quaternion& rotation);
    static Quaternion INTERNAL_CALL_Internal_FromEulerRad(Vector3& euler);
};

// Guards the layout on which the pointers given to the engine depend.
static_assert(sizeof(Quaternion) == 16 && offsetof(Quaternion, w) == 12, "Quaternion is four packed floats");

namespace detail
{
// One type per call shape, shared by slots that take and return the same things. It is also the
// signature checked at lookup, so it must match the engine function.
typedef Quaternion (*QuaternionFromAngleAxis)(float, Vector3*);
typedef Quaternion (*QuaternionFromVectors)(Vector3*, Vector3*);
typedef Quaternion (*QuaternionBlend)(Quaternion*, Quaternion*, float);
typedef Quaternion (*QuaternionUnary)(Quaternion*);
typedef Vector3 (*QuaternionToVector)(Quaternion*);
typedef Quaternion (*QuaternionFromVector)(Vector3*);

// The key spells the managed types, with System.Single for float and & for each pointer parameter;
// changing a wrapper's parameters means changing both its key and its type.
inline InternalCallSlot<QuaternionFromAngleAxis> g_Quaternion_INTERNAL_CALL_AngleAxis{
    "MovraEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,MovraEngine.Vector3&)"};
inline InternalCallSlot<QuaternionFromVectors> g_Quaternion_INTERNAL_CALL_FromToRotation{
    "MovraEngine.Quaternion::INTERNAL_CALL_FromToRotation(MovraEngine.Vector3&,MovraEngine.Vector3&)"};
inline InternalCallSlot<QuaternionFromVectors> g_Quaternion_INTERNAL_CALL_LookRotation{
    "MovraEngine.Quaternion::INTERNAL_CALL_LookRotation(MovraEngine.Vector3&,MovraEngine.Vector3&)"};
inline InternalCallSlot<QuaternionBlend> g_Quaternion_INTERNAL_CALL_Slerp{
    "MovraEngine.Quaternion::INTERNAL_CALL_Slerp(MovraEngine.Quaternion&,MovraEngine.Quaternion&,System.Single)"};
inline InternalCallSlot<QuaternionBlend> g_Quaternion_INTERNAL_CALL_Lerp{
    "MovraEngine.Quaternion::INTERNAL_CALL_Lerp(MovraEngine.Quaternion&,MovraEngine.Quaternion&,System.Single)"};
inline InternalCallSlot<QuaternionBlend> g_Quaternion_INTERNAL_CALL_UnclampedSlerp{
    "MovraEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp(MovraEngine.Quaternion&,MovraEngine.Quaternion&,"
    "System.Single)"};
inline InternalCallSlot<QuaternionUnary> g_Quaternion_INTERNAL_CALL_Inverse{
    "MovraEngine.Quaternion::INTERNAL_CALL_Inverse(MovraEngine.Quaternion&)"};
inline InternalCallSlot<QuaternionToVector> g_Quaternion_INTERNAL_CALL_Internal_ToEulerRad{
    "MovraEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(MovraEngine.Quaternion&)"};
inline InternalCallSlot<QuaternionFromVector> g_Quaternion_INTERNAL_CALL_Internal_FromEulerRad{
    "MovraEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(MovraEngine.Vector3&)"};
} // namespace detail

// Get resolves the function on the first call and reuses the stored pointer afterwards. The
// pointers passed refer to the caller's variables, which outlive the call.
inline Quaternion Quaternion::INTERNAL_CALL_AngleAxis(float angle, Vector3& axis)
{
    return detail::g_Quaternion_INTERNAL_CALL_AngleAxis.Get()(angle, &axis);
}
inline Quaternion Quaternion::INTERNAL_CALL_FromToRotation(Vector3& from, Vector3& to)
{
    return detail::g_Quaternion_INTERNAL_CALL_FromToRotation.Get()(&from, &to);
}
inline Quaternion Quaternion::INTERNAL_CALL_LookRotation(Vector3& forward, Vector3& up)
{
    return detail::g_Quaternion_INTERNAL_CALL_LookRotation.Get()(&forward, &up);
}
inline Quaternion Quaternion::INTERNAL_CALL_Slerp(Quaternion& a, Quaternion& b, float t)
{
    return detail::g_Quaternion_INTERNAL_CALL_Slerp.Get()(&a, &b, t);
}
inline Quaternion Quaternion::INTERNAL_CALL_Lerp(Quaternion& a, Quaternion& b, float t)
{
    return detail::g_Quaternion_INTERNAL_CALL_Lerp.Get()(&a, &b, t);
}
inline Quaternion Quaternion::INTERNAL_CALL_UnclampedSlerp(Quaternion& a, Quaternion& b, float t)
{
    return detail::g_Quaternion_INTERNAL_CALL_UnclampedSlerp.Get()(&a, &b, t);
}
inline Quaternion Quaternion::INTERNAL_CALL_Inverse(Quaternion& rotation)
{
    return detail::g_Quaternion_INTERNAL_CALL_Inverse.Get()(&rotation);
}
// The result is in radians; get_eulerAngles is where it becomes degrees.
inline Vector3 Quaternion::INTERNAL_CALL_Internal_ToEulerRad(Quaternion& rotation)
{
    return detail::g_Quaternion_INTERNAL_CALL_Internal_ToEulerRad.Get()(&rotation);
}
inline Quaternion Quaternion::INTERNAL_CALL_Internal_FromEulerRad(Vector3& euler)
{
    return detail::g_Quaternion_INTERNAL_CALL_Internal_FromEulerRad.Get()(&euler);
}

// Chains work from the right: a * b * v parses as (a * b) * v and turns v by b and then by a.
inline Quaternion operator*(Quaternion a, Quaternion b) { return Quaternion::Multiply(a, b); }
inline Vector3 operator*(Quaternion q, Vector3 v) { return Quaternion::RotateVector(q, v); }
// The sign counts here, unlike in Angle: a unit q and -q have a dot product of -1 and so compare
// as different.
inline bool operator!=(Quaternion a, Quaternion b) { return Quaternion::NotEqual(a, b); }
} // namespace MovraEngine
